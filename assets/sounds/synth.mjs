// Renders one of Kelvra's sounds as raw 32-bit float PCM, 48 kHz, interleaved.
//
//   node synth.mjs <name> <out.f32>     prints {"channels":…,"loopSamples":…,"guard":…}
//
// Ambient loops are written as [last GUARD samples of the loop][the loop][first
// GUARD samples of the loop]: a periodic stretch of one extra GUARD on each side.
// The player loops over exactly `loopSamples` starting anywhere inside the front
// guard, so the encoder's priming and padding (or a decoder that trims them) only
// shift where the loop starts, never what the seam sounds like.
import { writeFileSync } from 'node:fs';
import {
  RATE, makeRng, seconds, whiteNoise, pinkNoise, brownNoise, Biquad, filter, wander, rms,
  scaleTo, db, mixInto, foldLoop, addWrapped, reverbWrapped, equalPowerPan,
} from './dsp.mjs';

export const GUARD = 2048;
// Loop lengths are whole multiples of this many samples: 15360 = lcm(1024, 160, 3),
// a whole number of AAC frames and a whole number of samples at 44.1 kHz and at the
// 32 kHz the page decodes to.
export const QUANTUM = 15360;
const FOLD = seconds(4);

function loopLength(approxSeconds) {
  return Math.round((approxSeconds * RATE) / QUANTUM) * QUANTUM;
}

// ---------------------------------------------------------------- brown noise

function brownnoise() {
  const n = loopLength(64);
  const rng = makeRng(0xb40e);
  const channels = [0, 1].map(() => {
    const x = brownNoise(rng, n + FOLD);
    filter(x, 'highpass', 28);
    filter(x, 'highpass', 28);
    // Takes the edge off the top end; brown noise should feel like a distant roar.
    filter(x, 'lowpass', 2400, 0.6);
    return foldLoop(x, n);
  });
  // A little of each side in the other: a wide but not hollow stereo image.
  const [l, r] = channels;
  for (let i = 0; i < n; i++) {
    const a = l[i], b = r[i];
    l[i] = a * 0.92 + b * 0.28;
    r[i] = b * 0.92 + a * 0.28;
  }
  return { n, channels };
}

// ----------------------------------------------------------------------- rain

// One drop hitting a surface: a tiny noise tick through a resonance, plus for the
// larger ones the rising "plink" of the air bubble it traps.
function raindrop(rng, size) {
  const len = seconds(0.06 + 0.05 * size);
  const out = new Float32Array(len);
  const f = rng.logUniform(1800, 7000) * (1.15 - 0.5 * size);
  const bp = new Biquad('bandpass', f, rng.uniform(1.2, 3));
  const tau = seconds(0.0015 + 0.006 * size * rng.next());
  const tick = seconds(0.0004 + 0.0012 * rng.next());
  for (let i = 0; i < len; i++) {
    const e = i < tick ? 1 : Math.exp(-(i - tick) / tau);
    out[i] = bp.tick(rng.white() * e) * 2.5;
  }
  if (size > 0.55) {
    const f0 = rng.logUniform(900, 2600);
    const rise = rng.uniform(1.15, 1.6);
    const bubbleTau = seconds(rng.uniform(0.008, 0.022));
    const start = seconds(rng.uniform(0.001, 0.004));
    let phase = 0;
    for (let i = start; i < len; i++) {
      const t = i - start;
      const k = Math.min(1, t / (4 * bubbleTau));
      phase += (2 * Math.PI * f0 * (1 + (rise - 1) * k)) / RATE;
      const attack = Math.min(1, t / seconds(0.0008));
      out[i] += Math.sin(phase) * attack * Math.exp(-t / bubbleTau) * 0.35 * size;
    }
  }
  return out;
}

