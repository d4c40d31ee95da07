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
