// Cold start and idle memory of the host with the real page, against the same host showing a
// one-line page (KELVRA_BENCH_BARE_PAGE=1). Usage: node bench/startup/run.mjs path/to/kelvra [runs]
//
// Start-up: exec of the host -> the page's first contentful paint (the app page draws nothing
// before its shell is ready, so that paint is the shell; its #root must have content). Memory:
// PSS summed over the host and every WebKit process under it, 2 s after the first paint.
// Both variants run under WebDriver (automation mode: accelerated compositing off).
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { childrenOf, launch, makeHome, sleep, startDisplay, waitFor } from '../../e2e/lib/harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? process.env.KELVRA_BENCH_RUNS ?? 5);

function pssKiB(pid) {
  let total = 0;
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    try {
      const rollup = readFileSync(`/proc/${p}/smaps_rollup`, 'utf8');
      total += Number(/^Pss:\s+(\d+) kB/m.exec(rollup)?.[1] ?? 0);
    } catch {
      // The process ended while we looked.
    }
    stack.push(...childrenOf(p));
  }
  return total;
}

async function measure(display, bare) {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'kelvra-bench-'));
  const stamp = path.join(scratch, 'exec');
  const home = makeHome();
  const app = await launch({
    display,
    home,
    binary: path.join(here, 'exec-stamp.sh'),
    env: {
      KELVRA_BENCH_STAMP: stamp,
      KELVRA_BENCH_TARGET: binary,
      ...(bare ? { KELVRA_BENCH_BARE_PAGE: '1' } : {}),
    },
  });
  try {
    const painted = await waitFor(
      () =>
        app.driver.executeScript(`
          const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
          const ready = arguments[0] || (document.getElementById('root')?.childElementCount ?? 0) > 0;
          return paint && ready ? performance.timeOrigin + paint.startTime : null;
        `, bare),
      { timeout: 30000, interval: 20, what: 'first paint' },
    );
    const exec = Number(readFileSync(stamp, 'utf8'));
    await sleep(2000);
    return { startMs: painted - exec, pssMiB: pssKiB(app.pid) / 1024 };
  } finally {
    await app.quit();
    home.remove();
    rmSync(scratch, { recursive: true, force: true });
  }
}

const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const spread = (xs) => `${Math.min(...xs).toFixed(0)}–${Math.max(...xs).toFixed(0)}`;

const display = await startDisplay();
try {
  const results = { bare: [], app: [] };
  // One unmeasured start warms the page cache for both variants alike.
  await measure(display, true);
  for (let i = 0; i < runs; i++) {
    for (const kind of i % 2 ? ['app', 'bare'] : ['bare', 'app']) results[kind].push(await measure(display, kind === 'bare'));
  }
  const start = (k) => results[k].map((r) => r.startMs);
  const pss = (k) => results[k].map((r) => r.pssMiB);
  console.log(`startup: ${runs} runs each, alternating; ${os.cpus().length} cores shared with other work`);
  console.log(`  exec -> first paint  bare ${median(start('bare')).toFixed(0)} ms (${spread(start('bare'))}), app ${median(start('app')).toFixed(0)} ms (${spread(start('app'))})`);
  console.log(`  idle PSS             bare ${median(pss('bare')).toFixed(1)} MiB (${spread(pss('bare'))}), app ${median(pss('app')).toFixed(1)} MiB (${spread(pss('app'))})`);
  console.log(`  ratio app/bare       start ${(median(start('app')) / median(start('bare'))).toFixed(2)}, PSS ${(median(pss('app')) / median(pss('bare'))).toFixed(2)}`);
} finally {
  await display.stop();
}
