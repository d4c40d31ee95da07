import type { Task } from '../data/task';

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
