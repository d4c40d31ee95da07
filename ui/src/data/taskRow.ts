import { isWholeIn, POMODORO_MINUTES, ROUNDS, type Range } from './limits';
import type { Task } from './task';

/**
 * A row of the tasks table as the SQL bridge returns it. test.db is an ordinary file that other
 * programs may have written, so nothing about a column's value is taken for granted.
 */
export type TaskRow = Record<string, unknown>;

/** The table's columns in their order: the keys of every task in a backup. */
export const TASK_COLUMNS = [
  'id',
  'name',
  'description',
  'due_date',
  'repeat_daily',
  'duration',
  'completed_subtasks',
  'total_subtasks',
  'completed',
] as const;

export type RowCheck = { ok: true; task: Task } | { ok: false; problems: string[] };

const DONE_ROUNDS: Range = { min: 0, max: ROUNDS.max, step: 1 };

// A number that reached the file as text ("3") reads as that number. Only the plain form:
// SQLite itself turns such a text into an integer in an INTEGER column, so a text gets here
// only from a table whose columns another program declared differently.
const WHOLE_NUMBER_TEXT = /^(0|[1-9][0-9]*)$/;

function wholeNumber(value: unknown): unknown {
  return typeof value === 'string' && WHOLE_NUMBER_TEXT.test(value) ? Number(value) : value;
}

/** A value as it is quoted in a message, cut short: a cell can hold a whole document. */
function shown(value: unknown): string {
  const text = JSON.stringify(value) ?? String(value);
  return text.length > 40 ? `${text.slice(0, 37)}...` : text;
}

const ISO_UTC = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

/** The two-digit number at `at` in a text already known to have digits there. */
function twoDigits(text: string, at: number): number {
  return (text.charCodeAt(at) - 48) * 10 + text.charCodeAt(at + 1) - 48;
}

/**
 * The instant of a due date in the one form the app writes (toISOString: 24 characters, UTC).
 * Today's tasks are selected by comparing these texts, which orders them as their instants only
 * in this form. Date parsers roll some impossible dates over (2024-02-31 becomes 2 March), so
 * every field must come back as written. (Comparing with toISOString() instead took three
 * times as long in Node, and every row of every fetch pays it.)
 */
export function dueInstant(value: unknown): Date | null {
  if (typeof value !== 'string' || !ISO_UTC.test(value)) return null;
  const date = new Date(value);
  return date.getUTCMonth() + 1 === twoDigits(value, 5) &&
    date.getUTCDate() === twoDigits(value, 8) &&
    date.getUTCHours() === twoDigits(value, 11) &&
    date.getUTCMinutes() === twoDigits(value, 14) &&
    date.getUTCSeconds() === twoDigits(value, 17)
    ? date
    : null;
}

/** 0 or 1 (or their texts) as a flag; NULL too where `nullAs` gives its meaning. */
function flag(value: unknown, nullAs?: boolean): boolean | null {
  if (value === null && nullAs !== undefined) return nullAs;
  const n = wholeNumber(value);
  return n === 0 ? false : n === 1 ? true : null;
}

/**
 * Whether a row holds a task as the app itself writes one, and the task if it does. Decided on
 * purpose: an empty or very long name is a name (the form never writes one, but a card shows
 * either without harm); a NULL description or repeat flag, columns no screen reads, count as
 * "" and false; a whole number stored as its text counts as the number.
 */
