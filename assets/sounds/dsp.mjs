// Small signal-processing kit for the sound generators. Everything is seeded, so
// the same script run twice writes the same samples.

export const RATE = 48000;

// mulberry32: tiny, fast and good enough for noise and event scheduling.
export function makeRng(seed) {
  let a = seed >>> 0;
  const next = () => {
    a = (a + 0x6d2b79f5) >>> 0;
    let t = a;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  return {
    next,
    uniform: (lo, hi) => lo + (hi - lo) * next(),
    // Log-uniform: drop sizes, loudness and pitch spread look natural this way.
    logUniform: (lo, hi) => lo * Math.pow(hi / lo, next()),
    white: () => 2 * next() - 1,
    pick: (items) => items[Math.floor(next() * items.length)],
    // Exponential waiting time of a Poisson process with the given rate per second.
    wait: (ratePerSecond) => (-Math.log(1 - next()) / ratePerSecond) * RATE,
  };
}

export function seconds(s) {
  return Math.round(s * RATE);
}

export function whiteNoise(rng, n) {
  const out = new Float32Array(n);
  for (let i = 0; i < n; i++) out[i] = rng.white();
  return out;
}

// Paul Kellet's refined pink filter: -3 dB/octave within 0.05 dB above 10 Hz.
export function pinkNoise(rng, n) {
  const out = new Float32Array(n);
  let b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
  for (let i = 0; i < n; i++) {
    const w = rng.white();
    b0 = 0.99886 * b0 + w * 0.0555179;
    b1 = 0.99332 * b1 + w * 0.0750759;
    b2 = 0.969 * b2 + w * 0.153852;
    b3 = 0.8665 * b3 + w * 0.3104856;
    b4 = 0.55 * b4 + w * 0.5329522;
    b5 = -0.7616 * b5 - w * 0.016898;
    out[i] = (b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.11;
    b6 = w * 0.115926;
  }
  return out;
}

// Integrated white noise with a leak: -6 dB/octave above ~150 Hz and flat below,
// so it never wanders off into DC the way a pure random walk does.
export function brownNoise(rng, n) {
  const out = new Float32Array(n);
  let last = 0;
  for (let i = 0; i < n; i++) {
    last = (last + 0.02 * rng.white()) / 1.02;
    out[i] = last * 3.5;
  }
  return out;
}

// RBJ cookbook biquad, transposed direct form II. `set` may be called while
// running, which is how the moving filters of the water and wind work.
export class Biquad {
  constructor(type, freq, q = Math.SQRT1_2) {
    this.type = type;
    this.z1 = 0;
    this.z2 = 0;
    this.set(freq, q);
  }

  set(freq, q = this.q) {
    this.q = q;
    const w0 = (2 * Math.PI * Math.min(freq, RATE * 0.45)) / RATE;
    const cos = Math.cos(w0);
    const alpha = Math.sin(w0) / (2 * q);
    let b0, b1, b2;
    if (this.type === 'lowpass') {
      b0 = (1 - cos) / 2; b1 = 1 - cos; b2 = (1 - cos) / 2;
    } else if (this.type === 'highpass') {
      b0 = (1 + cos) / 2; b1 = -(1 + cos); b2 = (1 + cos) / 2;
    } else if (this.type === 'bandpass') {
      b0 = alpha; b1 = 0; b2 = -alpha;
    } else {
      throw new Error(`unknown filter ${this.type}`);
    }
    const a0 = 1 + alpha;
    this.b0 = b0 / a0; this.b1 = b1 / a0; this.b2 = b2 / a0;
    this.a1 = (-2 * cos) / a0; this.a2 = (1 - alpha) / a0;
  }

  tick(x) {
    const y = this.b0 * x + this.z1;
    this.z1 = this.b1 * x - this.a1 * y + this.z2;
    this.z2 = this.b2 * x - this.a2 * y;
    return y;
  }

  run(buf) {
    for (let i = 0; i < buf.length; i++) buf[i] = this.tick(buf[i]);
    return buf;
  }
}

export function filter(buf, type, freq, q) {
  return new Biquad(type, freq, q).run(buf);
}

// A slowly wandering control signal: random knots every `period` seconds (with
// some jitter) joined by cosine interpolation, so it has no corners to hear.
export function wander(rng, n, period, lo, hi) {
  const out = new Float32Array(n);
  let t0 = 0;
  let v0 = rng.uniform(lo, hi);
  while (t0 < n) {
    const len = Math.max(1, seconds(period * rng.uniform(0.6, 1.4)));
    const v1 = rng.uniform(lo, hi);
    for (let i = 0; i < len && t0 + i < n; i++) {
      const k = (1 - Math.cos((Math.PI * i) / len)) / 2;
      out[t0 + i] = v0 + (v1 - v0) * k;
    }
    t0 += len;
    v0 = v1;
  }
  return out;
}

export function rms(buf) {
  let s = 0;
  for (let i = 0; i < buf.length; i++) s += buf[i] * buf[i];
  return Math.sqrt(s / buf.length);
}

export function scaleTo(buf, targetRms) {
  const g = targetRms / (rms(buf) || 1);
  for (let i = 0; i < buf.length; i++) buf[i] *= g;
  return buf;
}

export function db(x) {
  return Math.pow(10, x / 20);
}

export function mixInto(dst, src, gain = 1) {
  for (let i = 0; i < dst.length; i++) dst[i] += src[i] * gain;
  return dst;
}

// Makes a bed of length n + fade periodic with period n: the tail past n is
// faded into the head with an equal-power curve (the layers are noise, so their
// powers add). The result joins its own start without a seam.
export function foldLoop(buf, n) {
  const fade = buf.length - n;
  if (fade <= 0) throw new Error('foldLoop needs a rendered tail');
  const out = buf.slice(0, n);
  for (let i = 0; i < fade; i++) {
    const th = ((i + 0.5) / fade) * (Math.PI / 2);
    out[i] = buf[i] * Math.sin(th) + buf[n + i] * Math.cos(th);
  }
  return out;
}

// Adds `src` to a circular buffer starting at `at`: events near the end of the
// loop spill over into its start, so scheduled sounds are periodic by design.
export function addWrapped(dst, src, at, gain = 1) {
  const n = dst.length;
  let j = ((Math.round(at) % n) + n) % n;
  for (let i = 0; i < src.length; i++) {
    dst[j] += src[i] * gain;
    if (++j === n) j = 0;
  }
}

// Freeverb (Jezar's public-domain design), one channel: eight damped combs in
// parallel, four allpasses in series. Tunings are scaled from 44.1 kHz.
export class Reverb {
  constructor({ room = 0.7, damp = 0.4, spread = 0 } = {}) {
    const scale = RATE / 44100;
    const combs = [1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617];
    const allpasses = [556, 441, 341, 225];
    this.combs = combs.map((d) => ({
      buf: new Float32Array(Math.round((d + spread) * scale)),
      i: 0,
      store: 0,
    }));
    this.allpasses = allpasses.map((d) => ({
      buf: new Float32Array(Math.round((d + spread) * scale)),
      i: 0,
    }));
    this.feedback = room * 0.28 + 0.7;
    this.damp = damp * 0.4;
  }

  tick(x) {
    const input = x * 0.015;
    let out = 0;
    for (const c of this.combs) {
      const y = c.buf[c.i];
      c.store = y * (1 - this.damp) + c.store * this.damp;
      c.buf[c.i] = input + c.store * this.feedback;
      if (++c.i === c.buf.length) c.i = 0;
      out += y;
    }
    for (const a of this.allpasses) {
      const b = a.buf[a.i];
      a.buf[a.i] = out + b * 0.5;
      out = b - out;
      if (++a.i === a.buf.length) a.i = 0;
    }
    return out;
  }
}

// Reverb of a periodic signal that is itself periodic: run two periods and keep
// the second, whose start already carries the tail of the end of the first.
// Returns the wet signal alone, scaled to `wetDb` relative to the dry signal's RMS.
export function reverbWrapped(buf, options, wetDb) {
  const n = buf.length;
  const rv = new Reverb(options);
  const wet = new Float32Array(n);
  for (let pass = 0; pass < 2; pass++) {
    for (let i = 0; i < n; i++) {
      const y = rv.tick(buf[i]);
      if (pass === 1) wet[i] = y;
    }
  }
  return scaleTo(wet, rms(buf) * db(wetDb));
}

export function equalPowerPan(pan) {
  const th = ((pan + 1) / 2) * (Math.PI / 2);
  return [Math.cos(th), Math.sin(th)];
}
