import { useCallback, useEffect, useLayoutEffect, useRef, useState } from 'react';
import { CircularProgressbar, buildStyles } from 'react-circular-progressbar';
import 'react-circular-progressbar/dist/styles.css';
import { PauseIcon, PlayIcon, ResetIcon } from '../common/icons';
import { arcColours } from '../common/progressArc';
import { SHORTCUT_KEYS, useShortcut } from '../common/shortcuts';
import { deletedSince, deletionStamp } from '../data/deletions';
import type { Task } from '../data/task';
import { updateTask } from '../data/tasks';
import { useHostAction } from '../common/hostActions';
import { watchAway } from '../host/desktop';
import { notifyPhaseEnd } from '../host/notify';
import { desktopSettingsStore } from '../state/desktopSettingsStore';
import { currentTaskStore } from '../state/currentTaskStore';
import { presenceStore } from '../state/presenceStore';
import type { Settings } from '../state/settings';
import { expectCue, playCue, preloadCues } from './cues';
import { ringDevicePx, ringTransition } from './ringMotion';
import {
  awayDuration,
  awayEffect,
  endPhase,
  formatRemaining,
  initialClock,
  isPhaseOver,
  msUntilNextTick,
  phaseEndKind,
  phaseSeconds,
  progressPercent,
  remainingAfter,
  type RunBinding,
  type TimerClock,
  type TimerPhase,
} from './timerLogic';

/** One Start-to-stop stretch of the countdown, with everything it works with fixed at Start. */
interface Run extends RunBinding {
  startedAt: number;
  /** The wall clock at Start, on which the host says when the user went away. */
  startedWall: number;
  startRemaining: number;
  task: Task;
  /** Deletions after this one are the bound task's fate. */
  deletionStamp: number;
}

const START_LABELS: Record<TimerPhase, string> = {
  pomodoro: 'start pomodoro',
  shortBreak: 'start short break',
  longBreak: 'start long break',
};

const PHASE_NAMES: Record<TimerPhase, string> = {
  pomodoro: 'Pomodoro',
  shortBreak: 'Short break',
  longBreak: 'Long break',
};

/** What a screen reader hears when a phase ends: the ring's time itself is never announced. */
export function phaseEndAnnouncement(ended: TimerPhase, next: TimerClock, taskCompleted: boolean): string {
  const done = taskCompleted ? ' Task completed.' : '';
  return `${PHASE_NAMES[ended]} over.${done} ${PHASE_NAMES[next.phase]} next, ${formatRemaining(next.remainingSeconds)}.`;
}

/**
 * The timer in the desktop's panel: the time left while a phase runs or is paused (stopped short
 * of its full length), and a tooltip with that time, the phase and the task ("24:13 left ·
 * Pomodoro · write the report"). Panels that draw no label (XFCE's, KDE's) show the tooltip only.
 * The progress (how much of the phase has passed, for the panel icon's ring) is null while no
 * phase is under way.
 */
export function timerPresenceText(
  clock: TimerClock,
  settings: Settings,
  running: boolean,
  taskName: string | undefined,
): { label: string; tooltip: string; progress: number | null } {
  const full = phaseSeconds(clock.phase, settings);
  const paused = !running && clock.remainingSeconds !== full;
  const label = running || paused ? formatRemaining(clock.remainingSeconds) : '';
  const phase = `${PHASE_NAMES[clock.phase]}${paused ? ' (paused)' : ''}`;
  const parts = [label && `${label} left`, phase, taskName ?? ''].filter((part) => part !== '');
  const progress = running || paused ? Math.min(1, Math.max(0, (full - clock.remainingSeconds) / full)) : null;
  return { label, tooltip: parts.join(' · '), progress };
}

const RING_STROKE = 15;
/** The ring's drawn width before it has been measured: the timer column's usual size. */
const RING_WIDTH_GUESS = 128;

function ringStyles(full: boolean, pathTransition: string) {
  const styles = buildStyles({
    strokeLinecap: 'round',
    pathTransition,
    // Full colour only for the finished countdown.
    ...arcColours(full),
    textColor: '#fff',
    textSize: '1.7rem',
  });
  return { ...styles, text: { ...styles.text, fontWeight: 'bold' } };
}

