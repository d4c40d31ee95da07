import { useEffect } from 'react';
import { deleteTask } from '../../data/tasks';
import { currentTaskStore } from '../../state/currentTaskStore';
import { useRefetchTodayTasks, useTodayTasks } from '../../state/taskQueries';
import { TaskCard } from './TaskCard';

export async function deleteTodayTask(id: string, refetchTodayTasks: () => void): Promise<void> {
  try {
    await deleteTask(id);
  } catch (error) {
    // Nothing changed in the table, so the list and the current task stay as they are.
    console.error(error);
    return;
  }
  refetchTodayTasks();
  const { currentTask, setCurrentTask } = currentTaskStore.getState();
  if (currentTask?.id === id) setCurrentTask(null);
}

export function TodayTaskList({ update }: { update: boolean }) {
  const { data, isPending, isError, refetch } = useTodayTasks();
  const refetchTodayTasks = useRefetchTodayTasks();

  // Joins a fetch already running (the one the subscription started) instead of restarting it.
  useEffect(() => {
    void refetch({ cancelRefetch: false });
  }, [update, refetch]);

  console.log(data, 'home page');

  if (isPending) {
    return (
      <div role="status" aria-label="Loading tasks" className="flex w-full flex-col items-center gap-2">
        {Array.from({ length: 9 }, (_, i) => (
          <div key={i} className="h-20 w-full max-w-xl animate-pulse rounded-xl bg-dark100/60" />
        ))}
      </div>
    );
  }
  if (isError) return <p>error in the server </p>;

  return (
    <ul aria-label="Today's tasks" className="flex w-full flex-col items-center gap-2">
      {data.map((task) => (
        <li key={task.id} className="flex w-full justify-center">
          <TaskCard task={task} handleDeleteTask={(id) => void deleteTodayTask(id, refetchTodayTasks)} />
        </li>
      ))}
    </ul>
  );
}
