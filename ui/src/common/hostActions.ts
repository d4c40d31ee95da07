import { useEffect } from 'react';
import { createOwnedActions } from './ownedActions';

// The host asks the page to act (from the desktop's panel menu, its media keys) with a DOM event
// on the document whose detail names the action. The part of the page that owns an action
// registers for it while it is on screen; an action nobody owns does nothing.

export const HOST_ACTION_EVENT = 'kelvra-host-action';
/** The host hands the page a value set outside it (the media controls' volume) as {name, value}. */
export const HOST_VALUE_EVENT = 'kelvra-host-value';

// panelChanged: a panel came to show the program's item, or the one that showed it went.
const HOST_ACTIONS = ['startTimer', 'pauseTimer', 'playSounds', 'pauseSounds', 'panelChanged'] as const;
export type HostAction = (typeof HOST_ACTIONS)[number];

const owned = createOwnedActions<HostAction>();

function isHostAction(value: unknown): value is HostAction {
  return (HOST_ACTIONS as readonly unknown[]).includes(value);
}

/** Runs the latest registered owner of the action the event names. */
export function runHostAction(event: Event): void {
  const name = (event as CustomEvent<unknown>).detail;
  if (!isHostAction(name)) return;
  owned.ownerOf(name)?.();
}

/** The page's one listener for the host's actions; installed by the shell. */
export function useHostActionListener(): void {
  useEffect(() => {
    document.addEventListener(HOST_ACTION_EVENT, runHostAction);
    return () => document.removeEventListener(HOST_ACTION_EVENT, runHostAction);
  }, []);
}

/** Runs `action` when the host asks for `name`, while the calling component is on screen. */
export const useHostAction: (name: HostAction, action: () => void) => void = owned.useOwnedAction;
