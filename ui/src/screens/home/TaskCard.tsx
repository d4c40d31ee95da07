import { memo } from 'react';
import { CircularProgressbar, buildStyles } from 'react-circular-progressbar';
import type { Task } from '../../data/task';
import { currentTaskStore } from '../../state/currentTaskStore';
import { CheckIcon } from '../../common/icons';
import { arcColours } from '../../common/progressArc';
import { TaskCardMenu } from './TaskCardMenu';

// A completed task cannot be worked on, and choosing the current task again would only
// replace it with the list's copy of itself.
export function chooseTask(task: Task): void {
  const { currentTask, setCurrentTask } = currentTaskStore.getState();
  if (task.completed || currentTask?.id === task.id) return;
  setCurrentTask(task);
}

type TaskCardProps = { task: Task; handleDeleteTask: (id: string) => void };

// A long day holds hundreds of cards; a card draws again only when its task object or its
// delete handler changes (refetches keep the objects of unchanged tasks, see keepEqualTasks).
export const TaskCard = memo(function TaskCard({ task, handleDeleteTask }: TaskCardProps) {
  const percentage = (task.completedSubTasks * 100) / task.totalSubTasks;
  const done = percentage === 100;

  return (
    <div
      onClick={() => chooseTask(task)}
      className="flex h-20 w-full max-w-xl cursor-pointer flex-col justify-between rounded-xl border border-transparent bg-dark100 px-4 py-2 select-none transition-colors hover:border-main100/50"
    >
      <div className="flex items-center justify-between gap-2">
        {/* The name is the card's keyboard handle; its click bubbles to the card. */}
        <button type="button" className="min-w-0 truncate rounded-sm text-left focus-ring">
          {task.name}
        </button>
        {/* Opening the menu or using an item is not a click on the card. */}
        <div onClick={(e) => e.stopPropagation()}>
          <TaskCardMenu task={task} chooseTask={() => chooseTask(task)} handleDeleteTask={handleDeleteTask} />
        </div>
      </div>
      <div className="flex items-center justify-between">
        <span className={`text-xs font-bold ${done ? 'text-main100 line-through decoration-solid' : 'text-font/50'}`}>
          {`${task.completedSubTasks}/${task.totalSubTasks} Done`}
        </span>
        <span className="relative size-5" role="img" aria-label={`${Math.round(percentage)}% done`}>
          <CircularProgressbar
            value={percentage}
            strokeWidth={15}
            className="size-5"
            styles={buildStyles({
              strokeLinecap: 'round',
              pathTransitionDuration: 0.5,
              ...arcColours(done),
            })}
          />
          {done && <CheckIcon className="absolute inset-0 m-auto size-3 text-main100" />}
        </span>
      </div>
    </div>
  );
});
