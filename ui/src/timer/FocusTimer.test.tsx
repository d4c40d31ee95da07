import { act, fireEvent, render, screen } from '@testing-library/react';
import { useState } from 'react';
import type { Task } from '../data/task';
import { currentTaskStore } from '../state/currentTaskStore';
import { DEFAULT_SETTINGS, type Settings } from '../state/settings';
import type { CommandMessage } from '../host/invoke';
import { deleteAllTasks } from '../data/tasks';
import { deleteTodayTask } from '../screens/home/TodayTaskList';
import { installFakeSqlHost } from '../test/fakeHost';
import { makeTask } from '../test/makeTask';
import { playCue } from './cues';
import { handleShortcutKey } from '../common/shortcuts';
import { FocusTimer, timerPresenceText } from './FocusTimer';
import { HOST_ACTION_EVENT, useHostActionListener, type HostAction } from '../common/hostActions';
import { presenceStore } from '../state/presenceStore';
import { desktopSettingsStore } from '../state/desktopSettingsStore';
import type { TimerClock } from './timerLogic';

vi.mock('./cues', () => ({ playCue: vi.fn(async () => {}), preloadCues: vi.fn(), expectCue: vi.fn(() => () => {}) }));

function Harness({ settings }: { settings: Settings }) {
  const currentTask = currentTaskStore((s) => s.currentTask);
  const [update, setUpdate] = useState(true);
  return (
    <>
      <FocusTimer settings={settings} currentTask={currentTask} update={update} setUpdate={setUpdate} />
      <output aria-label="update">{String(update)}</output>
    </>
  );
}

// Milliseconds by which the page's clock runs ahead of its timers (a stalled process).
let stall = 0;
let received: CommandMessage[];

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] });
  stall = 0;
  vi.spyOn(performance, 'now').mockImplementation(() => Date.now() + stall);
  received = installFakeSqlHost();
  currentTaskStore.getState().setCurrentTask(null);
  vi.mocked(playCue).mockClear();
});
afterEach(() => {
  vi.useRealTimers();
});

function setup(settings: Settings = DEFAULT_SETTINGS, task: Task | null = makeTask()) {
  act(() => currentTaskStore.getState().setCurrentTask(task));
  return render(<Harness settings={settings} />);
}

function advance(ms: number) {
  act(() => {
    vi.advanceTimersByTime(ms);
  });
}

function display(): string {
  return document.querySelector('.CircularProgressbar-text')!.textContent!;
}

function press(name: string) {
  fireEvent.click(screen.getByRole('button', { name }));
}

function face(): string {
  return screen
    .getAllByRole('button')
    .map((b) => b.getAttribute('aria-label') ?? b.textContent)
    .join(' + ');
}

// Values of every UPDATE sent so far, as the database receives them.
async function updates(): Promise<unknown[][]> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  return received.filter((m) => String(m.query).startsWith('UPDATE')).map((m) => m.values as unknown[]);
}

const COMPLETED_SUBTASKS = 5;
const COMPLETED = 7;

