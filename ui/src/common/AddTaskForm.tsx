import { useId, useState, type FormEvent } from 'react';
import { newTask, type Task } from '../data/task';
import { NAME_MAX_LENGTH } from '../data/limits';
import { insertTask } from '../data/tasks';
import { settingsStore } from '../state/settingsStore';
import { useRefetchTodayTasks, useTodayTasksByKey } from '../state/taskQueries';
import { ArrowRightIcon } from './icons';
import { RoundsCounter } from './RoundsCounter';

function blankTask(): Task {
  return newTask(settingsStore.getState().settings.pomodoroLength);
}

export function AddTaskForm({ close }: { close: () => void }) {
  // Subscribing refreshes today's list each time a dialog opens.
  useTodayTasksByKey();
  const refetchTodayTasks = useRefetchTodayTasks();
  const [task, setTask] = useState(blankTask);
  const nameId = useId();
  const roundsId = useId();

  async function handleSubmit(event: FormEvent<HTMLFormElement>) {
    event.preventDefault();
    try {
      await insertTask(task);
    } catch (error) {
      // Keep the dialog open with what was entered so nothing typed is lost.
      console.error(error);
      return;
    }
    setTask(blankTask());
    refetchTodayTasks();
    close();
  }

  return (
    <form onSubmit={handleSubmit} className="flex flex-col gap-2 px-2 py-5">
      <label htmlFor={nameId} className="text-sm font-normal text-font/80">
        Task name :
      </label>
      <input
        id={nameId}
        type="text"
        required
        maxLength={NAME_MAX_LENGTH}
        placeholder="write your task name"
        value={task.name}
        onChange={(e) => setTask({ ...task, name: e.target.value })}
        className="h-10 w-full rounded-lg border-2 border-main100/20 bg-black/40 px-3 outline-none placeholder:text-font/20 focus:border-main100 focus:placeholder:text-font/50"
      />
      <div role="group" aria-labelledby={roundsId} className="flex items-center justify-between pr-10">
        <span id={roundsId} className="text-sm font-normal text-font/80">
          Number of rounds :
        </span>
        <RoundsCounter rounds={task.totalSubTasks} setRounds={(n) => setTask({ ...task, totalSubTasks: n })} />
      </div>
      <div className="mt-5 flex justify-center">
        <button type="submit" className="btn-primary">
          Add task
          <ArrowRightIcon className="size-4" />
        </button>
      </div>
    </form>
  );
}
