import { invoke } from './invoke';

/** What the desktop shows of the page outside its window: the panel indicator, the media controls. */
export interface Presence {
  /** The time left while a phase runs or is paused ("24:13"); empty otherwise. */
  label: string;
  /** The time left, the phase and the task, for panels that show a tooltip only. */
  tooltip: string;
  canStartTimer: boolean;
  canPauseTimer: boolean;
  /** The sounds playing now, or while the mix is paused the ones that play again. */
  sounds: string[];
  soundsPlaying: boolean;
  /** Closing the window leaves the program running in the panel. */
  keepRunning: boolean;
  /** How much of the running or paused phase has passed, 0 to 1 (the panel icon, the taskbar button); else null. */
  progress: number | null;
}

export function showPresence(presence: Presence): Promise<null> {
  return invoke<null>('showPresence', { ...presence });
}

/** Whether a panel on the desktop shows the program's item, which keep running needs. */
export function panelShown(): Promise<boolean> {
  return invoke<boolean>('panelShown');
}

/** Whether the program starts when the user logs in. */
export function startsAtLogin(): Promise<boolean> {
  return invoke<boolean>('startAtLogin');
}

/**
 * Turns starting at login on or off; `hidden` starts the program in the panel with no window.
 * Rejects with one line when that failed.
 */
export function setStartAtLogin(enabled: boolean, hidden = false): Promise<null> {
  return invoke<null>('setStartAtLogin', { enabled, hidden });
}

const UPDATE_INTERVAL_MS = 1000;

function samePresence(a: Presence, b: Presence): boolean {
  return JSON.stringify(a) === JSON.stringify(b);
}

/**
 * Sends presences to the host at most once a second: the first at once, later ones when the
 * second since the last send is over, always the latest and never one the host already has.
 * A failed send is not retried: the next change sends again.
 */
export function createPresencePublisher(send: (presence: Presence) => Promise<unknown> = showPresence) {
  let sent: Presence | null = null;
  let wanted: Presence | null = null;
  let lastSendAt = -Infinity;
  let timer: ReturnType<typeof setTimeout> | undefined;

  const flush = () => {
    timer = undefined;
    if (!wanted || (sent && samePresence(sent, wanted))) return;
    sent = wanted;
    lastSendAt = performance.now();
    send(wanted).catch(() => {
      sent = null;
    });
  };

  return {
    update(presence: Presence) {
      wanted = presence;
      if (timer !== undefined) return;
      const wait = lastSendAt + UPDATE_INTERVAL_MS - performance.now();
      if (wait <= 0) flush();
      else timer = setTimeout(flush, wait);
    },
    dispose() {
      clearTimeout(timer);
      timer = undefined;
    },
  };
}

/** Whether the host can tell when the user is away (locked, asleep or idle), and if not, why. */
export interface AwaySources {
  available: boolean;
  /** One line for the user when it cannot; empty otherwise. */
  reason: string;
}

export async function awaySources(): Promise<AwaySources> {
  const answer = await invoke<unknown>('awaySources');
  const { available, reason } = (answer ?? {}) as Partial<Record<keyof AwaySources, unknown>>;
  if (typeof available !== 'boolean') return { available: false, reason: 'the host did not say' };
  return { available, reason: typeof reason === 'string' ? reason : '' };
}

/**
 * Asks the host to tell the page (host actions "away" and "back") when the user goes away and
 * comes back, counting `idleSeconds` without input as away; 0 stops watching, so the host
 * reads nothing while no pomodoro needs it.
 */
export function watchAway(idleSeconds: number): Promise<null> {
  return invoke<null>('watchAway', { idleSeconds });
}