describe('FocusTimer', () => {
  it('runs the cycle of ten pomodoros for a ten-round task: short ×4, long, short ×4, then done', async () => {
    const settings: Settings = { ...DEFAULT_SETTINGS, pomodoroLength: 1, shortBreakLength: 1, longBreakLength: 2 };
    setup(settings, makeTask({ totalSubTasks: 10 }));

    const afterEachPomodoro: string[] = [];
    for (let round = 1; round <= 10; round++) {
      press('start pomodoro');
      advance(61_000);
      afterEachPomodoro.push(face());
      if (face() === 'start long break') {
        press('start long break');
        advance(121_000);
      } else if (face() === 'start short break') {
        press('start short break');
        advance(61_000);
      }
    }

    expect(afterEachPomodoro).toEqual([
      ...Array(4).fill('start short break'),
      'start long break',
      ...Array(4).fill('start short break'),
      'shose a task',
    ]);
    const written = await updates();
    expect(written.map((v) => [v[COMPLETED_SUBTASKS], v[COMPLETED]])).toEqual([
      ...Array.from({ length: 9 }, (_, i) => [i + 1, 0]),
      [10, 1],
      [10, 1],
    ]);
    expect(vi.mocked(playCue).mock.calls.map((c) => c[0])).toEqual([
      ...Array(9).fill(['/check.aac', '/timetostart.aac']).flat(),
      '/check.aac',
    ]);
  });

  it('completes a one-round task: written twice as done, current task cleared, back to a pomodoro', async () => {
    setup(DEFAULT_SETTINGS, makeTask({ totalSubTasks: 1 }));
    press('start pomodoro');
    expect(face()).toBe('Pause + Reset');

    advance(1_500_000);
    expect(display()).toBe('0:00');
    const path = document.querySelector<SVGPathElement>('.CircularProgressbar-path')!;
    // Full main100 only at 0:00.
    expect(path.style.stroke).toBe('var(--color-main100)');

    advance(1000);
    const written = await updates();
    expect(written).toEqual([
      ['Write', '', '2024-01-15T09:00:00.000Z', 0, 25, 1, 1, 1, 'task-a'],
      ['Write', '', '2024-01-15T09:00:00.000Z', 0, 25, 1, 1, 1, 'task-a'],
    ]);
    expect(currentTaskStore.getState().currentTask).toBeNull();
    expect(localStorage.getItem('currentTask')).toBe('{"state":{"currentTask":null},"version":0}');
    expect(display()).toBe('25:00');
    expect(path.style.stroke).toBe('color-mix(in srgb, var(--color-main100) 50%, transparent)');
    expect(face()).toBe('shose a task');
    expect(screen.getByRole('button', { name: 'shose a task' })).toBeEnabled();
    expect(vi.mocked(playCue).mock.calls).toEqual([['/check.aac']]);
    expect(screen.getByRole('status', { name: 'update' })).toHaveTextContent('false');

    act(() => currentTaskStore.getState().setCurrentTask(makeTask({ id: 'task-b' })));
    expect(face()).toBe('start pomodoro');
  });

  it('pauses on whole seconds and resumes with the next change one second after Start', () => {
    setup();
    press('start pomodoro');
    advance(999);
    expect(display()).toBe('25:00');
    advance(1);
    expect(display()).toBe('24:59');

    advance(745_400);
    press('Pause');
    expect(display()).toBe('12:34');
    expect(face()).toBe('start pomodoro');
    advance(60_000);
    expect(display()).toBe('12:34');

    press('start pomodoro');
    advance(999);
    expect(display()).toBe('12:34');
    advance(1);
    expect(display()).toBe('12:33');
  });

  it('moves the ring in one step for a second of a pomodoro, and sweeps it smoothly on a reset', () => {
    setup();
    const arc = () => document.querySelector<SVGPathElement>('.CircularProgressbar-path')!.style.transition;
    press('start pomodoro');
    advance(1000);
    expect(arc()).toMatch(/^stroke-dashoffset 0\.5s linear\(0\.0000 0\.00% [\d.]+%, 1 [\d.]+% 100%\) 0s$/);
    advance(60_000);
    press('Reset');
    expect(arc()).toBe('stroke-dashoffset 0.5s ease 0s');
  });

  it('resets a running short break to its full length and keeps the count', () => {
    const settings: Settings = { ...DEFAULT_SETTINGS, pomodoroLength: 1, numPomodorosBeforeLongBreak: 1 };
    setup(settings);
    press('start pomodoro');
    advance(61_000);
    press('start short break');
    advance(20_000);
    expect(display()).toBe('4:40');

    press('Reset');
    expect(display()).toBe('5:00');
    expect(face()).toBe('start short break');

    // The count survived: with one pomodoro before a long break, the next one earns it.
    press('start short break');
    advance(301_000);
    press('start pomodoro');
    advance(61_000);
    expect(face()).toBe('start long break');
  });

  it('credits the task bound at Start even if another was chosen meanwhile', async () => {
    setup(DEFAULT_SETTINGS, makeTask({ completedSubTasks: 2 }));
    press('start pomodoro');
    advance(600_000);
    act(() => currentTaskStore.getState().setCurrentTask(makeTask({ id: 'task-b', name: 'Other' })));
    expect(face()).toBe('Pause + Reset');

    advance(901_000);
    expect(currentTaskStore.getState().currentTask).toMatchObject({ id: 'task-a', completedSubTasks: 3 });
    expect((await updates()).map((v) => [v[8], v[COMPLETED_SUBTASKS]])).toEqual([['task-a', 3]]);
    expect(face()).toBe('start short break');
  });

  const taskB = () => makeTask({ id: 'task-b', name: 'Other' });
  const choose = (task: Task) => act(() => currentTaskStore.getState().setCurrentTask(task));
  // As the today list deletes a card's task, and as the delete-all prompt deletes every task.
  const deleteOne = (id: string) => act(() => deleteTodayTask(id, () => {}));
  const deleteAll = () =>
    act(async () => {
      await deleteAllTasks();
      currentTaskStore.getState().setCurrentTask(null);
    });

  it.each([
    {
      story: 'choose B, then delete B',
      meanwhile: async () => {
        choose(taskB());
        await deleteOne('task-b');
      },
      credited: true,
      current: 'task-a',
    },
    {
      story: 'delete A, then choose B',
      meanwhile: async () => {
        await deleteOne('task-a');
        choose(taskB());
      },
      credited: false,
      current: 'task-b',
    },
    { story: 'delete A and choose nothing', meanwhile: () => deleteOne('task-a'), credited: false, current: null },
    {
      story: 'delete all data, then choose B',
      meanwhile: async () => {
        await deleteAll();
        choose(taskB());
      },
      credited: false,
      current: 'task-b',
    },
  ])(
    "decides the credit of a pomodoro started on A from A's fate: $story",
    async ({ meanwhile, credited, current }) => {
      setup(DEFAULT_SETTINGS, makeTask({ completedSubTasks: 2 }));
      press('start pomodoro');
      advance(600_000);
      await meanwhile();
      const deletes = received.filter((m) => String(m.query).startsWith('DELETE')).length;
      expect(deletes).toBe(1);

      advance(901_000);
      expect((await updates()).map((v) => [v[8], v[COMPLETED_SUBTASKS]])).toEqual(credited ? [['task-a', 3]] : []);
      expect(currentTaskStore.getState().currentTask?.id ?? null).toBe(current);
      if (credited) expect(currentTaskStore.getState().currentTask?.completedSubTasks).toBe(3);
      expect(vi.mocked(playCue).mock.calls).toEqual([['/check.aac']]);
      // The pomodoro counts as ended either way: the break it earned waits for the next task.
      if (current === null) choose(taskB());
      expect(face()).toBe('start short break');
    },
  );

  it('ends on time when hidden-window timers fire only every two seconds', () => {
    const settings: Settings = { ...DEFAULT_SETTINGS, pomodoroLength: 1 };
    setup(settings);
    const setTimeoutNow = window.setTimeout;
    vi.spyOn(window, 'setTimeout').mockImplementation(((fn: () => void, ms?: number) =>
      setTimeoutNow(fn, (ms ?? 0) + 1000)) as typeof window.setTimeout);

    press('start pomodoro');
    advance(30_000);
    expect(display()).toBe('0:30');
    advance(30_000);
    expect(display()).toBe('0:00');
    advance(1999);
    expect(face()).toBe('Pause + Reset');
    advance(1);
    expect(face()).toBe('start short break');
  });

  it('catches up after a tick that comes five seconds late', () => {
    setup();
    press('start pomodoro');
    advance(10_000);
    expect(display()).toBe('24:50');
    stall = 5000;
    advance(1000);
    expect(display()).toBe('24:44');
  });

  it('ends a phase that fell due unseen when Pause is pressed, rather than pausing it', () => {
    const settings: Settings = { ...DEFAULT_SETTINGS, pomodoroLength: 1 };
    setup(settings);
    press('start pomodoro');
    advance(30_000);
    stall = 40_000;
    press('Pause');
    expect(face()).toBe('start short break');
    expect(display()).toBe('5:00');
  });

  it('starts afresh after the home screen is left mid-pomodoro, without crediting', async () => {
    const first = setup();
    press('start pomodoro');
    advance(10_000);
    first.unmount();
    advance(2_000_000);
    expect(await updates()).toEqual([]);
    expect(playCue).not.toHaveBeenCalled();

    render(<Harness settings={DEFAULT_SETTINGS} />);
    expect(display()).toBe('25:00');
    expect(face()).toBe('start pomodoro');
    expect(currentTaskStore.getState().currentTask).toMatchObject({ completedSubTasks: 0 });
  });

  it('notifies the desktop at each phase end only while the window is not focused', () => {
    const focused = vi.spyOn(document, 'hasFocus').mockReturnValue(false);
    const settings: Settings = {
      ...DEFAULT_SETTINGS,
      pomodoroLength: 1,
      shortBreakLength: 1,
      longBreakLength: 1,
      numPomodorosBeforeLongBreak: 1,
    };
    setup(settings, makeTask({ totalSubTasks: 3 }));
    const notices = () => received.filter((m) => m.cmd === 'notify').map((m) => [m.title, m.body]);

    // With one pomodoro before a long break the breaks alternate, and the third round completes the task.
    for (const label of [
      'start pomodoro',
      'start short break',
      'start pomodoro',
      'start long break',
      'start pomodoro',
    ]) {
      press(label);
      advance(61_000);
    }
    expect(notices()).toEqual([
      ['Pomodoro done — time for a short break', 'Start the short break in Kelvra when you are ready.'],
      ['Break over — time to focus', 'Start the next pomodoro in Kelvra when you are ready.'],
      ['Pomodoro done — time for a long break', 'Start the long break in Kelvra when you are ready.'],
      ['Break over — time to focus', 'Start the next pomodoro in Kelvra when you are ready.'],
      ['Task complete — well done', 'Choose the next task in Kelvra.'],
    ]);

    // In front of the timer the cue alone marks the end.
    focused.mockReturnValue(true);
    act(() => currentTaskStore.getState().setCurrentTask(makeTask({ id: 'task-b' })));
    press('start pomodoro');
    advance(61_000);
    expect(face()).toBe('start long break');
    expect(notices()).toHaveLength(5);
    focused.mockRestore();
  });

  it('offers no way to start without a current task', () => {
    setup(DEFAULT_SETTINGS, null);
    press('shose a task');
    advance(5000);
    expect(display()).toBe('25:00');
    expect(face()).toBe('shose a task');
  });
});

