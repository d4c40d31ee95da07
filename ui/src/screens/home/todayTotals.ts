import type { Task } from '../../data/task';

export interface TodayTotals {
  /** minutes */
  finishedHours: number;
  /** minutes */
  hoursLeft: number;
  finishedPomodoros: number;
  pomodorosLeft: number;
}

export function todayTotals(tasks: readonly Task[]): TodayTotals {
  const totals: TodayTotals = { finishedHours: 0, hoursLeft: 0, finishedPomodoros: 0, pomodorosLeft: 0 };
  for (const t of tasks) {
    totals.finishedHours += t.completedSubTasks * t.duration;
    totals.hoursLeft += t.duration * (t.totalSubTasks - t.completedSubTasks);
    totals.finishedPomodoros += t.completedSubTasks;
    totals.pomodorosLeft += t.totalSubTasks - t.completedSubTasks;
  }
  return totals;
}