function rain() {
  const n = loopLength(72);
  const rng = makeRng(0x7a1e);
  const swell = wander(rng, n + FOLD, 9, 0.8, 1.12);

  const bed = [0, 1].map(() => {
    const x = pinkNoise(rng, n + FOLD);
    filter(x, 'highpass', 280);
    filter(x, 'lowpass', 7500, 0.6);
    filter(x, 'lowpass', 9000);
    const wash = brownNoise(rng, n + FOLD);
    filter(wash, 'lowpass', 500);
    mixInto(x, scaleTo(wash, rms(x) * db(-8)));
    for (let i = 0; i < x.length; i++) x[i] *= swell[i];
    return foldLoop(x, n);
  });

  // Drops are scheduled in loop time and wrap around, so they need no folding.
  const drops = [new Float32Array(n), new Float32Array(n)];
  const layers = [
    { rate: 420, size: [0, 0.35], gain: [-34, -18] },
    { rate: 60, size: [0.3, 0.7], gain: [-24, -10] },
    { rate: 4, size: [0.6, 1], gain: [-14, -5] },
  ];
  for (const layer of layers) {
    for (let t = rng.wait(layer.rate); t < n; t += rng.wait(layer.rate)) {
      const s = raindrop(rng, rng.uniform(...layer.size));
      const [gl, gr] = equalPowerPan(rng.uniform(-0.9, 0.9));
      const g = db(rng.uniform(...layer.gain));
      addWrapped(drops[0], s, t, g * gl);
      addWrapped(drops[1], s, t, g * gr);
    }
  }
  const dropLevel = rms(bed[0]) * db(-3);
  const wetL = reverbWrapped(drops[0], { room: 0.55, damp: 0.6 }, -10);
  const wetR = reverbWrapped(drops[1], { room: 0.55, damp: 0.6, spread: 23 }, -10);
  const g = dropLevel / rms(drops[0]);
  const channels = bed.map((b, c) => {
    mixInto(b, c === 0 ? drops[0] : drops[1], g);
    mixInto(b, c === 0 ? wetL : wetR, g);
    return filter(b, 'lowpass', 11000);
  });
  return { n, channels };
}

// ---------------------------------------------------------------------- water

// A bubble rising in running water: a short sine whose pitch climbs as it decays.
function bubble(rng) {
  const f0 = rng.logUniform(260, 1400);
  const rise = rng.uniform(1.3, 2.4);
  const dur = rng.uniform(0.02, 0.07);
  const len = seconds(dur);
  const out = new Float32Array(len);
  let phase = 0;
  for (let i = 0; i < len; i++) {
    const k = i / len;
    phase += (2 * Math.PI * f0 * Math.pow(rise, k)) / RATE;
    const attack = Math.min(1, i / seconds(0.002));
    out[i] = Math.sin(phase) * attack * Math.exp(-4 * k) * (1 - k);
  }
  return out;
}

function water() {
  const n = loopLength(80);
  const rng = makeRng(0x3a7e);
  // Three bands of noise whose centres and levels drift on their own clocks:
  // the low body of the stream, the rushing middle and the bright spray.
  const bands = [
    { f: [140, 380], q: 0.8, period: 7, gain: [0.6, 1.1], db: -2 },
    { f: [450, 1500], q: 1.4, period: 4, gain: [0.4, 1.1], db: 0 },
    { f: [1800, 4800], q: 1.1, period: 2.5, gain: [0.3, 1], db: -6 },
  ];
  const channels = [0, 1].map(() => {
    const out = new Float32Array(n + FOLD);
    for (const band of bands) {
      const x = whiteNoise(rng, n + FOLD);
      const centre = wander(rng, n + FOLD, band.period, Math.log(band.f[0]), Math.log(band.f[1]));
      const level = wander(rng, n + FOLD, band.period * 0.7, ...band.gain);
      const bp = new Biquad('bandpass', band.f[0], band.q);
      const bp2 = new Biquad('bandpass', band.f[0], band.q);
      for (let i = 0; i < x.length; i++) {
        if ((i & 31) === 0) {
          bp.set(Math.exp(centre[i]));
          bp2.set(Math.exp(centre[i]));
        }
        x[i] = bp2.tick(bp.tick(x[i])) * level[i];
      }
      mixInto(out, scaleTo(x, db(band.db)));
    }
    return foldLoop(out, n);
  });

  // Babble: bubbles arrive in clusters, the way water breaks over stones.
  const babble = [new Float32Array(n), new Float32Array(n)];
  const busy = wander(rng, n, 1.5, 0.2, 1);
  for (let t = rng.wait(55); t < n; t += rng.wait(55)) {
    if (rng.next() > busy[Math.floor(t)]) continue;
    const [gl, gr] = equalPowerPan(rng.uniform(-0.8, 0.8));
    const g = db(rng.uniform(-26, -6));
    const s = bubble(rng);
    addWrapped(babble[0], s, t, g * gl);
    addWrapped(babble[1], s, t, g * gr);
  }
  const level = rms(channels[0]) * db(-9) / rms(babble[0]);
  const wet = [
    reverbWrapped(babble[0], { room: 0.6, damp: 0.5 }, -6),
    reverbWrapped(babble[1], { room: 0.6, damp: 0.5, spread: 23 }, -6),
  ];
  channels.forEach((c, i) => {
    mixInto(c, babble[i], level);
    mixInto(c, wet[i], level);
    filter(c, 'highpass', 40);
    filter(c, 'lowpass', 12000);
  });
  return { n, channels };
}

