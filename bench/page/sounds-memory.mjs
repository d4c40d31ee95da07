// Memory of the ambient sounds: PSS summed over the program and every WebKit process under it,
// idle with the sound sidebar open, then with all five tiles playing once the figure has
// settled. Each run is a fresh start (decoded sounds are kept after a pause, so a second take
// in the same program would measure nothing). Prints the rise above idle against a 150 MB bound.
// It needs a sound server (PULSE_SERVER; scripts/bench.sh starts a private one with a null
// sink), so the audio output pipeline is part of the figure as it is for a user.
// Usage: node bench/page/sounds-memory.mjs path/to/kelvra [runs]
import path from 'node:path';
import {
  buttonNamed,
  loadNote,
  median,
  openSoundSidebar,
  range,
  sleep,
  startApp,
  treePssKiB,
  visible,
  waitFor,
} from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? 3);
const BOUND_MB = 150;
const TILES = ['Brown noise', 'Rain', 'Water', 'Nature', 'Fire'];
const MB = 1000 * 1000;

const pssBytes = (pid) => treePssKiB(pid) * 1024;

/** PSS once it stops moving: three readings a second apart within 1 MB, or after `limit` s. */
async function settledPss(pid, limit = 20) {
  const readings = [];
  for (let i = 0; i < limit; i++) {
    readings.push(pssBytes(pid));
    const last = readings.slice(-3);
    if (last.length === 3 && Math.max(...last) - Math.min(...last) < MB) break;
    await sleep(1000);
  }
  return median(readings.slice(-3));
}

if (!process.env.PULSE_SERVER) {
  console.error('sounds-memory: needs a sound server in PULSE_SERVER; scripts/bench.sh starts one');
  process.exit(2);
}
console.log(`five ambient sounds playing, ${runs} fresh starts; ${loadNote()}`);
const idle = [];
const playing = [];
for (let run = 0; run < runs; run++) {
  const app = await startApp();
  try {
    const { driver } = app;
    await openSoundSidebar(driver);
    await sleep(2000);
    const before = await settledPss(app.pid);
    for (const name of TILES) await (await visible(driver, buttonNamed(name))).click();
    await waitFor(
      () =>
        driver.executeScript(
          'return [...document.querySelectorAll("#sound-sidebar button[aria-pressed=true]")].length === 5',
        ),
      { what: 'five tiles playing' },
    );
    await sleep(3000); // decoding runs after the clicks
    const after = await settledPss(app.pid);
    idle.push(before / MB);
    playing.push((after - before) / MB);
    console.log(
      `  run ${run + 1}: idle ${(before / MB).toFixed(1)} MB, five playing +${((after - before) / MB).toFixed(1)} MB`,
    );
  } finally {
    await app.stop();
  }
}
const rise = median(playing);
console.log(
  `  idle PSS ${median(idle).toFixed(1)} MB (${range(idle)}); five playing: +${rise.toFixed(1)} MB above idle ` +
    `(${range(playing)}), ${(rise / BOUND_MB).toFixed(2)} of the ${BOUND_MB} MB bound${rise > BOUND_MB ? ' — OVER' : ''}`,
);
