import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { storeOptions, writeBack } from './persisted';
import { loadStoredSettings, saveStoredSettings, settingsProblem, type Settings } from './settings';

export interface SettingsState {
  settings: Settings;
  update(settings: Settings): void;
}

export function createSettingsStore() {
  return writeBack(
    create<SettingsState>()(
      persist(
        (set) => ({
          settings: loadStoredSettings(),
          update: (settings) => {
            saveStoredSettings(settings);
            set({ settings });
          },
        }),
        {
          ...storeOptions('settings', (state: SettingsState) => ({ settings: state.settings })),
          // The timer computes with these numbers; a stored record of the wrong shape is not taken.
          merge: (persisted, current) => {
            const stored = persisted as Partial<SettingsState> | undefined;
            if (stored && 'settings' in stored) {
              const problem = settingsProblem(stored.settings);
              if (problem !== null) {
                console.error('Error restoring stored settings: ' + problem);
                const { settings: _rejected, ...rest } = stored;
                return { ...current, ...rest };
              }
            }
            return { ...current, ...stored };
          },
        },
      ),
    ),
  );
}

/** The timer settings; kept under "settings" and mirrored under "quorvane-settings". */
export const settingsStore = createSettingsStore();
