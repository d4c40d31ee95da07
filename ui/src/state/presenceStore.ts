import { create } from 'zustand';

/** The focus timer as the desktop shows it, while the timer is on screen. */
export interface TimerPresence {
  label: string;
  tooltip: string;
  /** How much of the phase has passed, 0 to 1; null while no phase is under way. */
  progress: number | null;
  canStart: boolean;
  canPause: boolean;
}

/** The ambient mix: the sounds playing now, or, while the mix is paused, those that play again. */
export interface MixPresence {
  sounds: string[];
  playing: boolean;
}

export interface PresenceState {
  timer: TimerPresence | null;
  mix: MixPresence;
  setTimer(timer: TimerPresence | null): void;
  setMix(mix: MixPresence): void;
}

/** What the timer and the sound tiles tell the desktop; the shell sends it to the host. */
export const presenceStore = create<PresenceState>()((set) => ({
  timer: null,
  mix: { sounds: [], playing: false },
  setTimer: (timer) => set({ timer }),
  setMix: (mix) => set({ mix }),
}));
