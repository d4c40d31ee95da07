import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { createElement, type ComponentProps } from 'react';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Task } from '../../data/task';
import { deleteTask, fetchTodayTasks, insertTask } from '../../data/tasks';
import { currentTaskStore } from '../../state/currentTaskStore';
import { DEFAULT_SETTINGS } from '../../state/settings';
import { settingsStore } from '../../state/settingsStore';
import { deferred } from '../../test/deferred';
import { makeTask } from '../../test/makeTask';
import { HomeScreen } from './HomeScreen';

vi.mock('../../data/tasks', () => ({
  createTasksTable: vi.fn(),
  fetchTodayTasks: vi.fn(),
  insertTask: vi.fn(),
  deleteTask: vi.fn(),
}));

// The timer's own behaviour is tested with the timer; here it only shows what it was given
// and can flip `update` as a pomodoro end does.
vi.mock('../../timer/FocusTimer', () => ({
  FocusTimer: ({
    update,
    setUpdate,
    settings,
  }: {
    update: boolean;
    setUpdate: (v: boolean) => void;
    settings: { pomodoroLength: number };
  }) => (
    <button type="button" onClick={() => setUpdate(!update)}>
      end pomodoro ({settings.pomodoroLength})
    </button>
  ),
}));

// Counts the cards' progress rings as they are drawn, to see which cards a refetch redraws.
const ringDraws = vi.hoisted(() => vi.fn());
vi.mock('react-circular-progressbar', async (importOriginal) => {
  const actual = await importOriginal<typeof import('react-circular-progressbar')>();
  return {
    ...actual,
    CircularProgressbar: (props: ComponentProps<typeof actual.CircularProgressbar>) => {
      ringDraws(props.value);
      return createElement(actual.CircularProgressbar, props);
    },
  };
});

const fetchToday = vi.mocked(fetchTodayTasks);
const insert = vi.mocked(insertTask);
const remove = vi.mocked(deleteTask);

// Today's tasks are due today.
const task = (id: string, fields: Partial<Task> = {}): Task =>
  makeTask({ id, name: `task ${id}`, dueDate: new Date(), ...fields });

function renderHome() {
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  render(
    <QueryClientProvider client={client}>
      <HomeScreen />
    </QueryClientProvider>,
  );
}

const taskList = () => screen.findByRole('list', { name: "Today's tasks" });
const cardOf = (name: string) => screen.getByRole('button', { name }).closest('li') as HTMLElement;

async function openAddDialog(user: ReturnType<typeof userEvent.setup>) {
  await user.click(screen.getByTitle('add new task'));
  return screen.findByRole('dialog');
}

beforeEach(() => {
  vi.clearAllMocks();
  fetchToday.mockResolvedValue([]);
  currentTaskStore.setState({ currentTask: null });
  settingsStore.setState({ settings: { ...DEFAULT_SETTINGS } });
  vi.spyOn(console, 'log').mockImplementation(() => {});
  vi.spyOn(console, 'error').mockImplementation(() => {});
});

