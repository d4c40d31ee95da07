import type { Task } from '../../data/task';
import { oneDecimal } from '../../common/oneDecimal';

export const WEEKDAYS = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'] as const;

export type Weekday = (typeof WEEKDAYS)[number];

export interface ChartPoint {
  day: Weekday;
  /** That day's hours with one decimal ("0.0" for a day without work). */
  hours: string;
}

export interface StatisticsFigures {
  totalPomodoros: string;
  totalHours: string;
  totalCompletedTasks: string;
  hoursThisWeek: string;
}

type StatTask = Pick<Task, 'duration' | 'completedSubTasks' | 'completed' | 'dueDate'>;

export function taskMinutes(task: StatTask): number {
  return task.duration * task.completedSubTasks;
}

/**
 * Start of the week window: six calendar days back at the same local time of
 * day. Stepping the calendar date (not subtracting 6 × 24 h) keeps the wall
 * clock time across a daylight-saving change inside the window.
 */
export function weekWindowStart(now: Date): Date {
  const start = new Date(now.getTime());
  start.setDate(start.getDate() - 6);
  return start;
}

/** The seven chart points, Sunday to Saturday, over tasks due since the window start. */
export function weeklyChartPoints(tasks: readonly StatTask[], now: Date = new Date()): ChartPoint[] {
  const from = weekWindowStart(now).getTime();
  const minutesByDay = new Array<number>(WEEKDAYS.length).fill(0);
  for (const task of tasks) {
    const due = new Date(task.dueDate);
    // An unreadable date gives NaN, which fails the comparison and drops out.
    if (!(due.getTime() >= from)) continue;
    minutesByDay[due.getDay()] += taskMinutes(task);
  }
  return WEEKDAYS.map((day, i) => ({ day, hours: oneDecimal(minutesByDay[i] / 60) }));
}

export function statisticsFigures(tasks: readonly StatTask[], points: readonly ChartPoint[]): StatisticsFigures {
  let rounds = 0;
  let minutes = 0;
  let completed = 0;
  for (const task of tasks) {
    rounds += task.completedSubTasks;
    minutes += taskMinutes(task);
    if (task.completed) completed += 1;
  }
  // The weekly figure adds the already-rounded day texts, so it matches the bars
  // rather than the total; summing in tenths avoids 0.1-step float drift.
  const weekTenths = points.reduce((sum, p) => sum + Math.round(Number(p.hours) * 10), 0);
  return {
    totalPomodoros: String(rounds),
    totalHours: minutes === 0 ? '0' : oneDecimal(minutes / 60),
    totalCompletedTasks: String(completed),
    hoursThisWeek: oneDecimal(weekTenths / 10),
  };
}
