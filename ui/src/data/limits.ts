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

/** Longest task name, in UTF-16 code units as a text input counts them (the add-task form). */
export const NAME_MAX_LENGTH = 50;

/** Longest description a restored task may have: no screen writes one, so this only bounds a file. */
export const DESCRIPTION_MAX_LENGTH = 1000;