describe('FocusTimer without a pointer', () => {
  beforeEach(() => window.addEventListener('keydown', handleShortcutKey));
  afterEach(() => window.removeEventListener('keydown', handleShortcutKey));
  const space = () => fireEvent.keyDown(document.body, { key: ' ', code: 'Space' });

  it('starts and pauses on Space when a task is chosen, and leaves Space alone without one', () => {
    setup();
    space();
    expect(face()).toBe('Pause + Reset');
    advance(3000);
    space();
    expect(face()).toBe('start pomodoro');
    expect(display()).toBe('24:57');

    act(() => currentTaskStore.getState().setCurrentTask(null));
    const event = new KeyboardEvent('keydown', { key: ' ', cancelable: true });
    window.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(false);
    expect(face()).toBe('shose a task');
  });

  it('names the ring a timer and announces each phase end once, never the passing seconds', () => {
    setup({ ...DEFAULT_SETTINGS, pomodoroLength: 1 }, makeTask({ totalSubTasks: 2 }));
    expect(screen.getByRole('timer', { name: 'Pomodoro time left' })).toHaveTextContent('1:00');
    const live = screen.getAllByRole('status').find((s) => s.tagName === 'P')!;
    press('start pomodoro');
    advance(30_000);
    expect(live).toBeEmptyDOMElement();

    advance(31_000);
    expect(live).toHaveTextContent('Pomodoro over. Short break next, 5:00.');
    expect(screen.getByRole('timer', { name: 'Short break time left' })).toHaveTextContent('5:00');
    press('start short break');
    advance(301_000);
    expect(live).toHaveTextContent('Short break over. Pomodoro next, 1:00.');
    press('start pomodoro');
    advance(61_000);
    expect(live).toHaveTextContent('Pomodoro over. Task completed. Pomodoro next, 1:00.');
  });

  it('keeps the focus in the control area while Start, Pause and the end of a phase swap its buttons', () => {
    setup({ ...DEFAULT_SETTINGS, pomodoroLength: 1 });
    screen.getByRole('button', { name: 'start pomodoro' }).focus();
    press('start pomodoro');
    expect(screen.getByRole('button', { name: 'Pause' })).toHaveFocus();
    press('Pause');
    expect(screen.getByRole('button', { name: 'start pomodoro' })).toHaveFocus();
    press('start pomodoro');
    advance(61_000);
    expect(screen.getByRole('button', { name: 'start short break' })).toHaveFocus();
  });
});

