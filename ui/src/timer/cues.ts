import type { Cue } from './timerLogic';

// The web view's media stack cannot load from the app's own URL scheme, so each cue is fetched
// once and played from a Blob URL. Each cue keeps one media element, loaded ahead of time: a new
// element per play costs the web view close to a second of pipeline set-up before it sounds.
const players = new Map<Cue, Promise<HTMLAudioElement | null>>();

function player(cue: Cue): Promise<HTMLAudioElement | null> {
  let pending = players.get(cue);
  if (!pending) {
    pending = fetch(cue)
      .then((response) => {
        if (!response.ok) throw new Error(`${cue}: ${response.status}`);
        return response.blob();
      })
      .then((blob) => {
        const audio = new Audio(URL.createObjectURL(blob));
        audio.preload = 'auto';
        audio.load();
        return audio;
      })
      .catch(() => {
        // Forget the failure so the next cue tries again.
        players.delete(cue);
        return null;
      });
    players.set(cue, pending);
  }
  return pending;
}

/** Starts loading both cues so the first phase end plays without a delay. */
export function preloadCues(): void {
  void player('/check.aac');
  void player('/timetostart.aac');
}

/** Plays `cue` once from its start at full volume. A cue that cannot play is skipped silently. */
export async function playCue(cue: Cue): Promise<void> {
  try {
    const audio = await player(cue);
    if (audio === null) return;
    audio.currentTime = 0;
    audio.volume = 1;
    await audio.play();
  } catch {
    // No sound device, autoplay refused, undecodable data: the timer goes on without the cue.
  }
}
