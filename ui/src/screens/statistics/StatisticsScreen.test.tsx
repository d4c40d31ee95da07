import { render, screen } from '@testing-library/react';
import { useAllTasks } from '../../state/taskQueries';
import { makeTask } from '../../test/makeTask';
import { StatisticsScreen } from './StatisticsScreen';

// The month history below the chart has its own queries, answered here as an empty month.
vi.mock('../../state/taskQueries', () => ({
  useAllTasks: vi.fn(),
  useMonthTasks: vi.fn(() => ({ data: [], isError: false, isPlaceholderData: false })),
  useFirstDueDate: vi.fn(() => ({ data: null })),
}));

const mockedQuery = vi.mocked(useAllTasks);
const answer = (result: object) => mockedQuery.mockReturnValue(result as ReturnType<typeof useAllTasks>);

const figureOf = (caption: string) => screen.getByText(caption).parentElement!.firstElementChild!.textContent;

describe('StatisticsScreen', () => {
  beforeEach(() => {
    vi.useFakeTimers({ toFake: ['Date'] });
    vi.setSystemTime(new Date(2024, 2, 13, 15, 0));
  });
  afterEach(() => {
    vi.useRealTimers();
  });

  it('shows only the loading text before the first result', () => {
    answer({ data: undefined, isPending: true, isError: false });
    const { container } = render(<StatisticsScreen />);
    expect(container.textContent).toBe('loading...');
  });

  it.each([
    ['with no earlier result', undefined],
    ['even when an earlier result is still cached', [makeTask({ completedSubTasks: 2 })]],
  ])('shows only the error text once the query has failed %s', (_, data) => {
    answer({ data, isPending: false, isError: true });
    const { container } = render(<StatisticsScreen />);
    expect(container.textContent).toBe('error');
  });

  it('draws the four figures under their captions and the weekly chart', () => {
    answer({
      data: [
        makeTask({ id: 'a', dueDate: new Date(2024, 2, 13, 9, 0), completedSubTasks: 3 }),
        makeTask({ id: 'b', dueDate: new Date(2024, 1, 1, 9, 0), completedSubTasks: 4, completed: true }),
      ],
      isPending: false,
      isError: false,
    });
    render(<StatisticsScreen />);

    expect(screen.getByRole('heading', { name: 'Your Stats' })).toBeInTheDocument();
    expect(screen.getByRole('heading', { name: 'Progress this week' })).toBeInTheDocument();
    expect(figureOf('total completed pomodoros')).toBe('7');
    expect(figureOf('total completed hours')).toBe('2.9');
    expect(figureOf('total completed tasks')).toBe('1');
    expect(figureOf('total completed hours this week')).toBe('1.3');
    expect(document.querySelector('.recharts-responsive-container')).not.toBeNull();
  });
});
