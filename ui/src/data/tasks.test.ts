import { installFakeSqlHost, statements } from '../test/fakeHost';
import { makeTask } from '../test/makeTask';
import { restoreTimeZone, setTimeZone } from '../test/timeZone';
import type { Task } from './task';
import {
  createTasksTable,
  deleteAllTasks,
  deleteTask,
  fetchAllTasks,
  fetchTodayTasks,
  insertTask,
  updateTask,
} from './tasks';

afterEach(restoreTimeZone);

// Every field shows in the statements: a name that would break a statement pasted together, a
// due date with milliseconds.
function task(overrides: Partial<Task> = {}): Task {
  return makeTask({
    id: 'lq2x9k3m0lv7w1abc',
    name: "Robert'); DROP TABLE tasks;--",
    description: 'd',
    dueDate: new Date(Date.UTC(2023, 2, 5, 22, 10, 7, 123)),
    completedSubTasks: 3,
    completed: true,
    ...overrides,
  });
}

const CREATE = [
  'CREATE TABLE IF NOT EXISTS tasks (',
  '      id TEXT PRIMARY KEY,',
  '      name TEXT,',
  '      description TEXT,',
  '      due_date TEXT,',
  '      repeat_daily INTEGER,',
  '      duration INTEGER,',
  '      completed_subtasks INTEGER,',
  '      total_subtasks INTEGER,',
  '      completed INTEGER',
  '    );',
].join('\n');

const UPDATE = [
  'UPDATE tasks SET',
  '      name = ?,',
  '      description = ?,',
  '      due_date = ?,',
  '      repeat_daily = ?,',
  '      duration = ?,',
  '      completed_subtasks = ?,',
  '      total_subtasks = ?,',
  '      completed = ?',
  '    WHERE id = ?',
].join('\n');

const NAME = "Robert'); DROP TABLE tasks;--";

describe('statement functions', () => {
  it.each([
    {
      name: 'createTasksTable',
      run: () => createTasksTable(),
      result: null,
      query: CREATE,
      values: [],
    },
    {
      name: 'insertTask',
      run: () => insertTask(task()),
      result: task(),
      query:
        'INSERT INTO tasks ( id, name, description, due_date, repeat_daily, duration, completed_subtasks, total_subtasks, completed ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?)',
      values: ['lq2x9k3m0lv7w1abc', NAME, 'd', '2023-03-05T22:10:07.123Z', 0, 25, 3, 4, 1],
    },
    {
      name: 'updateTask',
      run: () => updateTask(task({ repeatDaily: true, completed: false })),
      result: task({ repeatDaily: true, completed: false }),
      query: UPDATE,
      values: [NAME, 'd', '2023-03-05T22:10:07.123Z', 1, 25, 3, 4, 0, 'lq2x9k3m0lv7w1abc'],
    },
    {
      name: 'updateTask with a due date restored as text',
      run: () => updateTask(task({ dueDate: '2023-03-05T22:10:07.123Z' })),
      result: task({ dueDate: '2023-03-05T22:10:07.123Z' }),
      query: UPDATE,
      values: [NAME, 'd', '2023-03-05T22:10:07.123Z', 0, 25, 3, 4, 1, 'lq2x9k3m0lv7w1abc'],
    },
    {
      name: 'deleteTask',
      run: () => deleteTask('lq2x9k3m0lv7w1abc'),
      result: undefined,
      query: 'DELETE FROM tasks WHERE id = ?',
      values: ['lq2x9k3m0lv7w1abc'],
    },
    {
      name: 'deleteAllTasks',
      run: () => deleteAllTasks(),
      result: undefined,
      query: 'DELETE FROM tasks;',
      values: [],
    },
    {
      name: 'fetchAllTasks',
      run: () => fetchAllTasks(),
      result: [],
      query: 'SELECT * FROM tasks',
      values: [],
    },
  ])('$name loads test.db, then sends its statement with bound values', async ({ run, result, query, values }) => {
    const received = installFakeSqlHost();
    expect(await run()).toEqual(result);
    expect(received.map((m) => [m.cmd, m.db])).toEqual([
      ['plugin:sql|load', 'sqlite:test.db'],
      [query.startsWith('SELECT') ? 'plugin:sql|select' : 'plugin:sql|execute', 'sqlite:test.db'],
    ]);
    expect(received[1].query).toBe(query);
    expect(received[1].values).toEqual(values);
  });

  it.each([
    ['insertTask', insertTask],
    ['updateTask', updateTask],
  ])('%s writes changes made to the record while the database was opening', async (_name, write) => {
    const received = installFakeSqlHost();
    const record = task({ completed: false, completedSubTasks: 3 });
    const pending = write(record);
    record.completedSubTasks = 4;
    record.completed = true;
    expect(await pending).toBe(record);
    const values = statements(received)[0].values as unknown[];
    expect(values).toContain(4);
    expect(values).not.toContain(3);
    expect(values[write === insertTask ? 8 : 7]).toBe(1);
  });

  it('fails with the bridge error and sends nothing after a failed load', async () => {
    const received = installFakeSqlHost();
    Object.defineProperty(window, '__kelvraInvoke', {
      configurable: true,
      value: (m: { cmd: string; error: number }) => {
        received.push(m as never);
        queueMicrotask(() =>
          (window as unknown as Record<string, (v: unknown) => void>)[`_${m.error}`](
            'error returned from database: unable to open database file',
          ),
        );
      },
    });
    await expect(insertTask(task())).rejects.toBe('error returned from database: unable to open database file');
    expect(received.map((m) => m.cmd)).toEqual(['plugin:sql|load']);
  });
});

