import { DEFAULT_SETTINGS, loadStoredSettings, saveStoredSettings } from './settings';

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
