import { DEFAULT_SETTINGS, type Settings } from '../state/settings';
import { makeTask } from '../test/makeTask';
import {
  awayDuration,
  awayEffect,
  endPhase,
  formatRemaining,
  isPhaseOver,
  msUntilNextTick,
  progressPercent,
  remainingAfter,
  type RunBinding,
} from './timerLogic';

const task = makeTask({ id: 't', name: 'Task', dueDate: '2024-01-15T09:00:00.000Z', completedSubTasks: 1 });

describe('formatRemaining', () => {
  it.each([
    [1500, '25:00'],
    [545, '9:05'],
    [60, '1:00'],
    [59, '0:59'],
    [0, '0:00'],
    [9600, '160:00'],
  ])('shows %i seconds as %s', (seconds, text) => {
    expect(formatRemaining(seconds)).toBe(text);
  });
});

describe('progressPercent', () => {
  const twenty: Settings = { ...DEFAULT_SETTINGS, pomodoroLength: 20, shortBreakLength: 30 };
  it.each([
    [DEFAULT_SETTINGS, 1500, 0],
    [DEFAULT_SETTINGS, 750, 50],
    [DEFAULT_SETTINGS, 0, 100],
    // Breaks are measured against the pomodoro too: a 5-minute break starts at 80 %, 15 at 40 %.
    [DEFAULT_SETTINGS, 300, 80],
    [DEFAULT_SETTINGS, 900, 40],
    // A break longer than the pomodoro stays empty until it drops below the pomodoro's length.
    [twenty, 1800, -50],
    [twenty, 1200, 0],
    [twenty, 1140, 5],
  ])('with pomodoro %o and %i s left is %d', (settings, remaining, expected) => {
    expect(progressPercent(remaining, settings)).toBeCloseTo(expected, 10);
  });
});

describe('countdown by elapsed time', () => {
  it.each([
    // elapsed ms, remaining after a 60 s start, over?
    [0, 60, false],
    [999, 60, false],
    [1000, 59, false],
    [59_999, 1, false],
    [60_000, 0, false],
    [60_999, 0, false],
    // L × 60 + 1 seconds
    [61_000, 0, true],
    [200_000, 0, true],
  ])('after %i ms shows %i s, over: %s', (elapsed, remaining, over) => {
    expect(remainingAfter(60, elapsed)).toBe(remaining);
    expect(isPhaseOver(60, elapsed)).toBe(over);
  });

  it('waits until the next whole second after Start', () => {
    expect([0, 1, 999, 1000, 5400].map(msUntilNextTick)).toEqual([1000, 999, 1, 1000, 600]);
  });
});

