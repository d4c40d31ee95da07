// Recording what the program plays into the PulseAudio null sink that scripts/test-e2e.sh starts,
// and measuring it.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

export const SINK = 'kelvra_null';
export const RATE = 48000;

/**
 * Throws unless the sound server with our null sink is reachable: a sound check without it
 * fails, never skips.
 */
export function requireSink() {
  if (!process.env.PULSE_SERVER) throw new Error('no sound server (PULSE_SERVER): run through scripts/test-e2e.sh');
  let sinks;
  try {
    sinks = execFileSync('pactl', ['list', 'short', 'sinks'], { encoding: 'utf8', timeout: 5000 });
  } catch (error) {
    throw new Error(`the sound server at ${process.env.PULSE_SERVER} does not answer: ${error.message}`);
  }
  if (!sinks.split('\n').some((line) => line.split('\t')[1] === SINK)) {
    throw new Error(`the sound server has no ${SINK} sink: ${sinks.trim() || 'no sinks'}`);
  }
}

/**
 * Starts recording the sink's monitor as 16-bit samples at RATE (interleaved when `channels`
 * is 2). `stop()` ends it and resolves with { samples: Int16Array, startedAt } where startedAt
 * is the wall-clock time (ms) of the first sample: when its chunk arrived, less the chunk.
 */
export function startRecording({ channels = 1 } = {}) {
  const parec = spawn(
    'parec',
    [
      '-d',
      `${SINK}.monitor`,
      '--raw',
      '--format=s16le',
      `--rate=${RATE}`,
      `--channels=${channels}`,
      '--latency-msec=10',
    ],
    { stdio: ['ignore', 'pipe', 'ignore'] },
  );
  const chunks = [];
  let startedAt = null;
  parec.stdout.on('data', (chunk) => {
    if (startedAt === null) startedAt = Date.now() - (chunk.length / 2 / channels / RATE) * 1000;
    chunks.push(chunk);
  });
  const ended = new Promise((resolve) => parec.once('exit', resolve));
  const taken = () => {
    const bytes = Buffer.concat(chunks);
    const samples = new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
    return { samples, startedAt };
  };
  return {
    /** What has been recorded so far; the recording goes on. */
    peek: taken,
    async stop() {
      parec.kill('SIGTERM');
      await ended;
      return taken();
    },
  };
}

/** Records the monitor for `ms` milliseconds. */
export async function record(ms, options) {
  const recording = startRecording(options);
  await new Promise((resolve) => setTimeout(resolve, ms));
  return recording.stop();
}

/** RMS of samples [from, to) as a fraction of full scale. */
export function rms(samples, from = 0, to = samples.length) {
  let sum = 0;
  for (let i = from; i < to; i++) sum += samples[i] * samples[i];
  return Math.sqrt(sum / Math.max(1, to - from)) / 32768;
}

export const dbfs = (fraction) => 20 * Math.log10(Math.max(fraction, 1e-12));

/**
 * sox's own figures for the samples (written to `file` as raw audio): RMS and peak level in
 * dBFS, from `sox … -n stats`.
 */
export function soxStats(samples, file) {
  writeFileSync(file, Buffer.from(samples.buffer, samples.byteOffset, samples.byteLength));
  const run = spawnSync(
    'sox',
    ['-t', 'raw', '-r', String(RATE), '-e', 'signed', '-b', '16', '-c', '1', file, '-n', 'stats'],
    {
      encoding: 'utf8',
    },
  );
  if (run.status !== 0) throw new Error(`sox stats failed: ${run.stderr}`);
  const figure = (label) =>
    Number(new RegExp(`^${label}\\s+(-?[\\d.]+|-inf)`, 'm').exec(run.stderr)?.[1].replace('-inf', '-Infinity'));
  return { rmsDb: figure('RMS lev dB'), peakDb: figure('Pk lev dB') };
}

/**
 * Runs of silence: stretches where the level over a 1 ms window stays below `thresholdDb`,
 * longer than `minMs`. Returns [{ start, ms }] with start in seconds from the recording's start.
 */
