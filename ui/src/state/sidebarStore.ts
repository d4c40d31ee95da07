import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import { storeOptions, writeBack } from './persisted';

export interface SidebarState {
  open: boolean;
  toggle(): void;
}

export function createSidebarStore() {
  return writeBack(
    create<SidebarState>()(
      persist(
        (set) => ({
          open: false,
          toggle: () => set((state) => ({ open: !state.open })),
        }),
        storeOptions('sidebar', (state: SidebarState) => ({ open: state.open })),
      ),
    ),
  );
}

/** Whether the sound sidebar is shown; kept under "sidebar". */
export const sidebarStore = createSidebarStore();