// --------------------------------------------------------------------- nature

// One bird note: a sine following a pitch path, with a soft envelope, a touch of
// second harmonic and optional fast warble. `path(k)` gives Hz for k in [0, 1].
function note(dur, path, { h2 = 0.08, warble = 0, warbleHz = 0, attack = 0.2 } = {}) {
  const len = seconds(dur);
  const out = new Float32Array(len);
  let phase = 0;
  for (let i = 0; i < len; i++) {
    const k = i / len;
    const t = i / RATE;
    const f = path(k) * (1 + warble * Math.sin(2 * Math.PI * warbleHz * t));
    phase += (2 * Math.PI * f) / RATE;
    const env = k < attack ? Math.sin((Math.PI / 2) * (k / attack)) ** 2 : Math.cos((Math.PI / 2) * ((k - attack) / (1 - attack))) ** 1.5;
    out[i] = (Math.sin(phase) + h2 * Math.sin(2 * phase)) * env;
  }
  return out;
}

function glide(a, b, curve = 1) {
  return (k) => a + (b - a) * Math.pow(k, curve);
}

// Each species returns a list of [offset in seconds, samples, gain].
const species = {
  // A fast descending trill that swells and fades.
  warbler(rng, pitch) {
    const count = 8 + Math.floor(rng.next() * 7);
    const gap = rng.uniform(0.05, 0.065);
    const top = 6200 * pitch, bottom = 4000 * pitch;
    const out = [];
    for (let i = 0; i < count; i++) {
      const swell = Math.sin(Math.PI * (i + 0.5) / count) ** 0.6;
      out.push([i * gap, note(0.028, glide(top, bottom, 0.7), { attack: 0.15 }), 0.5 + 0.5 * swell]);
    }
    return out;
  },
  // Two clear whistles, the second lower: "fee-bee".
  whistler(rng, pitch) {
    const hi = 4100 * pitch, lo = 3450 * pitch;
    return [
      [0, note(0.3, glide(hi, hi * 0.97), { h2: 0.03, attack: 0.12 }), 1],
      [0.36, note(0.34, glide(lo * 1.01, lo * 0.985), { h2: 0.03, attack: 0.1, warble: 0.004, warbleHz: 32 }), 0.85],
    ];
  },
  // A carolling phrase of short gliding notes, every phrase its own.
  caroller(rng, pitch) {
    const count = 3 + Math.floor(rng.next() * 4);
    const out = [];
    let t = 0;
    for (let i = 0; i < count; i++) {
      const a = rng.uniform(2000, 3600) * pitch;
      const b = rng.uniform(2000, 3600) * pitch;
      const dur = rng.uniform(0.08, 0.16);
      out.push([t, note(dur, glide(a, b, rng.uniform(0.5, 2)), { h2: 0.15, warble: 0.02, warbleHz: 40 }), rng.uniform(0.7, 1)]);
      t += dur + rng.uniform(0.04, 0.12);
    }
    return out;
  },
  // Sharp "chip" calls in a small group.
  chipper(rng, pitch) {
    const count = 2 + Math.floor(rng.next() * 3);
    const out = [];
    for (let i = 0; i < count; i++) {
      const top = rng.uniform(6000, 7200) * pitch;
      out.push([i * rng.uniform(0.11, 0.2), note(0.018, (k) => top * (1 - 0.35 * Math.abs(2 * k - 1)), { attack: 0.3, h2: 0.05 }), rng.uniform(0.6, 1)]);
    }
    return out;
  },
  // A soft low coo far off: "coo-oo, oo, oo".
  dove(rng, pitch) {
    const f = 560 * pitch;
    return [
      [0, note(0.45, (k) => f * (1 + 0.12 * Math.sin(Math.PI * k)), { h2: 0.25, attack: 0.3 }), 0.8],
      [0.6, note(0.5, glide(f * 1.08, f * 0.96), { h2: 0.25, attack: 0.35 }), 1],
      [1.25, note(0.4, glide(f, f * 0.95), { h2: 0.25, attack: 0.3 }), 0.8],
      [1.8, note(0.4, glide(f, f * 0.94), { h2: 0.25, attack: 0.3 }), 0.7],
    ];
  },
};

