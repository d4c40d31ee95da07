import { useAllTasks } from '../../state/taskQueries';
import { ScrollPanel } from '../../common/ScrollPanel';
import { MonthHistory } from './MonthHistory';
import { WeeklyHoursChart } from './WeeklyHoursChart';
import { statisticsFigures, weeklyChartPoints } from './weeklyStats';

function FigureTile({ figure, caption }: { figure: string; caption: string }) {
  return (
    <div className="flex aspect-video flex-col items-center justify-center gap-2 rounded-xl bg-darkform">
      <span className="text-6xl leading-none">{figure}</span>
      <span className="text-xs">{caption}</span>
    </div>
  );
}

export function StatisticsScreen() {
  const { data, isPending, isError } = useAllTasks();

  // Pending is checked first: an entry that failed after an earlier success
  // still holds that result, and then the error text is what shows.
  if (isPending) return <p>loading...</p>;
  if (isError) return <p>error</p>;

  const points = weeklyChartPoints(data);
  const figures = statisticsFigures(data, points);

  return (
    <div className="flex h-full w-full select-none flex-col items-center justify-center gap-5 px-10 text-center">
      <h1 className="text-4xl">Your Stats</h1>
      <ScrollPanel className="card h-[80%] w-full max-w-2xl" viewportClassName="p-10">
        <div className="grid grid-cols-2 gap-2 px-2">
          <FigureTile figure={figures.totalPomodoros} caption="total completed pomodoros" />
          <FigureTile figure={figures.totalHours} caption="total completed hours" />
          <FigureTile figure={figures.totalCompletedTasks} caption="total completed tasks" />
          <FigureTile figure={figures.hoursThisWeek} caption="total completed hours this week" />
        </div>
        <h2 className="mt-5 py-5 text-2xl">Progress this week</h2>
        <div className="aspect-video w-full rounded-xl bg-darkform pt-5 pr-10 pb-5">
          <WeeklyHoursChart data={points} />
        </div>
        <MonthHistory />
      </ScrollPanel>
    </div>
  );
}
