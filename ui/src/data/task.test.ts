import { generateTaskId, newTask, rowToTask, type TaskRow } from './task';

function row(overrides: Partial<TaskRow> = {}): TaskRow {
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

describe('generateTaskId', () => {
  it('is up to nine random base-36 digits then the current millisecond in base 36', () => {
    for (let i = 0; i < 200; i++) {
      const before = Date.now();
      const id = generateTaskId();
      const after = Date.now();
      expect(id).toMatch(/^[0-9a-z]{1,9}[0-9a-z]{8}$/);
      const millis = parseInt(id.slice(-8), 36);
      expect(millis).toBeGreaterThanOrEqual(before);
      expect(millis).toBeLessThanOrEqual(after);
    }
  });

  it('makes 17 characters, and ids of one millisecond differ only in the random part', () => {
    vi.spyOn(Date, 'now').mockReturnValue(Date.UTC(2024, 4, 1, 9, 30));
    vi.spyOn(Math, 'random').mockReturnValueOnce(0.123456789).mockReturnValueOnce(0.987654321);
    const a = generateTaskId();
    const b = generateTaskId();
    expect(a).toHaveLength(17);
    expect(b).toHaveLength(17);
    expect(a.slice(-8)).toBe(b.slice(-8));
    expect(a.slice(-8)).toBe(Date.UTC(2024, 4, 1, 9, 30).toString(36));
    expect(a.slice(0, 9)).toBe((0.123456789).toString(36).slice(2, 11));
    expect(a.slice(0, 9)).not.toBe(b.slice(0, 9));
  });
});

describe('rowToTask', () => {
  it('maps columns to fields and keeps the instant to the millisecond', () => {
    const task = rowToTask(row());
    expect(task).toEqual({
      id: 'abc',
      name: 'Write "report"; 日本語',
      description: '',
      dueDate: new Date(Date.UTC(2023, 2, 5, 22, 10, 7, 123)),
      repeatDaily: false,
      duration: 25,
      completedSubTasks: 2,
      totalSubTasks: 4,
      completed: false,
    });
    expect((task.dueDate as Date).toISOString()).toBe('2023-03-05T22:10:07.123Z');
  });

  it.each([
    [0, false],
    [1, true],
    [2, true],
    // What the bridge returns for a boolean that was once bound as text.
    ['true', true],
    [null, false],
  ])('reads the flag %j as %s', (stored, expected) => {
    const task = rowToTask(row({ completed: stored, repeat_daily: stored }));
    expect(task.completed).toBe(expected);
    expect(task.repeatDaily).toBe(expected);
  });

  it('gives an invalid date for a due date that does not parse', () => {
    const task = rowToTask(row({ due_date: 'not a date' }));
    expect(Number.isNaN((task.dueDate as Date).getTime())).toBe(true);
  });
});

describe('newTask', () => {
  it('is a blank task of four rounds due now', () => {
    const now = new Date(Date.UTC(2024, 0, 2, 3, 4, 5));
    const task = newTask(30, now);
    expect(task).toEqual({
      id: expect.stringMatching(/^[0-9a-z]{1,17}$/),
      name: '',
      description: '',
      dueDate: now,
      repeatDaily: false,
      duration: 30,
      completedSubTasks: 0,
      totalSubTasks: 4,
      completed: false,
    });
    expect(newTask(30, now).id).not.toBe(task.id);
  });
});
