import { sidebarStore } from '../../state/sidebarStore';
import { MusicIcon } from '../../common/icons';

export function SoundSidebarToggle() {
  const open = sidebarStore((s) => s.open);
  const toggle = sidebarStore((s) => s.toggle);
  return (
    <button
      type="button"
      aria-label="Sound"
      aria-expanded={open}
      aria-controls="sound-sidebar"
      onClick={toggle}
      className="group round-icon"
    >
      <MusicIcon className="size-5" />
      <span className="hover-label" aria-hidden="true">
        Sound
      </span>
    </button>
  );
}
