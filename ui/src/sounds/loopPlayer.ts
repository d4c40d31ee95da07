// Gapless looping of one ambient sound through Web Audio.
//
// <audio> cannot load from the app's own URL scheme in this web view, and its
// `loop` leaves a gap at every seam (the AAC encoder's priming and padding), so
// each sound is fetched, decoded once and played by an AudioBufferSourceNode.
//
// The loop files are laid out by assets/sounds/make-sounds.sh:
//   [encoder priming][GUARD samples][loop][GUARD samples](no padding)
// where both guards continue the loop periodically. The period is a whole multiple
// of QUANTUM, so it can be recovered from the decoded duration whether a decoder
// keeps or trims the priming. The source loops over one period starting in the
// middle of the front guard; the last few milliseconds of that period are first
// blended, in the decoded buffer itself, into the samples that precede its start,
// so the loop end runs into the loop start the way the recording itself continues,
// whatever the lossy coding did to the two copies of the seam. Working in place
// keeps one decoded copy per sound (five loops at 32 kHz: ~86 MB).

import { audioContextMade, holdAudio, sharedAudioContext } from '../audio/audioOutput';
import { fetchSoundBytes, type PcmBuffer } from '../audio/soundData';

const FILE_RATE = 48000;
const PRIMING = 1024;
const GUARD = 2048;
const QUANTUM = 5120;
const SEAM_FADE_SECONDS = 0.02;
const VOLUME_SMOOTHING_SECONDS = 0.015;

// The narrow slices of Web Audio this module uses, so tests can stand in for them.
export interface LoopSource {
  buffer: PcmBuffer | null;
  loop: boolean;
  loopStart: number;
  loopEnd: number;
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
  suspend(): Promise<void>;
  decodeAudioData(data: ArrayBuffer): Promise<PcmBuffer>;
  createBufferSource(): LoopSource;
  createGain(): LoopGain;
}

// Every loop plays through one gain per output, the whole mix's level: the desktop's media
// controls set it (their Volume), under each tile's own volume. Kept by the output it feeds, so
// a gain never joins a node of another context.
let mixLevel = 1;
const mixBuses = new Map<unknown, { ctx: LoopContext; bus: LoopGain }>();

function mixBus(ctx: LoopContext): LoopGain {
  let entry = mixBuses.get(ctx.destination);
  if (!entry) {
    const bus = ctx.createGain();
    bus.gain.value = mixLevel;
    bus.connect(ctx.destination);
    entry = { ctx, bus };
    mixBuses.set(ctx.destination, entry);
  }
  return entry.bus;
}

/** The whole mix's level, 0.0 to 1.0, for every loop now and later. */
export function setMixLevel(level: number): void {
  mixLevel = Math.min(1, Math.max(0, Number.isFinite(level) ? level : mixLevel));
  for (const { ctx, bus } of mixBuses.values())
    bus.gain.setTargetAtTime(mixLevel, ctx.currentTime, VOLUME_SMOOTHING_SECONDS);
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
 * Blends the last `fade` samples of the period [start, start + length) of `data`
 * into the samples just before `start`, in place, so that sample start+length-1
 * leads into sample `start` exactly as data[start - 1] does.
 */
export function blendSeam(data: Float32Array, start: number, length: number, fade: number): void {
  const end = start + length;
  for (let i = end - fade; i < end; i++) {
    const w = (i - (end - fade) + 1) / fade;
    data[i] = data[i] * (1 - w) + data[i - length] * w;
  }
}

/** Where a loop of `period` seconds is after playing `elapsed` seconds from `offset`. */
export function loopPosition(offset: number, elapsed: number, period: number): number {
  if (!(period > 0)) return 0;
  const p = (offset + elapsed) % period;
  return p < 0 ? p + period : p;
}

interface PreparedLoop {
  buffer: PcmBuffer;
  /** Seconds into the buffer; both 0 loops the whole buffer. */
  loopStart: number;
  loopEnd: number;
  period: number;
}

function prepareLoop(decoded: PcmBuffer): PreparedLoop {
  const rate = decoded.sampleRate;
  const region = loopRegion(decoded.duration, rate, decoded.length);
  // Not laid out as above (a foreign file): loop it whole rather than not at all.
  if (!region) return { buffer: decoded, loopStart: 0, loopEnd: 0, period: decoded.duration };
  const fade = Math.round(SEAM_FADE_SECONDS * rate);
  for (let c = 0; c < decoded.numberOfChannels; c++) {
    blendSeam(decoded.getChannelData(c), region.start, region.length, fade);
  }
  return {
    buffer: decoded,
    loopStart: region.start / rate,
    loopEnd: (region.start + region.length) / rate,
    period: region.length / rate,
  };
}

export function createLoopPlayer(src: string, deps: LoopPlayerDeps = {}): LoopPlayer {
  const getContext = deps.context ?? sharedAudioContext;
  const fetchBytes = deps.fetchBytes ?? fetchSoundBytes;

  let context: LoopContext | null = null;
  let gain: LoopGain | null = null;
  let loading: Promise<PreparedLoop | null> | null = null;
  let prepared: PreparedLoop | null = null;
  let source: LoopSource | null = null;
  let wanted = false;
  let disposed = false;
  let volume = 1;
  let offset = 0;
  let startedAt = 0;
  // Keeps the context running from a play until the matching pause.
  let release: (() => void) | null = null;

  function load(ctx: LoopContext): Promise<PreparedLoop | null> {
    loading ??= fetchBytes(src)
      .then((bytes) => ctx.decodeAudioData(bytes))
      .then(prepareLoop)
      .catch((error: unknown) => {
        console.warn(`sound ${src} cannot play:`, error);
        loading = null; // the next play tries again
        return null;
      });
    return loading;
  }

  function start(ctx: LoopContext, loop: PreparedLoop): void {
    if (!gain) {
      gain = ctx.createGain();
      gain.gain.value = volume;
      gain.connect(mixBus(ctx));
    }
    prepared = loop;
    source = ctx.createBufferSource();
    source.buffer = loop.buffer;
    source.loop = true;
    source.loopStart = loop.loopStart;
    source.loopEnd = loop.loopEnd;
    source.connect(gain);
    startedAt = ctx.currentTime;
    source.start(0, loop.loopStart + offset);
  }

  function play(): void {
    if (disposed || wanted) return;
    wanted = true;
    // Making the page's first audio context holds the thread for over half a second in this
    // web view: the click that asks for the first sound gets to draw its tile as playing first.
    if (!deps.context && !audioContextMade()) window.setTimeout(begin, 0);
    else begin();
  }

  function begin(): void {
    if (disposed || !wanted) return;
    try {
      const ctx = (context ??= getContext());
      release ??= holdAudio(ctx);
      void load(ctx).then((loop) => {
        if (loop && wanted && !source && !disposed) start(ctx, loop);
      });
    } catch (error) {
      console.warn(`sound ${src} cannot play:`, error);
    }
  }

  function pause(): void {
    wanted = false;
    release?.();
    release = null;
    if (!source || !context || !prepared) return;
    offset = loopPosition(offset, context.currentTime - startedAt, prepared.period);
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
