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

// Every screen's query runs after this, so the table always exists when a list is fetched.
export async function rootLoader(): Promise<null> {
  performance.mark('kelvra:loader-start');
  const started = headStart;
  headStart = null;
  await (started ?? createTasksTable());
  performance.mark('kelvra:loader-end');
  return null;
}