describe('today list and totals', () => {
  it('shows placeholders while loading: nine for the list, four for the totals', async () => {
    const pending = deferred<Task[]>();
    fetchToday.mockReturnValue(pending.promise);
    renderHome();
    expect(screen.getByRole('status', { name: 'Loading tasks' }).children).toHaveLength(9);
    expect(screen.getByRole('status', { name: 'Loading totals' }).children).toHaveLength(4);
    await act(async () => pending.resolve([]));
    await waitFor(() => expect(screen.queryByRole('status', { name: /^Loading/ })).toBeNull());
    expect(screen.getByRole('list', { name: "Today's tasks" })).toBeInTheDocument();
  });

  it('shows the server error text in place of both the list and the totals', async () => {
    fetchToday.mockRejectedValue('no such table: tasks');
    renderHome();
    await waitFor(() => expect(screen.getAllByText('error in the server ', { normalizer: (s) => s })).toHaveLength(2));
  });

  it('sums two 25-minute tasks, 1 of 4 and 3 of 3 rounds, into 1.7, 1.3, 4 and 3', async () => {
    fetchToday.mockResolvedValue([
      task('a', { completedSubTasks: 1, totalSubTasks: 4 }),
      task('b', { completedSubTasks: 3, totalSubTasks: 3, completed: true }),
    ]);
    renderHome();
    await taskList();
    const tile = (label: string) => screen.getByText(label).previousElementSibling?.textContent;
    expect(tile('Hours Done')).toBe('1.7');
    expect(tile('Hours left')).toBe('1.3');
    expect(tile('Pomodoro Done')).toBe('4');
    expect(tile('Pomodoro Left')).toBe('3');

    const half = within(cardOf('task a')).getByText('1/4 Done');
    const full = within(cardOf('task b')).getByText('3/3 Done');
    expect(half).not.toHaveClass('line-through');
    expect(full).toHaveClass('line-through', 'text-main100');
    expect(within(cardOf('task b')).getByRole('img', { name: '100% done' })).toBeInTheDocument();
  });

  it('shows zeros and no cards when there are no tasks today', async () => {
    renderHome();
    const list = await taskList();
    expect(within(list).queryAllByRole('listitem')).toHaveLength(0);
    expect(screen.getByText('Hours Done').previousElementSibling).toHaveTextContent('0.0');
    expect(screen.getByText('Pomodoro Left').previousElementSibling).toHaveTextContent(/^0$/);
  });

  it('fetches again each time the timer flips update', async () => {
    const user = userEvent.setup();
    renderHome();
    await taskList();
    const before = fetchToday.mock.calls.length;
    await user.click(screen.getByRole('button', { name: /end pomodoro/ }));
    await waitFor(() => expect(fetchToday.mock.calls.length).toBe(before + 1));
    await user.click(screen.getByRole('button', { name: /end pomodoro/ }));
    await waitFor(() => expect(fetchToday.mock.calls.length).toBe(before + 2));
  });
});

describe('refetching a long list', () => {
  // What the table returns on a later fetch: equal rows as new objects, dates included.
  const fresh = (tasks: Task[]) => tasks.map((t) => ({ ...t, dueDate: new Date((t.dueDate as Date).getTime()) }));

  async function refetchWith(tasks: Task[]) {
    const user = userEvent.setup();
    const before = fetchToday.mock.calls.length;
    fetchToday.mockResolvedValue(tasks);
    ringDraws.mockClear();
    await user.click(screen.getByRole('button', { name: /end pomodoro/ }));
    await waitFor(() => expect(fetchToday.mock.calls.length).toBe(before + 1));
    await act(() => new Promise((resolve) => setTimeout(resolve, 0)));
  }

  it('redraws only the cards whose task changed, and shows the change', async () => {
    const tasks = ['a', 'b', 'c'].map((id) => task(id, { completedSubTasks: 1 }));
    fetchToday.mockResolvedValue(tasks);
    renderHome();
    await taskList();

    await refetchWith(fresh(tasks));
    expect(ringDraws).not.toHaveBeenCalled();

    const changed = fresh(tasks);
    changed[1] = { ...changed[1], completedSubTasks: 4, completed: true };
    await refetchWith(changed);
    expect(ringDraws.mock.calls).toEqual([[100]]);
    expect(within(cardOf('task b')).getByText('4/4 Done')).toHaveClass('line-through');
    expect(within(cardOf('task a')).getByText('1/4 Done')).toBeInTheDocument();
  });

  it('chooses the last fetched copy even when only a field the card does not show changed', async () => {
    const user = userEvent.setup();
    const tasks = [task('a', { description: 'old' })];
    fetchToday.mockResolvedValue(tasks);
    renderHome();
    await taskList();
    await refetchWith([{ ...fresh(tasks)[0], description: 'new', duration: 40 }]);
    await user.click(within(cardOf('task a')).getByText(/Done$/));
    expect(currentTaskStore.getState().currentTask).toMatchObject({ id: 'a', description: 'new', duration: 40 });
  });

  it('makes only the menu that is used a real menu', async () => {
    const user = userEvent.setup();
    fetchToday.mockResolvedValue([task('a'), task('b')]);
    renderHome();
    await taskList();
    // By label: the open menu hides the rest of the page from the accessibility tree.
    const real = (label: string) => screen.getByLabelText(label).id.startsWith('headlessui-menu-button');
    const menus = ['Today tasks menu', 'Menu of task a', 'Menu of task b'];
    expect(menus.map(real)).toEqual([false, false, false]);

    await user.click(screen.getByRole('button', { name: 'Menu of task a' }));
    expect(await screen.findByRole('menuitem', { name: 'Start' })).toBeInTheDocument();
    expect(menus.map(real)).toEqual([false, true, false]);
  });
});

