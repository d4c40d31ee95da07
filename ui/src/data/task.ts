/** One task as the page holds it. */
export interface Task {
  id: string;
  name: string;
  description: string;
  /** A Date after a fetch; the stored ISO text when restored from local storage. */
  dueDate: Date | string;
  repeatDaily: boolean;
  /** Minutes of work in each round. */
  duration: number;
  completedSubTasks: number;
  totalSubTasks: number;
  completed: boolean;
}

/** A row of the tasks table as the SQL bridge returns it. */
export interface TaskRow {
  id: string;
  name: string;
  description: string;
  due_date: string;
  repeat_daily: unknown;
  duration: number;
  completed_subtasks: number;
  total_subtasks: number;
  completed: unknown;
}

export function rowToTask(row: TaskRow): Task {
  return {
    id: row.id,
    name: row.name,
    description: row.description,
    dueDate: new Date(row.due_date),
    repeatDaily: Boolean(row.repeat_daily),
    duration: row.duration,
    completedSubTasks: row.completed_subtasks,
    totalSubTasks: row.total_subtasks,
    completed: Boolean(row.completed),
  };
}

const time = (date: Date | string) => (date instanceof Date ? date.getTime() : date);

/** Whether two tasks hold the same values in every field (dates compared by their time). */
export function sameTask(a: Task, b: Task): boolean {
  return (
    a.id === b.id &&
    a.name === b.name &&
    a.description === b.description &&
    time(a.dueDate) === time(b.dueDate) &&
    a.repeatDaily === b.repeatDaily &&
    a.duration === b.duration &&
    a.completedSubTasks === b.completedSubTasks &&
    a.totalSubTasks === b.totalSubTasks &&
    a.completed === b.completed
  );
}

/**
 * Nine random base-36 digits followed by the current millisecond in base 36. Not checked for
 * uniqueness: the table's primary key refuses a duplicate.
 */
export function generateTaskId(): string {
  return Math.random().toString(36).substring(2, 11) + Date.now().toString(36);
}

/** The blank task the add-task form starts from. */
export function newTask(duration: number, now: Date = new Date()): Task {
  return {
    id: generateTaskId(),
    name: '',
    description: '',
    dueDate: now,
    repeatDaily: false,
    duration,
    completedSubTasks: 0,
    totalSubTasks: 4,
    completed: false,
  };
}
