import { useCallback, useEffect, useId, useRef, useState, type ReactNode } from 'react';
import { loadOnce } from './loadOnce';
import { SHORTCUT_KEYS, useShortcut, type Shortcut } from './shortcuts';

// The dialog code (Radix's dialog with its focus trap, scroll lock and dismissal layers) is not
// needed to draw a screen, only to open a dialog; it is loaded on the first opening of any
// dialog and kept. Until then the trigger is a plain button that already says what it opens.
type PanelModule = typeof import('./ModalPanel');

const modalPanel = loadOnce(() => import('./ModalPanel'));

export function ModalDialog({
  trigger,
  triggerClassName,
  triggerTitle,
  triggerLabel,
  shortcut,
  children,
}: {
  trigger: ReactNode;
  triggerClassName?: string;
  triggerTitle?: string;
  triggerLabel?: string;
  /** A key that opens the dialog from anywhere on the page. */
  shortcut?: Shortcut;
  children: (close: () => void) => ReactNode;
}) {
  const [open, setOpen] = useState(false);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const panelId = useId();
  const [panel, setPanel] = useState<PanelModule | null>(modalPanel.loaded());
  const Panel = (panel ?? modalPanel.loaded())?.ModalPanel;

  useEffect(() => {
    if (!open || Panel) return;
    let current = true;
    modalPanel.load().then(
      (module) => {
        if (current) setPanel(module);
      },
      (error: unknown) => {
        console.error('the dialog cannot open:', error);
        if (current) setOpen(false);
      },
    );
    return () => {
      current = false;
    };
  }, [open, Panel]);

  // Content closes its dialog through `close`. One that arrives after the dialog was already
  // closed (a slow save finishing after Escape) leaves it closed.
  const close = useCallback(() => setOpen(false), []);

  // Opened by its key, the dialog gives the focus back to where it was; otherwise to its trigger.
  const returnFocusTo = useRef<HTMLElement | null>(null);
  useShortcut(shortcut, () => {
    const focused = document.activeElement;
    returnFocusTo.current = focused instanceof HTMLElement && focused !== document.body ? focused : null;
    triggerRef.current?.click();
  });
  const restoreFocus = (event: Event) => {
    const target = returnFocusTo.current;
    returnFocusTo.current = null;
    event.preventDefault();
    (target?.isConnected ? target : triggerRef.current)?.focus();
  };

  const title = triggerLabel ?? triggerTitle ?? 'Dialog';
  return (
    <>
      <button
        ref={triggerRef}
        type="button"
        className={triggerClassName}
        title={triggerTitle}
        aria-label={triggerLabel}
        aria-keyshortcuts={shortcut && SHORTCUT_KEYS[shortcut].aria}
        aria-haspopup="dialog"
        aria-expanded={open}
        aria-controls={open && Panel ? panelId : undefined}
        data-state={open ? 'open' : 'closed'}
        onClick={() => setOpen((wasOpen) => !wasOpen)}
      >
        {trigger}
      </button>
      {Panel && (
        <Panel id={panelId} open={open} onOpenChange={setOpen} title={title} onCloseAutoFocus={restoreFocus}>
          {open && children(close)}
        </Panel>
      )}
    </>
  );
}