function nature() {
  // A minute or more: a bird heard again sooner is the loop giving itself away.
  const n = loopLength(61);
  const rng = makeRng(0xb1d5);

  // Wind: pink noise through a low-pass whose cut-off breathes with the gusts,
  // and a faint rustle of leaves that only shows in the stronger ones.
  const gust = wander(rng, n + FOLD, 5, 0.25, 1);
  const wind = pinkNoise(rng, n + FOLD);
  const lp = new Biquad('lowpass', 400, 0.9);
  const leaves = whiteNoise(rng, n + FOLD);
  const bpLeaves = new Biquad('bandpass', 3500, 0.7);
  const hpWind = new Biquad('highpass', 60);
  for (let i = 0; i < wind.length; i++) {
    if ((i & 31) === 0) lp.set(250 + 650 * gust[i]);
    wind[i] = hpWind.tick(lp.tick(wind[i])) * (0.35 + 0.65 * gust[i]);
    leaves[i] = bpLeaves.tick(leaves[i]) * gust[i] ** 3;
  }
  mixInto(wind, scaleTo(leaves, rms(wind) * db(-14)));
  const bed = foldLoop(wind, n);

  // Birds: bouts at random times from several species and individuals, nearer
  // and farther, so the loop does not sound like one bird on repeat.
  const birds = new Float32Array(n);
  const names = Object.keys(species);
  const weights = { warbler: 3, whistler: 2, caroller: 4, chipper: 3, dove: 1 };
  const pool = names.flatMap((name) => Array(weights[name]).fill(name));
  let last = '';
  for (let t = seconds(0.4); t < n; t += seconds(rng.uniform(0.9, 3.2))) {
    let name = rng.pick(pool);
    if (name === last) name = rng.pick(pool);
    last = name;
    const pitch = rng.uniform(0.92, 1.08);
    const distance = rng.uniform(0, 1);
    const gain = db(-3 - 16 * distance) * (name === 'dove' ? 0.6 : 1);
    const air = new Biquad('lowpass', 13000 - 7000 * distance, 0.7);
    for (const [offset, samples, g] of species[name](rng, pitch)) {
      const s = Float32Array.from(samples, (v) => air.tick(v));
      addWrapped(birds, s, t + seconds(offset), gain * g);
    }
  }
  const wet = reverbWrapped(birds, { room: 0.55, damp: 0.45 }, -9);
  const level = rms(bed) * db(3) / rms(birds);
  mixInto(bed, birds, level);
  mixInto(bed, wet, level);
  return { n, channels: [bed] };
}

// ----------------------------------------------------------------------- fire

