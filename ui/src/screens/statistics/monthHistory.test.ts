import { localMonthBounds } from '../../data/localDay';
import { restoreTimeZone, setTimeZone } from '../../test/timeZone';
import { addMonths, daysInMonth, heatLevel, leadingBlanks, minutesByDay, monthHours } from './monthHistory';

const task = (dueDate: string, rounds = 1) => ({ dueDate, minutes: 25 * rounds });

describe('month history', () => {
  afterEach(restoreTimeZone);

  it('puts each task on the local day of its due date across both daylight-saving changes', () => {
    setTimeZone('America/New_York');
    const march = minutesByDay(
      [
        task('2024-03-10T05:30:00.000Z'), // 00:30 EST, the 23-hour day
        task('2024-03-11T03:30:00.000Z'), // 23:30 EDT the same day
        task('2024-03-11T04:30:00.000Z'), // 00:30 EDT the next day
      ],
      { year: 2024, month: 2 },
    );
    expect(march[9]).toBe(50);
    expect(march[10]).toBe(25);

    const november = minutesByDay(
      [
        task('2024-11-03T05:30:00.000Z'), // 01:30 EDT
        task('2024-11-03T06:30:00.000Z'), // 01:30 EST, the hour again
        task('2024-11-04T04:30:00.000Z'), // 23:30 EST, the end of the 25-hour day
        task('2024-11-04T05:30:00.000Z'), // 00:30 the next day
      ],
      { year: 2024, month: 10 },
    );
    expect(november[2]).toBe(75);
    expect(november[3]).toBe(25);
  });

  it('bounds a month at local midnights, so a task just after a DST month end counts in the next month', () => {
    setTimeZone('Europe/London');
    // 00:30 BST on 1 April is 23:30 UTC on 31 March.
    const lateTask = task('2024-03-31T23:30:00.000Z');
    expect(minutesByDay([lateTask], { year: 2024, month: 2 }).reduce((a, b) => a + b)).toBe(0);
    expect(minutesByDay([lateTask], { year: 2024, month: 3 })[0]).toBe(25);
    expect(localMonthBounds(2024, 2)).toEqual({ start: '2024-03-01T00:00:00.000Z', end: '2024-03-31T23:00:00.000Z' });
    expect(localMonthBounds(2024, 11)).toEqual({ start: '2024-12-01T00:00:00.000Z', end: '2025-01-01T00:00:00.000Z' });
    setTimeZone('America/New_York');
    expect(localMonthBounds(2024, 2)).toEqual({ start: '2024-03-01T05:00:00.000Z', end: '2024-04-01T04:00:00.000Z' });
  });

  it('totals the month from the exact minutes, not the rounded days; other months and bad dates count nowhere', () => {
    setTimeZone('UTC');
    const minutes = minutesByDay(
      [
        task('2024-02-01T10:00:00.000Z'),
        task('2024-02-15T10:00:00.000Z'),
        task('2024-02-29T23:59:59.999Z'),
        task('2024-03-01T00:00:00.000Z', 4),
        task('not a date', 4),
      ],
      { year: 2024, month: 1 },
    );
    expect(minutes).toHaveLength(29);
    expect(monthHours(minutes)).toBe('1.3');
    expect(monthHours(new Array(31).fill(0))).toBe('0.0');
  });

  it('pages across years and lays out weeks from Sunday', () => {
    expect(addMonths({ year: 2024, month: 0 }, -1)).toEqual({ year: 2023, month: 11 });
    expect(addMonths({ year: 2023, month: 11 }, 13)).toEqual({ year: 2025, month: 0 });
    setTimeZone('Pacific/Kiritimati');
    expect(leadingBlanks({ year: 2024, month: 8 })).toBe(0); // 1 September 2024 was a Sunday
    expect(leadingBlanks({ year: 2024, month: 1 })).toBe(4);
    expect(daysInMonth({ year: 2023, month: 1 })).toBe(28);
  });

  it.each([
    [0, 100, 0],
    [1, 100, 1],
    [25, 100, 1],
    [26, 100, 2],
    [100, 100, 4],
    [5, 0, 0],
  ])('shades %i minutes of a busiest %i at level %i', (minutes, busiest, level) => {
    expect(heatLevel(minutes, busiest)).toBe(level);
  });
});
