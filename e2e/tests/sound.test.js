// The ambient sound tiles, heard: the real program plays into a PulseAudio null sink (started by
// scripts/test-e2e.sh) and the sink's monitor is recorded and measured.
import { after, before, beforeEach, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { launch, repoRoot, sleep, waitFor } from '../lib/harness.js';
import { buttonNamed, inPage, openSoundSidebar, visible } from '../lib/page.js';
import {
  RATE,
  bestMatch,
  channel,
  dbfs,
  decimate,
  decodeFile,
  onset,
  record,
  rms,
  requireSink,
  silentRuns,
  soxStats,
  startRecording,
  windowedRmsRange,
} from '../lib/sound.js';

const TILES = [
  { name: 'Brown noise', file: 'brownnoise' },
  { name: 'Rain', file: 'rain' },
  { name: 'Water', file: 'water' },
  { name: 'Nature', file: 'nature' },
  { name: 'Fire', file: 'fire' },
];
const CHANNELS = 2;
// Each loop's period as the generator wrote it, in samples at 48 kHz.
const LOOPS = JSON.parse(readFileSync(path.join(repoRoot, 'assets', 'sounds', 'loops.json'), 'utf8'));
const NATURE_PERIOD_S = LOOPS.nature.loopSamples / RATE;
const scratch = (name) => path.join(os.tmpdir(), `kelvra-sound-${process.pid}-${name}.raw`);
const load = () =>
  os
    .loadavg()
    .map((l) => l.toFixed(2))
    .join(' ');

// Stands in for the page's AudioContext before its first sound: every context call goes to an
// OfflineAudioContext that the test swaps in before it clicks each tile, so each tile's own
// player (fetch, decode, seam blend, loop points, gain) builds its graph on a context of its
// own, which WebKit then renders faster than real time.
const OFFLINE_RIG = `
  if (window.__seamRig) return;
  // The rate a context of the page gets when it asks for none is the sound server's.
  const probe = new AudioContext();
  const serverRate = probe.sampleRate;
  probe.close();
  let requestedRate = null;
  let seconds = 0;
  let made = null;
  const rig = (window.__seamRig = { started: null });
  rig.next = (length) => {
    seconds = length;
    made = null;
    rig.started = null;
  };
  // Made on first use, at the rate the page asked its context for (the server's by default).
  const current = () => {
    const rate = requestedRate ?? serverRate;
    return (made ??= new OfflineAudioContext(2, Math.ceil(seconds * rate), rate));
  };
  rig.current = current;
  window.AudioContext = class {
    constructor(options) { requestedRate = options?.sampleRate ?? null; }
    get sampleRate() { return current().sampleRate; }
    get currentTime() { return current().currentTime; }
    get destination() { return current().destination; }
    get state() { return 'running'; }
    resume() { return Promise.resolve(); }
    decodeAudioData(bytes) { return current().decodeAudioData(bytes); }
    createGain() { return current().createGain(); }
    createBufferSource() {
      const source = current().createBufferSource();
      const start = source.start.bind(source);
      source.start = (when, offset) => {
        rig.started = { when, offset, loopStart: source.loopStart, loopEnd: source.loopEnd, loop: source.loop };
        start(when, offset);
      };
      return source;
    }
  };
`;

// Renders the current offline context and finds, over both channels, every stretch longer
// than minMs whose level over 1 ms windows stays below thresholdDb (from 50 ms in: the
// source starts on the first render quantum, and a fade-in is not a gap).
//
// The web view's renderer can itself skip a few quanta: a buffer source whose lock another
// thread holds at that moment outputs a quantum of exact zeros, and on a busy machine a handful
// may come in a row (56 ms once, 205 s into a 240 s render). Such a stretch is told apart from
// a gap of the loop by what the loop cannot do: the player repeats one period of one buffer,
// so a quiet stretch of its own comes back at the same place in every period, or sits at a
// seam. A stretch that is whole render quanta of exact zeros, away from every seam, while
// the other periods play that same place aloud, is listed as skipped, not as a gap.
const RENDER_AND_MEASURE = `
  const [thresholdDb, minMs, seams, period] = args;
  const buffer = await window.__seamRig.current().startRendering();
  const rate = buffer.sampleRate;
  const channels = [buffer.getChannelData(0), buffer.getChannelData(1)];
  const win = Math.round(rate / 1000);
  const limit = 10 ** (thresholdDb / 20);
  // The mean square over both channels of frames [from, to).
  const meanSquare = (from, to) => {
    let sum = 0;
    for (const data of channels) for (let i = from; i < to; i++) sum += data[i] * data[i];
    return sum / (2 * (to - from));
  };
  const runs = [];
  let runStart = -1;
  const blocks = Math.floor(buffer.length / win);
  for (let b = Math.round((0.05 * rate) / win); b <= blocks; b++) {
    let quiet = false;
    if (b < blocks) quiet = Math.sqrt(meanSquare(b * win, (b + 1) * win)) < limit;
    if (quiet && runStart < 0) runStart = b;
    if (!quiet && runStart >= 0) {
      const ms = ((b - runStart) * win * 1000) / rate;
      if (ms > minMs) runs.push({ at: Number(((runStart * win) / rate).toFixed(3)), ms: Number(ms.toFixed(1)) });
      runStart = -1;
    }
  }
  const QUANTUM = 128;
  const periodFrames = Math.round(period * rate);
  const zero = (i) => channels.every((data) => data[i] === 0);
  const skippedByRenderer = (run) => {
    const from = Math.round(run.at * rate);
    const to = from + Math.round((run.ms / 1000) * rate);
    // The exact zeros around the quiet stretch, which may end inside its first and last windows.
    let zFrom = from + win;
    while (zFrom > 0 && zero(zFrom - 1)) zFrom--;
    let zTo = to - win;
    while (zTo < buffer.length && zero(zTo)) zTo++;
    for (let i = from + win; i < to - win; i++) if (!zero(i)) return false;
    if (zFrom % QUANTUM || zTo % QUANTUM) return false;
    if (seams.some((t) => Math.abs(t * rate - (zFrom + zTo) / 2) < (zTo - zFrom) / 2 + 2 * win)) return false;
    const elsewhere = [-3, -2, -1, 1, 2, 3]
      .map((k) => [zFrom + k * periodFrames, zTo + k * periodFrames])
      .filter(([a, b]) => a >= 0.05 * rate && b <= buffer.length);
    return elsewhere.length > 0 && elsewhere.every(([a, b]) => Math.sqrt(meanSquare(a, b)) >= limit);
  };
  const skipped = runs.filter(skippedByRenderer);
  const gaps = runs.filter((run) => !skipped.includes(run));
  // For the record: the largest step between neighbouring samples within 2 ms of each seam,
  // and the largest anywhere.
  let anywhere = 0;
  for (const data of channels) for (let i = 1; i < data.length; i++) anywhere = Math.max(anywhere, Math.abs(data[i] - data[i - 1]));
  const atSeams = seams.map((t) => {
    const at = Math.round(t * rate);
    let most = 0;
    for (const data of channels) for (let i = at - 2 * win; i < at + 2 * win; i++) most = Math.max(most, Math.abs(data[i] - data[i - 1]));
    return most;
  });
  const levelDb = (from, to) => 10 * Math.log10(meanSquare(Math.round(from * rate), Math.round(to * rate)));
  return { rate, seconds: buffer.length / rate, runs: gaps, skipped, anywhere, atSeams, levelDb: levelDb(0.05, buffer.length / rate - 0.05) };
`;

describe("three seams of every loop, rendered by the page's own player", () => {
  let app;
  before(async () => {
    app = await launch();
    await openSoundSidebar(app.driver);
    await app.driver.manage().setTimeouts({ script: 120000 });
  });
  after(async () => {
    await app?.quit();
  });

  for (const { name, file } of TILES) {
    test(`${file}: no gap at three seams`, async (t) => {
      const { driver } = app;
      await driver.executeScript(OFFLINE_RIG);
      const period = LOOPS[file].loopSamples / RATE;
      await driver.executeScript('window.__seamRig.next(arguments[0])', 3 * period + 0.5);
      const tile = await visible(driver, buttonNamed(name));
      await tile.click();
      const started = await waitFor(() => driver.executeScript('return window.__seamRig.started'), {
        timeout: 30000,
        what: `${file} to start`,
      });
      // Loop points in the context's own samples: one period exactly, entered at its start.
      const seams = [1, 2, 3].map((k) => k * (started.loopEnd - started.loopStart));
      const result = await inPage(driver, RENDER_AND_MEASURE, -60, 5, seams, started.loopEnd - started.loopStart);
      await tile.click();
      if (result.thrown) throw new Error(result.thrown);
      // A mono file is heard alike on both sides; ffmpeg's own up-mix would lower it by 3 dB.
      const whole = dbfs(rms(decodeFile(path.join(repoRoot, 'ui', 'public', `${file}.aac`), LOOPS[file].channels)));
      t.diagnostic(
        `${file}: ${result.seconds.toFixed(2)} s rendered at ${result.rate} Hz, period ${(started.loopEnd - started.loopStart).toFixed(4)} s ` +
          `(file ${period.toFixed(4)} s), seams at ${seams.map((s) => s.toFixed(3)).join(', ')} s; runs over 5 ms below -60 dBFS: ` +
          `${JSON.stringify(result.runs)}, quanta the renderer skipped: ${JSON.stringify(result.skipped)}; largest step at the seams ${result.atSeams.map((v) => v.toFixed(4)).join(', ')}, ` +
          `anywhere ${result.anywhere.toFixed(4)}; level ${result.levelDb.toFixed(2)} dB (file ${whole.toFixed(2)} dB)`,
      );
      assert.equal(started.loop, true);
      assert.equal(started.when, 0);
      assert.ok(
        Math.abs(started.loopEnd - started.loopStart - period) < 1 / result.rate,
        'the player loops one period of the file',
      );
      assert.ok(Math.abs(started.offset - started.loopStart) < 1e-9, 'the first play enters the loop at its start');
      assert.deepEqual(result.runs, [], 'a stretch below -60 dBFS longer than 5 ms');
      // Three whole periods sound at the file's own level: the loop did not stop or thin out.
      assert.ok(
        Math.abs(result.levelDb - whole) < 1,
        `rendered at ${result.levelDb.toFixed(2)} dB, file ${whole.toFixed(2)} dB`,
      );
    });
  }
});

describe('ambient sounds heard through the sink', () => {
  let app;
  // Each file's own level over 3-second windows, the yardstick for a 3-second take.
  const fileLevels = new Map();

  before(async () => {
    requireSink();
    for (const { file } of TILES.filter((x) => x.file !== 'nature')) {
      fileLevels.set(
        file,
        windowedRmsRange(decodeFile(path.join(repoRoot, 'ui', 'public', `${file}.aac`), CHANNELS), 3, CHANNELS),
      );
    }
    app = await launch();
    await openSoundSidebar(app.driver);
  });
  after(async () => {
    await app?.quit();
  });
  // Every test starts from silence, whatever the one before it left playing.
  beforeEach(async () => {
    await app.driver.executeScript(
      'for (const b of document.querySelectorAll("#sound-sidebar button[aria-pressed=true]")) b.click()',
    );
  });

  const tile = (name) => visible(app.driver, buttonNamed(name));
  const slider = (name) =>
    visible(
      app.driver,
      By.xpath(`//button[@aria-label=${JSON.stringify(name)}]/following-sibling::*//*[@role="slider"]`),
    );

  // Clicks a tile and waits until its sound is heard; returns ms from the click to the sound.
  async function playAndHear(name) {
    const recording = startRecording({ channels: CHANNELS });
    try {
      const clicked = Date.now();
      await (await tile(name)).click();
      const began = await waitFor(
        () => {
          const { samples, startedAt } = recording.peek();
          const at = onset(samples, { channels: CHANNELS });
          return at >= 0 && startedAt + (at / RATE) * 1000;
        },
        { timeout: 10000, interval: 100, what: `${name} to be heard` },
      );
      return Math.round(began - clicked);
    } finally {
      await recording.stop();
    }
  }

  test('the nature loop repeats three times with no gap at its seams, at the file level', async (t) => {
    const recording = startRecording({ channels: CHANNELS });
    await (await tile('Nature')).click();
    // Three periods and a margin from the moment it is heard, however long its first play took
    // to start (seconds on a loaded machine).
    await waitFor(() => onset(recording.peek().samples, { channels: CHANNELS }) >= 0, {
      timeout: 15000,
      interval: 100,
      what: 'nature to be heard',
    });
    await sleep((3 * NATURE_PERIOD_S + 3) * 1000);
    const { samples } = await recording.stop();
    await (await tile('Nature')).click();

    const first = onset(samples, { channels: CHANNELS });
    assert.ok(first >= 0, 'nature was heard');
    const seconds = samples.length / CHANNELS / RATE;
    // Find each wrap in the recording by its sound: the 100 ms that follow the loop's start
    // (2048 samples into the file, past the encoder's priming). The first moments of the first
    // play can be lost while the sound server connects, so the first seam is predicted from a
    // stretch further into the loop; a dropout of the server delays all that follows it, so each
    // later seam is searched for around the one before.
    const STEP = 8;
    const left = decimate(channel(samples, 0, CHANNELS), STEP);
    const file = decodeFile(path.join(repoRoot, 'ui', 'public', 'nature.aac'), 1);
    const stretch = (from) => decimate(Float32Array.from(file.subarray(from, from + RATE / 10)), STEP);
    const near = (template, centre, before, after) => {
      const found = bestMatch(left, template, Math.floor((centre - before) / STEP), Math.ceil((centre + after) / STEP));
      return { at: found.at * STEP, score: found.score };
    };
    // The anchor is the loudest 100 ms between 2 and 20 s into the loop: a bird, which keeps
    // its shape through the resampling on the way out where the wind alone does not.
    let anchorFrom = 2048 + 2 * RATE;
    for (let from = anchorFrom, loudest = 0; from < 2048 + 20 * RATE; from += RATE / 20) {
      const level = rms(file, from, from + RATE / 10);
      if (level > loudest) [loudest, anchorFrom] = [level, from];
    }
    const anchor = near(stretch(anchorFrom), first, 0, anchorFrom - 2048 + 2 * RATE);
    const seams = [];
    for (let k = 1, guess = anchor.at - (anchorFrom - 2048); k <= 3; k++) {
      const found = near(stretch(2048), guess + NATURE_PERIOD_S * RATE, RATE / 2, RATE / 2);
      seams.push(found);
      guess = found.at;
    }
    const seamSeconds = seams.map((m) => m.at / RATE);

    // From 50 ms after the sound began: its own rise is not a gap.
    const from = first + RATE / 20;
    const runs = silentRuns(samples.subarray(from * CHANNELS), { thresholdDb: -60, minMs: 5, channels: CHANNELS }).map(
      (run) => ({ at: Number((run.start + from / RATE).toFixed(3)), ms: run.ms }),
    );
    // A gap at a seam ends at the seam or starts within the crossfade after it.
    const atSeam = (run) => seamSeconds.some((seam) => run.at <= seam + 0.05 && run.at + run.ms / 1000 >= seam - 0.05);
    const level = soxStats(samples.subarray(from * CHANNELS), scratch('nature'));
    t.diagnostic(
      `nature: ${seconds.toFixed(1)} s recorded, heard from ${(first / RATE).toFixed(3)} s, ` +
        `seams at ${seams.map((m) => `${(m.at / RATE).toFixed(3)} s (match ${m.score.toFixed(3)})`).join(', ')}; ` +
        `runs over 5 ms below -60 dBFS at a seam: ${JSON.stringify(runs.filter(atSeam))}, ` +
        `elsewhere: ${JSON.stringify(runs.filter((r) => !atSeam(r)))}; sox RMS ${level.rmsDb} dB peak ${level.peakDb} dB; load ${load()}`,
    );
    for (const found of [anchor, ...seams])
      assert.ok(found.score > 0.8, `the loop was not found in the recording (match ${found.score.toFixed(3)})`);
    assert.ok(seconds > seamSeconds[2] + 0.5, 'the recording spans three seams');
    assert.deepEqual(runs.filter(atSeam), [], 'a gap at a loop seam');
    // Over whole periods the heard level is the file's own (mono, played alike on both sides).
    const whole = dbfs(rms(file));
    assert.ok(Math.abs(level.rmsDb - whole) < 1, `nature heard at ${level.rmsDb} dB, file ${whole.toFixed(2)} dB`);
  });

  test('every other tile plays at its file level and stops when clicked again', async (t) => {
    for (const { name, file } of TILES.filter((x) => x.file !== 'nature')) {
      const delay = await playAndHear(name);
      const { samples } = await record(3000, { channels: CHANNELS });
      await (await tile(name)).click();
      const level = soxStats(samples, scratch(file));
      const { low, high } = fileLevels.get(file);
      t.diagnostic(
        `${file}: heard ${delay} ms after its first click, sox RMS ${level.rmsDb} dB ` +
          `(file's 3 s windows ${dbfs(low).toFixed(2)} to ${dbfs(high).toFixed(2)} dB), peak ${level.peakDb} dB`,
      );
      assert.ok(
        level.rmsDb > dbfs(low) - 1 && level.rmsDb < dbfs(high) + 1,
        `${file} heard at ${level.rmsDb} dB, outside ${dbfs(low).toFixed(2)}…${dbfs(high).toFixed(2)} dB ±1`,
      );
      await sleep(300);
      const after = await record(500, { channels: CHANNELS });
      assert.ok(dbfs(rms(after.samples)) < -70, `${file} still sounds after its pause`);
    }
  });

  test('volume 37 set with the keyboard gives 0.37 of the amplitude', async (t) => {
    await playAndHear('Brown noise');
    const full1 = rms((await record(5000, { channels: CHANNELS })).samples);
    const thumb = await slider('Brown noise');
    assert.equal(await thumb.getAttribute('aria-valuenow'), '100');
    await thumb.sendKeys(Key.HOME, ...Array(37).fill(Key.ARROW_RIGHT));
    assert.equal(await thumb.getAttribute('aria-valuenow'), '37');
    await sleep(200); // the gain glides to its new value over a few 15 ms time constants
    const reduced = rms((await record(5000, { channels: CHANNELS })).samples);
    await thumb.sendKeys(Key.END);
    assert.equal(await thumb.getAttribute('aria-valuenow'), '100');
    await sleep(200);
    const full2 = rms((await record(5000, { channels: CHANNELS })).samples);
    await (await tile('Brown noise')).click();

    // Full volume before and after brackets the reduced take, so the noise's own drift cancels.
    const ratio = reduced / ((full1 + full2) / 2);
    t.diagnostic(
      `volume 37: amplitude ratio ${ratio.toFixed(4)} (full ${dbfs(full1).toFixed(2)} / ${dbfs(full2).toFixed(2)} dB)`,
    );
    assert.ok(Math.abs(ratio - 0.37) <= 0.37 * 0.05, `ratio ${ratio.toFixed(4)} is not 0.37 within 5 %`);
  });

  test('all five tiles play together, each at its own volume', async (t) => {
    // A start of its own: each loop resumes where it last paused, and here all of them stand
    // at their beginnings, so the stretch of each file that the take below hears is known.
    await app.quit();
    app = await launch();
    await openSoundSidebar(app.driver);
    // Each first play decodes its file (and plays a moment of it), so that all five then start at once.
    for (const { name } of TILES) {
      await playAndHear(name);
      await (await tile(name)).click();
    }
    // Brown noise at 37, the others at full volume.
    const names = TILES.map((x) => x.name);
    for (const name of names) await (await tile(name)).click();
    const thumb = await slider('Brown noise');
    await thumb.sendKeys(Key.HOME, ...Array(37).fill(Key.ARROW_RIGHT));
    assert.equal(await thumb.getAttribute('aria-valuenow'), '37');
    const pressed = await app.driver.executeScript(
      'return [...document.querySelectorAll("#sound-sidebar button[aria-pressed]")].map((b) => b.getAttribute("aria-pressed"))',
    );
    assert.deepEqual(pressed, ['true', 'true', 'true', 'true', 'true']);
    await sleep(1500); // every sound has started
    const together = rms((await record(12000, { channels: CHANNELS })).samples) ** 2;
    for (const name of names) await (await tile(name)).click();

    // Unrelated sounds add by power: the mix is the sum of what each file holds over the stretch
    // heard, about 2 to 14 s into each loop (a moment of the first play, then 1.5 s), each played
    // at its file level (checked tile by tile above), brown noise at 0.37 of its amplitude. Half
    // a second either way moves the sum by a few hundredths of a dB.
    const stretchPower = (file) => {
      const channels = LOOPS[file].channels;
      const samples = decodeFile(path.join(repoRoot, 'ui', 'public', `${file}.aac`), channels);
      return rms(samples, 2 * RATE * channels, 14 * RATE * channels) ** 2;
    };
    const expected = TILES.reduce(
      (sum, { file }) => sum + stretchPower(file) * (file === 'brownnoise' ? 0.37 ** 2 : 1),
      0,
    );
    const differenceDb = 10 * Math.log10(together / expected);
    t.diagnostic(
      `five together: ${(10 * Math.log10(together)).toFixed(2)} dB heard, ${(10 * Math.log10(expected)).toFixed(2)} dB expected`,
    );
    // Brown noise at full volume would put the mix 0.82 dB above it, and any of the other four
    // silent 0.58 dB or more below (computed from the same stretches of the files).
    assert.ok(Math.abs(differenceDb) < 0.5, `the mix is ${differenceDb.toFixed(2)} dB off the sum of the five`);
  });
});
