import type { Cue } from './timerLogic';

// The web view's media stack cannot load from the app's own URL scheme, so each cue is fetched
// once and played from a Blob URL. Each cue then keeps one media element, made and loaded when a
// phase starts: a new element per play costs the web view close to a second of pipeline set-up
// before it sounds. Elements are not made at mount, because a media element makes WebKit look
// for the session bus, which it reports on the standard error stream where there is none.
const sources = new Map<Cue, Promise<string | null>>();
const elements = new Map<Cue, HTMLAudioElement>();
const CUES: Cue[] = ['/check.aac', '/timetostart.aac'];

function source(cue: Cue): Promise<string | null> {
  let pending = sources.get(cue);
  if (!pending) {
    pending = fetch(cue)
      .then((response) => {
        if (!response.ok) throw new Error(`${cue}: ${response.status}`);
        return response.blob();
      })
      .then((blob) => URL.createObjectURL(blob))
      .catch(() => {
        // Forget the failure so the next cue tries again.
        sources.delete(cue);
        return null;
      });
    sources.set(cue, pending);
  }
  return pending;
}

function element(cue: Cue, url: string): HTMLAudioElement {
  let audio = elements.get(cue);
  if (!audio) {
    audio = new Audio(url);
    audio.preload = 'auto';
    audio.load();
    elements.set(cue, audio);
  }
  return audio;
}

/** Starts fetching both cues so the first phase end plays without a delay. */
export function preloadCues(): void {
  for (const cue of CUES) void source(cue);
}

/** Makes and loads the cues' media elements; called when a phase starts. */
export async function readyCues(): Promise<void> {
  for (const cue of CUES) {
    const url = await source(cue);
    if (url !== null) element(cue, url);
  }
}

/** Plays `cue` once from its start at full volume. A cue that cannot play is skipped silently. */
export async function playCue(cue: Cue): Promise<void> {
  try {
    const url = await source(cue);
    if (url === null) return;
    const audio = element(cue, url);
    audio.currentTime = 0;
    audio.volume = 1;
    await audio.play();
  } catch {
    // No sound device, autoplay refused, undecodable data: the timer goes on without the cue.
  }
}
