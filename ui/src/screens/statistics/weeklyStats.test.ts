/// <reference types="node" />
import type { Task } from '../../data/task';
import { statisticsFigures, weeklyChartPoints, type StatisticsFigures } from './weeklyStats';

type Fixture = Pick<Task, 'duration' | 'completedSubTasks' | 'completed' | 'dueDate'>;

// "Now" is Wednesday 13 March 2024, 15:00 local time. In New York the window
// reaches back across the start of daylight saving time (10 March), so a
// window taken as 6 × 24 hours would start an hour early there.
const now = () => new Date(2024, 2, 13, 15, 0, 0, 0);
const daysBack = (days: number, h: number, m = 0, s = 0, ms = 0) => new Date(2024, 2, 13 - days, h, m, s, ms);
const task = (dueDate: Date | string, duration: number, rounds: number, completed = false): Fixture => ({
  dueDate,
  duration,
  completedSubTasks: rounds,
  completed,
});

interface Case {
  name: string;
  tasks: () => Fixture[];
  bars: Partial<Record<string, string>>;
  figures: StatisticsFigures;
}

const cases: Case[] = [
  {
    name: 'no tasks at all',
    tasks: () => [],
    bars: {},
    figures: { totalPomodoros: '0', totalHours: '0', totalCompletedTasks: '0', hoursThisWeek: '0.0' },
  },
  {
    // Stored as ISO text, and just after local midnight: in Kolkata that
    // instant is still Tuesday in UTC, so the weekday must be the local one.
    name: 'three 25-minute rounds today',
    tasks: () => [task(daysBack(0, 0, 30).toISOString(), 25, 3)],
    bars: { wednesday: '1.3' },
    figures: { totalPomodoros: '3', totalHours: '1.3', totalCompletedTasks: '0', hoursThisWeek: '1.3' },
  },
  {
    name: 'six days ago: before the time of day is out, from that instant on is in',
    tasks: () => [
      task(daysBack(6, 14, 59, 59, 999), 30, 2),
      task(daysBack(6, 15, 0), 30, 1),
      task(daysBack(6, 16, 0), 30, 1),
      task(daysBack(7, 23, 0), 60, 1),
    ],
    bars: { thursday: '1.0' },
    figures: { totalPomodoros: '5', totalHours: '3.0', totalCompletedTasks: '0', hoursThisWeek: '1.0' },
  },
  {
    name: 'a task dated after now still counts',
    tasks: () => [task(daysBack(-1, 9, 0), 50, 1)],
    bars: { thursday: '0.8' },
    figures: { totalPomodoros: '1', totalHours: '0.8', totalCompletedTasks: '0', hoursThisWeek: '0.8' },
  },
  {
    name: 'unfinished tasks add their rounds; only the completed flag counts as a task',
    tasks: () => [
      task(daysBack(1, 10, 0), 25, 4, true),
      task(daysBack(30, 10, 0), 25, 2, false),
      task(daysBack(2, 10), 25, 0),
    ],
    bars: { tuesday: '1.7' },
    figures: { totalPomodoros: '6', totalHours: '2.5', totalCompletedTasks: '1', hoursThisWeek: '1.7' },
  },
  {
    name: 'exact halves round up, and the week adds the rounded days',
    tasks: () => [task(daysBack(3, 10), 15, 1), task(daysBack(2, 10), 15, 3), task(daysBack(1, 10), 25, 3)],
    bars: { sunday: '0.3', monday: '0.8', tuesday: '1.3' },
    figures: { totalPomodoros: '7', totalHours: '2.3', totalCompletedTasks: '0', hoursThisWeek: '2.4' },
  },
  {
    name: 'three days of one 25-minute round',
    tasks: () => [task(daysBack(0, 9), 25, 1, true), task(daysBack(1, 9), 25, 1, true), task(daysBack(2, 9), 25, 1)],
    bars: { monday: '0.4', tuesday: '0.4', wednesday: '0.4' },
    figures: { totalPomodoros: '3', totalHours: '1.3', totalCompletedTasks: '2', hoursThisWeek: '1.2' },
  },
];

const zones = ['UTC', 'America/New_York', 'Asia/Kolkata'];
const days = ['sunday', 'monday', 'tuesday', 'wednesday', 'thursday', 'friday', 'saturday'];

describe.each(zones)('weekly statistics in %s', (zone) => {
  const savedZone = process.env.TZ;
  beforeAll(() => {
    process.env.TZ = zone;
  });
  afterAll(() => {
    if (savedZone === undefined) delete process.env.TZ;
    else process.env.TZ = savedZone;
  });

  it('runs in the intended zone', () => {
    const expectedOffset = { UTC: 0, 'America/New_York': 240, 'Asia/Kolkata': -330 }[zone];
    expect(now().getTimezoneOffset()).toBe(expectedOffset);
  });

  it.each(cases)('$name', ({ tasks, bars, figures }) => {
    const list = tasks();
    const points = weeklyChartPoints(list, now());
    expect(points).toEqual(days.map((day) => ({ day, hours: bars[day] ?? '0.0' })));
    expect(statisticsFigures(list, points)).toEqual(figures);
  });
});
