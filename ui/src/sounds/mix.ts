import { presenceStore } from '../state/presenceStore';
import { setMixLevel } from './loopPlayer';

// The ambient mix as one thing: the tiles that play, and, once the mix is paused as a whole,
// the tiles that play again. Each tile keeps its own player, volume and playing flag; the mix
// only asks tiles to play or pause through the same functions their clicks use.

export interface MixTile {
  name: string;
  play(): void;
  pause(): void;
}

const tiles = new Map<string, MixTile>();
let playing: string[] = [];
let held: string[] = [];

function publish(): void {
  const shown = playing.length > 0 ? playing : held;
  presenceStore.getState().setMix({
    sounds: shown.flatMap((src) => tiles.get(src)?.name ?? []),
    playing: playing.length > 0,
  });
}

/** A tile joins the mix while it is mounted; the returned function takes it out again. */
export function joinMix(src: string, tile: MixTile): () => void {
  tiles.set(src, tile);
  return () => {
    if (tiles.get(src) !== tile) return;
    tiles.delete(src);
    playing = playing.filter((s) => s !== src);
    held = held.filter((s) => s !== src);
    publish();
  };
}

/** A tile started or stopped, by its click or by the mix. A tile started by hand begins a new mix. */
export function tileChanged(src: string, isPlaying: boolean): void {
  if (isPlaying) {
    held = [];
    if (!playing.includes(src)) playing = [...playing, src];
  } else {
    playing = playing.filter((s) => s !== src);
  }
  publish();
}

/** Pauses every playing tile and keeps them, so that playMix brings back the same tiles. */
export function pauseMix(): void {
  const paused = playing;
  for (const src of paused) tiles.get(src)?.pause();
  if (paused.length > 0) held = paused;
  publish();
}

/** Plays again the tiles that pauseMix paused, each at the volume it had. */
export function playMix(): void {
  const resumed = held;
  held = [];
  for (const src of resumed) tiles.get(src)?.play();
  publish();
}

/** The level of the whole mix as the desktop's media controls set it, 0.0 to 1.0. */
export function setMixVolume(volume: number): void {
  setMixLevel(volume);
}
