import { createTasksTable } from '../../data/tasks';

let headStart: Promise<null> | null = null;

/**
 * Runs the root loader's statement ahead of the router. The loader's next run (the router's
 * first) takes over this promise, outcome and all; every later run starts its own.
 */
export function startRootLoader(): void {
  headStart ??= createTasksTable();
  // Handled by the loader that takes it over; until then a failure is not unhandled.
  headStart.catch(() => undefined);
}

/** The root route's id, which its data is filed under. */
export const ROOT_ID = 'root';

/** The root route's data as the router's hydration data, for a root loaded ahead. */
export const ROOT_LOADED = { loaderData: { [ROOT_ID]: null } };

/**
 * The router's start options, once the statement started ahead of it is done. After a success
 * the router starts with the root's data in hand (`ROOT_LOADED`) and draws the first screen in
 * its first render, rather than a blank one first and the screen a transition later. A failure,
 * or no early start, is left to the loader, which then shows the error screen as before.
 */
export async function routerStart(): Promise<{ hydrationData?: typeof ROOT_LOADED }> {
  const started = headStart;
  if (!started) return {};
  try {
    await started;
  } catch {
    return {};
  }
  // Taken: the loader's next run starts a statement of its own.
  if (headStart === started) headStart = null;
  return { hydrationData: ROOT_LOADED };
}

// Every screen's query runs after this, so the table always exists when a list is fetched.
export async function rootLoader(): Promise<null> {
  performance.mark('kelvra:loader-start');
  const started = headStart;
  headStart = null;
  await (started ?? createTasksTable());
  performance.mark('kelvra:loader-end');
  return null;
}
