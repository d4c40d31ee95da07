import { useEffect, useLayoutEffect, useRef } from 'react';

// The host asks the page to act (from the desktop's panel menu, its media keys) with a DOM event
// on the document whose detail names the action. The part of the page that owns an action
// registers for it while it is on screen; an action nobody owns does nothing.

export const HOST_ACTION_EVENT = 'kelvra-host-action';

export type HostAction = 'startTimer' | 'pauseTimer' | 'playSounds' | 'pauseSounds';

const actions = new Map<HostAction, (() => void)[]>();

function isHostAction(value: unknown): value is HostAction {
  return value === 'startTimer' || value === 'pauseTimer' || value === 'playSounds' || value === 'pauseSounds';
}

/** Runs the latest registered owner of the action the event names. */
export function runHostAction(event: Event): void {
  const name = (event as CustomEvent<unknown>).detail;
  if (!isHostAction(name)) return;
  const owners = actions.get(name);
  owners?.[owners.length - 1]?.();
}

/** The page's one listener for the host's actions; installed by the shell. */
export function useHostActionListener(): void {
  useEffect(() => {
    document.addEventListener(HOST_ACTION_EVENT, runHostAction);
    return () => document.removeEventListener(HOST_ACTION_EVENT, runHostAction);
  }, []);
}

/** Runs `action` when the host asks for `name`, while the calling component is on screen. */
export function useHostAction(name: HostAction, action: () => void): void {
  const latest = useRef(action);
  useLayoutEffect(() => {
    latest.current = action;
  });
  useEffect(() => {
    const run = () => latest.current();
    actions.set(name, [...(actions.get(name) ?? []), run]);
    return () => {
      actions.set(
        name,
        (actions.get(name) ?? []).filter((a) => a !== run),
      );
    };
  }, [name]);
}
