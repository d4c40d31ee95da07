import { useEffect, useRef, useState, type ReactNode, type Ref } from 'react';
import { standInFocus } from './menuLooks';

// Headless UI's menu brings its focus, hover and positioning libraries along: a third of the
// page's script, none of it needed to draw the first screen. Each menu starts as a plain button
// that looks the same and becomes the real menu once that code has loaded, right after the first
// frame is on screen. A press that comes earlier is replayed on the real button.
//
// A list can hold hundreds of menus, and a Headless UI menu per row costs more to mount than
// the row itself. Such menus pass `untilUsed`: they stay the stand-in until pressed or keyed,
// and only that one becomes the real menu.

type HeadlessMenus = typeof import('./headlessMenus');

let loaded: HeadlessMenus | null = null;
let loading: Promise<HeadlessMenus> | null = null;

/** Loads the menus once; after a failed load the next call tries again. */
export function loadHeadlessMenus(): Promise<HeadlessMenus> {
  loading ??= import('./headlessMenus').then(
    (menus) => (loaded = menus),
    (error: unknown) => {
      loading = null;
      throw error;
    },
  );
  return loading;
}

let firstPaint: Promise<void> | null = null;

// A frame callback runs just before the frame is painted; the task it queues runs after. Frames
// stop while the window is hidden, hence the timer as well.
function afterFirstPaint(): Promise<void> {
  firstPaint ??= new Promise((resolve) => {
    requestAnimationFrame(() => setTimeout(resolve, 0));
    setTimeout(resolve, 1000);
  });
  return firstPaint;
}

/** How the menu was asked to open before it could: by a press, or by one of its keys. */
type Opening = 'press' | { key: string } | null;

const OPENING_KEYS = new Set(['Enter', ' ', 'ArrowDown', 'ArrowUp']);

export function DeferredMenu({
  label,
  className,
  glyph,
  untilUsed = false,
  children,
}: {
  label: string;
  className: string;
  glyph: ReactNode;
  untilUsed?: boolean;
  children: (menus: HeadlessMenus, buttonRef: Ref<HTMLButtonElement>) => ReactNode;
}) {
  const [menus, setMenus] = useState(untilUsed ? null : loaded);
  const standIn = useRef<HTMLButtonElement>(null);
  const button = useRef<HTMLButtonElement>(null);
  const handoff = useRef<{ focused: boolean; opening: Opening }>({ focused: false, opening: null });
  const pointerType = useRef<string | null>(null);

  function swap(next: HeadlessMenus) {
    // The stand-in goes away with its focus; the real button takes it over.
    if (standIn.current && document.activeElement === standIn.current) handoff.current.focused = true;
    setMenus(next);
  }

  useEffect(() => {
    if (menus || untilUsed) return;
    let live = true;
    afterFirstPaint()
      .then(loadHeadlessMenus)
      .then(
        (next) => live && swap(next),
        () => undefined, // stays a stand-in; a press tries again
      );
    return () => {
      live = false;
    };
  }, [menus, untilUsed]);

  useEffect(() => {
    const real = button.current;
    const { focused, opening } = handoff.current;
    handoff.current = { focused: false, opening: null };
    if (!menus || !real) return;
    if (focused || (opening && opening !== 'press')) real.focus();
    if (opening === 'press') real.click();
    else if (opening) real.dispatchEvent(new KeyboardEvent('keydown', { key: opening.key, bubbles: true, cancelable: true }));
  }, [menus]);

  if (menus) return children(menus, button);

  function ask(opening: Opening) {
    handoff.current.opening = opening;
    loadHeadlessMenus().then(swap, () => {
      handoff.current.opening = null;
    });
  }

  return (
    <button
      ref={standIn}
      type="button"
      aria-label={label}
      aria-haspopup="menu"
      aria-expanded={false}
      className={`${className} ${standInFocus}`}
      onPointerDown={(event) => {
        pointerType.current = event.pointerType;
        // A mouse press opens the menu (and a second one closes it again), as Headless UI does.
        if (event.pointerType === 'mouse' && event.button === 0) {
          event.preventDefault();
          ask(handoff.current.opening === 'press' ? null : 'press');
        }
      }}
      onClick={() => {
        if (pointerType.current !== 'mouse') ask('press');
      }}
      onKeyDown={(event) => {
        if (!OPENING_KEYS.has(event.key)) return;
        event.preventDefault();
        event.stopPropagation();
        ask({ key: event.key });
      }}
      onKeyUp={(event) => {
        // Space would otherwise click the button on release.
        if (event.key === ' ') event.preventDefault();
      }}
    >
      {glyph}
    </button>
  );
}
