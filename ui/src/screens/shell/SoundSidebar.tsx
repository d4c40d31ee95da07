import { useState } from 'react';
import { SoundTile } from '../../sounds/SoundTile';
import { sidebarStore } from '../../state/sidebarStore';
import { ScrollPanel } from '../../common/ScrollPanel';

export const SOUNDS = [
  { src: '/brownnoise.aac', img: '/brownnoise.png' },
  { src: '/rain.aac', img: '/rain.png' },
  { src: '/water.aac', img: '/water.png' },
  { src: '/nature.aac', img: '/nature.png' },
  { src: '/fire.aac', img: '/fire.png' },
] as const;

export function SoundSidebar() {
  const open = sidebarStore((s) => s.open);
  // The panel with its tiles (and their pictures) comes in with the first opening; nothing can
  // play before, and a start draws no scroll area nobody can see. From then on, closing only
  // clips them: they stay mounted so playing sounds go on. While clipped they are inert, so Tab
  // cannot land on a control nobody can see.
  const [opened, setOpened] = useState(open);
  if (open && !opened) setOpened(true);
  return (
    <aside
      id="sound-sidebar"
      aria-label="Sounds"
      aria-hidden={!open}
      inert={!open}
      className={`h-full shrink-0 overflow-hidden transition-[width] duration-200 ${open ? 'w-32' : 'w-0'}`}
    >
      {opened && (
        <ScrollPanel className="h-full w-32 bg-dark200">
          <div className="grid grid-cols-1 gap-2 px-4 py-2">
            {SOUNDS.map((sound) => (
              <div key={sound.src} className="flex items-center justify-center">
                <SoundTile src={sound.src} img={sound.img} />
              </div>
            ))}
          </div>
        </ScrollPanel>
      )}
    </aside>
  );
}
