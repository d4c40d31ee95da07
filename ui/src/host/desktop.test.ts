import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { createPresencePublisher, type Presence } from './desktop';

const presence = (label: string, extra: Partial<Presence> = {}): Presence => ({
  label,
  tooltip: 'Pomodoro — write',
  canStartTimer: false,
  canPauseTimer: true,
  sounds: [],
  soundsPlaying: false,
  keepRunning: false,
  progress: null,
  ...extra,
});

describe('the presence publisher', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  it('sends the first presence at once, then at most one a second, always the latest', () => {
    const send = vi.fn<(presence: Presence) => Promise<null>>(() => Promise.resolve(null));
    const publisher = createPresencePublisher(send);
    publisher.update(presence('25:00'));
    expect(send.mock.calls.map(([p]) => p.label)).toEqual(['25:00']);

    vi.advanceTimersByTime(300);
    publisher.update(presence('24:59'));
    publisher.update(presence('24:58'));
    vi.advanceTimersByTime(699);
    expect(send).toHaveBeenCalledTimes(1);
    vi.advanceTimersByTime(1);
    expect(send.mock.calls.map(([p]) => p.label)).toEqual(['25:00', '24:58']);

    // What the host has already is not sent again.
    vi.advanceTimersByTime(5000);
    publisher.update(presence('24:58'));
    vi.advanceTimersByTime(5000);
    expect(send).toHaveBeenCalledTimes(2);
    publisher.update(presence('24:58', { soundsPlaying: true }));
    expect(send).toHaveBeenCalledTimes(3);
  });

  it('sends again after a failed send, and nothing after it is disposed', async () => {
    const send = vi.fn().mockRejectedValueOnce('command showPresence not found').mockResolvedValue(null);
    const publisher = createPresencePublisher(send);
    publisher.update(presence('25:00'));
    await vi.advanceTimersByTimeAsync(1000);
    publisher.update(presence('25:00'));
    expect(send).toHaveBeenCalledTimes(2);

    publisher.update(presence('24:59'));
    publisher.dispose();
    vi.advanceTimersByTime(5000);
    expect(send).toHaveBeenCalledTimes(2);
  });
});