export function rowToTask(row: TaskRow): RowCheck {
  const problems: string[] = [];
  const { id, name } = row;
  if (typeof id !== 'string') problems.push('id is not a text');
  else if (id === '') problems.push('id is empty');
  if (typeof name !== 'string') problems.push(`name ${shown(name)} is not a text`);
  const description = row.description ?? '';
  if (typeof description !== 'string') problems.push(`description ${shown(description)} is not a text`);
  const dueDate = dueInstant(row.due_date);
  if (dueDate === null) {
    problems.push(`due_date ${shown(row.due_date)} is not a UTC time written as 2024-05-01T09:30:00.000Z`);
  }
  const repeatDaily = flag(row.repeat_daily, false);
  if (repeatDaily === null) problems.push(`repeat_daily ${shown(row.repeat_daily)} is not 0 or 1`);
  const completed = flag(row.completed);
  if (completed === null) problems.push(`completed ${shown(row.completed)} is not 0 or 1`);

  const duration = wholeNumber(row.duration);
  if (!isWholeIn(duration, POMODORO_MINUTES)) {
    problems.push(
      `duration ${shown(row.duration)} is not a whole number of minutes from ${POMODORO_MINUTES.min} to ${POMODORO_MINUTES.max}`,
    );
  }
  const done = wholeNumber(row.completed_subtasks);
  const doneFits = isWholeIn(done, DONE_ROUNDS);
  if (!doneFits) {
    problems.push(
      `completed_subtasks ${shown(row.completed_subtasks)} is not a whole number from ${DONE_ROUNDS.min} to ${DONE_ROUNDS.max}`,
    );
  }
  const planned = wholeNumber(row.total_subtasks);
  const plannedFits = isWholeIn(planned, ROUNDS);
  if (!plannedFits) {
    problems.push(
      `total_subtasks ${shown(row.total_subtasks)} is not a whole number from ${ROUNDS.min} to ${ROUNDS.max}`,
    );
  }
  // Only the timer raises the count, and it marks the task completed when the count is reached.
  if (doneFits && plannedFits && (done as number) > (planned as number) && completed === false) {
    problems.push(`completed_subtasks ${done} is more than total_subtasks ${planned} of a task not completed`);
  }

  if (problems.length > 0) return { ok: false, problems };
  return {
    ok: true,
    task: {
      id: id as string,
      name: name as string,
      description: description as string,
      dueDate: dueDate as Date,
      repeatDaily: repeatDaily as boolean,
      duration: duration as number,
      completedSubTasks: done as number,
      totalSubTasks: planned as number,
      completed: completed as boolean,
    },
  };
}

// Lists are fetched again on every focus and every pomodoro end; a row that stays as it is is
// reported the first time only. Keyed by the whole row, so two bad rows that share an id (or
// have none) are reported each, and a row that changes is reported again.
const reported = new Set<string>();

/**
 * The tasks of the rows that hold one, in the rows' order. Every other row is left out of every
 * list and total and reported once on the console with its id and what is wrong with it. The
 * file is left as it is: the rows belong to whatever wrote them.
 */
export function tasksFromRows(rows: readonly unknown[]): Task[] {
  const tasks: Task[] = [];
  for (const row of rows) {
    const check: RowCheck =
      typeof row === 'object' && row !== null
        ? rowToTask(row as TaskRow)
        : { ok: false, problems: [`${shown(row)} is not a row`] };
    if (check.ok) {
      tasks.push(check.task);
      continue;
    }
    const key = JSON.stringify(row);
    if (reported.has(key)) continue;
    reported.add(key);
    const id = typeof row === 'object' && row !== null ? (row as TaskRow).id : undefined;
    console.error(`Task row ${shown(id)} left out: ${check.problems.join('; ')}`);
  }
  return tasks;
}

/** The row a task is stored as, in the form a select returns it. */
export function taskToRow(task: Task): TaskRow {
  return {
    id: task.id,
    name: task.name,
    description: task.description,
    due_date: task.dueDate instanceof Date ? task.dueDate.toISOString() : task.dueDate,
    repeat_daily: task.repeatDaily ? 1 : 0,
    duration: task.duration,
    completed_subtasks: task.completedSubTasks,
    total_subtasks: task.totalSubTasks,
    completed: task.completed ? 1 : 0,
  };
}

/** A task's due instant and its finished minutes: what a calendar of hours needs of a row. */
export interface DoneMinutes {
  dueDate: Date;
  minutes: number;
}

/**
 * The due instants and finished minutes of rows holding due_date, duration and
 * completed_subtasks, checked as rowToTask checks those three columns; a row whose three
 * values would not pass is left out, as it is from every list.
 */
export function doneMinutesFromRows(rows: readonly unknown[]): DoneMinutes[] {
  const out: DoneMinutes[] = [];
  for (const row of rows) {
    if (typeof row !== 'object' || row === null) continue;
    const { due_date, duration, completed_subtasks } = row as TaskRow;
    const dueDate = dueInstant(due_date);
    const length = wholeNumber(duration);
    const done = wholeNumber(completed_subtasks);
    if (dueDate === null || !isWholeIn(length, POMODORO_MINUTES) || !isWholeIn(done, DONE_ROUNDS)) continue;
    out.push({ dueDate, minutes: length * done });
  }
  return out;
}
