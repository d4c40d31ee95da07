import { useEffect, useState } from 'react';
import { createPresencePublisher, type Presence } from '../../host/desktop';
import { HOST_VALUE_EVENT, useHostAction, useHostActionListener } from '../../common/hostActions';
import { pauseMix, playMix, setMixVolume } from '../../sounds/mix';
import { desktopSettingsStore } from '../../state/desktopSettingsStore';
import { presenceStore } from '../../state/presenceStore';

/** The whole presence from what the timer, the mix and the settings say. */
export function composePresence(
  timer: ReturnType<typeof presenceStore.getState>['timer'],
  mix: ReturnType<typeof presenceStore.getState>['mix'],
  keepRunning: boolean,
): Presence {
  return {
    label: timer?.label ?? '',
    tooltip: timer?.tooltip || 'Kelvra',
    canStartTimer: timer?.canStart ?? false,
    canPauseTimer: timer?.canPause ?? false,
    sounds: mix.sounds,
    soundsPlaying: mix.playing,
    keepRunning,
    progress: timer?.progress ?? null,
  };
}

/**
 * Keeps the desktop's panel and media controls showing the page (at most once a second), and
 * runs the actions they ask for: the timer's own (FocusTimer registers them) and the mix's.
 */
export function useDesktopPresence(): void {
  useHostActionListener();
  useHostAction('pauseSounds', pauseMix);
  useHostAction('playSounds', playMix);
  useEffect(() => {
    // The media controls' volume for the whole mix.
    const onValue = (event: Event) => {
      const detail = (event as CustomEvent<unknown>).detail as { name?: unknown; value?: unknown } | null;
      if (detail?.name === 'mixVolume' && typeof detail.value === 'number') setMixVolume(detail.value);
    };
    document.addEventListener(HOST_VALUE_EVENT, onValue);
    return () => document.removeEventListener(HOST_VALUE_EVENT, onValue);
  }, []);

  const timer = presenceStore((s) => s.timer);
  const mix = presenceStore((s) => s.mix);
  const keepRunning = desktopSettingsStore((s) => s.keepRunning);
  const [publisher] = useState(createPresencePublisher);
  useEffect(() => () => publisher.dispose(), [publisher]);
  useEffect(() => {
    publisher.update(composePresence(timer, mix, keepRunning));
  }, [publisher, timer, mix, keepRunning]);
}
