import { keepPreviousData, useQuery, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useCallback } from 'react';
import { sameTask, type Task } from '../data/task';
import { fetchAllTasks, fetchDoneMinutesBetween, fetchFirstDueDate, fetchTodayTasks } from '../data/tasks';
import type { DoneMinutes } from '../data/taskRow';
import { isOnLocalDay, localMonthBounds } from '../data/localDay';

export const TODAY_TASKS_KEY = ['todaytasks'] as const;
export const ALL_TASKS_KEY = ['alltasks'] as const;
export const MONTH_TASKS_KEY = 'monthtasks';
export const FIRST_DUE_DATE_KEY = ['firstduedate'] as const;

/** Today's tasks: those due on the current local calendar day, in the order the database gave them. */
export async function fetchTodayTaskList(): Promise<Task[]> {
  const now = new Date();
  const tasks = await fetchTodayTasks(now);
  // The statement already selects the local day; this also drops rows whose date does not parse.
  return tasks.filter((task) => isOnLocalDay(task.dueDate, now));
}

/**
 * The result of a refetch of today's tasks, keeping the earlier object of every task that did
 * not change, and the earlier list when none did. Each fetch brings new objects for unchanged
 * rows, and their dates keep the query's own structural sharing from seeing that; kept objects
 * let the screens skip drawing what did not change (hundreds of cards on a long day).
 */
export function keepEqualTasks(previous: unknown, next: unknown): unknown {
  if (!Array.isArray(previous) || !Array.isArray(next)) return next;
  const earlier = new Map((previous as Task[]).map((task) => [task.id, task]));
  let changed = previous.length !== next.length;
  const kept = (next as Task[]).map((task, i) => {
    const old = earlier.get(task.id);
    if (old && sameTask(old, task)) {
      if (previous[i] !== old) changed = true;
      return old;
    }
    changed = true;
    return task;
  });
  return changed ? kept : previous;
}

/** Subscribes to today's tasks with their fetch function (the today list). */
export function useTodayTasks(): UseQueryResult<Task[]> {
  return useQuery({ queryKey: TODAY_TASKS_KEY, queryFn: fetchTodayTaskList, structuralSharing: keepEqualTasks });
}

/**
 * Subscribes to today's tasks by key alone (the summary, the add-task form). Its fetches borrow
 * the function of a current subscriber that has one; without such a subscriber they fail.
 */
export function useTodayTasksByKey(): UseQueryResult<Task[]> {
  return useQuery<Task[]>({ queryKey: TODAY_TASKS_KEY, structuralSharing: keepEqualTasks });
}

export function useAllTasks(): UseQueryResult<Task[]> {
  return useQuery({ queryKey: ALL_TASKS_KEY, queryFn: fetchAllTasks });
}

/**
 * The finished minutes of the tasks due in one local calendar month (`month` from 0). While
 * another month loads, the one shown before stays, so paging through months does not flash an
 * empty calendar.
 */
export function useMonthTasks(year: number, month: number): UseQueryResult<DoneMinutes[]> {
  return useQuery({
    queryKey: [MONTH_TASKS_KEY, year, month],
    queryFn: () => {
      const { start, end } = localMonthBounds(year, month);
      return fetchDoneMinutesBetween(start, end);
    },
    placeholderData: keepPreviousData,
  });
}

/** The due date of the first task ever recorded: how far back the history goes. */
export function useFirstDueDate(): UseQueryResult<Date | null> {
  return useQuery({ queryKey: FIRST_DUE_DATE_KEY, queryFn: fetchFirstDueDate });
}

/** Asks every current subscriber of today's tasks to fetch them again. */
export function useRefetchTodayTasks(): () => void {
  const client = useQueryClient();
  return useCallback(() => {
    // A request while a fetch runs joins it rather than cancelling and starting over.
    void client.refetchQueries({ queryKey: TODAY_TASKS_KEY, type: 'active' }, { cancelRefetch: false });
  }, [client]);
}