describe('FocusTimer on the desktop', () => {
  function Listener() {
    useHostActionListener();
    return null;
  }
  const ask = (detail: HostAction) =>
    act(() => {
      document.dispatchEvent(new CustomEvent(HOST_ACTION_EVENT, { detail }));
    });
  const shown = () => presenceStore.getState().timer;

  it('runs and pauses from the host as from its buttons, and tells the desktop the time left', () => {
    render(<Listener />);
    setup(DEFAULT_SETTINGS, makeTask({ name: 'write the report' }));
    expect(shown()).toEqual({
      label: '',
      tooltip: 'Pomodoro · write the report',
      progress: null,
      canStart: true,
      canPause: false,
    });

    ask('startTimer');
    expect(face()).toBe('Pause + Reset');
    advance(2000);
    expect(shown()).toEqual({
      label: '24:58',
      tooltip: '24:58 left · Pomodoro · write the report',
      progress: 2 / 1500,
      canStart: false,
      canPause: true,
    });

    ask('pauseTimer');
    expect(face()).toBe('start pomodoro');
    expect(shown()).toMatchObject({
      label: '24:58',
      tooltip: '24:58 left · Pomodoro (paused) · write the report',
      canStart: true,
    });

    // Without a task the host can do nothing, as the buttons cannot.
    act(() => currentTaskStore.getState().setCurrentTask(null));
    ask('startTimer');
    expect(face()).toBe('shose a task');
    expect(shown()).toMatchObject({ canStart: false, canPause: false, tooltip: '24:58 left · Pomodoro (paused)' });
  });

  it('leaves the desktop nothing to show once the timer is gone', () => {
    setup().unmount();
    expect(shown()).toBeNull();
  });
});

