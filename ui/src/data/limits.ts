/** The values an input of the app's own forms can take: whole numbers from `min` to `max`. */
export interface Range {
  min: number;
  max: number;
  step: number;
}

/** Rounds planned for a task (the add-task form's rounds counter). */
export const ROUNDS: Range = { min: 1, max: 20, step: 1 };

/** Minutes of one pomodoro (the settings screen); a task's `duration` is one of these. */
export const POMODORO_MINUTES: Range = { min: 20, max: 160, step: 5 };

/** Whether `value` is a whole number inside `range`. */
export function isWholeIn(value: unknown, range: Range): value is number {
  return Number.isInteger(value) && (value as number) >= range.min && (value as number) <= range.max;
}
