import { QueryClientProvider, type QueryClient } from '@tanstack/react-query';
import { act, renderHook, waitFor } from '@testing-library/react';
import type { ReactNode } from 'react';
import { HostFailure, installFakeHost, installFakeSqlHost, statements } from '../test/fakeHost';
import { makeTask, makeTaskRow } from '../test/makeTask';
import { createQueryClient } from './queryClient';
import { keepEqualTasks, useAllTasks, useRefetchTodayTasks, useTodayTasks, useTodayTasksByKey } from './taskQueries';

const row = (id: string, dueDate: string) => makeTaskRow({ id, name: id, due_date: dueDate, completed_subtasks: 0 });

let client: QueryClient;
function wrapper({ children }: { children: ReactNode }) {
  return <QueryClientProvider client={client}>{children}</QueryClientProvider>;
}

beforeEach(() => {
  client = createQueryClient();
});
afterEach(() => {
  client.clear();
  vi.useRealTimers();
});

function selectsIn(messages: { cmd: string }[]): number {
  return messages.filter((m) => m.cmd === 'plugin:sql|select').length;
}

describe("today's tasks", () => {
  it('keeps only tasks due on the local day, in the order received', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const now = new Date();
    const yesterday = new Date(now.getFullYear(), now.getMonth(), now.getDate() - 1, 12);
    installFakeSqlHost([
      row('late', now.toISOString()),
      row('yesterday', yesterday.toISOString()),
      row('garbled', '2024-13-45'),
      row('early', new Date(now.getFullYear(), now.getMonth(), now.getDate()).toISOString()),
    ]);
    const { result } = renderHook(() => useTodayTasks(), { wrapper });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(result.current.data!.map((t) => t.id)).toEqual(['late', 'early']);
  });

  it('retries a failing fetch after 1 s, 2 s and 4 s, then reports the error', async () => {
    vi.useFakeTimers();
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const received = installFakeHost((m) => {
      if (m.cmd === 'plugin:sql|load') return m.db;
      throw new HostFailure('error returned from database: no such table: tasks');
    });
    const { result } = renderHook(() => useTodayTasks(), { wrapper });

    const timeline: [number, boolean][] = [];
    for (const step of [0, 999, 1, 1999, 1, 3999, 1]) {
      await act(() => vi.advanceTimersByTimeAsync(step));
      timeline.push([selectsIn(received), result.current.isPending]);
    }
    // [selects so far, still pending] at 0, 0.999, 1, 2.999, 3, 6.999 and 7 s.
    expect(timeline).toEqual([
      [1, true],
      [1, true],
      [2, true],
      [2, true],
      [3, true],
      [3, true],
      [4, true],
    ]);
    // The last failure reaches the subscribers within the same moment.
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(selectsIn(received)).toBe(4);
    expect(result.current.isError).toBe(true);
    expect(result.current.error).toBe('error returned from database: no such table: tasks');
    expect(error).toHaveBeenCalledTimes(1);
  });

  it('lets a key-only subscriber borrow the fetch function of the list', async () => {
    const received = installFakeSqlHost([row('a', new Date().toISOString())]);
    const { result } = renderHook(() => ({ list: useTodayTasks(), summary: useTodayTasksByKey() }), {
      wrapper,
    });
    await waitFor(() => expect(result.current.summary.isSuccess).toBe(true));
    const before = selectsIn(received);

    await act(() => result.current.summary.refetch());
    expect(selectsIn(received)).toBe(before + 1);
    expect(result.current.summary.data!.map((t) => t.id)).toEqual(['a']);
    expect(result.current.list.data).toBe(result.current.summary.data);
  });

  it('fails, after the retries, for a key-only subscriber left alone', async () => {
    vi.useFakeTimers();
    vi.spyOn(console, 'error').mockImplementation(() => {});
    const received = installFakeSqlHost();
    const { result } = renderHook(() => useTodayTasksByKey(), { wrapper });
    await act(() => vi.advanceTimersByTimeAsync(6999));
    expect(result.current.isPending).toBe(true);
    await act(() => vi.advanceTimersByTimeAsync(10));
    expect(result.current.isError).toBe(true);
    expect(String(result.current.error)).toMatch(/Missing queryFn/);
    expect(received).toEqual([]);
  });

  it('refetches on request, joining a fetch that is already running', async () => {
    const received = installFakeSqlHost([]);
    const { result } = renderHook(() => ({ list: useTodayTasks(), refetch: useRefetchTodayTasks() }), {
      wrapper,
    });
    await waitFor(() => expect(result.current.list.isSuccess).toBe(true));
    expect(selectsIn(received)).toBe(1);

    act(() => {
      result.current.refetch();
      result.current.refetch();
    });
    await waitFor(() => expect(result.current.list.isFetching).toBe(false));
    expect(statements(received)).toHaveLength(2);
  });
});

describe('all tasks', () => {
  it('are every row that holds a task, whatever its day', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    const received = installFakeSqlHost([
      row('old', '2020-01-01T00:00:00.000Z'),
      row('bad', 'x'),
      row('new', new Date().toISOString()),
    ]);
    const { result } = renderHook(() => useAllTasks(), { wrapper });
    await waitFor(() => expect(result.current.isSuccess).toBe(true));
    expect(result.current.data!.map((t) => t.id)).toEqual(['old', 'new']);
    expect(error).toHaveBeenCalledWith(expect.stringMatching(/^Task row "bad" left out: due_date "x"/));
    expect(statements(received)[0].query).toBe('SELECT * FROM tasks');
  });
});

describe('keepEqualTasks', () => {
  const t = (id: string, done = 0) =>
    makeTask({ id, name: `task ${id}`, dueDate: new Date(Date.UTC(2026, 0, 5, 9)), completedSubTasks: done });
  const earlier = [t('a'), t('b'), t('c')];

  it.each([
    ['nothing changed', [t('a'), t('b'), t('c')], 'earlier list', [0, 1, 2]],
    ['one task changed', [t('a'), t('b', 1), t('c')], 'new list', [0, null, 2]],
    ['a task in the middle went', [t('a'), t('c')], 'new list', [0, 2]],
    ['the order changed', [t('c'), t('a'), t('b')], 'new list', [2, 0, 1]],
    ['a task came', [t('a'), t('b'), t('c'), t('d')], 'new list', [0, 1, 2, null]],
  ])('when %s, keeps the earlier object of every equal task', (_, next, list, keptFrom) => {
    const result = keepEqualTasks(earlier, next) as typeof earlier;
    expect(result === earlier).toBe(list === 'earlier list');
    expect(result).toEqual(next);
    result.forEach((task, i) => expect(task).toBe(keptFrom[i] === null ? next[i] : earlier[keptFrom[i]!]));
  });
});
