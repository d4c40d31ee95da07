import { makeTask } from '../test/makeTask';
import { createCurrentTaskStore } from './currentTaskStore';
import { DEFAULT_SETTINGS, type Settings } from './settings';
import { createSettingsStore } from './settingsStore';
import { createSidebarStore } from './sidebarStore';

const DEFAULTS_TEXT =
  '{"pomodoroLength":25,"shortBreakLength":5,"longBreakLength":15,"numPomodorosBeforeLongBreak":4,"autoStartNextPomodoro":false}';
const CUSTOM: Settings = {
  pomodoroLength: 50,
  shortBreakLength: 10,
  longBreakLength: 20,
  numPomodorosBeforeLongBreak: 2,
  autoStartNextPomodoro: true,
};

function wrapped(state: unknown, version = 0): string {
  return JSON.stringify({ state, version });
}

function silenceConsole() {
  return {
    error: vi.spyOn(console, 'error').mockImplementation(() => {}),
    warn: vi.spyOn(console, 'warn').mockImplementation(() => {}),
  };
}

describe('first start with empty storage', () => {
  it('writes every key in its stored form', () => {
    createSettingsStore();
    createSidebarStore();
    createCurrentTaskStore();
    expect(localStorage.getItem('quorvane-settings')).toBe(DEFAULTS_TEXT);
    expect(localStorage.getItem('settings')).toBe(`{"state":{"settings":${DEFAULTS_TEXT}},"version":0}`);
    expect(localStorage.getItem('sidebar')).toBe('{"state":{"open":false},"version":0}');
    expect(localStorage.getItem('currentTask')).toBe('{"state":{"currentTask":null},"version":0}');
  });
});

