// The page's one audio context, and when it runs. Every tile and the timer's cues play on it,
// and the web view mixes their sources.
//
// A running context costs the web view a steady 4–5 % of a core even while it plays nothing
// (it keeps feeding silence to the sound server), and people keep the timer running for hours
// with no sound on. So the context runs only while somebody holds it, a playing loop or a cue
// that is due, and is suspended once the last holder lets go, after a short grace, so a pause
// followed at once by a play does not stop and restart the output.

// Decoded sounds take rate × channels × 4 bytes a second, held for as long as the page
// lives. Every sound here is band-limited well below 16 kHz (what lies above is 35–70 dB
// under each sound's level), so 32 kHz keeps all of it at 0.73 of the memory of the usual
// 44.1 kHz; the sound server resamples the mix once on its way out. Loop periods are whole
// samples at this rate.
export const CONTEXT_RATE = 32000;
export const IDLE_GRACE_MS = 2000;

/** What the hold bookkeeping needs of a context. */
export interface SuspendableContext {
  readonly state: string;
  resume(): Promise<void>;
  suspend(): Promise<void>;
}

let shared: AudioContext | null = null;
let holds = 0;
let idleTimer: number | undefined;

function suspendWhenIdle(ctx: SuspendableContext): void {
  window.clearTimeout(idleTimer);
  idleTimer = window.setTimeout(() => {
    if (holds === 0 && ctx.state === 'running') ctx.suspend().catch(() => undefined);
  }, IDLE_GRACE_MS);
}

/** Whether the page's audio context has been made yet (making it holds the thread a while). */
export function audioContextMade(): boolean {
  return shared !== null;
}

/**
 * The page's audio context, made on first use, which callers keep inside or just after a click
 * so no autoplay rule holds it suspended. Unheld, it is suspended after the grace.
 */
export function sharedAudioContext(): AudioContext {
  if (!shared) {
    shared = new AudioContext({ latencyHint: 'playback', sampleRate: CONTEXT_RATE });
    if (holds === 0) suspendWhenIdle(shared);
  }
  return shared;
}

/**
 * Keeps `ctx` (the page's context unless given) running until the returned release is called;
 * releasing twice counts once.
 */
export function holdAudio(ctx: SuspendableContext = sharedAudioContext()): () => void {
  holds++;
  window.clearTimeout(idleTimer);
  if (ctx.state === 'suspended') ctx.resume().catch(() => undefined);
  let released = false;
  return () => {
    if (released) return;
    released = true;
    holds--;
    if (holds === 0) suspendWhenIdle(ctx);
  };
}
