import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { deferred } from '../../test/deferred';

// The menu code arrives only when the test lets it: each test starts from fresh modules, so
// the stand-in is what the first render shows.
let gate = deferred();

beforeEach(() => {
  vi.resetModules();
  gate = deferred();
  vi.doMock('./headlessMenus', async (importOriginal) => {
    await gate.promise;
    return importOriginal();
  });
});

afterEach(() => {
  vi.doUnmock('./headlessMenus');
});

async function renderMenu() {
  const { TodayTasksMenu } = await import('./TodayTasksMenu');
  render(<TodayTasksMenu />);
  const standIn = screen.getByRole('button', { name: 'Today tasks menu' });
  expect(standIn).toHaveAttribute('aria-haspopup', 'menu');
  expect(standIn).toHaveAttribute('aria-expanded', 'false');
  return standIn;
}

async function loadMenus() {
  await act(async () => gate.resolve());
  // The real button has Headless UI's id and state.
  await waitFor(() =>
    expect(screen.getByRole('button', { name: 'Today tasks menu' }).id).toMatch(/^headlessui-menu-button/),
  );
  return screen.getByRole('button', { name: 'Today tasks menu' });
}

describe('a menu whose code has not loaded yet', () => {
  it('stays a stand-in while unused, even once the code is there', async () => {
    const user = userEvent.setup();
    await renderMenu();
    await user.tab();
    await act(async () => gate.resolve());
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
    const standIn = screen.getByRole('button', { name: 'Today tasks menu' });
    expect(standIn.id).not.toMatch(/^headlessui-menu-button/);
    expect(standIn).toHaveFocus();

    await user.keyboard('{Enter}');
    expect(await screen.findByRole('menuitem', { name: 'Today Tasks' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Today tasks menu' })).toHaveAttribute('aria-expanded', 'true');
  });

  it('opens once loaded when it was pressed before', async () => {
    const user = userEvent.setup();
    const standIn = await renderMenu();
    await user.click(standIn);
    await loadMenus();
    expect(await screen.findByRole('menuitem', { name: 'Comming Soon ...' })).toBeInTheDocument();
    expect(screen.getByRole('button', { name: 'Today tasks menu' })).toHaveAttribute('aria-expanded', 'true');
  });

  it('stays closed when pressed twice before it loaded', async () => {
    const user = userEvent.setup();
    const standIn = await renderMenu();
    await user.click(standIn);
    await user.click(standIn);
    const button = await loadMenus();
    await act(async () => new Promise((resolve) => setTimeout(resolve, 20)));
    expect(button).toHaveAttribute('aria-expanded', 'false');
    expect(screen.queryByRole('menu')).toBeNull();
  });

  it.each([
    ['Enter', '{Enter}', 'Today Tasks'],
    ['Space', ' ', 'Today Tasks'],
    ['ArrowDown', '{ArrowDown}', 'Today Tasks'],
    ['ArrowUp', '{ArrowUp}', 'Comming Soon ...'],
  ])('opens on %s pressed before it loaded, with the item the key selects', async (_, keys, active) => {
    const user = userEvent.setup();
    await renderMenu();
    await user.tab();
    await user.keyboard(keys);
    await loadMenus();
    const item = await screen.findByRole('menuitem', { name: active });
    await waitFor(() => expect(item).toHaveAttribute('data-focus'));
    // The items can then be walked with the arrow keys.
    await user.keyboard(active === 'Today Tasks' ? '{ArrowDown}' : '{ArrowUp}');
    const other = screen.getByRole('menuitem', { name: active === 'Today Tasks' ? 'Comming Soon ...' : 'Today Tasks' });
    expect(other).toHaveAttribute('data-focus');
  });
});