describe('restoring the sidebar', () => {
  it.each([
    { stored: wrapped({ open: true }), open: true, after: wrapped({ open: true }), error: null },
    // No version at all counts as the current one.
    { stored: '{"state":{"open":true}}', open: true, after: wrapped({ open: true }), error: null },
    // Fields missing from the stored state keep their initial values.
    { stored: wrapped({}), open: false, after: wrapped({ open: false }), error: null },
    { stored: wrapped({ open: true }, 1), open: false, after: wrapped({ open: false }), error: /couldn't be migrated/ },
    // Unreadable text: initial state, and the text stays until the first change.
    { stored: '{"state":{"open":tru', open: false, after: '{"state":{"open":tru', error: null },
  ])('from $stored opens $open and leaves $after', ({ stored, open, after, error }) => {
    const console = silenceConsole();
    localStorage.setItem('sidebar', stored);
    const store = createSidebarStore();
    expect(store.getState().open).toBe(open);
    expect(localStorage.getItem('sidebar')).toBe(after);
    if (error) expect(console.error.mock.calls[0][0]).toMatch(error);
    else expect(console.error).not.toHaveBeenCalled();

    store.getState().toggle();
    expect(localStorage.getItem('sidebar')).toBe(wrapped({ open: !open }));
  });
});

describe('restoring the settings', () => {
  it('prefers "settings" over "quorvane-settings" and replaces the record whole', () => {
    localStorage.setItem('quorvane-settings', DEFAULTS_TEXT);
    localStorage.setItem('settings', wrapped({ settings: CUSTOM }));
    expect(createSettingsStore().getState().settings).toEqual(CUSTOM);
    // The mirror is only brought in line by the next update.
    expect(localStorage.getItem('quorvane-settings')).toBe(DEFAULTS_TEXT);
  });

  it('takes "quorvane-settings" when "settings" is of another version, and rewrites it', () => {
    const console = silenceConsole();
    localStorage.setItem('quorvane-settings', JSON.stringify(CUSTOM));
    localStorage.setItem('settings', wrapped({ settings: DEFAULT_SETTINGS }, 1));
    expect(createSettingsStore().getState().settings).toEqual(CUSTOM);
    expect(console.error).toHaveBeenCalledWith(expect.stringMatching(/couldn't be migrated/));
    expect(localStorage.getItem('settings')).toBe(wrapped({ settings: CUSTOM }));
  });

  it('takes "quorvane-settings" when "settings" is broken, keeping the text until an update', () => {
    localStorage.setItem('quorvane-settings', JSON.stringify(CUSTOM));
    localStorage.setItem('settings', '{"state":');
    const store = createSettingsStore();
    expect(store.getState().settings).toEqual(CUSTOM);
    expect(localStorage.getItem('settings')).toBe('{"state":');

    const next = { ...CUSTOM, pomodoroLength: 30 };
    store.getState().update(next);
    expect(store.getState().settings).toBe(next);
    expect(localStorage.getItem('settings')).toBe(wrapped({ settings: next }));
    expect(localStorage.getItem('quorvane-settings')).toBe(JSON.stringify(next));
  });

  it('refuses a stored record the timer could not compute with', () => {
    const console = silenceConsole();
    localStorage.setItem('quorvane-settings', JSON.stringify(CUSTOM));
    localStorage.setItem('settings', wrapped({ settings: { pomodoroLength: 40 } }));
    expect(createSettingsStore().getState().settings).toEqual(CUSTOM);
    expect(console.error).toHaveBeenCalledWith('Error restoring stored settings: shortBreakLength is not a number');
    expect(localStorage.getItem('settings')).toBe(wrapped({ settings: CUSTOM }));
  });

  it.each([
    [{ pomodoroLength: 0 }, 'pomodoroLength 0 is not a whole number from 20 to 160'],
    [{ shortBreakLength: -5 }, 'shortBreakLength -5 is not a whole number from 5 to 30'],
    [{ numPomodorosBeforeLongBreak: 4.5 }, 'numPomodorosBeforeLongBreak 4.5 is not a whole number from 1 to 30'],
  ])("refuses a stored record with %j, outside the settings screen's bounds", (change, problem) => {
    const console = silenceConsole();
    localStorage.setItem('quorvane-settings', JSON.stringify(CUSTOM));
    localStorage.setItem('settings', wrapped({ settings: { ...CUSTOM, ...change } }));
    expect(createSettingsStore().getState().settings).toEqual(CUSTOM);
    expect(console.error.mock.calls).toEqual([['Error restoring stored settings: ' + problem]]);
    expect(localStorage.getItem('settings')).toBe(wrapped({ settings: CUSTOM }));
  });
});

describe('the current task', () => {
  it('survives a restart with its due date as ISO text, and every set is written', () => {
    const task = makeTask({
      id: 'x1',
      name: 'Read',
      dueDate: new Date(Date.UTC(2023, 2, 5, 22, 10, 7, 123)),
      completedSubTasks: 1,
    });
    createCurrentTaskStore().getState().setCurrentTask(task);

    const restarted = createCurrentTaskStore();
    expect(restarted.getState().currentTask).toEqual({ ...task, dueDate: '2023-03-05T22:10:07.123Z' });

    localStorage.setItem('currentTask', 'stale');
    restarted.getState().setCurrentTask(restarted.getState().currentTask);
    expect(localStorage.getItem('currentTask')).toBe(
      wrapped({ currentTask: { ...task, dueDate: '2023-03-05T22:10:07.123Z' } }),
    );
  });
});

describe('without local storage', () => {
  it('keeps the stores in memory and warns on every change', () => {
    const console = silenceConsole();
    vi.spyOn(window, 'localStorage', 'get').mockImplementation(() => {
      throw new DOMException('The operation is insecure.', 'SecurityError');
    });
    const sidebar = createSidebarStore();
    const settings = createSettingsStore();
    expect(settings.getState().settings).toEqual(DEFAULT_SETTINGS);

    sidebar.getState().toggle();
    sidebar.getState().toggle();
    sidebar.getState().toggle();
    expect(sidebar.getState().open).toBe(true);
    expect(console.warn).toHaveBeenCalledTimes(3);
    expect(console.warn).toHaveBeenCalledWith(
      "[zustand persist middleware] Unable to update item 'sidebar', the given storage is currently unavailable.",
    );

    settings.getState().update(CUSTOM);
    expect(settings.getState().settings).toBe(CUSTOM);
  });
});
