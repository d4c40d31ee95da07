// Start-up and idle cost of the app as a person starts it, against floors measured in the same
// rounds and the same rendering mode. Usage:
//   node bench/startup/run.mjs BUILD_DIR [rounds]
//
// Each start is a plain exec of the executable (no automation, nothing that changes rendering)
// with a fresh home and a session bus at $XDG_RUNTIME_DIR/bus, as on a desktop (so WebKit's
// sandbox is on); the Mesa shader cache is kept across the run, as a person's ~/.cache is.
//   first frame: exec -> the first pixel of content on the X display (the app's green add button,
//                the floors' green dot in the same place), seen from outside by xwatch;
//   idle PSS:    summed over the host and every process under it (WebKit's web and network
//                processes, the sandbox's bubblewrap and D-Bus proxy), 3 s after that frame;
//   footprint:   the distinct physical pages those processes map, at the same moment
//                (bench/lib/footprint.mjs): steady where PSS moves with other programs' load;
//   idle CPU:    the same processes from 5 to 15 s after that frame (the app and the one-line
//                page only: the goal is absolute).
// Floors: a one-line page, React alone, React with the router (the app's own page with its app
// module replaced), each served by its own build of the same host. The one-line page is measured
// twice: as it ran before the host kept Mesa out of its processes (today's floor, the base of
// every ratio) and with the same GL handling as the app (like for like).
// Each start also notes whether any of its processes maps Mesa's software rasteriser or LLVM.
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
import { SOFTWARE_GL, mapping } from '../../e2e/lib/maps.js';
import { treeFootprintMiB } from '../lib/footprint.mjs';
import { cpuOver, FIRST_CONTENT, hasRenderNode, startPlain, treePssMiB, xwatchAt } from '../lib/plainStart.mjs';

const build = path.resolve(process.argv[2] ?? 'build-bench');
const rounds = Number(process.argv[3] ?? 5);
const xwatch = xwatchAt(build);

// KELVRA_BENCH_FLOORS=bare,router measures those floors only (the one-line page is always
// measured: every ratio is against it); KELVRA_BENCH_MODES=2 the second mode only (1,3: those two).
const only = process.env.KELVRA_BENCH_FLOORS?.split(',');
const TODAY = 'kelvra_floor_bare_machine_gl';
const LIKE_FOR_LIKE = 'kelvra_floor_bare';
const floors = [
  ['one-line page, today', TODAY],
  ['one-line page, like for like', LIKE_FOR_LIKE],
  ['React alone', 'kelvra_floor_react'],
  ['React + router', 'kelvra_floor_router'],
].filter(([, exe], k) => existsSync(path.join(build, exe)) && (k <= 1 || !only || only.includes(exe.slice(13))));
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
  // The app's own build is named kelvra_webkit_choice; the floors' carry the suffix. Seeing a
  // GPU, no host hands out the null GL vendor: the one-line page is the same either way there.
  modes[1].exe = (exe) =>
    exe === 'kelvra' ? 'kelvra_webkit_choice' : `${exe === TODAY ? LIKE_FOR_LIKE : exe}_webkit_choice`;
  modes[1].skip = [LIKE_FOR_LIKE];
  // A virtual machine's GPU without 3D: a render node, and the software rasteriser behind it,
  // which the host finds by asking the render node's driver before it makes the web view.
  if (existsSync(path.join(build, 'kelvra_software_gpu')))
    modes[0].extraPages = [['the app, GPU without 3D', 'kelvra_software_gpu']];
}
// What WebKit's sandbox costs: the same starts in a session without a bus, where the host leaves
// the sandbox off (no bubblewrap, no D-Bus proxy).
modes.push({
  name: 'as started, in a session without a bus (no sandbox)',
  env: {},
  sessionBus: false,
  skip: ['kelvra_floor_react', 'kelvra_floor_router'],
});
const chosen = process.env.KELVRA_BENCH_MODES?.split(',').map(Number);
if (chosen) modes.splice(0, modes.length, ...modes.filter((_, k) => chosen.includes(k + 1)));
const exeOf = (mode, exe) => path.join(build, mode.exe ? mode.exe(exe) : exe);
const pagesOf = (mode) => [...pages, ...(mode.extraPages ?? [])].filter(([, exe]) => !mode.skip?.includes(exe));