describe('choosing a task', () => {
  it.each([
    ['an open task', task('a'), null, 'a'],
    ['a completed task', task('a', { completedSubTasks: 4, completed: true }), null, null],
    ['the current task again', task('a', { name: 'task a' }), task('a', { name: 'stale copy' }), 'a'],
  ])('a click on %s', async (_what, listed, current, expectedId) => {
    const user = userEvent.setup();
    fetchToday.mockResolvedValue([listed]);
    currentTaskStore.setState({ currentTask: current });
    renderHome();
    await taskList();
    await user.click(within(cardOf('task a')).getByText(/Done$/));
    const chosen = currentTaskStore.getState().currentTask;
    expect(chosen?.id ?? null).toBe(expectedId);
    // Choosing the current task again keeps the stored record rather than the list's copy.
    if (current) expect(chosen).toBe(current);
  });

  it('offers Start only for open tasks and shows the chosen name under the timer', async () => {
    const user = userEvent.setup();
    fetchToday.mockResolvedValue([task('a'), task('b', { completedSubTasks: 4, completed: true })]);
    renderHome();
    await taskList();

    await user.click(screen.getByRole('button', { name: 'Menu of task b' }));
    expect(screen.queryByRole('menuitem', { name: 'Start' })).toBeNull();
    expect(screen.getByRole('menuitem', { name: 'Delete' })).toBeInTheDocument();
    await user.keyboard('{Escape}');

    await user.click(screen.getByRole('button', { name: 'Menu of task a' }));
    await user.click(screen.getByRole('menuitem', { name: 'Start' }));
    expect(currentTaskStore.getState().currentTask?.id).toBe('a');
    expect(screen.getByText('Working on')).toBeInTheDocument();
    expect(screen.getByText('task a', { selector: 'p' })).toHaveClass('text-main100');
  });

  it('does not choose a task when only its menu is opened', async () => {
    const user = userEvent.setup();
    fetchToday.mockResolvedValue([task('a')]);
    renderHome();
    await taskList();
    await user.click(screen.getByRole('button', { name: 'Menu of task a' }));
    expect(currentTaskStore.getState().currentTask).toBeNull();
  });
});

describe('deleting a task', () => {
  async function deleteFromMenu(name: string) {
    const user = userEvent.setup();
    await user.click(screen.getByRole('button', { name: `Menu of ${name}` }));
    await user.click(screen.getByRole('menuitem', { name: 'Delete' }));
  }

  it('deletes, waits, refetches and then clears the current task when it was the one deleted', async () => {
    const current = task('a');
    fetchToday.mockResolvedValue([current, task('b')]);
    currentTaskStore.setState({ currentTask: current });
    const deletion = deferred<void>();
    remove.mockReturnValue(deletion.promise);
    renderHome();
    await taskList();
    const fetchesBefore = fetchToday.mock.calls.length;

    await deleteFromMenu('task a');
    expect(remove).toHaveBeenCalledWith('a');
    // Nothing moves until the statement has run.
    expect(fetchToday.mock.calls.length).toBe(fetchesBefore);
    expect(currentTaskStore.getState().currentTask).toBe(current);

    fetchToday.mockResolvedValue([task('b')]);
    await act(async () => deletion.resolve());
    await waitFor(() => expect(fetchToday.mock.calls.length).toBe(fetchesBefore + 1));
    expect(currentTaskStore.getState().currentTask).toBeNull();
    await waitFor(() => expect(screen.queryByRole('button', { name: 'task a' })).toBeNull());
  });

  it('keeps the current task when another one is deleted', async () => {
    const current = task('a');
    fetchToday.mockResolvedValue([current, task('b')]);
    currentTaskStore.setState({ currentTask: current });
    remove.mockResolvedValue();
    renderHome();
    await taskList();
    await deleteFromMenu('task b');
    await waitFor(() => expect(remove).toHaveBeenCalledWith('b'));
    await act(() => Promise.resolve());
    expect(currentTaskStore.getState().currentTask).toBe(current);
  });

  it('changes nothing when the deletion fails', async () => {
    const current = task('a');
    fetchToday.mockResolvedValue([current]);
    currentTaskStore.setState({ currentTask: current });
    remove.mockRejectedValue('database is locked');
    renderHome();
    await taskList();
    const fetchesBefore = fetchToday.mock.calls.length;
    await deleteFromMenu('task a');
    await waitFor(() => expect(console.error).toHaveBeenCalledWith('database is locked'));
    expect(fetchToday.mock.calls.length).toBe(fetchesBefore);
    expect(currentTaskStore.getState().currentTask).toBe(current);
  });
});

