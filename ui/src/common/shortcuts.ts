// The page's keyboard shortcuts. One listener (installed by the shell) reads each key press;
// the part of the page that owns an action registers for it while it is on screen.

import { createOwnedActions } from './ownedActions';

export type Shortcut = 'toggleTimer' | 'newTask' | 'home' | 'data' | 'settings' | 'quit';

/** How each shortcut is written for people (hover labels, tooltips) and for assistive technology. */
export const SHORTCUT_KEYS: Record<Shortcut, { label: string; aria: string }> = {
  toggleTimer: { label: 'Space', aria: 'Space' },
  newTask: { label: 'Ctrl+N', aria: 'Control+N' },
  home: { label: 'Ctrl+1', aria: 'Control+1' },
  data: { label: 'Ctrl+2', aria: 'Control+2' },
  settings: { label: 'Ctrl+3, Ctrl+,', aria: 'Control+3 Control+,' },
  quit: { label: 'Ctrl+Q', aria: 'Control+Q' },
};

type KeyPress = Pick<KeyboardEvent, 'key' | 'code' | 'ctrlKey' | 'altKey' | 'shiftKey' | 'metaKey' | 'repeat'>;

const CTRL_KEYS: Record<string, Shortcut> = {
  n: 'newTask',
  q: 'quit',
  '1': 'home',
  '2': 'data',
  '3': 'settings',
  ',': 'settings',
};
// On a layout without Latin letters the key is another letter; the key's place still says it.
const CTRL_CODES: Record<string, Shortcut> = {
  KeyN: 'newTask',
  KeyQ: 'quit',
  Digit1: 'home',
  Digit2: 'data',
  Digit3: 'settings',
  Comma: 'settings',
};

/** The shortcut a key press asks for, or null. A key held down asks once. */
export function shortcutFor(press: KeyPress): Shortcut | null {
  if (press.repeat || press.altKey || press.metaKey || press.shiftKey) return null;
  if (!press.ctrlKey) return press.key === ' ' ? 'toggleTimer' : null;
  return CTRL_KEYS[press.key.toLowerCase()] ?? CTRL_CODES[press.code] ?? null;
}

const TEXT_INPUT_TYPES = new Set(['text', 'search', 'email', 'url', 'tel', 'password', 'number', 'date', 'time']);
const TYPING =
  'textarea, select, [contenteditable]:not([contenteditable="false"]), [role="textbox"], [role="combobox"]';
const POPUPS = '[role="dialog"], [role="alertdialog"], [role="menu"], [role="listbox"]';
// Controls that Space itself works: it presses a button, ticks a box, steps a slider.
const SPACE_CONTROLS =
  'button, summary, select, input, [role="button"], [role="checkbox"], [role="switch"], [role="radio"], [role="slider"], [role="menuitem"], [role="option"], [role="tab"]';

function isTextField(element: Element): boolean {
  if (element instanceof HTMLInputElement) return TEXT_INPUT_TYPES.has(element.type);
  return element.closest(TYPING) !== null;
}

/**
 * Whether `shortcut` may act with `focused` having the focus: never while a text field or a
 * dialog (or a menu) has it, nor while a dialog is open at all; Space also leaves alone the
 * controls it works itself.
 */
export function shortcutAllowed(shortcut: Shortcut, focused: Element | null, doc: Document = document): boolean {
  if (doc.querySelector('[role="dialog"], [role="alertdialog"]')) return false;
  if (!focused) return true;
  if (isTextField(focused) || focused.closest(POPUPS)) return false;
  if (shortcut === 'toggleTimer' && focused.closest(SPACE_CONTROLS)) return false;
  return true;
}

/** An action: true (or nothing) when it acted, false when it did not apply (Space without a task). */
type Action = () => boolean | void;

const owned = createOwnedActions<Shortcut, boolean | void>();

/** Runs `action` for `shortcut` while the calling component is on screen; the latest one acts. */
export const useShortcut: (shortcut: Shortcut | undefined, action: Action) => void = owned.useOwnedAction;

/**
 * The page's one key listener. Ctrl+Q belongs to the host, which closes the window when the page
 * leaves the key unhandled; so where shortcuts may not act, the page claims the key to keep it.
 */
export function handleShortcutKey(event: KeyboardEvent): void {
  if (event.defaultPrevented) return;
  const shortcut = shortcutFor(event);
  if (!shortcut) return;
  const allowed = shortcutAllowed(shortcut, document.activeElement);
  if (shortcut === 'quit') {
    if (!allowed) event.preventDefault();
    return;
  }
  if (!allowed) return;
  const action = owned.ownerOf(shortcut);
  if (action && action() !== false) event.preventDefault();
}
