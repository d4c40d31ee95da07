/**
 * Code loaded on first use: `load()` imports it once and keeps it, and after a failed import the
 * next call tries again; `loaded()` is the module once it is in, so a later user can draw with it
 * at once.
 */
export function loadOnce<T>(importer: () => Promise<T>): { load: () => Promise<T>; loaded: () => T | null } {
  let module: T | null = null;
  let loading: Promise<T> | null = null;
  return {
    load() {
      loading ??= importer().then(
        (value) => (module = value),
        (error: unknown) => {
          loading = null;
          throw error;
        },
      );
      return loading;
    },
    loaded: () => module,
  };
}
