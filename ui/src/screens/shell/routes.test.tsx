import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, render, screen, waitFor, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { createMemoryRouter, RouterProvider } from 'react-router';
import { createTasksTable, fetchTodayTasks } from '../../data/tasks';
import { sidebarStore } from '../../state/sidebarStore';
import { currentTaskStore } from '../../state/currentTaskStore';
import { deferred } from '../../test/deferred';
import { ROOT_LOADED } from './rootLoader';
import { routes } from './routes';

vi.mock('../../data/tasks', () => ({
  createTasksTable: vi.fn(),
  fetchTodayTasks: vi.fn(),
  insertTask: vi.fn(),
  deleteTask: vi.fn(),
}));

// Screens owned elsewhere: stand-ins that show which one is routed, and the timer and tiles
// reduced to something observable.
vi.mock('../statistics/StatisticsScreen', () => ({ StatisticsScreen: () => <h1>statistics screen</h1> }));
vi.mock('../settings/SettingsScreen', () => ({ SettingsScreen: () => <h1>settings screen</h1> }));
const whoFails = vi.hoisted(() => ({ now: false }));
vi.mock('../about/WhoScreen', () => ({
  WhoScreen: () => {
    if (whoFails.now) throw new Error('cannot draw');
    return <h1>who screen</h1>;
  },
}));
vi.mock('../about/WhyScreen', () => ({ WhyScreen: () => <h1>why screen</h1> }));
vi.mock('../../timer/FocusTimer', () => ({ FocusTimer: () => <div>timer</div> }));
const tileMounts = vi.hoisted(() => ({ count: 0 }));
vi.mock('../../sounds/SoundTile', async () => {
  const { useEffect } = await import('react');
  return {
    SoundTile: ({ src }: { src: string; img: string }) => {
      useEffect(() => {
        tileMounts.count++;
      }, []);
      return <button type="button">{src}</button>;
    },
  };
});

const createTable = vi.mocked(createTasksTable);

function renderAt(path: string, options: Parameters<typeof createMemoryRouter>[1] = {}) {
  const router = createMemoryRouter(routes, { initialEntries: [path], ...options });
  const client = new QueryClient({ defaultOptions: { queries: { retry: false } } });
  const view = render(
    <QueryClientProvider client={client}>
      <RouterProvider router={router} />
    </QueryClientProvider>,
  );
  return { router, ...view };
}

beforeEach(() => {
  vi.clearAllMocks();
  whoFails.now = false;
  createTable.mockResolvedValue(null);
  vi.mocked(fetchTodayTasks).mockResolvedValue([]);
  sidebarStore.setState({ open: false });
  currentTaskStore.setState({ currentTask: null });
  tileMounts.count = 0;
  vi.spyOn(console, 'log').mockImplementation(() => {});
});

