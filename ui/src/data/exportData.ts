import { rowToTask, TASK_COLUMNS, type TaskRow } from './taskRow';

/** What marks a JSON file as a Kelvra backup, and the newest version of its layout. */
export const BACKUP_FORMAT = 'kelvra-tasks';
export const BACKUP_VERSION = 1;

const CSV_HEADER = [
  'id',
  'name',
  'due (local time)',
  'due as stored (UTC)',
  'pomodoro minutes',
  'rounds done',
  'rounds planned',
  'completed',
  'minutes done',
];

const pad = (n: number, width = 2) => String(n).padStart(width, '0');

/** "2026-12-16": the local calendar date of `now`. */
export function localDateText(now: Date): string {
  return `${pad(now.getFullYear(), 4)}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
}

/** "2026-12-16 09:05:00" in local time: the form spreadsheets read as a date and time. */
function localDateTime(date: Date): string {
  return `${localDateText(date)} ${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`;
}

/** The default name of an export made at `now`. */
export function exportFileName(now: Date, extension: 'csv' | 'json'): string {
  return `kelvra-${localDateText(now)}.${extension}`;
}

function cellText(value: unknown): string {
  if (value === null || value === undefined) return '';
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || typeof value === 'boolean') return String(value);
  return JSON.stringify(value);
}

// RFC 4180: a field with a comma, a quote or a line break is quoted, its quotes doubled.
function csvField(value: unknown): string {
  const text = cellText(value);
  return /[",\r\n]/.test(text) ? `"${text.replaceAll('"', '""')}"` : text;
}

function csvCells(row: TaskRow): unknown[] {
  const check = rowToTask(row);
  if (!check.ok) {
    // Kept as stored, so an export never silently loses a row; what cannot be derived is left empty.
    return [
      row.id,
      row.name,
      '',
      row.due_date,
      row.duration,
      row.completed_subtasks,
      row.total_subtasks,
      row.completed,
      '',
    ];
  }
  const task = check.task;
  return [
    task.id,
    task.name,
    localDateTime(task.dueDate as Date),
    row.due_date,
    task.duration,
    task.completedSubTasks,
    task.totalSubTasks,
    task.completed ? 'yes' : 'no',
    task.duration * task.completedSubTasks,
  ];
}

/** One CSV line per row under a header, lines ended by CRLF as RFC 4180 has it. */
export function tasksCsv(rows: readonly TaskRow[]): string {
  const lines = [CSV_HEADER, ...rows.map(csvCells)].map((cells) => cells.map(csvField).join(','));
  return lines.join('\r\n') + '\r\n';
}

/**
 * The rows as stored, under the format's name and version. One task a line, so that a large
 * backup still reads (and compares) well as text.
 */
export function tasksBackupJson(rows: readonly TaskRow[], now: Date): string {
  const head = JSON.stringify({ format: BACKUP_FORMAT, version: BACKUP_VERSION, exportedAt: now.toISOString() });
  const tasks = rows.map((row) => JSON.stringify(Object.fromEntries(TASK_COLUMNS.map((c) => [c, row[c] ?? null]))));
  return `${head.slice(0, -1)},"tasks":[${tasks.length ? '\n' : ''}${tasks.join(',\n')}${tasks.length ? '\n' : ''}]}\n`;
}
