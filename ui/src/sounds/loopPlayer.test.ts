import type { PcmBuffer } from '../audio/soundData';
import { deferred } from '../test/deferred';
import {
  createLoopPlayer,
  setMixLevel,
  loopPosition,
  loopRegion,
  blendSeam,
  type LoopContext,
  type LoopGain,
  type LoopSource,
} from './loopPlayer';

class FakeBuffer implements PcmBuffer {
  private readonly data: Float32Array[];
  constructor(
    readonly numberOfChannels: number,
    readonly length: number,
    readonly sampleRate: number,
  ) {
    this.data = Array.from({ length: numberOfChannels }, () => new Float32Array(length));
  }
  get duration() {
    return this.length / this.sampleRate;
  }
  getChannelData(c: number) {
    return this.data[c];
  }
}

class FakeSource implements LoopSource {
  buffer: PcmBuffer | null = null;
  loop = false;
  loopStart = 0;
  loopEnd = 0;
  startedWith: [number | undefined, number | undefined] | null = null;
  stopped = false;
  connect() {}
  disconnect() {}
  start(when?: number, offset?: number) {
    this.startedWith = [when, offset];
  }
  stop() {
    this.stopped = true;
  }
}

class FakeContext implements LoopContext {
  currentTime = 0;
  state = 'suspended';
  destination = {};
  sources: FakeSource[] = [];
  gains: { target: number; value: number; to?: unknown }[] = [];
  constructor(private readonly decoded: () => PcmBuffer) {}
  async resume() {
    this.state = 'running';
  }
  async suspend() {
    this.state = 'suspended';
  }
  async decodeAudioData() {
    return this.decoded();
  }
  createBufferSource() {
    const s = new FakeSource();
    this.sources.push(s);
    return s;
  }
  createGain(): LoopGain {
    const record: { target: number; value: number; to?: unknown } = { target: NaN, value: 1 };
    this.gains.push(record);
    return {
      gain: {
        get value() {
          return record.value;
        },
        set value(v: number) {
          record.value = v;
          record.target = v;
        },
        setTargetAtTime(v: number) {
          record.target = v;
        },
      },
      connect(destination: unknown) {
        record.to = destination;
      },
      disconnect() {},
    };
  }
  get playing() {
    return this.sources.filter((s) => s.startedWith && !s.stopped);
  }
}

// A loop file as make-sounds.sh writes it, decoded: priming, guard, loop, guard.
const RATE = 48000;
function decodedLoopFile(loopSamples: number, rate = RATE, priming = 1024) {
  const length = Math.round(((priming + 2 * 2048 + loopSamples) / RATE) * rate);
  const b = new FakeBuffer(2, length, rate);
  for (let c = 0; c < 2; c++) b.getChannelData(c).forEach((_, i, d) => (d[i] = Math.sin(i * (c + 1) * 1e-3)));
  return b;
}

const PERIOD_SAMPLES = 15360 * 31; // 9.92 s, whole samples at 44.1 and 32 kHz
const PERIOD = PERIOD_SAMPLES / RATE;

type FetchBytes = (src: string) => Promise<ArrayBuffer>;

function setup(fetchBytes: FetchBytes = vi.fn<FetchBytes>(async () => new ArrayBuffer(8))) {
  const ctx = new FakeContext(() => decodedLoopFile(PERIOD_SAMPLES));
  const player = createLoopPlayer('/rain.aac', { context: () => ctx, fetchBytes });
  return { ctx, player, fetchBytes };
}

const settle = () => new Promise((r) => setTimeout(r, 0));

describe('loopPosition', () => {
  it.each([
    [0, 5, 10, 5],
    [7, 8, 10, 5], // across the seam
    [7, 25, 10, 2], // several times round
    [9.5, 0.5, 10, 0], // exactly on the seam
    [3, 0, 10, 3],
  ])('from %s playing %s s of a %s s loop is at %s', (offset, elapsed, period, expected) => {
    expect(loopPosition(offset, elapsed, period)).toBeCloseTo(expected, 9);
  });
});

