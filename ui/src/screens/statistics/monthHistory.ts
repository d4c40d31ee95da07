import { oneDecimal } from '../../common/oneDecimal';

/** A calendar month in local time; `month` counts from 0 (January). */
export interface Month {
  year: number;
  month: number;
}

/** A task as the calendar needs it: when it was due and the minutes it has had. */
export interface MonthTask {
  dueDate: Date | string;
  minutes: number;
}

export function monthOf(date: Date): Month {
  return { year: date.getFullYear(), month: date.getMonth() };
}

export function addMonths({ year, month }: Month, count: number): Month {
  const total = year * 12 + month + count;
  return { year: Math.floor(total / 12), month: ((total % 12) + 12) % 12 };
}

/** Negative, zero or positive as `a` is before, the same as or after `b`. */
export function compareMonths(a: Month, b: Month): number {
  return a.year * 12 + a.month - (b.year * 12 + b.month);
}

export function daysInMonth({ year, month }: Month): number {
  // Day 0 of the next month is this month's last day.
  return new Date(year, month + 1, 0).getDate();
}

/** "December 2026", in the page's language settings as far as the month name goes. */
export function monthTitle({ year, month }: Month): string {
  return new Date(year, month, 1).toLocaleDateString('en-US', { month: 'long', year: 'numeric' });
}

/**
 * The finished minutes of each local calendar day of `month` (index 0 is the 1st), over the
 * tasks due in it; a task counts on the local day of its due date, as on the today list.
 * Tasks of other months, and dates that do not read, count nowhere.
 */
export function minutesByDay(tasks: readonly MonthTask[], month: Month): number[] {
  const minutes = new Array<number>(daysInMonth(month)).fill(0);
  for (const task of tasks) {
    const due = new Date(task.dueDate);
    if (due.getFullYear() !== month.year || due.getMonth() !== month.month) continue;
    minutes[due.getDate() - 1] += task.minutes;
  }
  return minutes;
}

/** The month's hours with one decimal, from the exact minutes rather than the rounded days. */
export function monthHours(minutes: readonly number[]): string {
  return oneDecimal(minutes.reduce((sum, m) => sum + m, 0) / 60);
}

/** Five shades: 0 for a day without work, then 1 to 4 by quarters of the month's busiest day. */
export function heatLevel(minutes: number, busiest: number): number {
  if (minutes <= 0 || busiest <= 0) return 0;
  return Math.min(4, Math.ceil((minutes / busiest) * 4));
}

/** Blank cells before the 1st in a week row that starts on Sunday, as the weekly chart does. */
export function leadingBlanks({ year, month }: Month): number {
  return new Date(year, month, 1).getDay();
}
