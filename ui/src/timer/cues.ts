import { holdAudio, sharedAudioContext } from '../sounds/audioOutput';
import { fetchSoundBytes, type PcmBuffer } from '../sounds/loopPlayer';
import type { Cue } from './timerLogic';

// Cues go through Web Audio on the ambient sounds' context: a media element started at the
// phase end was heard 0.6–0.9 s late (the media pipeline starts up per element), while a
// source node on a context that is already running starts on its next render quantum. The
// context is not kept running through a whole phase for that (see audioOutput): the timer says
// when its phase will end, and the context is held from a little before then until the cue has
// played.

/** How long before a phase's end the context is woken, so the cue starts at once. */
export const CUE_LEAD_MS = 2000;
/** How long after the due time a cue that never came keeps the context awake. */
const CUE_WINDOW_MS = 5000;

/** The slice of an AudioContext the cues use, so tests can stand in for it. */
export interface CueContext {
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  suspend(): Promise<void>;
  decodeAudioData(data: ArrayBuffer): Promise<PcmBuffer>;
  createBufferSource(): {
    buffer: PcmBuffer | null;
    connect(destination: unknown): unknown;
    start(when?: number): void;
  };
}

const CUES: readonly Cue[] = ['/check.aac', '/timetostart.aac'];

let context: CueContext | null = null;
const decoded = new Map<Cue, Promise<PcmBuffer | null>>();

function audio(): CueContext {
  context ??= sharedAudioContext() as unknown as CueContext;
  return context;
}

function buffer(ctx: CueContext, cue: Cue): Promise<PcmBuffer | null> {
  let pending = decoded.get(cue);
  if (!pending) {
    pending = fetchSoundBytes(cue)
      .then((bytes) => ctx.decodeAudioData(bytes))
      .catch(() => {
        // Forget the failure so the next cue tries again.
        decoded.delete(cue);
        return null;
      });
    decoded.set(cue, pending);
  }
  return pending;
}

/**
 * Makes the audio context and decodes both cues, so the phase's end only starts a source.
 * Called when a phase starts, not at mount: an idle app makes no audio at all.
 */
export function preloadCues(): void {
  try {
    const ctx = audio();
    for (const cue of CUES) void buffer(ctx, cue);
  } catch {
    // No Web Audio: the timer goes on without its cues.
  }
}

/**
 * A cue is due at `atMs` (on the `performance.now()` clock): the context runs from CUE_LEAD_MS
 * before then until a while after. The returned function calls it off (a pause, a reset).
 */
export function expectCue(atMs: number): () => void {
  let release: (() => void) | null = null;
  let ended = false;
  const end = () => {
    ended = true;
    window.clearTimeout(wake);
    window.clearTimeout(giveUp);
    release?.();
  };
  const wake = window.setTimeout(
    () => {
      try {
        if (!ended) release = holdAudio(audio());
      } catch {
        // No Web Audio: nothing to wake.
      }
    },
    Math.max(0, atMs - CUE_LEAD_MS - performance.now()),
  );
  const giveUp = window.setTimeout(end, Math.max(0, atMs + CUE_WINDOW_MS - performance.now()));
  return end;
}

/** Plays `cue` once from its start at full volume. A cue that cannot play is skipped silently. */
export async function playCue(cue: Cue): Promise<void> {
  let release: (() => void) | null = null;
  try {
    const ctx = audio();
    release = holdAudio(ctx);
    const data = await buffer(ctx, cue);
    if (data === null) return;
    const source = ctx.createBufferSource();
    source.buffer = data;
    source.connect(ctx.destination);
    source.start(0);
    // Held until the cue has been heard in full.
    const done = release;
    release = null;
    window.setTimeout(done, data.duration * 1000 + 250);
  } catch {
    // No sound device, undecodable data: the timer goes on without the cue.
  } finally {
    release?.();
  }
}