function saveTask(task: Task): void {
  // Not awaited and not shown: every write carries absolute values, so a later one mends it.
  updateTask(task).catch((error: unknown) => console.error('Saving the task failed:', error));
}

export function FocusTimer({
  settings,
  currentTask,
  update,
  setUpdate,
}: {
  settings: Settings;
  currentTask: Task | null;
  update: boolean;
  setUpdate: (v: boolean) => void;
}) {
  const [clock, setClock] = useState<TimerClock>(() => initialClock(settings));
  const [run, setRun] = useState<Run | null>(null);
  // The run that may still end: a tick already due when it was paused or reset finds it gone.
  const live = useRef<Run | null>(null);
  const [announcement, setAnnouncement] = useState('');
  // Set while a pomodoro stands paused because the user went away (epoch ms of that moment);
  // the notice says how long it lasted once the user is back.
  const [awaySince, setAwaySince] = useState<number | null>(null);
  const [awayNotice, setAwayNotice] = useState<string | null>(null);
  const pauseWhenAway = desktopSettingsStore((s) => s.pauseWhenAway);
  const awayMinutes = desktopSettingsStore((s) => s.awayMinutes);
  const controls = useRef<HTMLDivElement>(null);
  const keepFocus = useRef(false);
  // Noted as an action starts, while the button that asked for it still has the focus.
  const noteFocus = () => {
    keepFocus.current = controls.current?.contains(document.activeElement) ?? false;
  };

  // A phase ends in a timer callback; it must see the inputs of the latest draw.
  const latest = useRef({ update, setUpdate });
  useLayoutEffect(() => {
    latest.current = { update, setUpdate };
  });

  const finish = useCallback((ending: Run) => {
    if (live.current !== ending) return;
    live.current = null;
    noteFocus();
    const inputs = latest.current;
    // The credit follows the bound task, whatever is current now: a task deleted during the
    // run gets nothing written and is not brought back; one that still exists is credited
    // and becomes current again, even if the current task was cleared meanwhile.
    const creditTo = deletedSince(ending.task.id, ending.deletionStamp) ? null : ending.task;
    const end = endPhase(ending, creditTo);

    setRun(null);
    setClock(end.clock);
    const credited = end.credited;
    if (credited) {
      const { setCurrentTask } = currentTaskStore.getState();
      setCurrentTask(credited);
      saveTask(credited);
      if (end.completesTask) {
        // The first write reads the record only once the database is open, so it carries this too.
        credited.completed = true;
        saveTask(credited);
        setCurrentTask(null);
      }
    }
    if (end.refresh) inputs.setUpdate(!inputs.update);
    setAnnouncement(phaseEndAnnouncement(ending.phase, end.clock, end.completesTask));
    void playCue(end.cue);
    notifyPhaseEnd(phaseEndKind(ending.phase, end));
  }, []);

  useEffect(() => {
    if (!run) return;
    // The phase ends one second after its last second is shown.
    const cancelCue = expectCue(run.startedAt + (run.startRemaining + 1) * 1000);
    let handle: number | undefined;
    const tick = () => {
      // Paused or ended since: the run's own news (the host's, a key's) is rendered a task later,
      // and a tick due before it must not put the running time back on the stopped clock.
      if (live.current !== run) return;
      const elapsed = performance.now() - run.startedAt;
      if (isPhaseOver(run.startRemaining, elapsed)) {
        finish(run);
        return;
      }
      setClock((c) => ({ ...c, remainingSeconds: remainingAfter(run.startRemaining, elapsed) }));
      handle = window.setTimeout(tick, msUntilNextTick(elapsed));
    };
    handle = window.setTimeout(tick, msUntilNextTick(performance.now() - run.startedAt));
    return () => {
      window.clearTimeout(handle);
      cancelCue();
    };
  }, [run, finish]);

  const start = () => {
    if (!currentTask || run) return;
    noteFocus();
    setAwaySince(null);
    setAwayNotice(null);
    live.current = {
      startedAt: performance.now(),
      startedWall: Date.now(),
      startRemaining: clock.remainingSeconds,
      phase: clock.phase,
      pomodoroCount: clock.pomodoroCount,
      settings,
      task: currentTask,
      deletionStamp: deletionStamp(),
    };
    setRun(live.current);
    // Ready the cues now, so the phase's end only starts a source. Making the audio context
    // the first time holds the thread for a few hundred ms: after the run is stamped and drawn.
    window.setTimeout(preloadCues, 0);
  };

  const pause = () => {
    if (!run) return;
    noteFocus();
    const elapsed = performance.now() - run.startedAt;
    if (isPhaseOver(run.startRemaining, elapsed)) {
      // The end fell due while no tick could run; it happens now rather than being paused away.
      finish(run);
      return;
    }
    // Only whole seconds are kept: the part-second since the last change starts afresh.
    live.current = null;
    setClock((c) => ({ ...c, remainingSeconds: remainingAfter(run.startRemaining, elapsed) }));
    setRun(null);
  };

  const reset = () => {
    noteFocus();
    setAwaySince(null);
    setAwayNotice(null);
    live.current = null;
    setRun(null);
    setClock((c) => ({ ...c, remainingSeconds: phaseSeconds(c.phase, settings) }));
  };

  const percentage = progressPercent(clock.remainingSeconds, settings);
  const isRunning = run !== null;

  useShortcut('toggleTimer', () => {
    if (!currentTask) return false;
    if (isRunning) pause();
    else start();
  });

  // The panel's menu and the desktop's keys work the timer as its buttons do, with a task only.
  useHostAction('startTimer', () => {
    if (currentTask) start();
  });
  useHostAction('pauseTimer', () => {
    if (currentTask) pause();
  });

  useHostAction('away', ({ at }) => {
    if (!pauseWhenAway || !run) return;
    // An instant from the future would pause time not yet run.
    const since = Math.min(at ?? Date.now(), Date.now());
    const effect = awayEffect(run, since, performance.now());
    if (effect.kind === 'none') return;
    if (effect.kind === 'end') {
      finish(run);
      return;
    }
    live.current = null;
    setRun(null);
    setClock((c) => ({ ...c, remainingSeconds: effect.remainingSeconds }));
    setAwaySince(since);
    setAwayNotice(null);
  });
  useHostAction('back', ({ at }) => {
    if (awaySince === null) return;
    const notice = `Away for ${awayDuration((at ?? Date.now()) - awaySince)}. The pomodoro is paused.`;
    setAwayNotice(notice);
    // Heard as well as shown, as a phase's end is.
    setAnnouncement(notice);
    setAwaySince(null);
  });

  // The host reads the desktop's idle time only while a pomodoro could be paused by it, or while
  // one waits for the user's return.
  const watchedSeconds =
    pauseWhenAway && ((run !== null && run.phase === 'pomodoro') || awaySince !== null) ? awayMinutes * 60 : 0;
  useEffect(() => {
    if (watchedSeconds === 0) return;
    // Without a source the setting says so; the timer simply runs on.
    watchAway(watchedSeconds).catch(() => {});
    return () => {
      watchAway(0).catch(() => {});
    };
  }, [watchedSeconds]);

  const hasTask = currentTask !== null;
  const { label, tooltip, progress } = timerPresenceText(clock, settings, isRunning, (run?.task ?? currentTask)?.name);
  useEffect(() => {
    presenceStore
      .getState()
      .setTimer({ label, tooltip, progress, canStart: hasTask && !isRunning, canPause: hasTask && isRunning });
  }, [label, tooltip, progress, hasTask, isRunning]);
  useEffect(() => () => presenceStore.getState().setTimer(null), []);

  // Start, Pause and Reset replace one another (as does a phase's end); a keyboard user keeps
  // the focus in the control area when its face changes under it, instead of losing it to the page.
  const face = currentTask === null ? 'none' : isRunning ? 'running' : 'stopped';
  useLayoutEffect(() => {
    const area = controls.current;
    if (!keepFocus.current || !area) return;
    keepFocus.current = false;
    if (area.contains(document.activeElement)) return;
    area.querySelector<HTMLElement>('button:not(:disabled)')?.focus();
  }, [face]);

  // The arc's transition suits the size of its move on screen (see ringMotion). Worked out when
  // the value to draw changes, from the last drawn value and the ring's measured width.
  const ringBox = useRef<HTMLDivElement>(null);
  const [ringWidth, setRingWidth] = useState(RING_WIDTH_GUESS);
  useLayoutEffect(() => {
    const ring = ringBox.current?.querySelector('svg');
    if (!ring) return;
    const observer = new ResizeObserver(([entry]) => {
      if (entry.contentRect.width > 0) setRingWidth(entry.contentRect.width);
    });
    observer.observe(ring);
    return () => observer.disconnect();
  }, []);
  const [drawn, setDrawn] = useState({ percentage, transition: ringTransition(0) });
  if (drawn.percentage !== percentage) {
    const move =
      ((percentage - drawn.percentage) / 100) * ringDevicePx(ringWidth, RING_STROKE, window.devicePixelRatio);
    setDrawn({ percentage, transition: ringTransition(move) });
  }

  return (
    <div className="flex w-full flex-col">
      <div ref={ringBox} role="timer" aria-label={`${PHASE_NAMES[clock.phase]} time left`} className="w-full p-1">
        <CircularProgressbar
          value={percentage}
          text={formatRemaining(clock.remainingSeconds)}
          strokeWidth={RING_STROKE}
          styles={ringStyles(percentage === 100, drawn.transition)}
        />
      </div>
      <p role="status" className="sr-only">
        {announcement}
      </p>
      <div ref={controls} className="h-16 w-full rounded-xl p-2">
        {currentTask === null ? (
          <button
            type="button"
            disabled={isRunning}
            className="h-full w-full rounded-full bg-darkform/20 text-xs font-bold focus-ring"
          >
            shose a task
          </button>
        ) : !isRunning ? (
          <button
            type="button"
            onClick={start}
            aria-keyshortcuts={SHORTCUT_KEYS.toggleTimer.aria}
            className="group h-full w-full overflow-hidden rounded-full bg-darkform shadow-md shadow-black transition-shadow hover:shadow-main100 focus-ring"
          >
            <span className="accent-hover flex h-full w-full items-center justify-center gap-2 text-xs font-bold">
              {START_LABELS[clock.phase]}
              <PlayIcon className="size-4 sm:size-6 md:size-8 lg:size-12" />
            </span>
          </button>
        ) : (
          <div className="flex h-full w-full overflow-hidden rounded-full bg-darkform">
            <button
              type="button"
              aria-label="Pause"
              aria-keyshortcuts={SHORTCUT_KEYS.toggleTimer.aria}
              onClick={pause}
              className="accent-hover flex h-full w-1/2 items-center justify-center rounded-l-full focus-ring-inset"
            >
              <PauseIcon className="size-4 sm:size-6" />
            </button>
            <button
              type="button"
              aria-label="Reset"
              onClick={reset}
              className="accent-hover flex h-full w-1/2 items-center justify-center rounded-r-full focus-ring-inset"
            >
              <ResetIcon className="size-4 sm:size-6" />
            </button>
          </div>
        )}
      </div>
      {awayNotice !== null && (
        <section
          aria-label="While you were away"
          className="mt-1 flex flex-col gap-2 rounded-xl bg-darkform/60 p-2 text-center text-xs"
        >
          <p>{awayNotice}</p>
          <div className="flex flex-wrap justify-center gap-2">
            {currentTask !== null && (
              <button
                type="button"
                onClick={start}
                className="rounded-full bg-main100/80 px-3 py-1 font-bold text-darkfont hover:bg-main100 focus-ring"
              >
                Resume
              </button>
            )}
            <button
              type="button"
              onClick={() => setAwayNotice(null)}
              className="rounded-full bg-darkform px-3 py-1 hover:bg-darkform/60 focus-ring"
            >
              Dismiss
            </button>
          </div>
        </section>
      )}
    </div>
  );
}
