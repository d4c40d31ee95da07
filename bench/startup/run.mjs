// Start-up and idle cost of the app as a person starts it, against floors measured in the same
// rounds and the same rendering mode. Usage:
//   node bench/startup/run.mjs BUILD_DIR [rounds]
//
// Each start is a plain exec of the executable (no automation, nothing that changes rendering)
// with a fresh home; the Mesa shader cache is kept across the run, as a person's ~/.cache is.
//   first frame: exec -> the first pixel of content on the X display (the app's green add button,
//                the floors' green dot in the same place), seen from outside by xwatch;
//   idle PSS:    summed over the host and its WebKit processes, 3 s after that frame;
//   idle CPU:    the same processes from 5 to 15 s after that frame (the app and the one-line
//                page only: the goal is absolute).
// Floors: a one-line page, React alone, React with the router (the app's own page with its app
// module replaced), each served by its own build of the same host.
//
// Rendering modes: "as started" is what a person gets. On a machine without a GPU the host turns
// compositing off, which is then also the "compositing off" mode; WebKit's own choice there
// (accelerated compositing through Mesa's software rasteriser) is measured with the hosts built
// to see a stand-in render node. With a GPU, "as started" is WebKit's own choice and compositing
// off is measured with WEBKIT_DISABLE_COMPOSITING_MODE=1.
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { sleep } from '../../e2e/lib/harness.js';
import { median, range } from '../page/common.mjs';
import { cpuOver, FIRST_CONTENT, hasRenderNode, startPlain, treePssMiB, xwatchAt } from '../lib/plainStart.mjs';

const build = path.resolve(process.argv[2] ?? 'build-bench');
const rounds = Number(process.argv[3] ?? 5);
const xwatch = xwatchAt(build);

// KELVRA_BENCH_FLOORS=bare,router measures those floors only (the one-line page is always
// measured: every ratio is against it); KELVRA_BENCH_MODES=2 the second mode only (1,2: both).
const only = process.env.KELVRA_BENCH_FLOORS?.split(',');
const floors = [
  ['one-line page', 'kelvra_floor_bare'],
  ['React alone', 'kelvra_floor_react'],
  ['React + router', 'kelvra_floor_router'],
].filter(([, exe], k) => existsSync(path.join(build, exe)) && (k === 0 || !only || only.includes(exe.slice(13))));
const pages = [...floors, ['the app', 'kelvra']];

const gpu = hasRenderNode();
const modes = gpu
  ? [
      { name: 'as started (WebKit default: composited)', env: {} },
      { name: 'compositing off', env: { WEBKIT_DISABLE_COMPOSITING_MODE: '1' } },
    ]
  : [
      { name: 'as started (no GPU: the host turns compositing off)', env: {} },
      { name: "WebKit's default (composited, software GL)", env: {} },
    ];
if (!gpu) {
  // The app's own build is named kelvra_webkit_choice; the floors' carry the suffix.
  modes[1].exe = (exe) => (exe === 'kelvra' ? 'kelvra_webkit_choice' : `${exe}_webkit_choice`);
  // A virtual machine's GPU without 3D: a render node, and the software rasteriser behind it,
  // which the host finds by asking the render node's driver before it makes the web view.
  if (existsSync(path.join(build, 'kelvra_software_gpu')))
    modes[0].extraPages = [['the app, GPU without 3D', 'kelvra_software_gpu']];
}
const chosen = process.env.KELVRA_BENCH_MODES?.split(',').map(Number);
if (chosen) modes.splice(0, modes.length, ...modes.filter((_, k) => chosen.includes(k + 1)));
const exeOf = (mode, exe) => path.join(build, mode.exe ? mode.exe(exe) : exe);
const pagesOf = (mode) => [...pages, ...(mode.extraPages ?? [])];

async function measure(binary, env, cache, withCpu) {
  const app = await startPlain({ binary, env, cache });
  try {
    const seen = await xwatch.firstPixel(app.pid, FIRST_CONTENT);
    await sleep(3000);
    const pss = treePssMiB(app.pid);
    let cpu = null;
    if (withCpu) {
      await sleep(2000);
      cpu = (await cpuOver(app.pid, 10)).total;
    }
    return { firstMs: seen - app.execMs, pss, cpu };
  } finally {
    await app.stop();
  }
}

const cache = mkdtempSync(path.join(os.tmpdir(), 'kelvra-bench-cache-'));
try {
  const results = new Map();
  for (const mode of modes) for (const [name] of pagesOf(mode)) results.set(`${mode.name}|${name}`, []);
  // One unmeasured start of each fills the shader cache, as any earlier start of a person's would.
  for (const mode of modes)
    for (const [, exe] of pagesOf(mode)) await measure(exeOf(mode, exe), mode.env, cache, false).catch(() => {});
  for (let round = 0; round < rounds; round++) {
    for (const mode of modes) {
      // The order rotates from round to round so that a burst of load elsewhere does not fall
      // on one page only.
      const mine = pagesOf(mode);
      const order = mine.map((_, k) => mine[(k + round) % mine.length]);
      for (const [name, exe] of order) {
        const withCpu = exe.startsWith('kelvra_software') || exe === 'kelvra' || name === pages[0][0];
        try {
          results
            .get(`${mode.name}|${name}`)
            .push({ round, ...(await measure(exeOf(mode, exe), mode.env, cache, withCpu)) });
        } catch (error) {
          console.log(`  (${mode.name}, ${name}: a start failed and is left out: ${error.message})`);
        }
      }
    }
  }

  console.log(
    `startup: ${rounds} rounds, interleaved; ${os.cpus().length} cores shared with other work (load ${os.loadavg()[0].toFixed(1)})`,
  );
  const width = Math.max(...modes.flatMap((mode) => pagesOf(mode).map(([name]) => name.length)));
  for (const mode of modes) {
    console.log(`  ${mode.name}`);
    console.log(
      `    ${''.padEnd(width)}  first frame ms (range)   ratio (per round)   idle PSS MiB (range)   ratio   idle CPU %`,
    );
    const base = results.get(`${mode.name}|${pages[0][0]}`);
    const baseFirst = new Map(base.map((r) => [r.round, r.firstMs]));
    for (const [name] of pagesOf(mode)) {
      const rs = results.get(`${mode.name}|${name}`);
      if (!rs.length) continue;
      const first = rs.map((r) => r.firstMs);
      const pss = rs.map((r) => r.pss);
      const cpu = rs.map((r) => r.cpu).filter((c) => c !== null);
      const perRound = median(rs.filter((r) => baseFirst.has(r.round)).map((r) => r.firstMs / baseFirst.get(r.round)));
      const ratio =
        name === pages[0][0]
          ? ''.padEnd(17)
          : `${(median(first) / median(base.map((r) => r.firstMs))).toFixed(2)} (${perRound.toFixed(2)})`.padEnd(17);
      const pssRatio =
        name === pages[0][0] ? '     ' : (median(pss) / median(base.map((r) => r.pss))).toFixed(2).padStart(5);
      console.log(
        `    ${name.padEnd(width)}  ${median(first).toFixed(0).padStart(5)} (${range(first, 0)})`.padEnd(width + 30) +
          `   ${ratio}   ${median(pss).toFixed(1).padStart(6)} (${range(pss, 0)})   ${pssRatio}   ${cpu.length ? median(cpu).toFixed(2) : ''}`,
      );
    }
  }
} finally {
  rmSync(cache, { recursive: true, force: true });
}