describe('loopRegion', () => {
  it.each([
    ['48 kHz, priming kept', 48000, 1024],
    ['44.1 kHz, priming kept', 44100, 1024],
    ['48 kHz, priming trimmed by the decoder', 48000, 0],
    ['44.1 kHz, priming trimmed by the decoder', 44100, 0],
    ['32 kHz, priming kept', 32000, 1024],
    ['32 kHz, priming trimmed by the decoder', 32000, 0],
  ])('recovers the exact period at %s', (_, rate, priming) => {
    const b = decodedLoopFile(PERIOD_SAMPLES, rate, priming);
    const region = loopRegion(b.duration, b.sampleRate, b.length)!;
    expect(region.length).toBe((PERIOD_SAMPLES * rate) / RATE);
    // The period taken must lie inside the periodic stretch (front guard to back guard).
    const contentStart = Math.round((priming / RATE) * rate);
    expect(region.start).toBeGreaterThanOrEqual(contentStart);
    expect(region.start + region.length).toBeLessThanOrEqual(b.length);
  });

  it('gives up on a short sound that is not laid out as a loop', () => {
    const cue = new FakeBuffer(2, 4000, RATE);
    expect(loopRegion(cue.duration, cue.sampleRate, cue.length)).toBeNull();
  });
});

describe('blendSeam', () => {
  it('makes the period end on the sample before its start, so the wrap continues the recording', () => {
    // A sine of period n whose later copy is shifted by 0.05 from index 110 on, as two
    // lossy-coded copies of the same stretch differ. Looping [50, 150) as it stands
    // would jump by 0.05 at the wrap.
    const n = 100;
    const fade = 20;
    const wave = (i: number) => Math.sin((2 * Math.PI * i) / n);
    const original = Float32Array.from({ length: 300 }, (_, i) => wave(i) + (i >= 110 ? 0.05 : 0));
    const data = original.slice();
    blendSeam(data, 50, n, fade);
    const loop = data.subarray(50, 150);
    expect(loop[n - 1]).toBe(original[49]);
    expect(data.subarray(0, 50 + n - fade)).toEqual(original.subarray(0, 50 + n - fade));
    expect(data.subarray(150)).toEqual(original.subarray(150));
    for (let i = 0; i < n; i++) {
      if (i === 59) continue; // the recording's own step at index 110
      const step = loop[(i + 1) % n] - loop[i];
      const ideal = wave(50 + i + 1) - wave(50 + i);
      expect(Math.abs(step - ideal)).toBeLessThan(0.05 / fade + 1e-6);
    }
  });
});

