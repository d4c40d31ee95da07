// The ambient sound tiles, heard: the real program plays into a PulseAudio null sink (started by
// scripts/test-e2e.sh) and the sink's monitor is recorded and measured.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By, Key } from 'selenium-webdriver';
import { launch, repoRoot, sleep, waitFor } from '../lib/harness.js';
import { buttonNamed, clickWhenUncovered, visible } from '../lib/page.js';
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
  silentRuns,
  sinkAvailable,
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
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');

const skip = sinkAvailable() ? false : 'no PulseAudio null sink (run through scripts/test-e2e.sh)';

describe('ambient sounds heard through the sink', { skip }, () => {
  let app;
  // Each file's own level over 3-second windows, the yardstick for a 3-second take.
  const fileLevels = new Map();
  const heardPower = new Map();

  before(async () => {
    for (const { file } of TILES.filter((x) => x.file !== 'nature')) {
      fileLevels.set(file, windowedRmsRange(decodeFile(path.join(repoRoot, 'ui', 'public', `${file}.aac`), CHANNELS), 3, CHANNELS));
    }
    app = await launch();
    await clickWhenUncovered(app.driver, await visible(app.driver, buttonNamed('Sound')), 'the Sound button');
    await waitFor(
      () => app.driver.executeScript('return document.getElementById("sound-sidebar").getBoundingClientRect().width === 128'),
      { what: 'the sidebar to open' },
    );
  });
  after(async () => {
    await app?.quit();
  });

  const tile = (name) => visible(app.driver, buttonNamed(name));
  const slider = (name) =>
    visible(app.driver, By.xpath(`//button[@aria-label=${JSON.stringify(name)}]/following-sibling::*//*[@role="slider"]`));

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
    await sleep((3 * NATURE_PERIOD_S + 3) * 1000);
    const { samples } = await recording.stop();
    await (await tile('Nature')).click();

    const first = onset(samples, { channels: CHANNELS });
    assert.ok(first >= 0, 'nature was heard');
    const seconds = samples.length / CHANNELS / RATE;
    // Find each wrap in the recording by its sound: the 100 ms that follow the loop's start
    // (2048 samples into the file, past the encoder's priming). The first moments of the first
    // play can be lost while the sound server connects, so the first seam is predicted from a
    // stretch 20 s into the loop; a dropout of the server delays all that follows it, so each
    // later seam is searched for around the one before.
    const STEP = 8;
    const left = decimate(channel(samples, 0, CHANNELS), STEP);
    const file = decodeFile(path.join(repoRoot, 'ui', 'public', 'nature.aac'), 1);
    const stretch = (from) => decimate(Float32Array.from(file.subarray(from, from + RATE / 10)), STEP);
    const near = (template, centre, before, after) => {
      const found = bestMatch(left, template, Math.floor((centre - before) / STEP), Math.ceil((centre + after) / STEP));
      return { at: found.at * STEP, score: found.score };
    };
    const anchor = near(stretch(2048 + 20 * RATE), first, 0, 22 * RATE);
    const seams = [];
    for (let k = 1, guess = anchor.at - 20 * RATE; k <= 3; k++) {
      const found = near(stretch(2048), guess + NATURE_PERIOD_S * RATE, RATE / 2, RATE / 2);
      seams.push(found);
      guess = found.at;
    }
    const seamSeconds = seams.map((m) => m.at / RATE);

    // From 50 ms after the sound began: its own rise is not a gap.
    const from = first + RATE / 20;
    const runs = silentRuns(samples.subarray(from * CHANNELS), { thresholdDb: -60, minMs: 5, channels: CHANNELS })
      .map((run) => ({ at: Number((run.start + from / RATE).toFixed(3)), ms: run.ms }));
    // A gap at a seam ends at the seam or starts within the crossfade after it.
    const atSeam = (run) => seamSeconds.some((seam) => run.at <= seam + 0.05 && run.at + run.ms / 1000 >= seam - 0.05);
    const level = soxStats(samples.subarray(from * CHANNELS), scratch('nature'));
    t.diagnostic(
      `nature: ${seconds.toFixed(1)} s recorded, heard from ${(first / RATE).toFixed(3)} s, ` +
        `seams at ${seams.map((m) => `${(m.at / RATE).toFixed(3)} s (match ${m.score.toFixed(3)})`).join(', ')}; ` +
        `runs over 5 ms below -60 dBFS at a seam: ${JSON.stringify(runs.filter(atSeam))}, ` +
        `elsewhere: ${JSON.stringify(runs.filter((r) => !atSeam(r)))}; sox RMS ${level.rmsDb} dB peak ${level.peakDb} dB; load ${load()}`,
    );
    for (const found of [anchor, ...seams]) assert.ok(found.score > 0.8, `the loop was not found in the recording (match ${found.score.toFixed(3)})`);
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
      heardPower.set(file, rms(samples) ** 2);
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
    t.diagnostic(`volume 37: amplitude ratio ${ratio.toFixed(4)} (full ${dbfs(full1).toFixed(2)} / ${dbfs(full2).toFixed(2)} dB)`);
    assert.ok(Math.abs(ratio - 0.37) <= 0.37 * 0.05, `ratio ${ratio.toFixed(4)} is not 0.37 within 5 %`);
  });

  test('all five tiles play together, each at its own volume', async (t) => {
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
    await sleep(1500); // every sound has started: each was decoded on its first play
    const together = rms((await record(4000, { channels: CHANNELS })).samples) ** 2;
    for (const name of names) await (await tile(name)).click();

    // Unrelated sounds add by power: the mix is the sum of what each gave alone.
    const natureWhole = rms(decodeFile(path.join(repoRoot, 'ui', 'public', 'nature.aac'), 1)) ** 2;
    const expected = [...heardPower.entries()].reduce((sum, [file, p]) => sum + (file === 'brownnoise' ? p * 0.37 ** 2 : p), natureWhole);
    const differenceDb = 10 * Math.log10(together / expected);
    t.diagnostic(`five together: ${(10 * Math.log10(together)).toFixed(2)} dB heard, ${(10 * Math.log10(expected)).toFixed(2)} dB expected`);
    assert.ok(Math.abs(differenceDb) < 1.5, `the mix is ${differenceDb.toFixed(2)} dB off the sum of the five`);
  });
});
