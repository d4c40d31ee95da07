import { rowToTask, tasksFromRows, type TaskRow } from './taskRow';

function row(overrides: TaskRow = {}): TaskRow {
  return {
    id: 'abc',
    name: 'Write "report"; 日本語',
    description: '',
    due_date: '2023-03-05T22:10:07.123Z',
    repeat_daily: 0,
    duration: 25,
    completed_subtasks: 2,
    total_subtasks: 4,
    completed: 0,
    ...overrides,
  };
}

describe('rowToTask', () => {
  it('maps columns to fields and keeps the instant to the millisecond', () => {
    const check = rowToTask(row());
    expect(check).toEqual({
      ok: true,
      task: {
        id: 'abc',
        name: 'Write "report"; 日本語',
        description: '',
        dueDate: new Date(Date.UTC(2023, 2, 5, 22, 10, 7, 123)),
        repeatDaily: false,
        duration: 25,
        completedSubTasks: 2,
        totalSubTasks: 4,
        completed: false,
      },
    });
    expect(check.ok && (check.task.dueDate as Date).toISOString()).toBe('2023-03-05T22:10:07.123Z');
  });

  it.each([
    { case: 'an empty name', change: { name: '' }, task: { name: '' } },
    { case: 'a name of 5000 characters', change: { name: 'x'.repeat(5000) }, task: { name: 'x'.repeat(5000) } },
    {
      case: 'whole numbers stored as their texts',
      change: { duration: '40', completed_subtasks: '3', total_subtasks: '4', completed: '0', repeat_daily: '1' },
      task: { duration: 40, completedSubTasks: 3, totalSubTasks: 4, completed: false, repeatDaily: true },
    },
    {
      case: 'a NULL description and repeat flag',
      change: { description: null, repeat_daily: null },
      task: { description: '', repeatDaily: false },
    },
    {
      case: 'a completed task with rounds left',
      change: { completed: 1 },
      task: { completed: true, completedSubTasks: 2 },
    },
    {
      case: 'a completed task with a round too many',
      change: { completed: 1, completed_subtasks: 5 },
      task: { completedSubTasks: 5 },
    },
    {
      case: 'the smallest values the forms allow',
      change: { duration: 20, completed_subtasks: 0, total_subtasks: 1 },
      task: { duration: 20, completedSubTasks: 0, totalSubTasks: 1 },
    },
    {
      case: 'the largest values the forms allow',
      change: { duration: 160, completed_subtasks: 20, total_subtasks: 20, completed: 1 },
      task: { duration: 160, completedSubTasks: 20, totalSubTasks: 20 },
    },
  ])('takes a row with $case', ({ change, task }) => {
    const check = rowToTask(row(change));
    expect(check).toEqual({ ok: true, task: expect.objectContaining(task) });
  });

  it.each([
    { case: 'a NULL id', change: { id: null }, problems: ['id is not a text'] },
    { case: 'an empty id', change: { id: '' }, problems: ['id is empty'] },
    {
      case: 'a NULL name',
      change: { name: null, completed_subtasks: 0, total_subtasks: 2 },
      problems: ['name null is not a text'],
    },
    { case: 'a numeric name', change: { name: 7 }, problems: ['name 7 is not a text'] },
    {
      case: 'negative counts and length',
      change: { total_subtasks: -1, completed_subtasks: 5, duration: -25 },
      problems: [
        'duration -25 is not a whole number of minutes from 20 to 160',
        'total_subtasks -1 is not a whole number from 1 to 20',
      ],
    },
    {
      case: 'a billion rounds',
      change: { total_subtasks: 1000000000 },
      problems: ['total_subtasks 1000000000 is not a whole number from 1 to 20'],
    },
    {
      case: 'texts in the number columns',
      change: { duration: 'abc', completed_subtasks: 'x', total_subtasks: 'y', completed: 'z' },
      problems: [
        'completed "z" is not 0 or 1',
        'duration "abc" is not a whole number of minutes from 20 to 160',
        'completed_subtasks "x" is not a whole number from 0 to 20',
        'total_subtasks "y" is not a whole number from 1 to 20',
      ],
    },
    {
      case: 'a due date that does not parse',
      change: { due_date: 'not a date' },
      problems: ['due_date "not a date" is not a UTC time written as 2024-05-01T09:30:00.000Z'],
    },
    {
      case: 'a due date that does not exist',
      change: { due_date: '2024-02-31T10:00:00.000Z' },
      problems: ['due_date "2024-02-31T10:00:00.000Z" is not a UTC time written as 2024-05-01T09:30:00.000Z'],
    },
    ...[
      '2024-05-01T24:00:00.000Z',
      '2024-05-01T10:60:00.000Z',
      '2024-05-01T10:00:60.000Z',
      '2024-13-01T10:00:00.000Z',
      '2024-05-00T10:00:00.000Z',
    ].map((due) => ({
      case: `an impossible time, ${due}`,
      change: { due_date: due },
      problems: [`due_date "${due}" is not a UTC time written as 2024-05-01T09:30:00.000Z`],
    })),
    {
      // Compared as text with the app's form, it would land on the wrong day near midnight.
      case: 'a due date in another form',
      change: { due_date: '2024-05-01 10:00:00' },
      problems: ['due_date "2024-05-01 10:00:00" is not a UTC time written as 2024-05-01T09:30:00.000Z'],
    },
    { case: 'a NULL due date', change: { due_date: null }, problems: [expect.stringMatching(/^due_date null /)] },
    { case: 'a completed flag of 2', change: { completed: 2 }, problems: ['completed 2 is not 0 or 1'] },
    { case: 'a NULL completed flag', change: { completed: null }, problems: ['completed null is not 0 or 1'] },
    {
      case: 'a repeat flag as a word',
      change: { repeat_daily: 'yes' },
      problems: ['repeat_daily "yes" is not 0 or 1'],
    },
    {
      case: 'a length in fractions of a minute',
      change: { duration: 25.5 },
      problems: ['duration 25.5 is not a whole number of minutes from 20 to 160'],
    },
    {
      case: 'a length of 0',
      change: { duration: 0 },
      problems: ['duration 0 is not a whole number of minutes from 20 to 160'],
    },
    {
      case: 'a number text with a sign',
      change: { completed_subtasks: '+3' },
      problems: ['completed_subtasks "+3" is not a whole number from 0 to 20'],
    },
    {
      case: 'more rounds done than planned, not completed',
      change: { completed_subtasks: 5 },
      problems: ['completed_subtasks 5 is more than total_subtasks 4 of a task not completed'],
    },
    {
      case: 'a very long text where a date belongs',
      change: { due_date: 'y'.repeat(10000) },
      problems: [`due_date "${'y'.repeat(36)}... is not a UTC time written as 2024-05-01T09:30:00.000Z`],
    },
  ])('refuses a row with $case, saying why', ({ change, problems }) => {
    expect(rowToTask(row(change))).toEqual({ ok: false, problems });
  });
});

describe('tasksFromRows', () => {
  it('keeps the good rows in order and reports each bad row once, by its id', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const rows = [
      row({ id: 'good1' }),
      row({ id: 'bad1', total_subtasks: 'y' }),
      row({ id: null, name: null }),
      row({ id: 'good2', completed_subtasks: 4, completed: 1 }),
      'not a row',
    ];

    expect(tasksFromRows(rows).map((t) => t.id)).toEqual(['good1', 'good2']);
    expect(error.mock.calls).toEqual([
      ['Task row "bad1" left out: total_subtasks "y" is not a whole number from 1 to 20'],
      ['Task row null left out: id is not a text; name null is not a text'],
      ['Task row undefined left out: "not a row" is not a row'],
    ]);

    // A refetch of the same rows says nothing new; a row that changed is reported again.
    error.mockClear();
    rows[1] = row({ id: 'bad1', total_subtasks: 0 });
    expect(tasksFromRows(rows).map((t) => t.id)).toEqual(['good1', 'good2']);
    expect(error.mock.calls).toEqual([
      ['Task row "bad1" left out: total_subtasks 0 is not a whole number from 1 to 20'],
    ]);
  });
});