// A crackle: a few clicks a millisecond or two apart, each a burst of noise
// ringing in a small resonance, as when sap or a crack in the wood bursts.
function crackle(rng, big) {
  const clicks = 1 + Math.floor(rng.next() * (big ? 5 : 3));
  const len = seconds(0.03);
  const out = new Float32Array(len);
  let at = 0;
  for (let c = 0; c < clicks; c++) {
    const f = big ? rng.logUniform(700, 2500) : rng.logUniform(1800, 7000);
    const bp = new Biquad('bandpass', f, rng.uniform(1.5, 4));
    const tau = seconds(big ? rng.uniform(0.002, 0.006) : rng.uniform(0.0004, 0.0018));
    const g = rng.uniform(0.4, 1);
    for (let i = 0; at + i < len; i++) {
      const e = i < 8 ? i / 8 : Math.exp(-(i - 8) / tau);
      out[at + i] += bp.tick(rng.white() * e) * g * 3;
      if (e < 1e-4 && i > 8) break;
    }
    at += seconds(rng.uniform(0.0008, 0.004));
    if (at >= len) break;
  }
  return out;
}

function fire() {
  const n = loopLength(88);
  const rng = makeRng(0xf1e0);
  // Flames flicker: the rumble's level moves on two clocks, a slow breathing and
  // a quicker unsteadiness.
  const breath = wander(rng, n + FOLD, 4, 0.7, 1.15);
  const flicker = wander(rng, n + FOLD, 0.35, 0.8, 1.2);
  const common = brownNoise(rng, n + FOLD);
  const channels = [0, 1].map(() => {
    const own = brownNoise(rng, n + FOLD);
    const rumble = new Float32Array(n + FOLD);
    for (let i = 0; i < rumble.length; i++) rumble[i] = 0.75 * common[i] + 0.5 * own[i];
    filter(rumble, 'lowpass', 260, 0.8);
    filter(rumble, 'highpass', 35);
    const hiss = pinkNoise(rng, n + FOLD);
    filter(hiss, 'bandpass', 1600, 0.6);
    filter(hiss, 'lowpass', 5000);
    scaleTo(hiss, rms(rumble) * db(-12));
    for (let i = 0; i < rumble.length; i++) {
      const m = breath[i] * flicker[i];
      rumble[i] = rumble[i] * m + hiss[i] * m * m;
    }
    return foldLoop(rumble, n);
  });

  // Crackles come in bursts: a base rate that sometimes flares up.
  const flare = wander(rng, n, 2.5, 0, 1).map((v) => 2 + 28 * v ** 3);
  const crackles = [new Float32Array(n), new Float32Array(n)];
  let t = 0;
  while (t < n) {
    t += rng.wait(flare[Math.floor(t) % n]);
    if (t >= n) break;
    const big = rng.next() < 0.08;
    const s = crackle(rng, big);
    const [gl, gr] = equalPowerPan(rng.uniform(-0.6, 0.6));
    const g = big ? db(rng.uniform(-9, 0)) : db(rng.uniform(-26, -4));
    addWrapped(crackles[0], s, t, g * gl);
    addWrapped(crackles[1], s, t, g * gr);
  }
  const level = rms(channels[0]) * db(-6) / rms(crackles[0]);
  channels.forEach((c, i) => {
    const x = crackles[i];
    const wet = reverbWrapped(x, { room: 0.4, damp: 0.7, spread: 23 * i }, -12);
    for (let j = 0; j < n; j++) {
      // Soft-limit the rare loud crackles so they stay clicks, not peaks.
      const v = (x[j] + wet[j]) * level;
      c[j] += Math.tanh(v * 4) / 4;
    }
    filter(c, 'lowpass', 12000);
  });
  return { n, channels };
}

// ---------------------------------------------------------------------- cues

// A struck bar or bell: partials at the given ratios, each with its own decay.
function strike(out, at, freq, partials, gain, pan = [1, 1]) {
  const start = seconds(at);
  for (const [ratio, amp, decay] of partials) {
    const f = freq * ratio;
    const len = Math.min(out[0].length - start, seconds(decay * 7));
    for (let i = 0; i < len; i++) {
      const t = i / RATE;
      const env = Math.min(1, i / seconds(0.002)) * Math.exp(-t / decay);
      const v = Math.sin(2 * Math.PI * f * t) * amp * env * gain;
      out[0][start + i] += v * pan[0];
      out[1][start + i] += v * pan[1];
    }
  }
}

function fadeTail(channels, dur) {
  const len = seconds(dur);
  for (const c of channels) {
    for (let i = 0; i < len; i++) c[c.length - len + i] *= Math.cos((Math.PI / 2) * (i / len)) ** 2;
  }
}

