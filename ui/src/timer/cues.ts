import type { Cue } from './timerLogic';

// The web view's media stack cannot load from the app's own URL scheme, so each cue is fetched
// once and played from a Blob URL.
const sources = new Map<Cue, Promise<string | null>>();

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

/** Starts loading both cues so the first phase end plays without a delay. */
export function preloadCues(): void {
  void source('/check.aac');
  void source('/timetostart.aac');
}

/** Plays `cue` once from its start at full volume. A cue that cannot play is skipped silently. */
export async function playCue(cue: Cue): Promise<void> {
  try {
    const url = await source(cue);
    if (url === null) return;
    const audio = new Audio(url);
    audio.volume = 1;
    await audio.play();
  } catch {
    // No sound device, autoplay refused, undecodable data: the timer goes on without the cue.
  }
}
