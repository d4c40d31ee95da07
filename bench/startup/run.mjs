// Cold start and idle memory of the host with the real page, against the same host showing a
// one-line page (KELVRA_BENCH_BARE_PAGE=1). Usage:
//   node bench/startup/run.mjs path/to/kelvra [runs] [other/kelvra ...]
// Further executables (say, a build of an earlier commit, or the floors of scripts/bench.sh: the
// same host serving React alone, or React with the router) are measured in the same rounds,
// interleaved with the others, and get their own line and ratio against the same bare page.
// Each is a path or name=path.
//
// Start-up: exec of the host -> the page's first contentful paint (the app page draws nothing
// before its shell is ready, so that paint is the shell; its #root must have content). Memory:
// PSS summed over the host and every WebKit process under it, 2 s after the first paint.
// Both variants run under WebDriver (automation mode: accelerated compositing off).
import os from 'node:os';
import path from 'node:path';
import { sleep } from '../../e2e/lib/harness.js';
import { median, range, treePssKiB } from '../page/common.mjs';
import { guarded, pollPage, stampedStart } from './guard.mjs';

const binary = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? process.env.KELVRA_BENCH_RUNS ?? 5);
const others = process.argv.slice(4).map((arg) => {
  const [name, target] = arg.includes('=') ? arg.split(/=(.*)/s) : [path.relative(process.cwd(), arg), arg];
  return { name, target: path.resolve(target) };
});

async function measure(bare, target = binary) {
  const env = bare ? { KELVRA_BENCH_BARE_PAGE: '1' } : {};
  const { result, exec } = await stampedStart(target, env, async (app) => {
    const painted = await pollPage(
      app,
      `const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
       const ready = arguments[0] || (document.getElementById('root')?.childElementCount ?? 0) > 0;
       return paint && ready ? [performance.timeOrigin, paint.startTime] : null;`,
      [bare],
      'first paint',
    );
    await sleep(2000);
    return { painted, pssMiB: treePssKiB(app.pid) / 1024 };
  });
  const [origin, paintMs] = result.painted;
  return { startMs: origin + paintMs - exec, pageMs: paintMs, pssMiB: result.pssMiB };
}


// Each round measures every variant once, in an order that rotates from round to round, so
// a burst of load elsewhere on the machine does not fall on one variant only.
const variants = [
  { name: 'bare', bare: true, target: binary },
  { name: 'app', bare: false, target: binary },
  ...others.map(({ name, target }) => ({ name, bare: false, target })),
];
const results = Object.fromEntries(variants.map((v) => [v.name, []]));
// One unmeasured start warms the page cache for both variants alike.
await guarded('warm-up', () => measure(true));
for (let i = 0; i < runs; i++) {
  const order = variants.map((_, k) => variants[(k + i) % variants.length]);
  if (i % 2) order.reverse();
  for (const v of order) {
    const result = await guarded(v.name, () => measure(v.bare, v.target));
    if (result) results[v.name].push({ ...result, round: i });
  }
}
const start = (k) => results[k].map((r) => r.startMs);
const pss = (k) => results[k].map((r) => r.pssMiB);
const page = (k) => results[k].map((r) => r.pageMs);
// Start times of one round are taken minutes apart at most, under much the same load; the
// median of the per-round ratios is the steadier figure when the load drifts during the run.
const paired = (k) => {
  const bareOf = new Map(results.bare.map((r) => [r.round, r.startMs]));
  return median(results[k].filter((r) => bareOf.has(r.round)).map((r) => r.startMs / bareOf.get(r.round)));
};
const width = Math.max(...variants.map((v) => v.name.length));
const label = (k) => k.padEnd(width);
console.log(`startup: ${runs} runs each, interleaved; ${os.cpus().length} cores shared with other work (load ${os.loadavg()[0].toFixed(1)})`);
// The page's share (time origin -> first paint) leaves out the start of the host and web
// processes, which is the same for every variant and carries most of the noise.
console.log('  exec -> first paint, ms (range); of it the page, ms; idle PSS, MiB (range); ratios against bare');
for (const { name } of variants) {
  const ratio = name === 'bare' ? '' : `   start ${(median(start(name)) / median(start('bare'))).toFixed(2)} (per round ${paired(name).toFixed(2)}), PSS ${(median(pss(name)) / median(pss('bare'))).toFixed(2)}`;
  console.log(`  ${label(name)}  ${median(start(name)).toFixed(0).padStart(5)} (${range(start(name), 0)})  ${median(page(name)).toFixed(0).padStart(4)}  ${median(pss(name)).toFixed(1).padStart(6)} (${range(pss(name), 0)})${ratio}`);
}