describe('adding a task', () => {
  it('composes a blank task with the pomodoro length, inserts it, then refetches, then closes', async () => {
    const user = userEvent.setup();
    settingsStore.setState({ settings: { ...DEFAULT_SETTINGS, pomodoroLength: 40 } });
    const insertion = deferred<Task>();
    insert.mockReturnValue(insertion.promise);
    renderHome();
    await taskList();

    const dialog = await openAddDialog(user);
    const name = within(dialog).getByRole('textbox', { name: 'Task name :' });
    expect(name).toHaveAttribute('placeholder', 'write your task name');
    await user.type(name, 'write report');
    await user.click(within(dialog).getByRole('button', { name: 'Decrease Number of rounds' }));
    const fetchesBefore = fetchToday.mock.calls.length;
    await user.click(within(dialog).getByRole('button', { name: 'Add task' }));

    expect(insert).toHaveBeenCalledTimes(1);
    expect(insert.mock.calls[0][0]).toMatchObject({
      name: 'write report',
      description: '',
      duration: 40,
      completedSubTasks: 0,
      totalSubTasks: 3,
      completed: false,
      repeatDaily: false,
    });
    expect(insert.mock.calls[0][0].id).toMatch(/^[0-9a-z]+$/);
    // Still open and not yet refetched while the insert runs.
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(fetchToday.mock.calls.length).toBe(fetchesBefore);

    await act(async () => insertion.resolve(insert.mock.calls[0][0]));
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());
    expect(fetchToday.mock.calls.length).toBeGreaterThan(fetchesBefore);
  });

  it('keeps the dialog open with the name and rounds when the insert fails', async () => {
    const user = userEvent.setup();
    insert.mockRejectedValue('UNIQUE constraint failed: tasks.id');
    renderHome();
    await taskList();
    const dialog = await openAddDialog(user);
    await user.type(within(dialog).getByRole('textbox', { name: 'Task name :' }), 'read');
    await user.click(within(dialog).getByRole('button', { name: 'Increase Number of rounds' }));
    await user.click(within(dialog).getByRole('button', { name: 'Add task' }));

    await waitFor(() => expect(console.error).toHaveBeenCalledWith('UNIQUE constraint failed: tasks.id'));
    expect(screen.getByRole('dialog')).toBeInTheDocument();
    expect(within(dialog).getByRole('textbox', { name: 'Task name :' })).toHaveValue('read');
    expect(within(dialog).getByRole('group', { name: 'Number of rounds' })).toHaveTextContent(/^5$/);
  });

  it('submits nothing without a name, accepts spaces, and ignores a 51st character', async () => {
    const user = userEvent.setup();
    insert.mockImplementation(async (t) => t);
    renderHome();
    await taskList();
    const dialog = await openAddDialog(user);
    const name = within(dialog).getByRole('textbox', { name: 'Task name :' });

    await user.click(within(dialog).getByRole('button', { name: 'Add task' }));
    expect(insert).not.toHaveBeenCalled();

    await user.type(name, 'x'.repeat(51));
    expect(name).toHaveValue('x'.repeat(50));

    await user.clear(name);
    await user.type(name, '   {Enter}');
    await waitFor(() => expect(insert).toHaveBeenCalledTimes(1));
    expect(insert.mock.calls[0][0].name).toBe('   ');
  });

  it('starts afresh, with a new id, each time the dialog opens', async () => {
    const user = userEvent.setup();
    insert.mockImplementation(async (t) => t);
    renderHome();
    await taskList();

    let dialog = await openAddDialog(user);
    await user.type(within(dialog).getByRole('textbox', { name: 'Task name :' }), 'half');
    await user.click(within(dialog).getByRole('button', { name: 'Decrease Number of rounds' }));
    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();

    dialog = await openAddDialog(user);
    expect(within(dialog).getByRole('textbox', { name: 'Task name :' })).toHaveValue('');
    expect(within(dialog).getByRole('group', { name: 'Number of rounds' })).toHaveTextContent(/^4$/);
    await user.type(within(dialog).getByRole('textbox', { name: 'Task name :' }), 'one{Enter}');
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull());

    dialog = await openAddDialog(user);
    await user.type(within(dialog).getByRole('textbox', { name: 'Task name :' }), 'two{Enter}');
    await waitFor(() => expect(insert).toHaveBeenCalledTimes(2));
    expect(insert.mock.calls[0][0].id).not.toBe(insert.mock.calls[1][0].id);
  });
});
