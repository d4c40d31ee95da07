import { useTodayTasksByKey } from '../../state/taskQueries';
import { oneDecimal } from '../common/oneDecimal';
import { todayTotals } from './todayTotals';

function Tile({ value, label }: { value: string | number; label: string }) {
  return (
    <div className="grid h-14 w-full grid-cols-3 items-center rounded-xl border border-font/10 bg-dark200 transition-colors hover:border-font/50">
      <span className="flex h-full items-center justify-center rounded-lg bg-darkform text-2xl">{value}</span>
      <span className="col-span-2 text-center text-sm leading-tight">{label}</span>
    </div>
  );
}

export function TodaySummary() {
  const { data, isPending, isError } = useTodayTasksByKey();

  if (isPending) {
    return (
      <div role="status" aria-label="Loading totals" className="grid grid-cols-1 gap-2">
        {Array.from({ length: 4 }, (_, i) => (
          <div key={i} className="h-14 w-full animate-pulse rounded-xl bg-dark100/60" />
        ))}
      </div>
    );
  }
  if (isError) return <p>error in the server </p>;

  const totals = todayTotals(data);
  console.log(totals);
  return (
    <div role="group" aria-label="Today's totals" className="grid grid-cols-1 gap-2">
      <Tile value={oneDecimal(totals.finishedHours / 60)} label="Hours Done" />
      <Tile value={oneDecimal(totals.hoursLeft / 60)} label="Hours left" />
      <Tile value={totals.finishedPomodoros} label="Pomodoro Done" />
      <Tile value={totals.pomodorosLeft} label="Pomodoro Left" />
    </div>
  );
}
