import type { ReactNode } from 'react';
import { ScrollPanel } from '../../common/ScrollPanel';

/** The shared frame of the about screens: a scrolling column with the logo block above the text. */
export function AboutLayout({
  label,
  heading,
  paragraph,
}: {
  label: string;
  heading: ReactNode;
  paragraph: ReactNode;
}) {
  return (
    // The scroll area wraps its content in a table-displayed box whose height follows the
    // content; as a full-height column instead, a short text sits centred and a long one scrolls.
    <ScrollPanel
      className="h-full w-full"
      label={label}
      viewportClassName="[&>div]:flex! [&>div]:min-h-full [&>div]:flex-col"
    >
      <div className="flex w-full flex-1 select-none flex-col items-center justify-center gap-5 px-10 text-center">
        <div className="flex flex-col items-center">
          <img src="/justlogo.svg" alt="" className="w-28" />
          {heading}
        </div>
        {paragraph}
      </div>
    </ScrollPanel>
  );
}
