/// <reference types="node" />
// The shipped sound files against what the page expects of them: AAC-LC in ADTS
// frames at 48 kHz, and for the loops a length from which the player recovers
// exactly the period the generator wrote (assets/sounds/loops.json).
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { CONTEXT_RATE } from './audioOutput';
import { loopRegion } from './loopPlayer';

// Plain paths: under jsdom, URL objects are not the ones node:fs accepts.
const publicDir = join(import.meta.dirname, '../../public');
const loops = JSON.parse(
  readFileSync(join(import.meta.dirname, '../../../assets/sounds/loops.json'), 'utf8'),
) as Record<string, { channels: number; loopSamples: number }>;

interface AdtsSummary {
  frames: number;
  profiles: Set<number>;
  rates: Set<number>;
  channels: Set<number>;
}

function readAdts(bytes: Uint8Array): AdtsSummary {
  const summary: AdtsSummary = { frames: 0, profiles: new Set(), rates: new Set(), channels: new Set() };
  let at = 0;
  while (at < bytes.length) {
    if (bytes[at] !== 0xff || (bytes[at + 1] & 0xf0) !== 0xf0) throw new Error(`no ADTS sync at byte ${at}`);
    summary.profiles.add(bytes[at + 2] >> 6);
    summary.rates.add((bytes[at + 2] >> 2) & 0x0f);
    summary.channels.add(((bytes[at + 2] & 0x01) << 2) | (bytes[at + 3] >> 6));
    const frameLength = ((bytes[at + 3] & 0x03) << 11) | (bytes[at + 4] << 3) | (bytes[at + 5] >> 5);
    if (frameLength < 7) throw new Error(`bad frame length at byte ${at}`);
    at += frameLength;
    summary.frames++;
  }
  if (at !== bytes.length) throw new Error('last frame runs past the end of the file');
  return summary;
}

const AAC_LC = 1; // ADTS profile field: object type minus one
const RATE_48K = 3; // sampling frequency index

describe('shipped sounds', () => {
  it.each([
    ['brownnoise', 2],
    ['rain', 2],
    ['water', 2],
    ['nature', 1],
    ['fire', 2],
    ['check', 2],
    ['timetostart', 2],
    ['click', 2],
  ])('%s.aac is AAC-LC in ADTS, 48 kHz, %i channel(s)', (name, channels) => {
    const adts = readAdts(readFileSync(join(publicDir, `${name}.aac`)));
    expect(adts.frames).toBeGreaterThan(1);
    expect([...adts.profiles]).toEqual([AAC_LC]);
    expect([...adts.rates]).toEqual([RATE_48K]);
    expect([...adts.channels]).toEqual([channels]);
  });

  it.each(Object.entries(loops))('%s loops over exactly the period it was written with', (name, loop) => {
    const { frames } = readAdts(readFileSync(join(publicDir, `${name}.aac`)));
    // Decoders hand back every frame, priming included; the page's context resamples to its
    // own rate, and the sound server's usual rate is 44.1 kHz.
    for (const rate of [48000, 44100, CONTEXT_RATE]) {
      const length = Math.round(((frames * 1024) / 48000) * rate);
      const region = loopRegion(length / rate, rate, length);
      expect(region?.length).toBe((loop.loopSamples * rate) / 48000);
    }
  });
});
