import * as Dialog from '@radix-ui/react-dialog';
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { DialogPanel } from './DialogPanel';
import { SHORTCUT_KEYS, useShortcut, type Shortcut } from './shortcuts';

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
  const openRef = useRef(open);
  openRef.current = open;
  const triggerRef = useRef<HTMLButtonElement>(null);
  // Content closes its dialog the way a user would, through the trigger, so the open flag
  // has exactly one owner. A close that arrives after the dialog was already closed (a slow
  // save finishing after Escape) must not toggle it open again.
  const close = useCallback(() => {
    if (openRef.current) triggerRef.current?.click();
  }, []);

  // Opened by its key, the dialog gives the focus back to where it was, not to its trigger.
  const returnFocusTo = useRef<HTMLElement | null>(null);
  useShortcut(shortcut, () => {
    const focused = document.activeElement;
    returnFocusTo.current = focused instanceof HTMLElement && focused !== document.body ? focused : null;
    triggerRef.current?.click();
  });
  const restoreFocus = (event: Event) => {
    const target = returnFocusTo.current;
    returnFocusTo.current = null;
    if (target?.isConnected) {
      event.preventDefault();
      target.focus();
    }
  };

  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Trigger
        ref={triggerRef}
        className={triggerClassName}
        title={triggerTitle}
        aria-label={triggerLabel}
        aria-keyshortcuts={shortcut && SHORTCUT_KEYS[shortcut].aria}
      >
        {trigger}
      </Dialog.Trigger>
      {/* Radix mounts the panel only while open (the overlay lingers for its fade-out), so
          every opening starts the content afresh. */}
      <DialogPanel title={triggerLabel ?? triggerTitle ?? 'Dialog'} onCloseAutoFocus={restoreFocus}>
        {open && children(close)}
      </DialogPanel>
    </Dialog.Root>
  );
}
