import { Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { prefersReducedMotion } from '../../common/motion';
import type { ChartPoint } from './weeklyStats';

const AXIS_COLOUR = '#666';
const GRID_COLOUR = '#ccc';
const SERIES_COLOUR = '#82ca9d';

const tooltipStyle = {
  backgroundColor: '#fff',
  border: `1px solid ${GRID_COLOUR}`,
  padding: 10,
  whiteSpace: 'nowrap',
} as const;

/** The chart's figures as a table, for whoever cannot see the bars. */
function HoursTable({ data }: { data: ChartPoint[] }) {
  return (
    <table className="sr-only">
      <caption>Hours per day this week</caption>
      <thead>
        <tr>
          <th scope="col">day</th>
          <th scope="col">hours</th>
        </tr>
      </thead>
      <tbody>
        {data.map((point) => (
          <tr key={point.day}>
            <th scope="row">{point.day}</th>
            <td>{point.hours}</td>
          </tr>
        ))}
      </tbody>
    </table>
  );
}

export function WeeklyHoursChart({ data }: { data: ChartPoint[] }) {
  return (
    <>
      <HoursTable data={data} />
      <ResponsiveContainer width="100%" height="100%">
        {/* Recharts leaves barCategoryGap of the day's band free on each side of its bars:
          10 % on either side leaves the bar 80 %, centred. */}
        <BarChart data={data} margin={{ top: 20, right: 30, left: 20, bottom: 5 }} barCategoryGap="10%">
          <CartesianGrid strokeDasharray="3 3" stroke={GRID_COLOUR} />
          <XAxis dataKey="day" height={30} interval="preserveEnd" stroke={AXIS_COLOUR} tick={{ fill: AXIS_COLOUR }} />
          {/* The hours arrive as one-decimal texts; a numeric axis reads them as numbers. */}
          <YAxis
            width={60}
            type="number"
            domain={[0, 'auto']}
            tickCount={5}
            stroke={AXIS_COLOUR}
            tick={{ fill: AXIS_COLOUR }}
          />
          <Tooltip cursor={{ fill: GRID_COLOUR }} contentStyle={tooltipStyle} />
          <Legend />
          <Bar
            dataKey="hours"
            stackId="a"
            fill={SERIES_COLOUR}
            isAnimationActive={!prefersReducedMotion()}
            animationDuration={400}
            animationEasing="ease"
          />
        </BarChart>
      </ResponsiveContainer>
    </>
  );
}
