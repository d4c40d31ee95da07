import type { Task } from '../data/task';
import type { TaskRow } from '../data/taskRow';

/** A task of four 25-minute rounds, none done, due 15 January 2024 at 09:00 UTC; tests override what they test. */
export function makeTask(overrides: Partial<Task> = {}): Task {
  return {
    id: 'task-a',
    name: 'Write',
    description: '',
    dueDate: new Date('2024-01-15T09:00:00.000Z'),
    repeatDaily: false,
    duration: 25,
    completedSubTasks: 0,
    totalSubTasks: 4,
    completed: false,
    ...overrides,
  };
}

/**
 * A row of the tasks table as the app writes it: three of four 25-minute rounds done, due
 * 5 March 2023 at 22:10:07.123 UTC; tests override what they test.
 */
export function makeTaskRow(overrides: TaskRow = {}): TaskRow {
  return {
    id: 'abc',
    name: 'Write',
    description: '',
    due_date: '2023-03-05T22:10:07.123Z',
    repeat_daily: 0,
    duration: 25,
    completed_subtasks: 3,
    total_subtasks: 4,
    completed: 0,
    ...overrides,
  };
}
