import { createJSONStorage, type PersistOptions } from 'zustand/middleware';

/**
 * The persist options every store shares: local storage as compact JSON, only the data field
 * stored. A missing storage leaves the store in memory (zustand warns on each change).
 */
export function storeOptions<T, S>(name: string, partialize: (state: T) => S): PersistOptions<T, S> {
  return {
    name,
    version: 0,
    storage: createJSONStorage<S>(() => localStorage),
    partialize,
  };
}

interface RestoredStore<T> {
  getState(): T;
  setState(state: T, replace: true): unknown;
  persist?: { hasHydrated(): boolean };
}

/**
 * Writes a restored store back under its key at once, so the stored form is current from the
 * start (also when there was nothing to restore, or another version). A text that did not parse
 * leaves hydration unfinished and stays as it is until the first change.
 */
export function writeBack<T, S extends RestoredStore<T>>(store: S): S {
  if (store.persist?.hasHydrated()) {
    // Replacing the state with itself notifies nobody but still runs the persisting write.
    store.setState(store.getState(), true);
  }
  return store;
}