describe('createLoopPlayer', () => {
  it('loads nothing until the first play, and then only once', async () => {
    const { ctx, player, fetchBytes } = setup();
    expect(fetchBytes).not.toHaveBeenCalled();
    player.play();
    await settle();
    expect(ctx.state).toBe('running');
    player.pause();
    player.play();
    await settle();
    expect(fetchBytes).toHaveBeenCalledTimes(1);
    expect(fetchBytes).toHaveBeenCalledWith('/rain.aac');
    expect(ctx.playing).toHaveLength(1);
  });

  it('loops one exact period of the file, starting at the start of that period', async () => {
    const { ctx, player } = setup();
    player.play();
    await settle();
    const [source] = ctx.sources;
    expect(source.loop).toBe(true);
    expect(source.loopStart).toBeGreaterThan(0);
    expect((source.loopEnd - source.loopStart) * RATE).toBeCloseTo(PERIOD_SAMPLES, 6);
    expect(source.startedWith).toEqual([0, source.loopStart]);
    // The seam was blended: the loop's last sample is the one that precedes its first.
    const untouched = decodedLoopFile(PERIOD_SAMPLES);
    const [first, end] = [Math.round(source.loopStart * RATE), Math.round(source.loopEnd * RATE)];
    for (let c = 0; c < 2; c++) {
      expect(source.buffer!.getChannelData(c)[end - 1]).toBe(untouched.getChannelData(c)[first - 1]);
    }
  });

  it('resumes where it was paused, also after passing the seam', async () => {
    const { ctx, player } = setup();
    ctx.currentTime = 2;
    player.play();
    await settle();
    ctx.currentTime = 2 + 7;
    player.pause();
    expect(ctx.sources[0].stopped).toBe(true);

    ctx.currentTime = 40; // time spent paused does not count
    player.play();
    await settle();
    const loopStart = ctx.sources[0].loopStart;
    expect(ctx.sources[1].startedWith![1]).toBeCloseTo(loopStart + 7, 9);

    ctx.currentTime = 40 + 8; // 7 + 8 = 15 s: once round the loop and 15 - PERIOD into it
    player.pause();
    player.play();
    await settle();
    expect(ctx.sources[2].startedWith![1]).toBeCloseTo(loopStart + 15 - PERIOD, 9);
    expect(ctx.playing).toHaveLength(1);
  });

  it('does not start when paused again before the sound has loaded', async () => {
    const bytes = deferred<ArrayBuffer>();
    const { ctx, player } = setup(() => bytes.promise);
    player.play();
    player.pause();
    bytes.resolve(new ArrayBuffer(8));
    await settle();
    expect(ctx.sources).toHaveLength(0);
    player.play();
    await settle();
    expect(ctx.playing).toHaveLength(1);
  });

  it('maps the volume onto the gain, also when set before the first play', async () => {
    const { ctx, player } = setup();
    player.setVolume(0.37);
    player.play();
    await settle();
    expect(ctx.gains[0].target).toBeCloseTo(0.37);
    player.setVolume(0);
    expect(ctx.gains[0].target).toBe(0);
    expect(ctx.playing).toHaveLength(1); // silent, still playing
  });

  it('plays every loop through one gain for the whole mix, which the mix level sets', async () => {
    const { ctx, player } = setup();
    const other = createLoopPlayer('/sounds/fire.m4a', {
      context: () => ctx,
      fetchBytes: async () => new ArrayBuffer(8),
    });
    player.setVolume(0.5);
    player.play();
    other.play();
    await settle();
    const buses = ctx.gains.filter((g) => g.to === ctx.destination);
    expect(buses).toHaveLength(1);
    expect(ctx.gains.filter((g) => g.to !== ctx.destination)).toHaveLength(2);
    try {
      setMixLevel(0.25);
      expect(buses[0].target).toBe(0.25);
      // A tile's own volume is left as it was, under the mix's.
      expect(ctx.gains[0].target).toBeCloseTo(0.5);
      setMixLevel(3);
      expect(buses[0].target).toBe(1);
      setMixLevel(-1);
      expect(buses[0].target).toBe(0);
    } finally {
      setMixLevel(1);
      other.dispose();
    }
  });

  it('stays silent without throwing when the sound cannot load, and tries again on the next play', async () => {
    const warn = vi.spyOn(console, 'warn').mockImplementation(() => {});
    const fetchBytes = vi
      .fn<FetchBytes>()
      .mockRejectedValueOnce(new Error('404'))
      .mockResolvedValue(new ArrayBuffer(8));
    const { ctx, player } = setup(fetchBytes);
    expect(() => player.play()).not.toThrow();
    await settle();
    expect(ctx.sources).toHaveLength(0);
    expect(warn).toHaveBeenCalled();
    player.pause();
    player.play();
    await settle();
    expect(fetchBytes).toHaveBeenCalledTimes(2);
    expect(ctx.playing).toHaveLength(1);
  });

  it('stops for good when disposed', async () => {
    const { ctx, player } = setup();
    player.play();
    await settle();
    player.dispose();
    player.play();
    await settle();
    expect(ctx.playing).toHaveLength(0);
  });
});

describe('the page-wide audio context', () => {
  it('is made only after the click that first asks for a sound, and not if paused at once', async () => {
    const made: FakeContext[] = [];
    vi.stubGlobal(
      'AudioContext',
      vi.fn(function () {
        const ctx = new FakeContext(() => decodedLoopFile(PERIOD_SAMPLES));
        made.push(ctx);
        return ctx;
      }),
    );
    const fetchBytes = vi.fn<FetchBytes>(async () => new ArrayBuffer(8));
    const rain = createLoopPlayer('/rain.aac', { fetchBytes });
    rain.play();
    rain.pause();
    await settle();
    expect(made).toHaveLength(0);

    rain.play();
    expect(made).toHaveLength(0); // not inside the click
    await settle();
    await settle();
    expect(made).toHaveLength(1);
    expect(made[0].playing).toHaveLength(1);

    // Once it exists, the next sound starts inside its click.
    const fire = createLoopPlayer('/fire.aac', { fetchBytes });
    fire.play();
    expect(fetchBytes).toHaveBeenLastCalledWith('/fire.aac');
    vi.unstubAllGlobals();
  });
});
