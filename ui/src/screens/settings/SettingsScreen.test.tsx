import { QueryClient, QueryClientProvider } from '@tanstack/react-query';
import { act, fireEvent, render, screen, within } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import type { Settings } from '../../state/settings';
import { settingsStore } from '../../state/settingsStore';
import { SettingsScreen } from './SettingsScreen';

const stored: Settings = {
  pomodoroLength: 20,
  shortBreakLength: 30,
  longBreakLength: 15,
  numPomodorosBeforeLongBreak: 1,
  autoStartNextPomodoro: true,
};

function row(label: string) {
  const rowElement = screen.getByText(label).parentElement!;
  const [down, up] = within(rowElement).getAllByRole('button');
  const value = () => Number(within(rowElement).getByText(/^\d+$/).textContent);
  return { down, up, value };
}

const renderScreen = () =>
  render(
    <QueryClientProvider client={new QueryClient()}>
      <SettingsScreen />
    </QueryClientProvider>,
  );

const saveButton = () => screen.getByRole('button', { name: /Save|Saving/ });

describe('SettingsScreen', () => {
  // Every update of the store, in order, as the store itself saw it.
  let saves: Settings[];
  let stopWatching: () => void;

  beforeEach(() => {
    settingsStore.getState().update(stored);
    saves = [];
    stopWatching = settingsStore.subscribe((state) => saves.push(state.settings));
  });
  afterEach(() => stopWatching());

  it.each([
    // label, presses in turn, the value shown after each
    ['Time For Pomodoro :', ['down', 'up', 'up'], [160, 20, 25]],
    ['Short Break Time :', ['up', 'down', 'down'], [5, 30, 25]],
    ['Long Break Time :', ['down', 'up', 'up'], [120, 15, 20]],
    ['number of sessions before long break:', ['down', 'up', 'up'], [30, 1, 2]],
  ] as const)('"%s" steps on its grid and wraps at both ends', (label, presses, shown) => {
    renderScreen();
    const counter = row(label);
    presses.forEach((press, i) => {
      fireEvent.click(counter[press]);
      expect(counter.value()).toBe(shown[i]);
    });
  });

  it('saves the four counters with the timer never auto-starting, and shows stored values again after leaving unsaved', () => {
    const { unmount } = renderScreen();
    fireEvent.click(row('Time For Pomodoro :').up);
    fireEvent.click(row('number of sessions before long break:').up);
    fireEvent.click(saveButton());
    expect(saves).toEqual([
      { ...stored, pomodoroLength: 25, numPomodorosBeforeLongBreak: 2, autoStartNextPomodoro: false },
    ]);
    expect(settingsStore.getState().settings).toEqual(saves[0]);

    fireEvent.click(row('Long Break Time :').up);
    unmount();
    renderScreen();
    expect(row('Time For Pomodoro :').value()).toBe(25);
    expect(row('Long Break Time :').value()).toBe(15);
  });

  describe('save cycle', () => {
    beforeEach(() => vi.useFakeTimers());
    afterEach(() => vi.useRealTimers());

    const advance = (ms: number) => act(() => vi.advanceTimersByTime(ms));
    const phase = () => {
      const button = saveButton();
      if (button.hasAttribute('disabled')) return 'busy';
      return button.textContent;
    };

    it('shows 2 s of spinner and 2 s of "Saved " after every click, also one made while "Saved " shows', () => {
      renderScreen();
      expect(phase()).toBe('Save');

      fireEvent.click(saveButton());
      expect(phase()).toBe('busy');
      expect(saves).toHaveLength(1);
      advance(1999);
      expect(phase()).toBe('busy');
      advance(1);
      expect(phase()).toBe('Saved ');

      advance(1000); // t = 3 s, one second into "Saved "
      fireEvent.click(saveButton());
      expect(saves).toHaveLength(2);
      expect(phase()).toBe('busy');
      advance(1000); // the first cycle's reset falls here
      expect(phase()).toBe('busy');
      advance(1000);
      expect(phase()).toBe('Saved ');
      advance(1999);
      expect(phase()).toBe('Saved ');
      advance(1);
      expect(phase()).toBe('Save');
    });

    it('stores once on a double click', async () => {
      const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
      renderScreen();
      await user.dblClick(saveButton());
      expect(saves).toHaveLength(1);
    });

    it('leaves no timer behind when the screen is left mid-cycle', () => {
      const { unmount } = renderScreen();
      fireEvent.click(saveButton());
      advance(2500);
      unmount();
      expect(vi.getTimerCount()).toBe(0);
    });
  });
});
