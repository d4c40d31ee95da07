import { useEffect, useRef, useState, type ReactNode, type Ref } from 'react';
import { loadOnce } from '../../common/loadOnce';

// Headless UI's menu brings its focus, hover and positioning libraries along (an 88 kB chunk),
// none of it needed to draw a screen, and a mounted Headless UI menu costs more than the row
// that holds it. So each menu is a plain button that looks the same until it is pressed or
// keyed; only then is the code loaded (once for all menus) and that one menu made real, with
// the press or key replayed on it. An idle page never loads the menu code.

type HeadlessMenus = typeof import('./headlessMenus');

/** Loads the menus once; after a failed load the next call tries again. */
const loadHeadlessMenus = loadOnce(() => import('./headlessMenus')).load;

/** How the menu was asked to open before it could: by a press, or by one of its keys. */
type Opening = 'press' | { key: string } | null;

const OPENING_KEYS = new Set(['Enter', ' ', 'ArrowDown', 'ArrowUp']);

export function DeferredMenu({
  label,
  className,
  glyph,
  children,
}: {
  label: string;
  className: string;
  glyph: ReactNode;
  children: (menus: HeadlessMenus, buttonRef: Ref<HTMLButtonElement>) => ReactNode;
}) {
  const [menus, setMenus] = useState<HeadlessMenus | null>(null);
  const standIn = useRef<HTMLButtonElement>(null);
  // The real menu's button, once it is drawn.
  const [button, setButton] = useState<HTMLButtonElement | null>(null);
  const handoff = useRef<{ focused: boolean; opening: Opening }>({ focused: false, opening: null });
  const pointerType = useRef<string | null>(null);

  function swap(next: HeadlessMenus) {
    // The stand-in goes away with its focus; the real button takes it over.
    if (standIn.current && document.activeElement === standIn.current) handoff.current.focused = true;
    setMenus(next);
  }

  useEffect(() => {
    if (!menus || !button) return;
    const { focused, opening } = handoff.current;
    handoff.current = { focused: false, opening: null };
    if (focused || (opening && opening !== 'press')) button.focus();
    if (opening === 'press') button.click();
    else if (opening)
      button.dispatchEvent(new KeyboardEvent('keydown', { key: opening.key, bubbles: true, cancelable: true }));
  }, [menus, button]);

  if (menus) return children(menus, setButton);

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
      className={className}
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
