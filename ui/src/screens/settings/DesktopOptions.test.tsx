import { act, render, screen, waitFor } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { beforeEach, describe, expect, it } from 'vitest';
import { HOST_ACTION_EVENT, useHostActionListener } from '../../common/hostActions';
import type { CommandMessage } from '../../host/invoke';
import { createDesktopSettingsStore, desktopSettingsStore } from '../../state/desktopSettingsStore';
import { HostFailure, installFakeHost } from '../../test/fakeHost';
import { DesktopOptions } from './DesktopOptions';

const KEEP = 'Keep running in the panel when the window is closed';
const LOGIN = 'Start Kelvra when I log in';
const AWAY = "Pause the pomodoro when I'm away";
const MINUTES = 'Minutes without input before I count as away';

function Listener() {
  useHostActionListener();
  return null;
}

describe('DesktopOptions', () => {
  beforeEach(() => {
    desktopSettingsStore.getState().setKeepRunning(false);
    desktopSettingsStore.getState().setPauseWhenAway(false);
    desktopSettingsStore.getState().setAwayMinutes(5);
  });

  it('keeps the program running in the panel only when asked, and remembers it', async () => {
    installFakeHost((message) => message.cmd === 'panelShown');
    render(<DesktopOptions />);
    const box = screen.getByRole('checkbox', { name: KEEP });
    expect(box).not.toBeChecked();
    await waitFor(() => expect(box).toBeEnabled());
    await userEvent.click(box);
    expect(box).toBeChecked();
    expect(JSON.parse(localStorage.getItem('desktop')!)).toEqual({
      state: { keepRunning: true, pauseWhenAway: false, awayMinutes: 5 },
      version: 0,
    });
  });

  it('shows keep running as unavailable while no panel shows the program, and offers it once one does', async () => {
    desktopSettingsStore.getState().setKeepRunning(true);
    let shown = false;
    installFakeHost((message) => (message.cmd === 'panelShown' ? shown : false));
    render(
      <>
        <Listener />
        <DesktopOptions />
      </>,
    );
    const box = screen.getByRole('checkbox', { name: KEEP });
    await waitFor(() => expect(box).toHaveAccessibleDescription('Unavailable: no panel on this desktop shows Kelvra.'));
    expect(box).toBeDisabled();
    expect(box).not.toBeChecked();

    shown = true;
    act(() => {
      document.dispatchEvent(new CustomEvent(HOST_ACTION_EVENT, { detail: 'panelChanged' }));
    });
    await waitFor(() => expect(box).toBeEnabled());
    // The choice made before is kept and shows again.
    expect(box).toBeChecked();
    expect(box).not.toHaveAccessibleDescription();
  });

  it('starts at login in the panel while keep running is on, and writes the entry again when that changes', async () => {
    const sent: CommandMessage[] = [];
    installFakeHost((message) => {
      sent.push(message);
      if (message.cmd === 'panelShown') return true;
      if (message.cmd === 'startAtLogin') return false;
      return null;
    });
    render(<DesktopOptions />);
    const keep = screen.getByRole('checkbox', { name: KEEP });
    const login = screen.getByRole('checkbox', { name: LOGIN });
    await waitFor(() => expect(keep).toBeEnabled());
    await waitFor(() => expect(login).toBeEnabled());
    await userEvent.click(keep);
    // Not starting at login: nothing to write.
    expect(sent.filter((m) => m.cmd === 'setStartAtLogin')).toEqual([]);
    await userEvent.click(login);
    await waitFor(() => expect(login).toBeChecked());
    await waitFor(() => expect(login).toBeEnabled());
    await userEvent.click(keep);
    await waitFor(() => expect(sent.filter((m) => m.cmd === 'setStartAtLogin')).toHaveLength(2));
    expect(sent.filter((m) => m.cmd === 'setStartAtLogin')).toMatchObject([
      { enabled: true, hidden: true },
      { enabled: true, hidden: false },
    ]);
  });

  it('shows keep running as unavailable where the host has no panel at all', async () => {
    installFakeHost((message) => {
      if (message.cmd === 'panelShown') throw new HostFailure('unknown command panelShown');
      return false;
    });
    render(<DesktopOptions />);
    const box = screen.getByRole('checkbox', { name: KEEP });
    await waitFor(() => expect(box).toHaveAccessibleDescription('Unavailable: no panel on this desktop shows Kelvra.'));
    expect(box).toBeDisabled();
  });

  it('shows what the host says of starting at login, changes it there, and says when that failed', async () => {
    let atLogin = true;
    const sent: CommandMessage[] = [];
    installFakeHost((message) => {
      if (message.cmd === 'panelShown') return true;
      sent.push(message);
      if (message.cmd === 'awaySources') return { available: false, reason: 'none here' };
      if (message.cmd === 'startAtLogin') return atLogin;
      if (message.enabled === true) throw new HostFailure('cannot create /home/a/.config/autostart: Permission denied');
      atLogin = false;
      return null;
    });
    render(<DesktopOptions />);
    const box = screen.getByRole('checkbox', { name: LOGIN });
    expect(box).toBeDisabled();
    await waitFor(() => expect(box).toBeChecked());

    await userEvent.click(box);
    await waitFor(() => expect(box).not.toBeChecked());
    expect(sent.at(-1)).toMatchObject({ cmd: 'setStartAtLogin', enabled: false, hidden: false });

    await userEvent.click(box);
    expect(
      await screen.findByText(
        'Could not change start at login: cannot create /home/a/.config/autostart: Permission denied',
      ),
    ).toBeInTheDocument();
    expect(box).not.toBeChecked();
    expect(box).toBeEnabled();
  });

  it('pauses when away only when asked and the host can tell, with minutes from 1 to 30 that are kept', async () => {
    installFakeHost((message) => (message.cmd === 'awaySources' ? { available: true, reason: '' } : false));
    render(<DesktopOptions />);
    const box = screen.getByRole('checkbox', { name: AWAY });
    expect(box).toBeDisabled();
    await waitFor(() => expect(box).toBeEnabled());
    expect(box).not.toBeChecked();
    await userEvent.click(box);
    await userEvent.click(screen.getByRole('button', { name: `Decrease ${MINUTES}` }));
    expect(screen.getByRole('group', { name: MINUTES })).toHaveTextContent('4');
    expect(JSON.parse(localStorage.getItem('desktop')!).state).toEqual({
      keepRunning: false,
      pauseWhenAway: true,
      awayMinutes: 4,
    });
  });

  it.each([
    [{ available: false, reason: 'no screen saver, session manager or idle time on this desktop' }, 'no screen saver'],
    [new HostFailure('command awaySources not found'), 'command awaySources not found'],
  ])('shows the setting unavailable with the reason: %j', async (answer, reason) => {
    installFakeHost((message) => {
      if (message.cmd !== 'awaySources') return false;
      if (answer instanceof HostFailure) throw answer;
      return answer;
    });
    render(<DesktopOptions />);
    expect(await screen.findByText(new RegExp(`^Pausing when away is not available: ${reason}`))).toBeInTheDocument();
    expect(screen.getByRole('checkbox', { name: AWAY })).toBeDisabled();
    expect(screen.queryByRole('group', { name: MINUTES })).toBeNull();
  });
});

describe('the stored desktop settings', () => {
  it.each([
    ['whole minutes in range', { keepRunning: true, pauseWhenAway: true, awayMinutes: 30 }, [true, true, 30]],
    ['minutes out of range', { pauseWhenAway: true, awayMinutes: 31 }, [false, true, 5]],
    ['minutes not whole', { awayMinutes: 2.5 }, [false, false, 5]],
    ['fields of the wrong type', { keepRunning: 'yes', pauseWhenAway: 1, awayMinutes: '10' }, [false, false, 5]],
    ['an older form', { keepRunning: true }, [true, false, 5]],
  ])('takes only what the screen could have saved: %s', (_case, state, [keepRunning, pauseWhenAway, awayMinutes]) => {
    localStorage.setItem('desktop', JSON.stringify({ state, version: 0 }));
    const restored = createDesktopSettingsStore().getState();
    expect([restored.keepRunning, restored.pauseWhenAway, restored.awayMinutes]).toEqual([
      keepRunning,
      pauseWhenAway,
      awayMinutes,
    ]);
  });
});
