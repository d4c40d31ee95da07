import { useCallback, useEffect } from 'react';
import { Skeleton } from '../../common/Skeleton';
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

// Cards off screen are neither laid out nor painted, which keeps scrolling hundreds of them
// smooth; every card is 5rem high, so the list keeps its height. Below the sm breakpoint the
// column takes the width of its widest card, which skipped cards would no longer give, so
// there every card is drawn.
const cardSlot = 'flex w-full justify-center sm:[content-visibility:auto] sm:[contain-intrinsic-height:auto_5rem]';

export function TodayTaskList({ update }: { update: boolean }) {
  const { data, isPending, isError, refetch } = useTodayTasks();
  const refetchTodayTasks = useRefetchTodayTasks();
  // One function for every card and every draw, so unchanged cards need not draw again.
  const handleDeleteTask = useCallback(
    (id: string) => void deleteTodayTask(id, refetchTodayTasks),
    [refetchTodayTasks],
  );

  // Joins a fetch already running (the one the subscription started) instead of restarting it.
  useEffect(() => {
    void refetch({ cancelRefetch: false });
  }, [update, refetch]);

  console.log(data, 'home page');

  if (isPending) {
    return (
      <Skeleton
        label="Loading tasks"
        count={9}
        className="flex w-full flex-col items-center gap-2"
        itemClassName="h-20 w-full max-w-xl"
      />
    );
  }
  if (isError) return <p>error in the server </p>;

  return (
    <ul aria-label="Today's tasks" className="flex w-full flex-col items-center gap-2">
      {data.map((task) => (
        <li key={task.id} className={cardSlot}>
          <TaskCard task={task} handleDeleteTask={handleDeleteTask} />
        </li>
      ))}
    </ul>
  );
}
