// Where the start-up time of the real page goes: the page's own timeline (navigation timing, the
// `kelvra:*` marks, first contentful paint) after its time origin, and that origin after the exec
// of the host. Usage: node bench/startup/timeline.mjs path/to/kelvra [runs] [other/kelvra ...]
// Further executables are measured in interleaved rounds, so they all see the same machine load.
//
// Prints the median and the least value of each point over the runs; the gaps between points say
// what the start waits for (host and web process start, fetching the page, parsing and running
// the script, the root loader's host round trips, the first render and paint). WebKit keeps no
// resource timing for the private scheme, so script and font fetches show only through the marks.
import os from 'node:os';
import path from 'node:path';
import { median } from '../page/common.mjs';
import { guarded, pollPage, stampedStart } from './guard.mjs';

const binaries = [process.argv[2] ?? 'build/kelvra', ...process.argv.slice(4)].map((p) => path.resolve(p));
const runs = Number(process.argv[3] ?? process.env.KELVRA_BENCH_RUNS ?? 5);

// Runs in the page once it has painted its shell: every point in ms after the time origin.
const collect = `
  const paint = performance.getEntriesByType('paint').find((e) => e.name === 'first-contentful-paint');
  if (!paint || (document.getElementById('root')?.childElementCount ?? 0) === 0) return null;
  const nav = performance.getEntriesByType('navigation')[0];
  const points = { 'navigation response end': nav?.responseEnd };
  points['dom interactive'] = nav?.domInteractive;
  for (const m of performance.getEntriesByType('mark')) if (m.name.startsWith('kelvra:')) points[m.name] = m.startTime;
  points['dom content loaded'] = nav?.domContentLoadedEventEnd;
  points['first contentful paint'] = paint.startTime;
  return { origin: performance.timeOrigin, points };
`;

async function measure(binary) {
  const { result, exec } = await stampedStart(binary, {}, (app) => pollPage(app, collect, [], 'first paint'));
  const { origin, points } = result;
  const fromExec = { 'time origin': origin - exec };
  for (const [name, t] of Object.entries(points)) if (typeof t === 'number' && t > 0) fromExec[name] = origin + t - exec;
  return fromExec;
}

await guarded('warm-up', () => measure(binaries[0])); // warms the page cache, unmeasured
const all = new Map(binaries.map((b) => [b, []]));
for (let i = 0; i < runs; i++) {
  const order = i % 2 ? [...binaries].reverse() : binaries;
  for (const b of order) {
    const result = await guarded(path.relative(process.cwd(), b), () => measure(b));
    if (result) all.get(b).push(result);
  }
}
console.log(`timeline: ${runs} interleaved runs each (load ${os.loadavg()[0].toFixed(1)})`);
console.log('  median    min   (step)  point: the time origin in ms after exec, the rest in ms after the time origin');
for (const [binary, results] of all) {
  console.log(`${path.relative(process.cwd(), binary)}:`);
  // Page points are placed after the time origin, so the spread of process start-up does not
  // smear them.
  const names = [...new Set(results.flatMap((r) => Object.keys(r)))];
  const rows = names.map((name) => {
    const xs = results.filter((r) => r[name] !== undefined).map((r) => r[name] - (name === 'time origin' ? 0 : r['time origin']));
    return { name, ms: median(xs), min: Math.min(...xs), n: xs.length };
  });
  rows.sort((a, b) => (a.name === 'time origin' ? -1 : b.name === 'time origin' ? 1 : a.ms - b.ms));
  let previous = 0;
  for (const { name, ms, min, n } of rows) {
    console.log(`  ${ms.toFixed(0).padStart(6)} ${min.toFixed(0).padStart(6)}  (+${(ms - previous).toFixed(0).padStart(4)})  ${name}${n < results.length ? ` [${n} runs]` : ''}`);
    previous = name === 'time origin' ? 0 : ms;
  }
}