export function silentRuns(samples, { thresholdDb = -60, minMs = 5, windowMs = 1, channels = 1 } = {}) {
  const window = Math.round((RATE * windowMs) / 1000) * channels;
  const limit = 32768 * 10 ** (thresholdDb / 20);
  const runs = [];
  let runStart = -1;
  const blocks = Math.floor(samples.length / window);
  for (let b = 0; b <= blocks; b++) {
    let quiet = false;
    if (b < blocks) {
      let sum = 0;
      for (let i = b * window; i < (b + 1) * window; i++) sum += samples[i] * samples[i];
      quiet = Math.sqrt(sum / window) < limit;
    }
    if (quiet && runStart < 0) runStart = b;
    if (!quiet && runStart >= 0) {
      const ms = (b - runStart) * windowMs;
      if (ms > minMs) runs.push({ start: (runStart * window) / channels / RATE, ms });
      runStart = -1;
    }
  }
  return runs;
}

/** Decodes an AAC file with ffmpeg into interleaved 16-bit samples at RATE with `channels`. */
export function decodeFile(file, channels = 2) {
  const bytes = execFileSync(
    'ffmpeg',
    ['-v', 'error', '-i', file, '-f', 's16le', '-ac', String(channels), '-ar', String(RATE), '-'],
    {
      maxBuffer: 1 << 30,
    },
  );
  return new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
}

/** Lowest and highest RMS (fraction of full scale) over windows of `seconds`, stepped by a quarter. */
export function windowedRmsRange(samples, seconds, channels = 2) {
  const size = Math.round(seconds * RATE) * channels;
  let low = Infinity;
  let high = 0;
  const step = Math.max(channels, Math.floor(size / 4 / channels) * channels);
  for (let start = 0; start + size <= samples.length; start += step) {
    const level = rms(samples, start, start + size);
    low = Math.min(low, level);
    high = Math.max(high, level);
  }
  return { low, high };
}

/**
 * Index of the first sample (counted per channel) after `from` where a 10 ms window rises above
 * `thresholdDb`, or -1.
 */
export function onset(samples, { from = 0, thresholdDb = -50, channels = 1 } = {}) {
  const window = (RATE / 100) * channels;
  from *= channels;
  const limit = 32768 * 10 ** (thresholdDb / 20);
  for (let start = from; start + window <= samples.length; start += window / 2) {
    let sum = 0;
    for (let i = start; i < start + window; i++) sum += samples[i] * samples[i];
    if (Math.sqrt(sum / window) > limit) return Math.floor(start / channels);
  }
  return -1;
}

/** One channel of interleaved samples, as floats. */
export function channel(samples, index, channels) {
  const out = new Float32Array(Math.floor(samples.length / channels));
  for (let i = 0; i < out.length; i++) out[i] = samples[i * channels + index];
  return out;
}

/**
 * Where `template` best matches `signal` between sample positions `from` and `to`, by
 * normalised cross-correlation: { at, score } with score 1 for an exact (scaled) copy.
 */
export function bestMatch(signal, template, from, to) {
  let templateEnergy = 0;
  for (const v of template) templateEnergy += v * v;
  let best = { at: -1, score: -Infinity };
  const last = Math.min(to, signal.length - template.length);
  let energy = 0;
  for (let i = Math.max(0, from); i < Math.max(0, from) + template.length; i++) energy += signal[i] * signal[i];
  for (let at = Math.max(0, from); at <= last; at++) {
    let dot = 0;
    for (let j = 0; j < template.length; j++) dot += signal[at + j] * template[j];
    const score = dot / Math.sqrt(Math.max(energy * templateEnergy, 1e-9));
    if (score > best.score) best = { at, score };
    energy += signal[at + template.length] ** 2 - signal[at] ** 2;
  }
  return best;
}

/**
 * Averages each `n` samples into one. Resampling on the way to the sink shifts the sound by a
 * fraction of a sample, which decorrelates its highest frequencies; matching is done on this.
 */
export function decimate(signal, n) {
  const out = new Float32Array(Math.floor(signal.length / n));
  for (let i = 0; i < out.length; i++) {
    let sum = 0;
    for (let j = 0; j < n; j++) sum += signal[i * n + j];
    out[i] = sum / n;
  }
  return out;
}
