// Gapless looping of one ambient sound through Web Audio.
//
// <audio> cannot load from the app's own URL scheme in this web view, and its
// `loop` leaves a gap at every seam (the AAC encoder's priming and padding), so
// each sound is fetched, decoded once and played by an AudioBufferSourceNode.
//
// The loop files are laid out by assets/sounds/make-sounds.sh:
//   [encoder priming][GUARD samples][loop][GUARD samples](no padding)
// where both guards continue the loop periodically. The period is a whole multiple
// of QUANTUM, so it can be recovered from the decoded duration even if a decoder
// keeps or trims the priming. One period is copied out of the middle of the front
// guard and its last few milliseconds are crossfaded into the samples that precede
// it, so the end of the buffer runs into its start the way the recording itself
// continues, whatever the lossy coding did to the two copies of the seam.

const FILE_RATE = 48000;
const PRIMING = 1024;
const GUARD = 2048;
const QUANTUM = 5120;
const SEAM_FADE_SECONDS = 0.02;
const VOLUME_SMOOTHING_SECONDS = 0.015;

// The narrow slices of Web Audio this module uses, so tests can stand in for them.
export interface PcmBuffer {
  readonly numberOfChannels: number;
  readonly length: number;
  readonly sampleRate: number;
  readonly duration: number;
  getChannelData(channel: number): Float32Array;
}

export interface LoopSource {
  buffer: PcmBuffer | null;
  loop: boolean;
  connect(destination: unknown): unknown;
  disconnect(): void;
  start(when?: number, offset?: number): void;
  stop(): void;
}

export interface LoopGain {
  readonly gain: {
    value: number;
    setTargetAtTime(target: number, startTime: number, timeConstant: number): unknown;
  };
  connect(destination: unknown): unknown;
  disconnect(): void;
}

export interface LoopContext {
  readonly currentTime: number;
  readonly state: string;
  readonly destination: unknown;
  resume(): Promise<void>;
  decodeAudioData(data: ArrayBuffer): Promise<PcmBuffer>;
  createBuffer(channels: number, length: number, sampleRate: number): PcmBuffer;
  createBufferSource(): LoopSource;
  createGain(): LoopGain;
}

export interface LoopPlayer {
  /** Starts, or resumes where it was paused. Never throws; a sound that cannot load stays silent. */
  play(): void;
  /** Stops and remembers the position. */
  pause(): void;
  /** 0.0 to 1.0. */
  setVolume(volume: number): void;
  /** Stops for good and lets go of the audio nodes. */
  dispose(): void;
}

export interface LoopPlayerDeps {
  context?: () => LoopContext;
  fetchBytes?: (src: string) => Promise<ArrayBuffer>;
}

/** The stretch of a decoded loop file to repeat, in samples of the decoded buffer. */
export function loopRegion(
  duration: number,
  sampleRate: number,
  length: number,
): { start: number; length: number } | null {
  const quantum = QUANTUM / FILE_RATE;
  const period = Math.round((duration - (PRIMING + 2 * GUARD) / FILE_RATE) / quantum) * quantum;
  // Start in the middle of the front guard: a decoder that trims the priming
  // moves the content by less than half a guard.
  const start = Math.round(((PRIMING + GUARD / 2) / FILE_RATE) * sampleRate);
  const periodSamples = Math.round(period * sampleRate);
  const fade = Math.round(SEAM_FADE_SECONDS * sampleRate);
  if (periodSamples <= fade || start < fade || start + periodSamples > length) return null;
  return { start, length: periodSamples };
}

/**
 * One period of `data` from `start`, its last `fade` samples blended into the
 * samples just before `start`, so sample length-1 leads into sample 0 exactly as
 * data[start - 1] leads into data[start].
 */
export function seamlessPeriod(
  data: Float32Array,
  start: number,
  length: number,
  fade: number,
): Float32Array {
  const out = data.slice(start, start + length);
  for (let i = length - fade; i < length; i++) {
    const w = (i - (length - fade) + 1) / fade;
    out[i] = out[i] * (1 - w) + data[start + i - length] * w;
  }
  return out;
}