describe('timerPresenceText', () => {
  const clock = (phase: TimerClock['phase'], remainingSeconds: number): TimerClock => ({
    phase,
    remainingSeconds,
    pomodoroCount: 0,
  });
  it.each([
    [
      'a stopped pomodoro at its full length',
      clock('pomodoro', 1500),
      false,
      'deep work',
      '',
      'Pomodoro · deep work',
      null,
    ],
    [
      'a running pomodoro',
      clock('pomodoro', 545),
      true,
      'deep work',
      '9:05',
      '9:05 left · Pomodoro · deep work',
      955 / 1500,
    ],
    [
      'a paused short break',
      clock('shortBreak', 299),
      false,
      'deep work',
      '4:59',
      '4:59 left · Short break (paused) · deep work',
      1 / 300,
    ],
    ['a long break without a task', clock('longBreak', 900), false, undefined, '', 'Long break', null],
    [
      'a running pomodoro at its very start',
      clock('pomodoro', 1500),
      true,
      'deep work',
      '25:00',
      '25:00 left · Pomodoro · deep work',
      0,
    ],
  ])('%s', (_case, c, running, task, label, tooltip, progress) => {
    expect(timerPresenceText(c, DEFAULT_SETTINGS, running, task)).toEqual({ label, tooltip, progress });
  });
});

