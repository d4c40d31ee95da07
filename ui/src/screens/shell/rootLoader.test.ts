import { beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../test/deferred';

const createTasksTable = vi.hoisted(() => vi.fn<() => Promise<null>>());
vi.mock('../../data/tasks', () => ({ createTasksTable }));

// Fresh module state (the early start is taken over only once) for every test.
async function freshLoader() {
  vi.resetModules();
  return import('./rootLoader');
}

beforeEach(() => createTasksTable.mockReset());

describe('the root loader started ahead of the router', () => {
  it('settles its first run with the early statement, and runs the statement anew after that', async () => {
    const { startRootLoader, rootLoader } = await freshLoader();
    const early = deferred<null>();
    createTasksTable.mockReturnValueOnce(early.promise).mockResolvedValue(null);

    startRootLoader();
    expect(createTasksTable).toHaveBeenCalledTimes(1);
    let settled = false;
    const first = rootLoader().then(() => (settled = true));
    await Promise.resolve();
    expect(createTasksTable).toHaveBeenCalledTimes(1);
    expect(settled).toBe(false); // nothing is drawn before the statement is done
    early.resolve(null);
    await first;

    await expect(rootLoader()).resolves.toBeNull();
    expect(createTasksTable).toHaveBeenCalledTimes(2);
  });

  it('fails its first run when the early statement failed, even when that happened first', async () => {
    const { startRootLoader, rootLoader } = await freshLoader();
    createTasksTable.mockRejectedValueOnce('no such database');
    startRootLoader();
    await new Promise((resolve) => setTimeout(resolve, 10));
    await expect(rootLoader()).rejects.toBe('no such database');
  });

  it('runs the statement itself when nothing was started', async () => {
    const { rootLoader } = await freshLoader();
    createTasksTable.mockResolvedValue(null);
    await expect(rootLoader()).resolves.toBeNull();
    expect(createTasksTable).toHaveBeenCalledTimes(1);
  });
});

describe('the root loaded ahead of the router', () => {
  it.each([
    { early: 'succeeds', start: true, fails: false, ahead: true, loaderStatements: 2 },
    { early: 'fails', start: true, fails: true, ahead: false, loaderStatements: 1 },
    { early: 'was never sent', start: false, fails: false, ahead: false, loaderStatements: 1 },
  ])('when the early statement $early', async ({ start, fails, ahead, loaderStatements }) => {
    const { startRootLoader, routerStart, rootLoader, ROOT_LOADED } = await freshLoader();
    createTasksTable.mockImplementationOnce(() => (fails ? Promise.reject('no such database') : Promise.resolve(null)));
    createTasksTable.mockResolvedValue(null);
    if (start) startRootLoader();

    await expect(routerStart()).resolves.toEqual(ahead ? { hydrationData: ROOT_LOADED } : {});
    // A root loaded ahead is taken: the loader's next run sends a statement of its own. Otherwise
    // the loader takes over the early statement, failure and all.
    const next = rootLoader();
    if (fails) await expect(next).rejects.toBe('no such database');
    else await expect(next).resolves.toBeNull();
    expect(createTasksTable).toHaveBeenCalledTimes(loaderStatements);
  });

  it('waits for the early statement before it answers', async () => {
    const { startRootLoader, routerStart, ROOT_LOADED } = await freshLoader();
    const early = deferred<null>();
    createTasksTable.mockReturnValueOnce(early.promise);
    startRootLoader();
    let answered: object | null = null;
    const ahead = routerStart().then((options) => (answered = options));
    await Promise.resolve();
    expect(answered).toBeNull();
    early.resolve(null);
    await ahead;
    expect(answered).toEqual({ hydrationData: ROOT_LOADED });
  });
});
