import * as Dialog from '@radix-ui/react-dialog';
import { useCallback, useRef, useState, type ReactNode } from 'react';
import { DialogPanel } from './DialogPanel';

export function ModalDialog({
  trigger,
  triggerClassName,
  triggerTitle,
  triggerLabel,
  children,
}: {
  trigger: ReactNode;
  triggerClassName?: string;
  triggerTitle?: string;
  triggerLabel?: string;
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

  return (
    <Dialog.Root open={open} onOpenChange={setOpen}>
      <Dialog.Trigger ref={triggerRef} className={triggerClassName} title={triggerTitle} aria-label={triggerLabel}>
        {trigger}
      </Dialog.Trigger>
      {/* Radix mounts the panel only while open (the overlay lingers for its fade-out), so
          every opening starts the content afresh. */}
      <DialogPanel title={triggerLabel ?? triggerTitle ?? 'Dialog'}>{open && children(close)}</DialogPanel>
    </Dialog.Root>
  );
}
