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

const NUMBER_FIELDS = [
  'pomodoroLength',
  'shortBreakLength',
  'longBreakLength',
  'numPomodorosBeforeLongBreak',
] as const;

/**
 * Why `value` cannot serve as the timer settings, or null when it can. Only the shape is checked:
 * the settings screen decides which numbers make sense.
 */
export function settingsProblem(value: unknown): string | null {
  if (typeof value !== 'object' || value === null || Array.isArray(value)) {
    return `expected an object, found ${JSON.stringify(value)}`;
  }
  const record = value as Record<string, unknown>;
  for (const field of NUMBER_FIELDS) {
    if (typeof record[field] !== 'number' || !Number.isFinite(record[field])) {
      return `${field} is not a number`;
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
