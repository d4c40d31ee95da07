import { DatabaseHandle } from '../host/DatabaseHandle';
import { recordEveryTaskDeleted, recordTaskDeleted } from './deletions';
import { localDayBounds } from './localDay';
import type { Task } from './task';
import { doneMinutesFromRows, TASK_COLUMNS, taskToRow, tasksFromRows, type DoneMinutes } from './taskRow';

const DATABASE = 'sqlite:test.db';

const CREATE_TASKS_TABLE = `CREATE TABLE IF NOT EXISTS tasks (
      id TEXT PRIMARY KEY,
      name TEXT,
      description TEXT,
      due_date TEXT,
      repeat_daily INTEGER,
      duration INTEGER,
      completed_subtasks INTEGER,
      total_subtasks INTEGER,
      completed INTEGER
    );`;

const INSERT_TASK =
  'INSERT INTO tasks ( id, name, description, due_date, repeat_daily, duration, completed_subtasks, total_subtasks, completed ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?)';

const UPDATE_TASK = `UPDATE tasks SET
      name = ?,
      description = ?,
      due_date = ?,
      repeat_daily = ?,
      duration = ?,
      completed_subtasks = ?,
      total_subtasks = ?,
      completed = ?
    WHERE id = ?`;

const DELETE_TASK = 'DELETE FROM tasks WHERE id = ?';

const DELETE_ALL_TASKS = 'DELETE FROM tasks;';

// Tasks due from one instant up to another: today is the local calendar day, whose bounds are its
// first instant and the next day's; a month of the history likewise. The stored texts compare as
// their instants do. Spelled with escapes so the blank after "tasks" survives editors that trim lines.
const SELECT_TASKS_BETWEEN = '\n    SELECT * FROM tasks \n    WHERE due_date >= ? AND due_date < ?';

const SELECT_ALL_TASKS = 'SELECT * FROM tasks';

// What a month of the history needs: the same rows the today list would select for its range,
// three columns of them.
const SELECT_DONE_MINUTES_BETWEEN =
  'SELECT due_date, duration, completed_subtasks FROM tasks WHERE due_date >= ? AND due_date < ?';

// Texts that are not dates sort after every date that starts with a digit, so the least text is
// the first date unless the table holds none.
const SELECT_FIRST_DUE_DATE = 'SELECT min(due_date) AS first FROM tasks';

// One statement, so SQLite applies all of a restore or, on any failure or a crash, none of it.
// The tasks travel as one JSON text of rows in column order; json_extract keeps each value's
// kind (text stays text, a whole number an integer). A task already stored is rewritten in place,
// and no row is ever removed. "WHERE true" is SQLite's way to tell the upsert from a join.
const RESTORE_TASKS = `INSERT INTO tasks ( id, name, description, due_date, repeat_daily, duration, completed_subtasks, total_subtasks, completed )
    SELECT json_extract(value, '$[0]'), json_extract(value, '$[1]'), json_extract(value, '$[2]'),
      json_extract(value, '$[3]'), json_extract(value, '$[4]'), json_extract(value, '$[5]'),
      json_extract(value, '$[6]'), json_extract(value, '$[7]'), json_extract(value, '$[8]')
    FROM json_each(?) WHERE true
    ON CONFLICT (id) DO UPDATE SET
      name = excluded.name,
      description = excluded.description,
      due_date = excluded.due_date,
      repeat_daily = excluded.repeat_daily,
      duration = excluded.duration,
      completed_subtasks = excluded.completed_subtasks,
      total_subtasks = excluded.total_subtasks,
      completed = excluded.completed`;

// Booleans travel as 1/0: the bridge would store true/false as text even in INTEGER columns.
function flag(value: boolean): number {
  return value ? 1 : 0;
}

function isoText(date: Date | string): string {
  return date instanceof Date ? date.toISOString() : date;
}

function open(): Promise<DatabaseHandle> {
  return DatabaseHandle.load(DATABASE);
}

export async function createTasksTable(): Promise<null> {
  const db = await open();
  await db.execute(CREATE_TASKS_TABLE);
  return null;
}

// insertTask and updateTask read the record only once the database is open: a caller may still
// change the record in between (the timer marks a finished task completed that way) and the
// change must be written too.

export async function insertTask(task: Task): Promise<Task> {
  const db = await open();
  await db.execute(INSERT_TASK, [
    task.id,
    task.name,
    task.description,
    isoText(task.dueDate),
    flag(task.repeatDaily),
    task.duration,
    task.completedSubTasks,
    task.totalSubTasks,
    flag(task.completed),
  ]);
  return task;
}

export async function updateTask(task: Task): Promise<Task> {
  const db = await open();
  await db.execute(UPDATE_TASK, [
    task.name,
    task.description,
    // A Date becomes the same ISO text when the message is serialised.
    task.dueDate,
    flag(task.repeatDaily),
    task.duration,
    task.completedSubTasks,
    task.totalSubTasks,
    flag(task.completed),
    task.id,
  ]);
  return task;
}

export async function deleteTask(id: string): Promise<void> {
  const db = await open();
  await db.execute(DELETE_TASK, [id]);
  recordTaskDeleted(id);
}

export async function deleteAllTasks(): Promise<void> {
  const db = await open();
  await db.execute(DELETE_ALL_TASKS);
  recordEveryTaskDeleted();
}

/** The tasks due on the local calendar day of `now`, in the order the database returns them. */
export async function fetchTodayTasks(now: Date = new Date()): Promise<Task[]> {
  const { start, end } = localDayBounds(now);
  return fetchTasksBetween(start, end);
}

/** The tasks due at or after the ISO text `start` and before `end`. */
export async function fetchTasksBetween(start: string, end: string): Promise<Task[]> {
  const db = await open();
  return tasksFromRows(await db.select<unknown[]>(SELECT_TASKS_BETWEEN, [start, end]));
}

/** The due instants and finished minutes of the tasks due at or after `start` and before `end`. */
export async function fetchDoneMinutesBetween(start: string, end: string): Promise<DoneMinutes[]> {
  const db = await open();
  return doneMinutesFromRows(await db.select<unknown[]>(SELECT_DONE_MINUTES_BETWEEN, [start, end]));
}

/** The earliest due date stored, or null when there is none that reads as a date. */
export async function fetchFirstDueDate(): Promise<Date | null> {
  const db = await open();
  const [row] = await db.select<{ first: unknown }[]>(SELECT_FIRST_DUE_DATE);
  const first = typeof row?.first === 'string' ? new Date(row.first) : null;
  return first && !Number.isNaN(first.getTime()) ? first : null;
}

/** Every row as stored, checked for nothing: what an export writes out. */
export async function fetchTaskRows(): Promise<unknown[]> {
  const db = await open();
  return db.select<unknown[]>(SELECT_ALL_TASKS);
}

/** Writes every task of `tasks`, adding new ones and overwriting stored ones of the same id. */
export async function restoreTasks(tasks: readonly Task[]): Promise<void> {
  const rows = tasks.map((task) => {
    const row = taskToRow(task);
    return TASK_COLUMNS.map((column) => row[column]);
  });
  const db = await open();
  await db.execute(RESTORE_TASKS, [JSON.stringify(rows)]);
}

export async function fetchAllTasks(): Promise<Task[]> {
  const db = await open();
  return tasksFromRows(await db.select<unknown[]>(SELECT_ALL_TASKS));
}
