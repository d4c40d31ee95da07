/**
 * The local calendar day around `now`, as the ISO texts of its first instant and of the first
 * instant of the next day. Stored dates use the same 24-character UTC form, so the texts compare
 * as the instants do. Built from calendar fields, so a day of 23 or 25 hours comes out right.
 */
export function localDayBounds(now: Date): { start: string; end: string } {
  const y = now.getFullYear();
  const m = now.getMonth();
  const d = now.getDate();
  return {
    start: new Date(y, m, d).toISOString(),
    end: new Date(y, m, d + 1).toISOString(),
  };
}

/** Whether `date` falls on the same local calendar day as `now`; an invalid date never does. */
export function isOnLocalDay(date: Date | string, now: Date): boolean {
  const d = new Date(date);
  return d.getDate() === now.getDate() && d.getMonth() === now.getMonth() && d.getFullYear() === now.getFullYear();
}

/**
 * The local calendar month `month` (0 to 11, may run past either end) of `year`, as the ISO
 * texts of its first instant and of the next month's, in the form localDayBounds gives.
 */
export function localMonthBounds(year: number, month: number): { start: string; end: string } {
  return {
    start: new Date(year, month, 1).toISOString(),
    end: new Date(year, month + 1, 1).toISOString(),
  };
}
