import { useEffect, useLayoutEffect, useRef } from 'react';

/**
 * Named actions owned by whatever part of the page is on screen: a component owns an action while
 * it is mounted, and of several owners of one name the latest acts. Each owner's newest function
 * runs, so an owner need not memoise what it passes.
 */
export function createOwnedActions<Name, Result = void, Arg = void>() {
  const owners = new Map<Name, ((arg: Arg) => Result)[]>();

  /** Owns `name` with `action` while the calling component is on screen; no name owns nothing. */
  function useOwnedAction(name: Name | undefined, action: (arg: Arg) => Result): void {
    const latest = useRef(action);
    useLayoutEffect(() => {
      latest.current = action;
    });
    useEffect(() => {
      if (name === undefined) return;
      const run = (arg: Arg) => latest.current(arg);
      owners.set(name, [...(owners.get(name) ?? []), run]);
      return () => {
        owners.set(
          name,
          (owners.get(name) ?? []).filter((owner) => owner !== run),
        );
      };
    }, [name]);
  }

  /** The action of the latest owner of `name`, if it has one. */
  function ownerOf(name: Name): ((arg: Arg) => Result) | undefined {
    const list = owners.get(name);
    return list?.[list.length - 1];
  }

  return { useOwnedAction, ownerOf };
}
