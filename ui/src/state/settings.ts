import { isWholeIn, POMODORO_MINUTES, type Range } from '../data/limits';

export interface Settings {
  pomodoroLength: number;
  shortBreakLength: number;
  longBreakLength: number;
  numPomodorosBeforeLongBreak: number;
  /** Stored and written back; nothing acts on it. */
  autoStartNextPomodoro: boolean;
}

export const DEFAULT_SETTINGS: Settings = Object.freeze({
  pomodoroLength: 25,
  shortBreakLength: 5,
  longBreakLength: 15,
  numPomodorosBeforeLongBreak: 4,
  autoStartNextPomodoro: false,
});

const STORAGE_KEY = 'quorvane-settings';

type NumberField = Exclude<keyof Settings, 'autoStartNextPomodoro'>;

/** What the settings screen's counters offer for each number, in minutes or pomodoros. */
export const SETTING_RANGES: Readonly<Record<NumberField, Range>> = Object.freeze({
  pomodoroLength: POMODORO_MINUTES,
  shortBreakLength: { min: 5, max: 30, step: 5 },
  longBreakLength: { min: 15, max: 120, step: 5 },
  numPomodorosBeforeLongBreak: { min: 1, max: 30, step: 1 },
});

const NUMBER_FIELDS = Object.keys(SETTING_RANGES) as NumberField[];

/**
 * Why `value` cannot serve as the timer settings, or null when it can. The timer computes with
 * these numbers as they are (a length of 0 would credit a round a second after Start), so each
 * must be one that the settings screen could have saved.
 */
export function settingsProblem(value: unknown): string | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return `expected an object, found ${JSON.stringify(value)}`;
  }
  const record = value as Record<string, unknown>;
  for (const field of NUMBER_FIELDS) {
    const number = record[field];
    if (typeof number !== 'number' || !Number.isFinite(number)) {
      return `${field} is not a number`;
    }
    const range = SETTING_RANGES[field];
    if (!isWholeIn(number, range)) {
      return `${field} ${number} is not a whole number from ${range.min} to ${range.max}`;
    }
  }
  if (typeof record.autoStartNextPomodoro !== 'boolean') {
    return 'autoStartNextPomodoro is not a boolean';
  }
  return null;
}

// Local storage may be refused outright (a storage policy); the settings then live in memory.
function readItem(key: string): string | null {
  try {
    return localStorage.getItem(key);
  } catch {
    return null;
  }
}

function writeItem(key: string, text: string): void {
  try {
    localStorage.setItem(key, text);
  } catch {
    // Nothing to keep them in; the stores warn about the same condition on every change.
  }
}

/** The settings kept under "quorvane-settings"; anything unusable there is replaced by the defaults. */
export function loadStoredSettings(): Settings {
  const text = readItem(STORAGE_KEY);
  if (text) {
    let reason: string | null;
    let parsed: unknown;
    try {
      parsed = JSON.parse(text);
      reason = settingsProblem(parsed);
    } catch (error) {
      reason = error instanceof Error ? error.message : String(error);
    }
    if (reason === null) {
      return parsed as Settings;
    }
    console.error('Error parsing stored settings: ' + reason);
  }
  const defaults = { ...DEFAULT_SETTINGS };
  saveStoredSettings(defaults);
  return defaults;
}

export function saveStoredSettings(settings: Settings): void {
  writeItem(STORAGE_KEY, JSON.stringify(settings));
}
