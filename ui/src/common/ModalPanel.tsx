import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { DialogPanel } from './DialogPanel';

/** The open dialog's panel, loaded with the dialog code on a dialog's first opening. */
export function ModalPanel({
  open,
  onOpenChange,
  id,
  title,
  onCloseAutoFocus,
  children,
}: {
  open: boolean;
  onOpenChange: (open: boolean) => void;
  id: string;
  title: string;
  onCloseAutoFocus: (event: Event) => void;
  children: ReactNode;
}) {
  return (
    <Dialog.Root open={open} onOpenChange={onOpenChange}>
      {/* Radix mounts the panel only while open (the overlay lingers for its fade-out), so
          every opening starts the content afresh. */}
      <DialogPanel id={id} title={title} onCloseAutoFocus={onCloseAutoFocus}>
        {children}
      </DialogPanel>
    </Dialog.Root>
  );
}