describe('endPhase', () => {
  const settings: Settings = { ...DEFAULT_SETTINGS, numPomodorosBeforeLongBreak: 2 };
  const bound = (phase: RunBinding['phase'], pomodoroCount: number): RunBinding => ({
    phase,
    pomodoroCount,
    settings,
  });

  it.each([
    {
      case: 'a pomodoro before the count reaches N',
      run: bound('pomodoro', 1),
      task,
      clock: { phase: 'shortBreak', remainingSeconds: 300, pomodoroCount: 2 },
      credit: 2,
      completes: false,
      cue: '/check.aac',
    },
    {
      case: 'the pomodoro after N',
      run: bound('pomodoro', 2),
      task,
      clock: { phase: 'longBreak', remainingSeconds: 900, pomodoroCount: 0 },
      credit: 2,
      completes: false,
      cue: '/check.aac',
    },
    {
      case: "a task's last round, when a long break was due",
      run: bound('pomodoro', 2),
      task: { ...task, completedSubTasks: 3 },
      clock: { phase: 'pomodoro', remainingSeconds: 1500, pomodoroCount: 0 },
      credit: 4,
      completes: true,
      cue: '/check.aac',
    },
    {
      case: "a task's last round, when a short break was due",
      run: bound('pomodoro', 0),
      task: { ...task, completedSubTasks: 3 },
      clock: { phase: 'pomodoro', remainingSeconds: 1500, pomodoroCount: 1 },
      credit: 4,
      completes: true,
      cue: '/check.aac',
    },
    {
      case: 'a pomodoro with no task to credit',
      run: bound('pomodoro', 0),
      task: null,
      clock: { phase: 'shortBreak', remainingSeconds: 300, pomodoroCount: 1 },
      credit: null,
      completes: false,
      cue: '/check.aac',
    },
    {
      case: 'a short break',
      run: bound('shortBreak', 2),
      task,
      clock: { phase: 'pomodoro', remainingSeconds: 1500, pomodoroCount: 2 },
      credit: null,
      completes: false,
      cue: '/timetostart.aac',
    },
    {
      case: 'a long break',
      run: bound('longBreak', 0),
      task,
      clock: { phase: 'pomodoro', remainingSeconds: 1500, pomodoroCount: 0 },
      credit: null,
      completes: false,
      cue: '/timetostart.aac',
    },
  ])('after $case', ({ run, task: bound, clock, credit, completes, cue }) => {
    const end = endPhase(run, bound);
    expect(end.clock).toEqual(clock);
    expect(end.credited?.completedSubTasks ?? null).toBe(credit);
    expect(end.completesTask).toBe(completes);
    expect(end.refresh).toBe(run.phase === 'pomodoro');
    expect(end.cue).toBe(cue);
  });

  it('credits a copy, leaving the bound task untouched', () => {
    const end = endPhase(bound('pomodoro', 0), task);
    expect(end.credited).toEqual({ ...task, completedSubTasks: 2 });
    expect(end.credited).not.toBe(task);
    expect(task.completedSubTasks).toBe(1);
  });
});

describe('awayEffect', () => {
  // A 25-minute pomodoro started at 10:00:00 on both clocks (the page's clock counts from 0).
  const started = Date.UTC(2024, 0, 15, 10);
  const pomodoro = { phase: 'pomodoro' as const, startRemaining: 1500, startedAt: 0, startedWall: started };
  const min = 60_000;
  it.each([
    ['away 10 min in, heard 5 min later', pomodoro, 10 * min, 15 * min, { kind: 'pause', remainingSeconds: 900 }],
    ['away 10 min in, heard 3 h later', pomodoro, 10 * min, 180 * min, { kind: 'pause', remainingSeconds: 900 }],
    ['last input before Start', pomodoro, -2 * min, 6 * min, { kind: 'pause', remainingSeconds: 1500 }],
    ['a host clock ahead of the run', pomodoro, 40 * min, 20 * min, { kind: 'pause', remainingSeconds: 300 }],
    ['away after the 0:00 second', pomodoro, 25 * min + 1000, 26 * min, { kind: 'end' }],
    ['away during the 0:00 second', pomodoro, 25 * min + 500, 26 * min, { kind: 'pause', remainingSeconds: 0 }],
    ['a short break', { ...pomodoro, phase: 'shortBreak' as const }, 1 * min, 2 * min, { kind: 'none' }],
    ['a long break', { ...pomodoro, phase: 'longBreak' as const }, 1 * min, 2 * min, { kind: 'none' }],
  ])('%s', (_case, run, awayAfter, heardAfter, effect) => {
    expect(awayEffect(run, started + awayAfter, heardAfter)).toEqual(effect);
  });
});

describe('awayDuration', () => {
  it.each([
    [0, 'less than a minute'],
    [59_999, 'less than a minute'],
    [60_000, '1 min'],
    [59 * 60_000 + 59_999, '59 min'],
    [60 * 60_000, '1 h'],
    [125 * 60_000, '2 h 5 min'],
    [-5000, 'less than a minute'],
  ])('%d ms reads "%s"', (ms, text) => {
    expect(awayDuration(ms)).toBe(text);
  });
});
