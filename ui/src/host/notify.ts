import { invoke } from './invoke';

/** What just happened at the end of a timer phase, as the user is told about it. */
export type PhaseEndKind = 'shortBreak' | 'longBreak' | 'taskComplete' | 'breakOver';

// Every phase waits for the user's Start, so each notice says what to come back for.
const NOTICES: Record<PhaseEndKind, { title: string; body: string }> = {
  shortBreak: {
    title: 'Pomodoro done — time for a short break',
    body: 'Start the short break in Kelvra when you are ready.',
  },
  longBreak: {
    title: 'Pomodoro done — time for a long break',
    body: 'Start the long break in Kelvra when you are ready.',
  },
  taskComplete: { title: 'Task complete — well done', body: 'Choose the next task in Kelvra.' },
  breakOver: {
    title: 'Break over — time to focus',
    body: 'Start the next pomodoro in Kelvra when you are ready.',
  },
};

/**
 * Tells the desktop that a phase ended, but only while the user works in another window: in
 * front of the timer the cue and the screen say it already. Never fails: a desktop without a
 * notification service simply shows nothing.
 */
export function notifyPhaseEnd(kind: PhaseEndKind): void {
  if (document.hasFocus()) return;
  invoke('notify', NOTICES[kind]).catch(() => {});
}
