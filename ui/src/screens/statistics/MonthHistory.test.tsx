import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { fireEvent, render, screen, within } from '@testing-library/react';
import type { CommandMessage } from '../../host/invoke';
import { installFakeSqlHost } from '../../test/fakeHost';
import { makeTaskRow } from '../../test/makeTask';
import { restoreTimeZone, setTimeZone } from '../../test/timeZone';
import { MonthHistory } from './MonthHistory';

const row = (id: string, dueDate: string, rounds: unknown) =>
  makeTaskRow({ id, name: id, due_date: dueDate, duration: 30, completed_subtasks: rounds });

// What the table holds: the first task in January 2024, then two in February and one in March
// beside a row that holds no task.
const ROWS = [
  row('jan', '2024-01-20T12:00:00.000Z', 1),
  row('feb1', '2024-02-03T12:00:00.000Z', 2),
  row('feb2', '2024-02-03T18:00:00.000Z', 1),
  row('mar', '2024-03-04T12:00:00.000Z', 4),
  // Left out of every list, so out of the history too.
  row('bad', '2024-03-04T13:00:00.000Z', 'four'),
];

// Answers the range select with the rows in range, and the first-date select with the least date.
function answer(message: CommandMessage) {
  const values = message.values as string[];
  if (String(message.query).includes('min(due_date)')) return [{ first: ROWS[0].due_date }];
  return ROWS.filter((r) => String(r.due_date) >= values[0] && String(r.due_date) < values[1]);
}

describe('MonthHistory', () => {
  beforeEach(() => setTimeZone('UTC'));
  afterEach(restoreTimeZone);

  // Three months drawn in jsdom take a few seconds on a busy machine.
  it(
    'shows each day of the month with its hours and pages back to the first task, no further',
    { timeout: 20000 },
    async () => {
      installFakeSqlHost(answer);
      render(
        <QueryClientProvider client={new QueryClient()}>
          <MonthHistory now={new Date('2024-03-15T10:00:00.000Z')} />
        </QueryClientProvider>,
      );
      const next = screen.getByRole('button', { name: 'Next month' });
      const previous = screen.getByRole('button', { name: 'Previous month' });
      const month = await screen.findByRole('list', { name: 'Finished hours, March 2024' });
      expect(next).toBeDisabled();
      expect(await screen.findByTestId('month-total')).toHaveTextContent('2.0');
      expect(within(month).getAllByRole('listitem')).toHaveLength(31);
      expect(screen.getByRole('listitem', { name: '4: 2.0 hours' })).toHaveAttribute('data-level', '4');

      fireEvent.click(previous);
      expect(await screen.findByRole('listitem', { name: '3: 1.5 hours' })).toBeInTheDocument();
      expect(
        within(screen.getByRole('list', { name: 'Finished hours, February 2024' })).getAllByRole('listitem'),
      ).toHaveLength(29);
      expect(screen.getByTestId('month-total')).toHaveTextContent('1.5');

      fireEvent.click(previous);
      expect(await screen.findByRole('listitem', { name: '20: 0.5 hours' })).toBeInTheDocument();
      expect(previous).toBeDisabled();
      expect(next).toBeEnabled();
    },
  );
});
