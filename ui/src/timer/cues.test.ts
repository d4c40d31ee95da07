import type { Mock } from 'vitest';
import type { PcmBuffer } from '../audio/soundData';

type CuesModule = typeof import('./cues');

// A context that records what it decodes and which buffers it starts.
class FakeContext {
  state = 'suspended';
  destination = { name: 'speakers' };
  decodes: number[] = [];
  started: { buffer: PcmBuffer | null; to: unknown; when?: number }[] = [];
  decode: (bytes: ArrayBuffer) => Promise<PcmBuffer> = async (bytes) =>
    ({ length: bytes.byteLength, duration: 1 }) as unknown as PcmBuffer;
  async resume() {
    this.state = 'running';
  }
  async suspend() {
    this.state = 'suspended';
  }
  decodeAudioData(bytes: ArrayBuffer) {
    this.decodes.push(bytes.byteLength);
    return this.decode(bytes);
  }
  createBufferSource() {
    const record: { buffer: PcmBuffer | null; to: unknown; when?: number } = { buffer: null, to: null };
    return {
      set buffer(b: PcmBuffer | null) {
        record.buffer = b;
      },
      get buffer() {
        return record.buffer;
      },
      connect: (to: unknown) => {
        record.to = to;
      },
      start: (when?: number) => {
        record.when = when;
        this.started.push(record);
      },
    };
  }
}

let ctx: FakeContext;
let makeContext: Mock<() => FakeContext>;

// Each file's bytes differ in length, so a started buffer tells which cue it was.
const BYTES: Record<string, string> = { '/check.aac': 'check', '/timetostart.aac': 'timetostart!' };
const lengthOf = (cue: string) => BYTES[cue].length;

async function freshCues(fetchImpl: (url: string) => Promise<Response> = async (url) => new Response(BYTES[url])) {
  vi.resetModules();
  // A fresh output module too, so holds left by an earlier test do not carry over.
  vi.doMock('../audio/audioOutput', async (importActual) => ({
    ...(await importActual<typeof import('../audio/audioOutput')>()),
    sharedAudioContext: () => makeContext(),
  }));
  ctx = new FakeContext();
  makeContext = vi.fn(() => ctx);
  const fetchMock = vi.fn(fetchImpl);
  vi.stubGlobal('fetch', fetchMock);
  return { cues: (await import('./cues')) as CuesModule, fetch: fetchMock };
}

const startedCues = () => ctx.started.map((s) => (s.buffer as unknown as { length: number }).length);

afterEach(() => {
  vi.unstubAllGlobals();
});

describe('cues', () => {
  it('makes no audio until a phase starts, then decodes both cues once on the shared context', async () => {
    const { cues, fetch } = await freshCues();
    expect(makeContext).not.toHaveBeenCalled();
    expect(fetch).not.toHaveBeenCalled();

    cues.preloadCues();
    cues.preloadCues(); // a second Start
    await vi.waitFor(() => expect(ctx.decodes).toHaveLength(2));
    // Decoding needs no running output: nothing sounds before a phase's end is near.
    expect(ctx.state).toBe('suspended');
    expect(fetch.mock.calls.map((c) => c[0])).toEqual(['/check.aac', '/timetostart.aac']);

    await cues.playCue('/check.aac');
    await cues.playCue('/timetostart.aac');
    await cues.playCue('/check.aac');
    expect(makeContext).toHaveBeenCalledTimes(1);
    expect(ctx.decodes).toHaveLength(2);
    expect(startedCues()).toEqual([lengthOf('/check.aac'), lengthOf('/timetostart.aac'), lengthOf('/check.aac')]);
    // Straight to the output (full volume), from the start, now.
    expect(ctx.started.every((s) => s.to === ctx.destination && s.when === 0)).toBe(true);
  });

  it('runs the output only from shortly before a phase ends until its cue has been heard', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'performance'] });
    try {
      const { cues } = await freshCues();
      const { IDLE_GRACE_MS } = await import('../audio/audioOutput');
      cues.preloadCues();
      await vi.waitFor(() => expect(ctx.decodes).toHaveLength(2));

      const stop = cues.expectCue(performance.now() + 60_000);
      vi.advanceTimersByTime(60_000 - cues.CUE_LEAD_MS - 1);
      expect(ctx.state).toBe('suspended');
      vi.advanceTimersByTime(1);
      expect(ctx.state).toBe('running');

      vi.advanceTimersByTime(cues.CUE_LEAD_MS);
      await cues.playCue('/check.aac');
      stop(); // the run ends with its phase
      expect(startedCues()).toEqual([lengthOf('/check.aac')]);
      // Held for the cue's second and a little more, then the grace.
      vi.advanceTimersByTime(1000 + 250 + IDLE_GRACE_MS - 1);
      expect(ctx.state).toBe('running');
      vi.advanceTimersByTime(1);
      expect(ctx.state).toBe('suspended');

      // A run paused before its end never wakes the output.
      cues.expectCue(performance.now() + 60_000)();
      vi.advanceTimersByTime(120_000);
      expect(ctx.state).toBe('suspended');
    } finally {
      vi.useRealTimers();
    }
  });

  it('plays a cue that was never preloaded', async () => {
    const { cues } = await freshCues();
    await cues.playCue('/timetostart.aac');
    expect(startedCues()).toEqual([lengthOf('/timetostart.aac')]);
  });

  it.each([
    ['the fetch fails', () => Promise.reject(new TypeError('Load failed')), false],
    ['the asset is missing', async () => new Response('', { status: 404 }), false],
    ['the data does not decode', null, true],
  ])('skips the cue when %s, and tries again next time', async (_case, failing, badData) => {
    let fail = true;
    const { cues, fetch } = await freshCues((url) =>
      fail && failing ? failing() : Promise.resolve(new Response(BYTES[url])),
    );
    const decode = ctx.decode;
    ctx.decode = (bytes) =>
      fail && badData ? Promise.reject(new DOMException('bad', 'EncodingError')) : decode(bytes);
    await expect(cues.playCue('/check.aac')).resolves.toBeUndefined();
    expect(ctx.started).toEqual([]);

    fail = false;
    await cues.playCue('/check.aac');
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(startedCues()).toEqual([lengthOf('/check.aac')]);
  });

  it('goes on silently where there is no Web Audio at all', async () => {
    const { cues } = await freshCues();
    makeContext.mockImplementation(() => {
      throw new ReferenceError('AudioContext is not defined');
    });
    expect(() => cues.preloadCues()).not.toThrow();
    await expect(cues.playCue('/check.aac')).resolves.toBeUndefined();
  });
});