describe('start-up', () => {
  it('draws nothing until the table exists, then the shell with the home screen', async () => {
    const table = deferred<null>();
    createTable.mockReturnValue(table.promise);
    const { container } = renderAt('/');
    await act(() => Promise.resolve());
    expect(container).toBeEmptyDOMElement();
    expect(fetchTodayTasks).not.toHaveBeenCalled();

    await act(async () => table.resolve(null));
    expect(await screen.findByRole('heading', { name: 'Today Tasks' })).toBeInTheDocument();
    expect(screen.getByRole('navigation', { name: 'Main' })).toBeInTheDocument();
    await waitFor(() => expect(fetchTodayTasks).toHaveBeenCalled());
  });

  it('draws the shell with the home screen in its first render when the root was loaded ahead', async () => {
    renderAt('/', { hydrationData: ROOT_LOADED });
    expect(screen.getByRole('heading', { name: 'Today Tasks' })).toBeInTheDocument();
    expect(screen.getByRole('navigation', { name: 'Main' })).toBeInTheDocument();
    expect(createTable).not.toHaveBeenCalled();
    await waitFor(() => expect(fetchTodayTasks).toHaveBeenCalled());
  });

  it('shows the error screen alone when the table cannot be created', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    createTable.mockRejectedValue('database is locked');
    renderAt('/');
    const page = await screen.findByText('Sorry, an unexpected error has occurred.');
    const errorPage = page.closest('#error-page') as HTMLElement;
    expect(within(errorPage).getByRole('heading', { level: 1, name: 'Oops!' })).toBeInTheDocument();
    expect(within(errorPage).getByText('Oops')).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).toBeNull();
    expect(tileMounts.count).toBe(0);
    expect(error).toHaveBeenCalledWith('database is locked');
  });

  it('names an unknown address in a 404 block', async () => {
    const error = vi.spyOn(console, 'error').mockImplementation(() => {});
    renderAt('/nowhere');
    const errorPage = (await screen.findByText('Sorry, an unexpected error has occurred.')).closest(
      '#error-page',
    ) as HTMLElement;
    expect(within(errorPage).getAllByRole('heading', { level: 1, name: 'Oops!' })).toHaveLength(2);
    expect(within(errorPage).getByRole('heading', { level: 2, name: '404' })).toBeInTheDocument();
    expect(within(errorPage).getByText('Not Found')).toBeInTheDocument();
    expect(within(errorPage).getByText('No route matches URL "/nowhere"')).toBeInTheDocument();
    expect(within(errorPage).queryByText('Oops')).toBeNull();
    expect(error).toHaveBeenCalled();
  });

  it('replaces the whole layout when a screen throws while drawing', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => {});
    whoFails.now = true;
    renderAt('/who');
    expect(await screen.findByText('Oops')).toBeInTheDocument();
    expect(screen.getByText('Sorry, an unexpected error has occurred.')).toBeInTheDocument();
    expect(screen.queryByRole('navigation')).toBeNull();
  });
});

describe('navigation', () => {
  function navLink(name: string) {
    return within(screen.getByRole('navigation', { name: 'Main' })).getByRole('link', { name });
  }

  it.each([
    ['/', 'Home', undefined],
    ['/data', 'Data', 'statistics screen'],
    ['/settings', 'Settings', 'settings screen'],
    ['/DATA', 'Data', 'statistics screen'],
    ['/who', 'no link', 'who screen'],
    ['/why', 'no link', 'why screen'],
  ])('on %s the current link is %s', async (path, current, heading) => {
    renderAt(path);
    if (heading) expect(await screen.findByRole('heading', { name: heading })).toBeInTheDocument();
    else await screen.findByRole('heading', { name: 'Today Tasks' });

    for (const name of ['Home', 'Data', 'Settings']) {
      if (name === current) expect(navLink(name)).toHaveAttribute('aria-current', 'page');
      else expect(navLink(name)).not.toHaveAttribute('aria-current');
    }
    for (const name of ['Why ?', 'Who ?']) {
      expect(screen.getByRole('link', { name })).not.toHaveAttribute('aria-current');
    }
  });

  it('runs the loader again for the link of the shown screen, in place, without a new entry', async () => {
    const user = userEvent.setup();
    const { router } = renderAt('/');
    const heading = await screen.findByRole('heading', { name: 'Today Tasks' });
    expect(createTable).toHaveBeenCalledTimes(1);

    await user.click(navLink('Home'));
    await waitFor(() => expect(createTable).toHaveBeenCalledTimes(2));
    await waitFor(() => expect(router.state.navigation.state).toBe('idle'));
    expect(router.state.historyAction).toBe('REPLACE');
    expect(heading).toBeInTheDocument();
  });

  it('does not run the loader when moving between screens, and keeps the tiles mounted', async () => {
    const user = userEvent.setup();
    sidebarStore.setState({ open: true });
    const { router } = renderAt('/');
    await screen.findByRole('heading', { name: 'Today Tasks' });
    expect(tileMounts.count).toBe(5);

    await user.click(navLink('Data'));
    expect(await screen.findByRole('heading', { name: 'statistics screen' })).toBeInTheDocument();
    expect(router.state.historyAction).toBe('PUSH');
    await user.click(screen.getByRole('link', { name: 'Who ?' }));
    expect(await screen.findByRole('heading', { name: 'who screen' })).toBeInTheDocument();
    await user.click(navLink('Home'));
    await screen.findByRole('heading', { name: 'Today Tasks' });

    expect(createTable).toHaveBeenCalledTimes(1);
    expect(tileMounts.count).toBe(5);
  });
});

