import { create } from 'zustand';
import { persist } from 'zustand/middleware';
import type { Task } from '../data/task';
import { storeOptions, writeBack } from './persisted';

export interface CurrentTaskState {
  /** Restored from storage, its dueDate is the stored ISO text rather than a Date. */
  currentTask: Task | null;
  setCurrentTask(task: Task | null): void;
}

export function createCurrentTaskStore() {
  return writeBack(
    create<CurrentTaskState>()(
      persist(
        (set) => ({
          currentTask: null,
          setCurrentTask: (currentTask) => set({ currentTask }),
        }),
        storeOptions('currentTask', (state: CurrentTaskState) => ({ currentTask: state.currentTask })),
      ),
    ),
  );
}

/** The task the timer credits; kept under "currentTask". */
export const currentTaskStore = createCurrentTaskStore();