function finishCue(channels, peakDb) {
  let peak = 0;
  for (const c of channels) for (const v of c) peak = Math.max(peak, Math.abs(v));
  const g = db(peakDb) / peak;
  for (const c of channels) for (let i = 0; i < c.length; i++) c[i] *= g;
  return { n: channels[0].length, channels, cue: true };
}

function addRoom(channels, wetDb) {
  return channels.map((c, i) => {
    const rv = reverbWrapped(c, { room: 0.5, damp: 0.5, spread: 23 * i }, wetDb);
    return mixInto(Float32Array.from(c), rv);
  });
}

// Glockenspiel-like: bright fundamental, inharmonic overtones that die quickly.
const GLOCK = [[1, 1, 0.32], [2.76, 0.32, 0.08], [5.4, 0.12, 0.03], [2, 0.1, 0.2]];
// Marimba-like: a warm bar with the 4th and 10th partials of a tuned bar.
const MARIMBA = [[1, 1, 0.45], [3.93, 0.28, 0.09], [9.8, 0.06, 0.025], [0.5, 0.05, 0.3]];

function check() {
  const len = seconds(1.1);
  let ch = [new Float32Array(len), new Float32Array(len)];
  strike(ch, 0.0, 1567.98, GLOCK, 0.8, equalPowerPan(-0.25)); // G6
  strike(ch, 0.085, 2093.0, GLOCK, 1, equalPowerPan(0.25)); // C7
  ch = addRoom(ch, -14);
  fadeTail(ch, 0.3);
  return finishCue(ch, -3);
}

function timetostart() {
  const len = seconds(2.2);
  let ch = [new Float32Array(len), new Float32Array(len)];
  const notes = [523.25, 659.25, 783.99, 1046.5]; // C5 E5 G5 C6, rising: "let's go"
  notes.forEach((f, i) => {
    strike(ch, i * 0.14, f, MARIMBA, i === 3 ? 1 : 0.75, equalPowerPan(-0.3 + 0.2 * i));
    strike(ch, i * 0.14, f * 2, GLOCK, 0.12, equalPowerPan(-0.3 + 0.2 * i));
  });
  ch = addRoom(ch, -12);
  fadeTail(ch, 0.6);
  return finishCue(ch, -3);
}

function click() {
  const len = seconds(0.05);
  const rng = makeRng(0xc11c);
  const ch = [new Float32Array(len), new Float32Array(len)];
  const bp = new Biquad('bandpass', 3200, 2);
  for (let i = 0; i < len; i++) {
    const t = i / RATE;
    const noise = bp.tick(rng.white() * Math.exp(-t / 0.0006)) * 2;
    const body = Math.sin(2 * Math.PI * 1750 * t) * Math.exp(-t / 0.003) * 0.5;
    const thump = Math.sin(2 * Math.PI * 160 * t) * Math.exp(-t / 0.006) * 0.3;
    const v = (noise + body + thump) * Math.min(1, i / 4);
    ch[0][i] = v;
    ch[1][i] = v;
  }
  fadeTail(ch, 0.01);
  return finishCue(ch, -3);
}

const SOUNDS = { brownnoise, rain, water, nature, fire, check, timetostart, click };

function main() {
  const [name, outPath] = process.argv.slice(2);
  const make = SOUNDS[name];
  if (!make || !outPath) {
    console.error(`usage: node synth.mjs <${Object.keys(SOUNDS).join('|')}> <out.f32>`);
    process.exit(2);
  }
  const { n, channels, cue } = make();
  const guard = cue ? 0 : GUARD;
  const total = n + 2 * guard;
  const out = new Float32Array(total * channels.length);
  for (let i = 0; i < total; i++) {
    const j = (i - guard + n) % n;
    for (let c = 0; c < channels.length; c++) out[i * channels.length + c] = channels[c][j];
  }
  writeFileSync(outPath, Buffer.from(out.buffer));
  console.log(JSON.stringify({ channels: channels.length, loopSamples: cue ? 0 : n, guard }));
}

main();
