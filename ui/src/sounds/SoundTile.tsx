import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { PauseIcon, PlayIcon } from '../common/icons';
import { loadOnce } from '../common/loadOnce';
import { createLoopPlayer, type LoopPlayer } from './loopPlayer';
import { joinMix, tileChanged } from './mix';

// The volume slider (Radix) is needed only once a sound plays, so its code is not part of the
// page's first script. A first play fetches and decodes the sound anyway, which takes far
// longer than this load.
type SliderModule = typeof import('./VolumeSlider');
const volumeSlider = loadOnce(() => import('./VolumeSlider'));

/** Loads the slider's code; after a failed load the next play tries again. */
export const loadVolumeSlider = volumeSlider.load;

function useVolumeSlider(wanted: boolean): SliderModule | null {
  const [module, setModule] = useState(volumeSlider.loaded());
  useEffect(() => {
    if (!wanted || module) return;
    let live = true;
    loadVolumeSlider().then(
      (loaded) => live && setModule(loaded),
      (error: unknown) => console.warn('the volume slider cannot load:', error),
    );
    return () => {
      live = false;
    };
  }, [wanted, module]);
  return module;
}

const NAMES: Record<string, string> = { brownnoise: 'Brown noise' };

/** "/brownnoise.aac" -> "Brown noise", "/rain.aac" -> "Rain". */
export function soundName(src: string): string {
  const stem = src.replace(/^.*\//, '').replace(/\.[^.]*$/, '');
  return NAMES[stem] ?? stem.charAt(0).toUpperCase() + stem.slice(1);
}

export function SoundTile({ src, img }: { src: string; img: string }) {
  const [playing, setPlaying] = useState(false);
  const [volume, setVolume] = useState(100);
  const player = useRef<LoopPlayer | null>(null);
  const slider = useVolumeSlider(playing);

  // The player lives as long as the tile: the sound stops only when the page or
  // the layout holding the tile goes away.
  useEffect(() => {
    const p = createLoopPlayer(src);
    player.current = p;
    return () => {
      p.dispose();
      if (player.current === p) player.current = null;
    };
  }, [src]);

  function play() {
    player.current?.play();
    setPlaying(true);
    tileChanged(src, true);
  }

  function pause() {
    player.current?.pause();
    setPlaying(false);
    tileChanged(src, false);
  }

  // The mix (the desktop's media controls, the panel) plays and pauses the tile as a click does.
  const controls = useRef({ play, pause });
  useLayoutEffect(() => {
    controls.current = { play, pause };
  });
  useEffect(
    () =>
      joinMix(src, {
        name: soundName(src),
        play: () => controls.current.play(),
        pause: () => controls.current.pause(),
      }),
    [src],
  );

  function toggle() {
    if (playing) pause();
    else play();
  }

  function changeVolume([v]: number[]) {
    setVolume(v);
    player.current?.setVolume(v / 100);
  }

  const look = playing ? 'drop-shadow-md drop-shadow-main200/50 hover:brightness-110' : 'grayscale hover:grayscale-50';

  return (
    // The tile's toggle and, while it plays, its volume slider, under the sound's name.
    <div role="group" aria-label={soundName(src)} className="group relative aspect-square size-20 shrink-0">
      <button
        type="button"
        aria-label={soundName(src)}
        aria-pressed={playing}
        data-state={playing ? 'playing' : 'paused'}
        onClick={toggle}
        className={`absolute inset-0 cursor-pointer select-none overflow-hidden rounded-full border border-main100/40 bg-black/20 transition-all duration-200 focus-ring active:grayscale-0 ${look}`}
      >
        <img src={img} alt="" draggable={false} className="pointer-events-none size-full object-cover" />
        <span
          data-glyph={playing ? 'pause' : 'play'}
          className="absolute inset-0 flex items-center justify-center text-white opacity-0 transition-opacity duration-200 group-hover:opacity-100"
        >
          {playing ? <PauseIcon className="size-10 drop-shadow-md" /> : <PlayIcon className="size-10 drop-shadow-md" />}
        </span>
      </button>
      {playing && slider && <slider.VolumeSlider volume={volume} onChange={changeVolume} />}
    </div>
  );
}
