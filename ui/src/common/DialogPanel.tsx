import * as Dialog from '@radix-ui/react-dialog';
import type { ReactNode } from 'react';
import { CloseIcon } from './icons';

type PointerDownOutside = CustomEvent<{ originalEvent: PointerEvent }>;

// Only a plain primary press outside the panel dismisses it; a right click or ctrl-click
// (a context menu on some systems) or a middle click leaves the dialog open.
export function keepOpenOnPointerDownOutside(event: PointerDownOutside): void {
  const original = event.detail.originalEvent;
  if (original.button !== 0 || original.ctrlKey) event.preventDefault();
}

export function DialogPanel({
  id,
  title,
  onCloseAutoFocus,
  children,
}: {
  /** The panel's id, for a trigger of the dialog's own that names it in aria-controls. */
  id?: string;
  title: string;
  onCloseAutoFocus?: (event: Event) => void;
  children: ReactNode;
}) {
  return (
    <Dialog.Portal>
      <Dialog.Overlay className="fixed inset-0 z-50 bg-black/50 backdrop-blur-[4px] data-[state=closed]:animate-overlay-out" />
      <Dialog.Content
        {...(id ? { id } : {})}
        aria-describedby={undefined}
        onPointerDownOutside={keepOpenOnPointerDownOutside}
        onCloseAutoFocus={onCloseAutoFocus}
        className="fixed top-0 left-0 z-50 grid w-full gap-4 rounded-b-lg bg-dark200 p-6 data-[state=open]:animate-dialog-in-narrow sm:top-1/2 sm:left-1/2 sm:max-w-lg sm:-translate-x-1/2 sm:-translate-y-1/2 sm:rounded-lg sm:data-[state=open]:animate-dialog-in"
      >
        <Dialog.Title className="sr-only">{title}</Dialog.Title>
        {children}
        <Dialog.Close className="absolute top-4 right-4 rounded-sm opacity-70 transition-opacity hover:opacity-100 focus:outline-none focus-visible:ring-2 focus-visible:ring-main100 focus-visible:ring-offset-2 focus-visible:ring-offset-dark200">
          <CloseIcon className="size-4" />
          <span className="sr-only">Close</span>
        </Dialog.Close>
      </Dialog.Content>
    </Dialog.Portal>
  );
}