async function measure(binary, mode, cache, withCpu) {
  const app = await startPlain({ binary, env: mode.env, cache, sessionBus: mode.sessionBus ?? true });
  try {
    const seen = await xwatch.firstPixel(app.pid, FIRST_CONTENT);
    await sleep(3000);
    const pss = treePssMiB(app.pid);
    const footprint = treeFootprintMiB(app.pid);
    const softwareGl = mapping(app.pid, SOFTWARE_GL).length > 0;
    let cpu = null;
    if (withCpu) {
      await sleep(2000);
      cpu = (await cpuOver(app.pid, 10)).total;
    }
    return { firstMs: seen - app.execMs, pss, footprint, softwareGl, cpu };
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
    for (const [, exe] of pagesOf(mode)) await measure(exeOf(mode, exe), mode, cache, false).catch(() => {});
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
            .push({ round, ...(await measure(exeOf(mode, exe), mode, cache, withCpu)) });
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
  const ratioOf = (rs, base, key) => median(rs.map((r) => r[key])) / median(base.map((r) => r[key]));
  for (const mode of modes) {
    console.log(`  ${mode.name}`);
    console.log(
      `    ${''.padEnd(width)}  first frame ms (range)   ratio (per round)   idle PSS MiB (range)   ratio   footprint MiB (range)   ratio   idle CPU %   software GL mapped`,
    );
    const base = results.get(`${mode.name}|${pages[0][0]}`);
    const baseFirst = new Map(base.map((r) => [r.round, r.firstMs]));
    const hasFootprint = (rs) => rs.every((r) => r.footprint !== null);
    for (const [name] of pagesOf(mode)) {
      const rs = results.get(`${mode.name}|${name}`);
      if (!rs.length) continue;
      const first = rs.map((r) => r.firstMs);
      const pss = rs.map((r) => r.pss);
      const cpu = rs.map((r) => r.cpu).filter((c) => c !== null);
      const isBase = name === pages[0][0];
      const perRound = median(rs.filter((r) => baseFirst.has(r.round)).map((r) => r.firstMs / baseFirst.get(r.round)));
      const ratio = isBase
        ? ''.padEnd(17)
        : `${ratioOf(rs, base, 'firstMs').toFixed(2)} (${perRound.toFixed(2)})`.padEnd(17);
      const pssRatio = isBase ? '     ' : ratioOf(rs, base, 'pss').toFixed(2).padStart(5);
      let footprint = 'n/a (needs root)'.padEnd(29);
      if (hasFootprint(rs)) {
        const values = rs.map((r) => r.footprint);
        const footprintRatio =
          isBase || !hasFootprint(base) ? '     ' : ratioOf(rs, base, 'footprint').toFixed(2).padStart(5);
        footprint =
          `${median(values).toFixed(1).padStart(6)} (${range(values, 0)})`.padEnd(21) + `   ${footprintRatio}`;
      }
      const gl = rs.filter((r) => r.softwareGl).length;
      console.log(
        `    ${name.padEnd(width)}  ${median(first).toFixed(0).padStart(5)} (${range(first, 0)})`.padEnd(width + 30) +
          `   ${ratio}   ${median(pss).toFixed(1).padStart(6)} (${range(pss, 0)})   ${pssRatio}   ${footprint}   ${(cpu.length ? median(cpu).toFixed(2) : '').padEnd(10)}   ${gl ? `in ${gl} of ${rs.length} starts` : 'none'}`,
      );
    }
    const like = results.get(`${mode.name}|${pages[1]?.[0]}`);
    const app = results.get(`${mode.name}|the app`);
    if (pages[1]?.[1] === LIKE_FOR_LIKE && like?.length && app?.length) {
      const footprint =
        hasFootprint(like) && hasFootprint(app) ? `, footprint ${ratioOf(app, like, 'footprint').toFixed(2)}` : '';
      console.log(
        `    the app against the one-line page like for like: first frame ${ratioOf(app, like, 'firstMs').toFixed(2)}, PSS ${ratioOf(app, like, 'pss').toFixed(2)}${footprint}`,
      );
    }
  }
} finally {
  rmSync(cache, { recursive: true, force: true });
}
