import type { ReactNode } from 'react';
import { ScrollPanel } from '../common/ScrollPanel';

/** The shared frame of the about screens: a scrolling column with the logo block above the text. */
export function AboutLayout({ heading, paragraph }: { heading: ReactNode; paragraph: ReactNode }) {
  return (
    <ScrollPanel className="h-full w-full">
      <div className="flex h-full min-h-full w-full select-none flex-col items-center justify-center gap-5 px-10 text-center">
        <div className="flex flex-col items-center">
          <img src="/justlogo.svg" alt="" className="w-28" />
          {heading}
        </div>
        {paragraph}
      </div>
    </ScrollPanel>
  );
}
