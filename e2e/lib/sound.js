// Recording what the program plays into the PulseAudio null sink that scripts/test-e2e.sh starts,
// and measuring it.
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { writeFileSync } from 'node:fs';

export const SINK = 'kelvra_null';
export const RATE = 48000;

/** Whether a sound server with our null sink is reachable; the sound checks need one. */
export function sinkAvailable() {
  if (!process.env.PULSE_SERVER) return false;
  try {
    return execFileSync('pactl', ['list', 'short', 'sinks'], { encoding: 'utf8', timeout: 5000 }).includes(SINK);
  } catch {
    return false;
  }
}

/**
 * Starts recording the sink's monitor as mono 16-bit samples at RATE. `stop()` ends it and
 * resolves with { samples: Int16Array, startedAt } where startedAt is the wall-clock time
 * (ms) at which the first sample arrived, less the chunk it came in.
 */
export function startRecording() {
  const parec = spawn(
    'parec',
    ['-d', `${SINK}.monitor`, '--raw', '--format=s16le', `--rate=${RATE}`, '--channels=1', '--latency-msec=10'],
    { stdio: ['ignore', 'pipe', 'ignore'] },
  );
  const chunks = [];
  let startedAt = null;
  parec.stdout.on('data', (chunk) => {
    if (startedAt === null) startedAt = Date.now() - (chunk.length / 2 / RATE) * 1000;
    chunks.push(chunk);
  });
  const ended = new Promise((resolve) => parec.once('exit', resolve));
  return {
    async stop() {
      parec.kill('SIGTERM');
      await ended;
      const bytes = Buffer.concat(chunks);
      const samples = new Int16Array(bytes.buffer, bytes.byteOffset, Math.floor(bytes.length / 2));
      return { samples, startedAt };
    },
  };
}

/** Records the monitor for `ms` milliseconds. */
export async function record(ms) {
  const recording = startRecording();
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
  const run = spawnSync('sox', ['-t', 'raw', '-r', String(RATE), '-e', 'signed', '-b', '16', '-c', '1', file, '-n', 'stats'], {
    encoding: 'utf8',
  });
  if (run.status !== 0) throw new Error(`sox stats failed: ${run.stderr}`);
  const figure = (label) => Number(new RegExp(`^${label}\\s+(-?[\\d.]+|-inf)`, 'm').exec(run.stderr)?.[1].replace('-inf', '-Infinity'));
  return { rmsDb: figure('RMS lev dB'), peakDb: figure('Pk lev dB') };
}

/**
 * Runs of silence: stretches where the level over a 1 ms window stays below `thresholdDb`,
 * longer than `minMs`. Returns [{ start, ms }] with start in seconds from the recording's start.
 */
export function silentRuns(samples, { thresholdDb = -60, minMs = 5, windowMs = 1 } = {}) {
  const window = Math.round((RATE * windowMs) / 1000);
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
      if (ms > minMs) runs.push({ start: (runStart * window) / RATE, ms });
      runStart = -1;
    }
  }
  return runs;
}

/** Index of the first sample after `from` where a 10 ms window rises above `thresholdDb`. */
export function onset(samples, { from = 0, thresholdDb = -50 } = {}) {
  const window = RATE / 100;
  const limit = 32768 * 10 ** (thresholdDb / 20);
  for (let start = from; start + window <= samples.length; start += window / 2) {
    let sum = 0;
    for (let i = start; i < start + window; i++) sum += samples[i] * samples[i];
    if (Math.sqrt(sum / window) > limit) return start;
  }
  return -1;
}