describe('fetching', () => {
  const rows = [
    {
      id: 'b',
      name: 'second',
      description: '',
      due_date: '2024-01-15T10:00:00.000Z',
      repeat_daily: 0,
      duration: 25,
      completed_subtasks: 4,
      total_subtasks: 4,
      completed: 1,
    },
    {
      id: 'a',
      name: 'first',
      description: '',
      due_date: '2024-01-15T09:00:00.000Z',
      repeat_daily: 0,
      duration: 50,
      completed_subtasks: 0,
      total_subtasks: 2,
      completed: 0,
    },
  ];

  it('maps rows to tasks in the order they arrive', async () => {
    installFakeSqlHost(rows);
    const tasks = await fetchAllTasks();
    expect(tasks.map((t) => [t.id, t.completed, (t.dueDate as Date).toISOString()])).toEqual([
      ['b', true, '2024-01-15T10:00:00.000Z'],
      ['a', false, '2024-01-15T09:00:00.000Z'],
    ]);
  });

  it.each([
    ['UTC', '2024-01-15T12:00:00.000Z', '2024-01-15T00:00:00.000Z', '2024-01-16T00:00:00.000Z'],
    // 19:30 local on the 15th: the UTC date is already the 16th.
    ['America/New_York', '2024-01-16T00:30:00.000Z', '2024-01-15T05:00:00.000Z', '2024-01-16T05:00:00.000Z'],
    // 01:30 local on the 16th: the UTC date is still the 15th.
    ['Etc/GMT-2', '2024-01-15T23:30:00.000Z', '2024-01-15T22:00:00.000Z', '2024-01-16T22:00:00.000Z'],
  ])("fetchTodayTasks in %s at %s selects the local day's range", async (zone, now, start, end) => {
    setTimeZone(zone);
    const received = installFakeSqlHost(rows);
    const tasks = await fetchTodayTasks(new Date(now));
    const [select] = statements(received);
    expect(select.cmd).toBe('plugin:sql|select');
    expect(select.query).toBe('\n    SELECT * FROM tasks \n    WHERE due_date >= ? AND due_date < ?');
    expect(select.values).toEqual([start, end]);
    expect(tasks.map((t) => t.id)).toEqual(['b', 'a']);
  });
});
