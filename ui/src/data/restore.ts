import { BACKUP_FORMAT, BACKUP_VERSION } from './exportData';
import { DESCRIPTION_MAX_LENGTH, NAME_MAX_LENGTH } from './limits';
import type { Task } from './task';
import { rowToTask, TASK_COLUMNS, taskToRow, type TaskRow } from './taskRow';

export type BackupCheck = { ok: true; tasks: Task[] } | { ok: false; message: string };

/** What a restore would do to the table, by task. */
export interface RestorePlan {
  added: number;
  changed: number;
  unchanged: number;
}

/** The ids generateTaskId makes: base-36 digits, 17 of them until 2059, a few more after. */
const TASK_ID = /^[0-9a-z]{1,32}$/;

const NOT_AN_EXPORT = 'This file is not a Kelvra export';

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value);
}

function problemsOf(row: unknown): { task?: Task; problems: string[] } {
  if (!isRecord(row)) return { problems: ['it is not an object of columns'] };
  const check = rowToTask(row);
  const problems = check.ok ? [] : [...check.problems];
  if (typeof row.id === 'string' && row.id !== '' && !TASK_ID.test(row.id)) {
    problems.push('id is not 1 to 32 lower-case letters and digits');
  }
  if (typeof row.name === 'string' && row.name.length > NAME_MAX_LENGTH) {
    problems.push(`name is longer than ${NAME_MAX_LENGTH} characters`);
  }
  if (typeof row.description === 'string' && row.description.length > DESCRIPTION_MAX_LENGTH) {
    problems.push(`description is longer than ${DESCRIPTION_MAX_LENGTH} characters`);
  }
  return check.ok && problems.length === 0 ? { task: check.task, problems } : { problems };
}

function idOf(row: unknown): string {
  const id = isRecord(row) ? row.id : undefined;
  return typeof id === 'string' ? `"${id.length > 40 ? `${id.slice(0, 37)}...` : id}"` : 'without an id';
}

/**
 * The tasks of a backup's text, each checked as the app checks its own rows and more strictly
 * (the id's form, the name's length), or the one-line reason the whole file is refused: a
 * restore takes all of a file or none of it.
 */
export function readBackup(text: string): BackupCheck {
  let parsed: unknown;
  try {
    parsed = JSON.parse(text);
  } catch {
    return { ok: false, message: `${NOT_AN_EXPORT}: it is not JSON.` };
  }
  if (!isRecord(parsed) || parsed.format !== BACKUP_FORMAT) return { ok: false, message: `${NOT_AN_EXPORT}.` };
  const { version, tasks: rows } = parsed;
  if (!Number.isInteger(version) || (version as number) < 1) {
    return { ok: false, message: `${NOT_AN_EXPORT}: its format version ${JSON.stringify(version)} is not one.` };
  }
  if ((version as number) > BACKUP_VERSION) {
    return {
      ok: false,
      message: `This export has format version ${version}, from a newer Kelvra; this one reads version ${BACKUP_VERSION}.`,
    };
  }
  if (!Array.isArray(rows)) return { ok: false, message: `${NOT_AN_EXPORT}: it has no list of tasks.` };

  const tasks: Task[] = [];
  const seen = new Set<string>();
  for (let i = 0; i < rows.length; i++) {
    const { task, problems } = problemsOf(rows[i]);
    if (task && seen.has(task.id)) problems.push('its id is used by an earlier task of the file');
    if (!task || problems.length > 0) {
      return {
        ok: false,
        message: `Task ${i + 1} of the file (${idOf(rows[i])}) is not valid: ${problems.join('; ')}. Nothing was restored.`,
      };
    }
    seen.add(task.id);
    tasks.push(task);
  }
  return { ok: true, tasks };
}

/** Counts the tasks that a restore of `tasks` would add, change and leave as they are. */
export function planRestore(tasks: readonly Task[], storedRows: readonly unknown[]): RestorePlan {
  const stored = new Map<unknown, TaskRow>();
  for (const row of storedRows) if (isRecord(row)) stored.set(row.id, row);
  const plan: RestorePlan = { added: 0, changed: 0, unchanged: 0 };
  for (const task of tasks) {
    const old = stored.get(task.id);
    if (!old) plan.added += 1;
    else {
      const row = taskToRow(task);
      if (TASK_COLUMNS.every((column) => old[column] === row[column])) plan.unchanged += 1;
      else plan.changed += 1;
    }
  }
  return plan;
}
