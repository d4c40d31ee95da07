import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { isWholeIn, type Range } from '../data/limits';
import { storeOptions, writeBack } from './persisted';

/** Minutes without keyboard or pointer input after which the user counts as away. */
export const AWAY_MINUTES: Range = { min: 1, max: 30, step: 1 };
export const DEFAULT_AWAY_MINUTES = 5;

interface DesktopSettings {
  /** Closing the window leaves the program running in the panel; off by default. */
  keepRunning: boolean;
  /** A pomodoro pauses while the user is away (locked, asleep or idle); off by default. */
  pauseWhenAway: boolean;
  awayMinutes: number;
}

export interface DesktopSettingsState extends DesktopSettings {
  setKeepRunning(keepRunning: boolean): void;
  setPauseWhenAway(pauseWhenAway: boolean): void;
  setAwayMinutes(awayMinutes: number): void;
}

function storedPart(state: DesktopSettings): DesktopSettings {
  return { keepRunning: state.keepRunning, pauseWhenAway: state.pauseWhenAway, awayMinutes: state.awayMinutes };
}

export function createDesktopSettingsStore() {
  return writeBack(
    create<DesktopSettingsState>()(
      persist(
        (set) => ({
          keepRunning: false,
          pauseWhenAway: false,
          awayMinutes: DEFAULT_AWAY_MINUTES,
          setKeepRunning: (keepRunning) => set({ keepRunning }),
          setPauseWhenAway: (pauseWhenAway) => set({ pauseWhenAway }),
          setAwayMinutes: (awayMinutes) => set({ awayMinutes }),
        }),
        {
          ...storeOptions('desktop', (state: DesktopSettingsState) => storedPart(state)),
          // Each field is taken from storage only when it is one the screen could have saved.
          merge: (persisted, current) => {
            const stored = (persisted ?? {}) as Partial<Record<keyof DesktopSettings, unknown>>;
            const next = { ...current };
            if (typeof stored.keepRunning === 'boolean') next.keepRunning = stored.keepRunning;
            if (typeof stored.pauseWhenAway === 'boolean') next.pauseWhenAway = stored.pauseWhenAway;
            if (isWholeIn(stored.awayMinutes, AWAY_MINUTES)) next.awayMinutes = stored.awayMinutes;
            return next;
          },
        },
      ),
    ),
  );
}

/** How the program lives on the desktop; kept under "desktop". */
export const desktopSettingsStore = createDesktopSettingsStore();
