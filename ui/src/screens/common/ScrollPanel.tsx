import * as ScrollArea from '@radix-ui/react-scroll-area';
import type { ReactNode } from 'react';

export function ScrollPanel({
  className = '',
  viewportClassName = '',
  children,
}: {
  className?: string;
  viewportClassName?: string;
  children?: ReactNode;
}) {
  return (
    <ScrollArea.Root type="hover" scrollHideDelay={600} className={`relative overflow-hidden ${className}`}>
      <ScrollArea.Viewport className={`size-full rounded-[inherit] ${viewportClassName}`}>
        {children}
      </ScrollArea.Viewport>
      <ScrollArea.Scrollbar
        orientation="vertical"
        className="flex h-full w-2.5 touch-none border-l border-l-transparent p-px select-none"
      >
        <ScrollArea.Thumb className="relative flex-1 rounded-full bg-linear-to-br from-darkfont to-main100/50" />
      </ScrollArea.Scrollbar>
    </ScrollArea.Root>
  );
}
