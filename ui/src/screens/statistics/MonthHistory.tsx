import { useState } from 'react';
import { oneDecimal } from '../../common/oneDecimal';
import { useFirstDueDate, useMonthTasks } from '../../state/taskQueries';
import {
  addMonths,
  compareMonths,
  heatLevel,
  leadingBlanks,
  minutesByDay,
  monthHours,
  monthOf,
  monthTitle,
  type Month,
} from './monthHistory';

const WEEKDAY_INITIALS = ['S', 'M', 'T', 'W', 'T', 'F', 'S'];

// From no work to the busiest day: the chart's green at rising strength.
const SHADES = ['bg-font/5', 'bg-[#82ca9d]/25', 'bg-[#82ca9d]/50', 'bg-[#82ca9d]/75', 'bg-[#82ca9d]'];
const DAY_TEXT = ['text-font/60', 'text-font', 'text-font', 'text-darkfont', 'text-darkfont'];

const stepLook =
  'size-8 rounded-lg bg-font/5 text-lg leading-none transition hover:bg-font/15 disabled:opacity-30 disabled:hover:bg-font/5';

/** A month of finished hours as a calendar heat map, paged back to the first task ever recorded. */
export function MonthHistory({ now = new Date() }: { now?: Date }) {
  const current = monthOf(now);
  const [shown, setShown] = useState<Month>(current);
  const { data: tasks, isError, isPlaceholderData } = useMonthTasks(shown.year, shown.month);
  const { data: first } = useFirstDueDate();
  const earliest = first ? monthOf(first) : current;

  const minutes = minutesByDay(isPlaceholderData ? [] : (tasks ?? []), shown);
  const busiest = Math.max(0, ...minutes);
  const title = monthTitle(shown);
  const status = isError ? 'error' : tasks === undefined || isPlaceholderData ? 'loading...' : null;

  return (
    <section aria-label="History" className="mt-5">
      <h2 className="py-5 text-2xl">History</h2>
      <div className="rounded-xl bg-darkform p-5">
        <div className="mb-3 flex items-center justify-between">
          <button
            type="button"
            className={stepLook}
            aria-label="Previous month"
            disabled={compareMonths(shown, earliest) <= 0}
            onClick={() => setShown(addMonths(shown, -1))}
          >
            ‹
          </button>
          <h3 className="text-lg" aria-live="polite">
            {title}
          </h3>
          <button
            type="button"
            className={stepLook}
            aria-label="Next month"
            disabled={compareMonths(shown, current) >= 0}
            onClick={() => setShown(addMonths(shown, 1))}
          >
            ›
          </button>
        </div>
        <div aria-hidden="true" className="mb-1 grid grid-cols-7 gap-1 text-xs text-font/60">
          {WEEKDAY_INITIALS.map((initial, i) => (
            <span key={i}>{initial}</span>
          ))}
        </div>
        <ol aria-label={`Finished hours, ${title}`} aria-busy={status !== null} className="grid grid-cols-7 gap-1">
          {Array.from({ length: leadingBlanks(shown) }, (_, i) => (
            <li key={`blank${i}`} aria-hidden="true" />
          ))}
          {minutes.map((dayMinutes, i) => {
            const level = heatLevel(dayMinutes, busiest);
            const hours = oneDecimal(dayMinutes / 60);
            return (
              <li
                key={i}
                aria-label={`${i + 1}: ${hours} hours`}
                title={`${hours} hours`}
                data-level={level}
                className={`flex aspect-square items-center justify-center rounded-md text-xs ${SHADES[level]} ${DAY_TEXT[level]}`}
              >
                {i + 1}
              </li>
            );
          })}
        </ol>
        <p className="mt-3 text-sm">
          {status ?? (
            <>
              total this month: <span data-testid="month-total">{monthHours(minutes)}</span> hours
            </>
          )}
        </p>
      </div>
    </section>
  );
}
