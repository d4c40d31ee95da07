import { fireEvent, render, waitFor } from '@testing-library/react';
import { WeeklyHoursChart } from './WeeklyHoursChart';
import { WEEKDAYS, type ChartPoint } from './weeklyStats';

// jsdom does no layout; give every element a box so the responsive container
// has a size to hand to the chart.
function giveElementsASize(width: number, height: number) {
  vi.spyOn(HTMLElement.prototype, 'clientWidth', 'get').mockReturnValue(width);
  vi.spyOn(HTMLElement.prototype, 'clientHeight', 'get').mockReturnValue(height);
}

const week = (hours: Partial<Record<string, string>>): ChartPoint[] =>
  WEEKDAYS.map((day) => ({ day, hours: hours[day] ?? '0.0' }));

const tickTexts = (axis: 'x' | 'y') =>
  [...document.querySelectorAll(`.recharts-${axis}Axis-tick-labels .recharts-cartesian-axis-tick-value`)].map(
    (t) => t.textContent,
  );

describe('WeeklyHoursChart', () => {
  beforeEach(() => giveElementsASize(640, 360));

  it('reads 0 to 4 on the hours axis when no day has hours, with the days Sunday first', async () => {
    render(<WeeklyHoursChart data={week({})} />);
    // The axes are drawn once the chart has measured itself, a tick later.
    await waitFor(() => expect(tickTexts('y')).toEqual(['0', '1', '2', '3', '4']));
    expect(tickTexts('x')).toEqual([...WEEKDAYS]);
    expect(document.querySelector('.recharts-legend-item-text')?.textContent).toBe('hours');
  });

  it('scales the hours axis to the hour texts read as numbers', async () => {
    render(<WeeklyHoursChart data={week({ tuesday: '12.5', friday: '1.3' })} />);
    await waitFor(() => expect(tickTexts('y')).toHaveLength(5));
    const ticks = tickTexts('y').map(Number);
    expect(ticks[0]).toBe(0);
    // Compared as text, "1.3" would outrank "12.5"; a numeric axis must reach 12.5.
    expect(ticks[4]).toBeGreaterThanOrEqual(12.5);
    expect(ticks).toEqual([...ticks].sort((a, b) => a - b));
  });

  it('shows the day and its hour text in the tooltip of the column under the pointer', async () => {
    const { container } = render(<WeeklyHoursChart data={week({ wednesday: '1.3' })} />);
    await waitFor(() => expect(tickTexts('x')).toHaveLength(7));
    // jsdom places the chart at the page origin, so the tick's x is also the pointer's.
    const wednesdayTick = document.querySelectorAll(
      '.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value',
    )[3];
    fireEvent.mouseMove(container.querySelector('.recharts-wrapper')!, {
      clientX: Number(wednesdayTick.getAttribute('x')),
      clientY: 150,
    });

    await waitFor(() => expect(document.querySelector('.recharts-tooltip-label')?.textContent).toBe('wednesday'));
    const entry = document.querySelector<HTMLElement>('.recharts-tooltip-item')!;
    expect(entry.textContent).toBe('hours : 1.3');
    expect(entry.style.color).toBe('rgb(130, 202, 157)');
    expect(document.querySelector('.recharts-tooltip-cursor')?.getAttribute('fill')).toBe('#ccc');
  });
});
