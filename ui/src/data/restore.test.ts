import { tasksBackupJson } from './exportData';
import { planRestore, readBackup } from './restore';
import { makeTaskRow } from '../test/makeTask';
import { taskToRow, type TaskRow } from './taskRow';

const row = (overrides: TaskRow = {}) =>
  makeTaskRow({ id: 'lq2x9k3m0lv7w1abc', name: 'Write "report"; 日本語', ...overrides });

const file = (tasks: unknown, extra: Record<string, unknown> = {}) =>
  JSON.stringify({ format: 'kelvra-tasks', version: 1, tasks, ...extra });

describe('readBackup', () => {
  it('reads back an export as the same rows', () => {
    const rows = [row(), row({ id: 'b', completed_subtasks: 4, completed: 1, name: '' })];
    const check = readBackup(tasksBackupJson(rows, new Date()));
    expect(check.ok).toBe(true);
    if (check.ok) expect(check.tasks.map(taskToRow)).toEqual(rows);
  });

  it.each([
    ['not JSON', '{"format": "kelvra-tasks",', 'This file is not a Kelvra export: it is not JSON.'],
    ['another JSON file', '{"tasks": []}', 'This file is not a Kelvra export.'],
    ['a JSON list', '[]', 'This file is not a Kelvra export.'],
    [
      'a newer version',
      file([], { version: 2 }),
      'This export has format version 2, from a newer Kelvra; this one reads version 1.',
    ],
    [
      'a version that is no number',
      file([], { version: '1' }),
      'This file is not a Kelvra export: its format version "1" is not one.',
    ],
    ['no task list', file({}), 'This file is not a Kelvra export: it has no list of tasks.'],
    [
      'a bad id',
      file([row(), row({ id: 'Robert; DROP' })]),
      'Task 2 of the file ("Robert; DROP") is not valid: id is not 1 to 32 lower-case letters and digits. Nothing was restored.',
    ],
    [
      'an impossible date',
      file([row({ due_date: '2024-02-31T10:00:00.000Z' })]),
      'Task 1 of the file ("lq2x9k3m0lv7w1abc") is not valid: due_date "2024-02-31T10:00:00.000Z" is not a UTC time written as 2024-05-01T09:30:00.000Z. Nothing was restored.',
    ],
    [
      'a name too long',
      file([row({ name: 'x'.repeat(51) })]),
      'Task 1 of the file ("lq2x9k3m0lv7w1abc") is not valid: name is longer than 50 characters. Nothing was restored.',
    ],
    [
      'a wrong type',
      file([row({ duration: '25 minutes', completed: true })]),
      'Task 1 of the file ("lq2x9k3m0lv7w1abc") is not valid: completed true is not 0 or 1; duration "25 minutes" is not a whole number of minutes from 20 to 160. Nothing was restored.',
    ],
    [
      'a repeated id',
      file([row(), row()]),
      'Task 2 of the file ("lq2x9k3m0lv7w1abc") is not valid: its id is used by an earlier task of the file. Nothing was restored.',
    ],
    [
      'a row that is no object',
      file([row(), 'task']),
      'Task 2 of the file (without an id) is not valid: it is not an object of columns. Nothing was restored.',
    ],
  ])('refuses %s with its reason', (_, text, message) => {
    expect(readBackup(text)).toEqual({ ok: false, message });
  });
});

describe('planRestore', () => {
  it('counts new, changed and unchanged tasks by id, comparing every column as stored', () => {
    const check = readBackup(
      file([row({ id: 'same' }), row({ id: 'changed', completed_subtasks: 4, completed: 1 }), row({ id: 'new' })]),
    );
    if (!check.ok) throw new Error(check.message);
    const stored = [
      row({ id: 'same' }),
      row({ id: 'changed' }),
      row({ id: 'untouched' }),
      // A row the app would not read is simply different.
      row({ id: 'other', duration: 'x' }),
    ];
    expect(planRestore(check.tasks, stored)).toEqual({ added: 1, changed: 1, unchanged: 1 });
    // The same task stored with a NULL description is rewritten with "", so it changes.
    expect(planRestore(check.tasks.slice(0, 1), [row({ id: 'same', description: null })])).toEqual({
      added: 0,
      changed: 1,
      unchanged: 0,
    });
  });
});
