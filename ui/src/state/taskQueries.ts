import { useQuery, useQueryClient, type UseQueryResult } from '@tanstack/react-query';
import { useCallback } from 'react';
import type { Task } from '../data/task';
import { fetchAllTasks, fetchTodayTasks } from '../data/tasks';
import { isOnLocalDay } from '../data/localDay';

export const TODAY_TASKS_KEY = ['todaytasks'] as const;
export const ALL_TASKS_KEY = ['alltasks'] as const;

/** Today's tasks: those due on the current local calendar day, in the order the database gave them. */
export async function fetchTodayTaskList(): Promise<Task[]> {
  const now = new Date();
  const tasks = await fetchTodayTasks(now);
  // The statement already selects the local day; this also drops rows whose date does not parse.
  return tasks.filter((task) => isOnLocalDay(task.dueDate, now));
}

/** Subscribes to today's tasks with their fetch function (the today list). */
export function useTodayTasks(): UseQueryResult<Task[]> {
  return useQuery({ queryKey: TODAY_TASKS_KEY, queryFn: fetchTodayTaskList });
}

/**
 * Subscribes to today's tasks by key alone (the summary, the add-task form). Its fetches borrow
 * the function of a current subscriber that has one; without such a subscriber they fail.
 */
export function useTodayTasksByKey(): UseQueryResult<Task[]> {
  return useQuery<Task[]>({ queryKey: TODAY_TASKS_KEY });
}

export function useAllTasks(): UseQueryResult<Task[]> {
  return useQuery({ queryKey: ALL_TASKS_KEY, queryFn: fetchAllTasks });
}

/** Asks every current subscriber of today's tasks to fetch them again. */
export function useRefetchTodayTasks(): () => void {
  const client = useQueryClient();
  return useCallback(() => {
    // A request while a fetch runs joins it rather than cancelling and starting over.
    void client.refetchQueries({ queryKey: TODAY_TASKS_KEY, type: 'active' }, { cancelRefetch: false });
  }, [client]);
}