describe('sound sidebar', () => {
  it('mounts its five tiles in order at the first opening, keeps them mounted, and hides them from the keyboard while closed', async () => {
    const user = userEvent.setup();
    renderAt('/');
    await screen.findByRole('heading', { name: 'Today Tasks' });
    const toggle = screen.getByRole('button', { name: 'Sound' });
    const sidebar = document.getElementById('sound-sidebar') as HTMLElement;

    expect(toggle).toHaveAttribute('aria-expanded', 'false');
    expect(sidebar).toHaveAttribute('inert');
    expect(screen.queryByRole('button', { name: '/rain.aac' })).toBeNull();
    expect(tileMounts.count).toBe(0);

    await user.click(toggle);
    expect(sidebarStore.getState().open).toBe(true);
    expect(sidebar).not.toHaveAttribute('inert');
    const tiles = within(sidebar)
      .getAllByRole('button')
      .map((b) => b.textContent);
    expect(tiles).toEqual(['/brownnoise.aac', '/rain.aac', '/water.aac', '/nature.aac', '/fire.aac']);

    await user.click(toggle);
    expect(sidebarStore.getState().open).toBe(false);
    expect(sidebar).toHaveAttribute('inert');
    expect(within(sidebar).getAllByRole('button', { hidden: true })).toHaveLength(5);

    await user.click(toggle);
    expect(tileMounts.count).toBe(5);
  });
});

describe('new task button', () => {
  it('opens the add-task form in a dialog from the header', async () => {
    const user = userEvent.setup();
    renderAt('/data');
    await screen.findByRole('heading', { name: 'statistics screen' });
    await user.click(screen.getByRole('button', { name: 'New Task' }));
    const dialog = await screen.findByRole('dialog', { name: 'New Task' });
    expect(within(dialog).getByRole('textbox', { name: 'Task name :' })).toHaveFocus();
    expect(within(dialog).getByRole('button', { name: 'Add task' })).toBeInTheDocument();
  });
});

describe('keyboard shortcuts', () => {
  it('go to the screens, and keep the focus on the page when the focused control goes with its screen', async () => {
    const user = userEvent.setup();
    const { router } = renderAt('/');
    await screen.findByRole('heading', { name: 'Today Tasks' });

    await user.keyboard('{Control>}2{/Control}');
    expect(await screen.findByRole('heading', { name: 'statistics screen' })).toBeInTheDocument();
    await user.keyboard('{Control>},{/Control}');
    expect(await screen.findByRole('heading', { name: 'settings screen' })).toBeInTheDocument();
    await user.keyboard('{Control>}3{/Control}');
    expect(router.state.historyAction).toBe('REPLACE');

    // A control of the home screen has the focus when a key takes the screen away.
    await user.keyboard('{Control>}1{/Control}');
    await screen.findByRole('heading', { name: 'Today Tasks' });
    screen.getByRole('button', { name: 'Today tasks menu' }).focus();
    await user.keyboard('{Control>}2{/Control}');
    await screen.findByRole('heading', { name: 'statistics screen' });
    expect(screen.getByRole('main')).toHaveFocus();
  });

  it('Ctrl+N opens the new-task dialog; no key acts while typing in it; Escape gives the focus back', async () => {
    const user = userEvent.setup();
    const { router } = renderAt('/');
    await screen.findByRole('heading', { name: 'Today Tasks' });
    const dataLink = screen.getByRole('link', { name: 'Data' });
    dataLink.focus();

    await user.keyboard('{Control>}n{/Control}');
    const dialog = await screen.findByRole('dialog', { name: 'New Task' });
    const name = within(dialog).getByRole('textbox', { name: 'Task name :' });
    expect(name).toHaveFocus();
    await user.keyboard('a b{Control>}2{/Control}{Control>}n{/Control}');
    expect(name).toHaveValue('a b');
    expect(router.state.location.pathname).toBe('/');
    expect(screen.getAllByRole('dialog')).toHaveLength(1);

    await user.keyboard('{Escape}');
    expect(screen.queryByRole('dialog')).toBeNull();
    expect(dataLink).toHaveFocus();
    expect(screen.getByRole('button', { name: 'New Task' })).toHaveAttribute('aria-keyshortcuts', 'Control+N');
  });
});
