import { DatabaseHandle } from '../host/DatabaseHandle';
import { recordEveryTaskDeleted, recordTaskDeleted } from './deletions';
import { localDayBounds } from './localDay';
import type { Task } from './task';
import { tasksFromRows } from './taskRow';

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

// Today is the local calendar day: the bounds are its first instant and the next day's.
// Spelled with escapes so the blank after "tasks" survives editors that trim lines.
const SELECT_DAY_TASKS = '\n    SELECT * FROM tasks \n    WHERE due_date >= ? AND due_date < ?';

const SELECT_ALL_TASKS = 'SELECT * FROM tasks';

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
  const db = await open();
  return tasksFromRows(await db.select<unknown[]>(SELECT_DAY_TASKS, [start, end]));
}

export async function fetchAllTasks(): Promise<Task[]> {
  const db = await open();
  return tasksFromRows(await db.select<unknown[]>(SELECT_ALL_TASKS));
}
