import { useEffect } from 'react';
import { createOwnedActions } from './ownedActions';

// The host asks the page to act (from the desktop's panel menu, its media keys) with a DOM event
// on the document whose detail names the action. The part of the page that owns an action
// registers for it while it is on screen; an action nobody owns does nothing.
//
// The desktop's own news comes the same way, with an instant: the detail is then an object
// `{ name, at }`, where `at` is a time in milliseconds since the epoch ("away" when the user went
// away, which may lie in the past: the last input; "back" when the user returned).

export const HOST_ACTION_EVENT = 'kelvra-host-action';
/** The host hands the page a value set outside it (the media controls' volume) as {name, value}. */
export const HOST_VALUE_EVENT = 'kelvra-host-value';

// panelChanged: a panel came to show the program's item, or the one that showed it went.
const HOST_ACTIONS = ['startTimer', 'pauseTimer', 'playSounds', 'pauseSounds', 'away', 'back', 'panelChanged'] as const;
export type HostAction = (typeof HOST_ACTIONS)[number];

/** What came with an action: the instant it names, when it names one. */
export interface HostActionDetail {
  at?: number;
}

const owned = createOwnedActions<HostAction, void, HostActionDetail>();

function isHostAction(value: unknown): value is HostAction {
  return (HOST_ACTIONS as readonly unknown[]).includes(value);
}

function readDetail(detail: unknown): { name: unknown; at?: number } {
  if (typeof detail !== 'object' || detail === null) return { name: detail };
  const { name, at } = detail as { name?: unknown; at?: unknown };
  return typeof at === 'number' && Number.isFinite(at) ? { name, at } : { name };
}

/** Runs the latest registered owner of the action the event names. */
export function runHostAction(event: Event): void {
  const { name, ...rest } = readDetail((event as CustomEvent<unknown>).detail);
  if (!isHostAction(name)) return;
  owned.ownerOf(name)?.(rest);
}

/** The page's one listener for the host's actions; installed by the shell. */
export function useHostActionListener(): void {
  useEffect(() => {
    document.addEventListener(HOST_ACTION_EVENT, runHostAction);
    return () => document.removeEventListener(HOST_ACTION_EVENT, runHostAction);
  }, []);
}

/** Runs `action` when the host asks for `name`, while the calling component is on screen. */
export const useHostAction: (name: HostAction, action: (detail: HostActionDetail) => void) => void =
  owned.useOwnedAction;
