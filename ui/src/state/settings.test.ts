import { DEFAULT_SETTINGS, loadStoredSettings, saveStoredSettings, type Settings } from './settings';

const KEY = 'quorvane-settings';
const DEFAULT_TEXT =
  '{"pomodoroLength":25,"shortBreakLength":5,"longBreakLength":15,"numPomodorosBeforeLongBreak":4,"autoStartNextPomodoro":false}';

describe('loadStoredSettings', () => {
  it('writes and returns the defaults when nothing is stored', () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    for (const stored of [null, '']) {
      localStorage.clear();
      if (stored !== null) localStorage.setItem(KEY, stored);
      expect(loadStoredSettings()).toEqual(DEFAULT_SETTINGS);
      expect(localStorage.getItem(KEY)).toBe(DEFAULT_TEXT);
    }
    expect(error).not.toHaveBeenCalled();
  });

  it('returns a stored record exactly as stored, without writing', () => {
    const text =
      '{"pomodoroLength":50,"shortBreakLength":10,"longBreakLength":30,"numPomodorosBeforeLongBreak":2,"autoStartNextPomodoro":true,"extra":"kept"}';
    localStorage.setItem(KEY, text);
    expect(loadStoredSettings()).toEqual(JSON.parse(text));
    expect(localStorage.getItem(KEY)).toBe(text);
  });

  it.each([
    ['broken JSON', '{"pomodoroLength":', /^Error parsing stored settings: .*JSON/],
    ['null', 'null', /^Error parsing stored settings: expected an object/],
    ['a number', '25', /^Error parsing stored settings: expected an object/],
    ['an array', '[25,5,15,4,false]', /^Error parsing stored settings: expected an object/],
    [
      'a missing field',
      '{"pomodoroLength":25,"shortBreakLength":5,"longBreakLength":15,"autoStartNextPomodoro":false}',
      /numPomodorosBeforeLongBreak is not a number/,
    ],
    [
      'a length as text',
      '{"pomodoroLength":"25","shortBreakLength":5,"longBreakLength":15,"numPomodorosBeforeLongBreak":4,"autoStartNextPomodoro":false}',
      /pomodoroLength is not a number/,
    ],
    [
      'a non-boolean auto-start',
      '{"pomodoroLength":25,"shortBreakLength":5,"longBreakLength":15,"numPomodorosBeforeLongBreak":4,"autoStartNextPomodoro":0}',
      /autoStartNextPomodoro is not a boolean/,
    ],
  ])('replaces %s with the defaults and says why', (_case, stored, message) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(KEY, stored);
    expect(loadStoredSettings()).toEqual(DEFAULT_SETTINGS);
    expect(localStorage.getItem(KEY)).toBe(DEFAULT_TEXT);
    expect(error).toHaveBeenCalledTimes(1);
    expect(error.mock.calls[0][0]).toMatch(message);
  });

  const stored = (change: Partial<Record<keyof Settings, unknown>>) =>
    JSON.stringify({ ...DEFAULT_SETTINGS, ...change });

  it.each([
    [{ pomodoroLength: 0 }, 'pomodoroLength 0 is not a whole number from 20 to 160'],
    [{ pomodoroLength: -5 }, 'pomodoroLength -5 is not a whole number from 20 to 160'],
    [{ pomodoroLength: 19 }, 'pomodoroLength 19 is not a whole number from 20 to 160'],
    [{ pomodoroLength: 165 }, 'pomodoroLength 165 is not a whole number from 20 to 160'],
    [{ pomodoroLength: 25.5 }, 'pomodoroLength 25.5 is not a whole number from 20 to 160'],
    [{ shortBreakLength: 4 }, 'shortBreakLength 4 is not a whole number from 5 to 30'],
    [{ shortBreakLength: 31 }, 'shortBreakLength 31 is not a whole number from 5 to 30'],
    [{ longBreakLength: 14 }, 'longBreakLength 14 is not a whole number from 15 to 120'],
    [{ longBreakLength: 121 }, 'longBreakLength 121 is not a whole number from 15 to 120'],
    [{ numPomodorosBeforeLongBreak: 0 }, 'numPomodorosBeforeLongBreak 0 is not a whole number from 1 to 30'],
    [{ numPomodorosBeforeLongBreak: 31 }, 'numPomodorosBeforeLongBreak 31 is not a whole number from 1 to 30'],
    [{ numPomodorosBeforeLongBreak: 2.5 }, 'numPomodorosBeforeLongBreak 2.5 is not a whole number from 1 to 30'],
    [{ pomodoroLength: 1e400 }, 'pomodoroLength is not a number'],
  ])("replaces a record with %j outside the settings screen's bounds by the defaults", (change, message) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    // JSON has no Infinity: a number too large for a double parses as one.
    localStorage.setItem(KEY, stored(change).replace('"pomodoroLength":null', '"pomodoroLength":1e400'));
    expect(loadStoredSettings()).toEqual(DEFAULT_SETTINGS);
    expect(localStorage.getItem(KEY)).toBe(DEFAULT_TEXT);
    expect(error.mock.calls).toEqual([['Error parsing stored settings: ' + message]]);
  });

  it.each([
    { pomodoroLength: 20, shortBreakLength: 5, longBreakLength: 15, numPomodorosBeforeLongBreak: 1 },
    { pomodoroLength: 160, shortBreakLength: 30, longBreakLength: 120, numPomodorosBeforeLongBreak: 30 },
  ])('keeps a record at the edges of the bounds, %j', (change) => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    localStorage.setItem(KEY, stored(change));
    expect(loadStoredSettings()).toEqual({ ...DEFAULT_SETTINGS, ...change });
    expect(localStorage.getItem(KEY)).toBe(stored(change));
    expect(error).not.toHaveBeenCalled();
  });

  it('hands out defaults that a caller cannot corrupt for the next one', () => {
    const first = loadStoredSettings();
    first.pomodoroLength = 99;
    localStorage.clear();
    expect(loadStoredSettings().pomodoroLength).toBe(25);
  });
});

describe('saveStoredSettings', () => {
  it('stores the bare record as JSON', () => {
    saveStoredSettings({ ...DEFAULT_SETTINGS, pomodoroLength: 40 });
    expect(JSON.parse(localStorage.getItem(KEY)!)).toEqual({ ...DEFAULT_SETTINGS, pomodoroLength: 40 });
  });
});
