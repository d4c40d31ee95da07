type CuesModule = typeof import('./cues');

let played: string[];
let playOutcome: () => Promise<void>;

class FakeAudio {
  volume = 0.5;
  constructor(readonly src: string) {}
  play(): Promise<void> {
    played.push(`${this.src}@${this.volume}`);
    return playOutcome();
  }
}

async function freshCues(fetchImpl: (url: string) => Promise<Response>): Promise<{
  cues: CuesModule;
  fetch: ReturnType<typeof vi.fn>;
}> {
  vi.resetModules();
  const fetchMock = vi.fn(fetchImpl);
  vi.stubGlobal('fetch', fetchMock);
  vi.stubGlobal('Audio', FakeAudio);
  let n = 0;
  Object.defineProperty(URL, 'createObjectURL', { configurable: true, value: () => `blob:cue-${++n}` });
  return { cues: await import('./cues'), fetch: fetchMock };
}

beforeEach(() => {
  played = [];
  playOutcome = () => Promise.resolve();
});
afterEach(() => {
  vi.unstubAllGlobals();
  Reflect.deleteProperty(URL, 'createObjectURL');
});

describe('cues', () => {
  it('fetches each sound once and plays it from a Blob URL at full volume', async () => {
    const { cues, fetch } = await freshCues(async () => new Response('aac'));
    cues.preloadCues();
    await cues.playCue('/check.aac');
    await cues.playCue('/check.aac');
    await cues.playCue('/timetostart.aac');
    expect(fetch.mock.calls.map((c) => c[0])).toEqual(['/check.aac', '/timetostart.aac']);
    expect(played).toEqual(['blob:cue-1@1', 'blob:cue-1@1', 'blob:cue-2@1']);
  });

  it.each([
    ['the fetch fails', () => Promise.reject(new TypeError('Load failed'))],
    ['the asset is missing', async () => new Response('', { status: 404 })],
  ])('skips the cue when %s, and tries again next time', async (_case, failing) => {
    let fail = true;
    const { cues, fetch } = await freshCues(() => (fail ? failing() : Promise.resolve(new Response('aac'))));
    await expect(cues.playCue('/check.aac')).resolves.toBeUndefined();
    expect(played).toEqual([]);

    fail = false;
    await cues.playCue('/check.aac');
    expect(fetch).toHaveBeenCalledTimes(2);
    expect(played).toHaveLength(1);
  });

  it('swallows a refused playback', async () => {
    const { cues } = await freshCues(async () => new Response('aac'));
    playOutcome = () => Promise.reject(new DOMException('denied', 'NotAllowedError'));
    await expect(cues.playCue('/timetostart.aac')).resolves.toBeUndefined();
    expect(played).toHaveLength(1);
  });
});