/** Where a loop of `period` seconds is after playing `elapsed` seconds from `offset`. */
export function loopPosition(offset: number, elapsed: number, period: number): number {
  if (!(period > 0)) return 0;
  const p = (offset + elapsed) % period;
  return p < 0 ? p + period : p;
}

function prepareLoop(context: LoopContext, decoded: PcmBuffer): PcmBuffer {
  const region = loopRegion(decoded.duration, decoded.sampleRate, decoded.length);
  // Not laid out as above (a foreign file): loop it whole rather than not at all.
  if (!region) return decoded;
  const fade = Math.round(SEAM_FADE_SECONDS * decoded.sampleRate);
  const loop = context.createBuffer(decoded.numberOfChannels, region.length, decoded.sampleRate);
  for (let c = 0; c < decoded.numberOfChannels; c++) {
    loop.getChannelData(c).set(seamlessPeriod(decoded.getChannelData(c), region.start, region.length, fade));
  }
  return loop;
}

let sharedContext: LoopContext | null = null;

// One context for every tile: the web view mixes their sources. Created on the
// first play, inside the click, so no autoplay rule holds it suspended.
function defaultContext(): LoopContext {
  sharedContext ??= new AudioContext({ latencyHint: 'playback' }) as unknown as LoopContext;
  return sharedContext;
}

async function defaultFetchBytes(src: string): Promise<ArrayBuffer> {
  const response = await fetch(src);
  if (!response.ok) throw new Error(`${src}: ${response.status}`);
  return response.arrayBuffer();
}

export function createLoopPlayer(src: string, deps: LoopPlayerDeps = {}): LoopPlayer {
  const getContext = deps.context ?? defaultContext;
  const fetchBytes = deps.fetchBytes ?? defaultFetchBytes;

  let context: LoopContext | null = null;
  let gain: LoopGain | null = null;
  let loading: Promise<PcmBuffer | null> | null = null;
  let source: LoopSource | null = null;
  let wanted = false;
  let disposed = false;
  let volume = 1;
  let offset = 0;
  let startedAt = 0;

  function load(ctx: LoopContext): Promise<PcmBuffer | null> {
    loading ??= fetchBytes(src)
      .then((bytes) => ctx.decodeAudioData(bytes))
      .then((decoded) => prepareLoop(ctx, decoded))
      .catch((error: unknown) => {
        console.warn(`sound ${src} cannot play:`, error);
        loading = null; // the next play tries again
        return null;
      });
    return loading;
  }

  function start(ctx: LoopContext, loop: PcmBuffer): void {
    if (!gain) {
      gain = ctx.createGain();
      gain.gain.value = volume;
      gain.connect(ctx.destination);
    }
    source = ctx.createBufferSource();
    source.buffer = loop;
    source.loop = true;
    source.connect(gain);
    startedAt = ctx.currentTime;
    source.start(0, offset);
  }

  function play(): void {
    if (disposed || wanted) return;
    wanted = true;
    try {
      const ctx = (context ??= getContext());
      if (ctx.state === 'suspended') ctx.resume().catch(() => undefined);
      void load(ctx).then((loop) => {
        if (loop && wanted && !source && !disposed) start(ctx, loop);
      });
    } catch (error) {
      console.warn(`sound ${src} cannot play:`, error);
    }
  }

  function pause(): void {
    wanted = false;
    if (!source || !context) return;
    const period = source.buffer?.duration ?? 0;
    offset = loopPosition(offset, context.currentTime - startedAt, period);
    source.stop();
    source.disconnect();
    source = null;
  }

  function setVolume(v: number): void {
    volume = Math.min(1, Math.max(0, v));
    if (gain && context) {
      // A short glide instead of a jump: dragging the slider must not crackle.
      gain.gain.setTargetAtTime(volume, context.currentTime, VOLUME_SMOOTHING_SECONDS);
    }
  }

  function dispose(): void {
    pause();
    disposed = true;
    gain?.disconnect();
    gain = null;
  }

  return { play, pause, setVolume, dispose };
}
