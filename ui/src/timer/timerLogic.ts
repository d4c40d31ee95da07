import type { Task } from '../data/task';
import type { PhaseEndKind } from '../host/notify';
import type { Settings } from '../state/settings';

export type TimerPhase = 'pomodoro' | 'shortBreak' | 'longBreak';

export type Cue = '/check.aac' | '/timetostart.aac';

/** What the timer shows between runs: the countdown and where it stands in the cycle. */
export interface TimerClock {
  remainingSeconds: number;
  phase: TimerPhase;
  /** Pomodoros ended since the timer was created or since the last long break. */
  pomodoroCount: number;
}

export function phaseSeconds(phase: TimerPhase, settings: Settings): number {
  switch (phase) {
    case 'pomodoro':
      return settings.pomodoroLength * 60;
    case 'shortBreak':
      return settings.shortBreakLength * 60;
    case 'longBreak':
      return settings.longBreakLength * 60;
  }
}

export function initialClock(settings: Settings): TimerClock {
  return { remainingSeconds: phaseSeconds('pomodoro', settings), phase: 'pomodoro', pomodoroCount: 0 };
}

/** "25:00", "9:05", "0:00", "160:00". */
export function formatRemaining(seconds: number): string {
  const minutes = Math.floor(seconds / 60);
  const rest = seconds % 60;
  return `${minutes}:${rest.toString().padStart(2, '0')}`;
}

/**
 * How full the ring is, always measured against the pomodoro length (so a break longer than a
 * pomodoro starts below 0). Exactly 100 only at 0 seconds left.
 */
export function progressPercent(remainingSeconds: number, settings: Settings): number {
  return 100 - (remainingSeconds * 100) / phaseSeconds('pomodoro', settings);
}

// The countdown is computed from the time elapsed since Start, not from counted ticks: timers
// drift, and a hidden window's timers fire late or not at all. The display changes once per
// whole second after Start, shows 0:00 for one second, and the phase ends one second after that,
// so a phase of L minutes takes L × 60 + 1 seconds.

function wholeSeconds(elapsedMs: number): number {
  return Math.max(0, Math.floor(elapsedMs / 1000));
}

export function remainingAfter(startRemaining: number, elapsedMs: number): number {
  return Math.max(0, startRemaining - wholeSeconds(elapsedMs));
}

export function isPhaseOver(startRemaining: number, elapsedMs: number): boolean {
  return wholeSeconds(elapsedMs) > startRemaining;
}

/** Milliseconds from `elapsedMs` to the next whole second after Start. */
export function msUntilNextTick(elapsedMs: number): number {
  return 1000 - (Math.max(0, elapsedMs) % 1000);
}

/** The values a run works with, fixed when Start is pressed. */
export interface RunBinding {
  phase: TimerPhase;
  pomodoroCount: number;
  settings: Settings;
}

export interface PhaseEnd {
  clock: TimerClock;
  /** The credited copy of the task (one more round done), or null when nothing is credited. */
  credited: Task | null;
  /** The credit finished the task's last round: mark it completed, write again, clear the current task. */
  completesTask: boolean;
  /** Ask for today's tasks to be fetched again. */
  refresh: boolean;
  cue: Cue;
}

/**
 * What follows the end of the bound run's phase. `task` is the task to credit at a pomodoro's
 * end, or null when there is none to credit.
 *
 * A pomodoro is compared with the long-break count before the count is raised, so with N
 * pomodoros before a long break the cycle is N + 1 pomodoros long.
 */
export function endPhase(run: RunBinding, task: Task | null): PhaseEnd {
  const { settings } = run;
  if (run.phase !== 'pomodoro') {
    return {
      clock: {
        phase: 'pomodoro',
        remainingSeconds: phaseSeconds('pomodoro', settings),
        pomodoroCount: run.phase === 'longBreak' ? 0 : run.pomodoroCount,
      },
      credited: null,
      completesTask: false,
      refresh: false,
      cue: '/timetostart.aac',
    };
  }

  const longBreakDue = run.pomodoroCount === settings.numPomodorosBeforeLongBreak;
  const pomodoroCount = longBreakDue ? 0 : run.pomodoroCount + 1;
  const breakPhase: TimerPhase = longBreakDue ? 'longBreak' : 'shortBreak';
  const credited = task ? { ...task, completedSubTasks: task.completedSubTasks + 1 } : null;
  const completesTask = credited !== null && credited.completedSubTasks === credited.totalSubTasks;
  // A finished task leaves nothing to take a break from: back to a pomodoro, count kept.
  const phase = completesTask ? 'pomodoro' : breakPhase;
  return {
    clock: { phase, remainingSeconds: phaseSeconds(phase, settings), pomodoroCount },
    credited,
    completesTask,
    refresh: true,
    cue: '/check.aac',
  };
}

/** How the end of a run's phase is announced to a user who is not looking. */
export function phaseEndKind(endingPhase: TimerPhase, end: PhaseEnd): PhaseEndKind {
  if (endingPhase !== 'pomodoro') return 'breakOver';
  if (end.completesTask) return 'taskComplete';
  return end.clock.phase === 'longBreak' ? 'longBreak' : 'shortBreak';
}

/** A run as the user's absence sees it: its phase, and when and where it started on both clocks. */
export interface AwayRun {
  phase: TimerPhase;
  startRemaining: number;
  /** `performance.now()` at Start. */
  startedAt: number;
  /** `Date.now()` at Start: the host tells the instant away began on this clock. */
  startedWall: number;
}

export type AwayEffect =
  /** A break goes on: time away during a break is still a break. */
  | { kind: 'none' }
  /** The pomodoro was already over when the user went away: it ends as usual. */
  | { kind: 'end' }
  /** The pomodoro stops where it stood when the user went away. */
  | { kind: 'pause'; remainingSeconds: number };

/**
 * What going away at `awaySince` (epoch ms, perhaps well before now: the last input) does to a
 * run, looked at when the page hears of it (`now`, on the run's clock). Only the time before
 * away began counts, however long ago that was, so a pomodoro that would have ended meanwhile
 * credits nothing. The page's own clock bounds the count: a host's instant from a clock that
 * jumped ahead cannot count time the run did not see.
 */
export function awayEffect(run: AwayRun, awaySince: number, now: number): AwayEffect {
  if (run.phase !== 'pomodoro') return { kind: 'none' };
  const counted = Math.min(Math.max(0, awaySince - run.startedWall), Math.max(0, now - run.startedAt));
  if (isPhaseOver(run.startRemaining, counted)) return { kind: 'end' };
  return { kind: 'pause', remainingSeconds: remainingAfter(run.startRemaining, counted) };
}

/** How long the user was away, as the return notice says it: "less than a minute", "12 min", "1 h 5 min". */
export function awayDuration(ms: number): string {
  const minutes = Math.floor(Math.max(0, ms) / 60_000);
  if (minutes < 1) return 'less than a minute';
  if (minutes < 60) return `${minutes} min`;
  const rest = minutes % 60;
  return rest === 0 ? `${Math.floor(minutes / 60)} h` : `${Math.floor(minutes / 60)} h ${rest} min`;
}