describe('FocusTimer when the user goes away', () => {
  function Listener() {
    useHostActionListener();
    return null;
  }
  const tell = (name: 'away' | 'back', at: number) =>
    act(() => {
      document.dispatchEvent(new CustomEvent(HOST_ACTION_EVENT, { detail: { name, at } }));
    });
  const notice = () => screen.queryByRole('region', { name: 'While you were away' });
  const watched = () => received.filter((m) => m.cmd === 'watchAway').map((m) => m.idleSeconds);
  const oneMinute: Settings = { ...DEFAULT_SETTINGS, pomodoroLength: 1 };

  beforeEach(() => {
    desktopSettingsStore.getState().setPauseWhenAway(true);
    desktopSettingsStore.getState().setAwayMinutes(5);
  });
  afterEach(() => desktopSettingsStore.getState().setPauseWhenAway(false));

  it('pauses a pomodoro as of the last input, says so on return, and Resume goes on from there', async () => {
    render(<Listener />);
    setup();
    press('start pomodoro');
    const startedAt = Date.now();
    expect(watched()).toEqual([300]);
    advance(10 * 60_000);
    // Idle for five minutes: the host says so once they are over, naming the last input.
    tell('away', startedAt + 5 * 60_000);
    expect(display()).toBe('20:00');
    expect(face()).toBe('start pomodoro');
    // Still watched: the return is news too.
    expect(watched()).toEqual([300]);

    advance(30 * 60_000);
    expect(display()).toBe('20:00');
    tell('back', Date.now());
    expect(notice()).toHaveTextContent('Away for 35 min. The pomodoro is paused.');
    expect(document.querySelector('p[role="status"]')).toHaveTextContent('Away for 35 min. The pomodoro is paused.');
    expect(watched()).toEqual([300, 0]);

    press('Resume');
    expect(notice()).toBeNull();
    advance(1000);
    expect(display()).toBe('19:59');
    expect(await updates()).toEqual([]);
  });

  it.each([
    // A lock 40 s in, back ten minutes later: the pomodoro would have ended long before.
    ['the screen locked', 40_000, 40_000, '0:20'],
    // The page's timers stood still (the machine slept before they ran): nothing of it counts.
    ['the machine slept before a tick ran', 30_000, 5 * 60_000, '0:30'],
  ])(
    'credits nothing for a round that would have ended while away: %s',
    async (_case, awayAfter, heardAfter, shown) => {
      render(<Listener />);
      setup(oneMinute);
      press('start pomodoro');
      const startedAt = Date.now();
      advance(awayAfter);
      // Both clocks move on, the page's timers do not.
      vi.setSystemTime(startedAt + heardAfter);
      tell('away', startedAt + awayAfter);
      advance(10 * 60_000);
      tell('back', Date.now());
      expect(display()).toBe(shown);
      expect(await updates()).toEqual([]);
      expect(notice()).toHaveTextContent('The pomodoro is paused.');

      // Only a resumed run earns the round.
      press('Resume');
      advance(61_000);
      expect((await updates()).map((v) => v[COMPLETED_SUBTASKS])).toEqual([1]);
    },
  );

  it('ends a pomodoro as usual when it was over before the user went away', async () => {
    render(<Listener />);
    setup(oneMinute);
    press('start pomodoro');
    const startedAt = Date.now();
    vi.setSystemTime(startedAt + 2 * 60_000);
    tell('away', startedAt + 90_000);
    expect(face()).toBe('start short break');
    expect((await updates()).map((v) => v[COMPLETED_SUBTASKS])).toEqual([1]);
  });

  it('lets a break run on, and changes nothing with the setting off', () => {
    render(<Listener />);
    setup(oneMinute);
    press('start pomodoro');
    advance(61_000);
    press('start short break');
    // A break is not watched at all.
    expect(watched()).toEqual([60 * 5, 0]);
    tell('away', Date.now());
    advance(5000);
    expect(display()).toBe('4:55');
    tell('back', Date.now());
    expect(notice()).toBeNull();
    expect(face()).toBe('Pause + Reset');

    press('Reset');
    act(() => desktopSettingsStore.getState().setPauseWhenAway(false));
    press('start short break');
    advance(301_000);
    press('start pomodoro');
    tell('away', Date.now());
    advance(5000);
    tell('back', Date.now());
    expect(display()).toBe('0:55');
    expect(face()).toBe('Pause + Reset');
    expect(notice()).toBeNull();
    expect(watched()).toEqual([300, 0]);
  });

  it.each<[string, { name: HostAction; at?: number }]>([
    ['the user went away', { name: 'away', at: 0 }],
    ['the panel paused the timer', { name: 'pauseTimer' }],
  ])('keeps the paused time when a tick falls due before the page renders the news: %s', async (_case, news) => {
    render(<Listener />);
    setup();
    press('start pomodoro');
    const startedAt = Date.now();
    advance(5_000);
    // The host's news is no event of React's: the page renders it in a later task, and a tick
    // that falls due meanwhile runs first, as it does in a busy web process.
    const react = globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean };
    react.IS_REACT_ACT_ENVIRONMENT = false;
    try {
      const at = news.at === undefined ? undefined : startedAt + 2_000;
      document.dispatchEvent(new CustomEvent(HOST_ACTION_EVENT, { detail: { ...news, at } }));
      vi.advanceTimersByTime(3_000);
      // React's own scheduler runs on real macrotasks: wait for the paused face.
      for (let task = 0; task < 100 && face() !== 'start pomodoro'; task++) {
        await new Promise((next) => setImmediate(next));
      }
    } finally {
      react.IS_REACT_ACT_ENVIRONMENT = true;
    }
    expect(face()).toBe('start pomodoro');
    expect(display()).toBe(news.name === 'away' ? '24:58' : '24:55');
    advance(5_000);
    expect(display()).toBe(news.name === 'away' ? '24:58' : '24:55');
  });

  it('keeps the paused time when the notice is dismissed, and forgets the time away once started by hand', () => {
    render(<Listener />);
    setup();
    press('start pomodoro');
    advance(60_000);
    tell('away', Date.now());
    tell('back', Date.now() + 60_000);
    expect(notice()).toHaveTextContent('Away for 1 min.');
    press('Dismiss');
    expect(notice()).toBeNull();
    expect(display()).toBe('24:00');
    expect(face()).toBe('start pomodoro');

    press('start pomodoro');
    advance(1000);
    tell('away', Date.now());
    expect(face()).toBe('start pomodoro');
    // The user was back before the host said so.
    press('start pomodoro');
    advance(1000);
    tell('back', Date.now());
    expect(notice()).toBeNull();
    expect(display()).toBe('23:58');
  });
});
