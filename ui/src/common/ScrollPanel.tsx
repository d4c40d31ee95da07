import * as ScrollArea from '@radix-ui/react-scroll-area';
import type { ReactNode } from 'react';

// No rounded clip around the scrolling viewport: WebKit composites a scroller whose content
// overflows, and a rounded clip over that layer costs each composited frame of the whole window
// several hundred milliseconds on a software renderer (measured: a running timer over 90 % of a
// core against under 20 % without it). A panel may still draw rounded corners of its own (a
// background, a border); its content keeps clear of them by its padding.
export function ScrollPanel({
  className = '',
  viewportClassName = '',
  label,
  children,
}: {
  className?: string;
  viewportClassName?: string;
  /** For a panel of text alone: the keyboard can reach it (and scroll it) under this name. */
  label?: string;
  children?: ReactNode;
}) {
  return (
    <ScrollArea.Root type="hover" scrollHideDelay={600} className={`relative ${className}`}>
      <ScrollArea.Viewport
        className={`size-full ${label ? 'focus-ring-inset' : ''} ${viewportClassName}`}
        {...(label ? { tabIndex: 0, role: 'region', 'aria-label': label } : {})}
      >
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
