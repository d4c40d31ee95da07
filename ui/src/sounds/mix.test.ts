import { afterEach, describe, expect, it } from 'vitest';
import { presenceStore } from '../state/presenceStore';
import { joinMix, pauseMix, playMix, tileChanged } from './mix';

/** A tile as the mix sees it, playing and pausing through the same path a click takes. */
function tile(src: string, name: string) {
  const state = { playing: false };
  const leave = joinMix(src, {
    name,
    play: () => {
      state.playing = true;
      tileChanged(src, true);
    },
    pause: () => {
      state.playing = false;
      tileChanged(src, false);
    },
  });
  const click = () => {
    state.playing = !state.playing;
    tileChanged(src, state.playing);
  };
  return { state, click, leave };
}

const shown = () => presenceStore.getState().mix;
const left: (() => void)[] = [];
afterEach(() => left.splice(0).forEach((leave) => leave()));

describe('the ambient mix', () => {
  it('pauses every playing tile and plays the same tiles again', () => {
    const rain = tile('/rain.aac', 'Rain');
    const fire = tile('/fire.aac', 'Fire');
    const water = tile('/water.aac', 'Water');
    left.push(rain.leave, fire.leave, water.leave);
    rain.click();
    fire.click();
    expect(shown()).toEqual({ sounds: ['Rain', 'Fire'], playing: true });

    pauseMix();
    expect([rain.state.playing, fire.state.playing, water.state.playing]).toEqual([false, false, false]);
    expect(shown()).toEqual({ sounds: ['Rain', 'Fire'], playing: false });

    playMix();
    expect([rain.state.playing, fire.state.playing, water.state.playing]).toEqual([true, true, false]);
    expect(shown()).toEqual({ sounds: ['Rain', 'Fire'], playing: true });
  });

  it('has nothing to play once the tiles are stopped by hand, and a tile played by hand starts a new mix', () => {
    const rain = tile('/rain.aac', 'Rain');
    const fire = tile('/fire.aac', 'Fire');
    left.push(rain.leave, fire.leave);
    rain.click();
    rain.click();
    expect(shown()).toEqual({ sounds: [], playing: false });
    playMix();
    expect(rain.state.playing).toBe(false);

    rain.click();
    pauseMix();
    fire.click();
    expect(shown()).toEqual({ sounds: ['Fire'], playing: true });
    pauseMix();
    playMix();
    expect([rain.state.playing, fire.state.playing]).toEqual([false, true]);
  });

  it('forgets a tile that goes', () => {
    const rain = tile('/rain.aac', 'Rain');
    rain.click();
    rain.leave();
    expect(shown()).toEqual({ sounds: [], playing: false });
  });
});
