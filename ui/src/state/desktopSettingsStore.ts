import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { storeOptions, writeBack } from './persisted';

export interface DesktopSettingsState {
  /** Closing the window leaves the program running in the panel; off by default. */
  keepRunning: boolean;
  setKeepRunning(keepRunning: boolean): void;
}

export function createDesktopSettingsStore() {
  return writeBack(
    create<DesktopSettingsState>()(
      persist(
        (set) => ({
          keepRunning: false,
          setKeepRunning: (keepRunning) => set({ keepRunning }),
        }),
        {
          ...storeOptions('desktop', (state: DesktopSettingsState) => ({ keepRunning: state.keepRunning })),
          // Only a boolean is taken from storage.
          merge: (persisted, current) => {
            const stored = persisted as Partial<DesktopSettingsState> | undefined;
            return typeof stored?.keepRunning === 'boolean' ? { ...current, keepRunning: stored.keepRunning } : current;
          },
        },
      ),
    ),
  );
}

/** How the program lives on the desktop; kept under "desktop". */
export const desktopSettingsStore = createDesktopSettingsStore();
