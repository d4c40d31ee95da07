import { fetchSoundBytes, sharedAudioContext, type PcmBuffer } from '../sounds/loopPlayer';
import type { Cue } from './timerLogic';

// Cues go through Web Audio on the ambient sounds' context: a media element started at the
// phase end was heard 0.6–0.9 s late (the media pipeline starts up per element), while a
// source node on a context that is already running starts on its next render quantum.

/** The slice of an AudioContext the cues use, so tests can stand in for it. */
export interface CueContext {
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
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
  // Suspended when made outside a click; a resume is needed before anything is heard.
  if (context.state === 'suspended') context.resume().catch(() => undefined);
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

/** Plays `cue` once from its start at full volume. A cue that cannot play is skipped silently. */
export async function playCue(cue: Cue): Promise<void> {
  try {
    const ctx = audio();
    const data = await buffer(ctx, cue);
    if (data === null) return;
    const source = ctx.createBufferSource();
    source.buffer = data;
    source.connect(ctx.destination);
    source.start(0);
  } catch {
    // No sound device, undecodable data: the timer goes on without the cue.
  }
}
