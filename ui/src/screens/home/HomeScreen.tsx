import { useState } from 'react';
import { currentTaskStore } from '../../state/currentTaskStore';
import { settingsStore } from '../../state/settingsStore';
import { FocusTimer } from '../../timer/FocusTimer';
import { ScrollPanel } from '../../common/ScrollPanel';
import { AddTaskTile } from './AddTaskTile';
import { TodaySummary } from './TodaySummary';
import { TodayTaskList } from './TodayTaskList';
import { TodayTasksMenu } from './TodayTasksMenu';

export function HomeScreen() {
  // The timer flips this at every pomodoro end; the list refetches on each change.
  const [update, setUpdate] = useState(true);
  const settings = settingsStore((s) => s.settings);
  const currentTask = currentTaskStore((s) => s.currentTask);

  return (
    <div className="h-full w-full p-2">
      <ScrollPanel className="h-full w-full" viewportClassName="p-4">
        <div className="flex justify-center gap-5">
          <section
            aria-labelledby="today-tasks-heading"
            className="flex max-w-md flex-col items-center gap-2 sm:w-full"
          >
            <div className="flex w-full max-w-md items-center justify-between p-2">
              <h2 id="today-tasks-heading" className="text-xl">
                Today Tasks
              </h2>
              <TodayTasksMenu />
            </div>
            <AddTaskTile />
            <TodayTaskList update={update} />
          </section>
          <section aria-label="Focus" className="w-80 shrink-0 select-none">
            <div className="mx-auto grid w-44 grid-cols-1 gap-2 pb-10">
              <div className="rounded-xl border border-font/20 bg-dark200 px-5">
                <FocusTimer settings={settings} currentTask={currentTask} update={update} setUpdate={setUpdate} />
                {currentTask && (
                  <div className="p-1 text-center">
                    <p>Working on </p>
                    {/* A name written by another program can be any length. Five lines hold
                        the 50 characters the form allows; a longer name is cut there. */}
                    <p className="line-clamp-5 break-words text-main100" title={currentTask.name}>
                      {currentTask.name}
                    </p>
                  </div>
                )}
              </div>
              <TodaySummary />
            </div>
          </section>
        </div>
      </ScrollPanel>
    </div>
  );
}
