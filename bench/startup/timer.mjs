// What a running timer costs, as a person runs it: the app started plainly, a task chosen and
// Start pressed with the pointer on the X display, then the CPU of the host and every WebKit
// process under it, and the frames drawn into the window, over the same stretch. The floor is the
// same host serving the timer's ring alone, drawn as the timer drew it (an SVG arc whose dash
// offset moves over 0.5 s with "ease" at each change) and counting down once a second.
// The same run once more with a panel on a private session bus (the e2e stand-in, reading the
// indicator again at every change as a panel does): the app idle before Start, then the timer
// counting down in the panel too.
// Then, in the mode a person gets, five ambient sounds playing: the web process's CPU.
// Usage: node bench/startup/timer.mjs BUILD_DIR [rounds]
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { startSessionBus } from '../../e2e/lib/bus.js';
import { sleep } from '../../e2e/lib/harness.js';
import { startPanel } from '../../e2e/lib/panel.js';
import { median, range } from '../page/common.mjs';
import { click, cpuOver, FIRST_CONTENT, hasRenderNode, startPlain, xwatchAt } from '../lib/plainStart.mjs';

const build = path.resolve(process.argv[2] ?? 'build-bench');
const rounds = Number(process.argv[3] ?? 3);
const xwatch = xwatchAt(build);
const SECONDS = 10;

// Positions in the 800 x 600 window of a fresh start (sidebar closed, one task today).
const TASK_CARD = [200, 250];
const START = [615, 230];
const RING_TOP = [615, 78]; // the arc's round cap, drawn once the countdown has moved
const SIDEBAR_TOGGLE = [35, 20];
const TILES = [88, 176, 264, 352, 440].map((y) => [64, y]);
const SEED = `INSERT INTO tasks VALUES ('t1', 'Write the report', '', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), 0, 25, 1, 4, 0);`;

const gpu = hasRenderNode();
const modes = gpu
  ? [
      { name: 'as started (composited)', app: 'kelvra', ring: 'kelvra_floor_ring', env: {} },
      {
        name: 'compositing off',
        app: 'kelvra',
        ring: 'kelvra_floor_ring',
        env: { WEBKIT_DISABLE_COMPOSITING_MODE: '1' },
      },
    ]
  : [
      { name: 'as started (no GPU: compositing off)', app: 'kelvra', ring: 'kelvra_floor_ring', env: {} },
      {
        name: "WebKit's default (composited, software GL)",
        app: 'kelvra_webkit_choice',
        ring: 'kelvra_floor_ring_webkit_choice',
        env: {},
      },
    ];

const isGreen = ([r, g, b]) => g > r + 40 && g > b + 20;
// A task card's surface (#272732) rather than the page behind it (#181820).
const isCard = ([r, g, b]) => Math.abs(r - 0x27) < 8 && Math.abs(g - 0x27) < 8 && Math.abs(b - 0x32) < 8;

async function started(binary, env, cache) {
  const app = await startPlain({ binary, env, cache, seed: SEED });
  try {
    await xwatch.firstPixel(app.pid, FIRST_CONTENT);
    return app;
  } catch (error) {
    await app.stop();
    throw error;
  }
}

async function ringFloor(mode, cache) {
  const app = await started(path.join(build, mode.ring), mode.env, cache);
  try {
    await sleep(2000);
    const [cpu, frames] = await Promise.all([cpuOver(app.pid, SECONDS), xwatch.frames(app.pid, SECONDS)]);
    return { cpu: cpu.total, frames };
  } finally {
    await app.stop();
  }
}

async function appTimer(mode, cache, { withPanel = false } = {}) {
  const bus = withPanel ? await startSessionBus() : null;
  const panel = bus ? await startPanel(bus) : null;
  const env = bus ? { ...mode.env, DBUS_SESSION_BUS_ADDRESS: bus.address } : mode.env;
  const app = await started(path.join(build, mode.app), env, cache).catch(async (error) => {
    await panel?.stop();
    await bus?.stop();
    throw error;
  });
  try {
    const origin = xwatch.geometry(app.pid);
    await xwatch.waitForPixel(app.pid, ...TASK_CARD, isCard, 'the task card');
    let idle = null;
    if (panel) {
      await sleep(2000);
      idle = (await cpuOver(app.pid, SECONDS)).total;
    }
    click(origin, ...TASK_CARD);
    await sleep(500);
    click(origin, ...START);
    await xwatch.waitForPixel(app.pid, ...RING_TOP, isGreen, 'the countdown to start');
    await sleep(2000);
    const updatesBefore = panel?.item().updates;
    const [cpu, frames, panelCpu] = await Promise.all([
      cpuOver(app.pid, SECONDS),
      xwatch.frames(app.pid, SECONDS),
      panel ? cpuOver(panel.pid, SECONDS) : null,
    ]);
    const item = panel?.item();
    if (panel && !/^\d+:\d\d$/.test(item.label)) throw new Error(`the panel shows no time: "${item.label}"`);
    return {
      cpu: cpu.total,
      frames,
      idle,
      updates: panel ? (item.updates - updatesBefore) / SECONDS : null,
      panelCpu: panelCpu?.total ?? null,
    };
  } finally {
    await app.stop();
    await panel?.stop();
    await bus?.stop();
  }
}

const appInPanel = (mode, cache) => appTimer(mode, cache, { withPanel: true });

async function fiveSounds(mode, cache) {
  const app = await started(path.join(build, mode.app), mode.env, cache);
  try {
    const origin = xwatch.geometry(app.pid);
    await sleep(500);
    click(origin, ...SIDEBAR_TOGGLE);
    await sleep(1500);
    for (const tile of TILES) {
      click(origin, ...tile);
      await sleep(300);
    }
    // Each sound is fetched and decoded on its first play: the web process works at ~50 % of a
    // core for 8 to 10 s on this machine under load, then settles at its playing cost.
    await sleep(20000);
    const cpu = await cpuOver(app.pid, SECONDS);
    return { web: cpu.web, total: cpu.total };
  } finally {
    await app.stop();
  }
}

const cache = mkdtempSync(path.join(os.tmpdir(), 'kelvra-bench-cache-'));
try {
  const fmt = (xs, digits = 1) => `${median(xs).toFixed(digits)} (${range(xs, digits)})`;
  console.log(
    `timer: ${rounds} rounds of ${SECONDS} s; ${os.cpus().length} cores shared with other work (load ${os.loadavg()[0].toFixed(1)})`,
  );
  for (const mode of modes) {
    await ringFloor(mode, cache).catch(() => {}); // fills the shader cache
    const ring = [];
    const app = [];
    const inPanel = [];
    for (let i = 0; i < rounds; i++) {
      const order = [
        [ring, ringFloor],
        [app, appTimer],
        [inPanel, appInPanel],
      ];
      for (const [list, measure] of i % 2 ? order.reverse() : order) {
        try {
          list.push(await measure(mode, cache));
        } catch (error) {
          console.log(`  (${mode.name}: a run failed and is left out: ${error.message})`);
        }
      }
    }
    if (!ring.length || !app.length) continue;
    console.log(`  ${mode.name}`);
    console.log(
      `    ring alone: CPU ${fmt(ring.map((r) => r.cpu))} % of a core, ${fmt(ring.map((r) => r.frames / SECONDS))} frames/s`,
    );
    console.log(
      `    the app:    CPU ${fmt(app.map((r) => r.cpu))} % of a core, ${fmt(app.map((r) => r.frames / SECONDS))} frames/s`,
    );
    console.log(`    ratio app / ring: ${(median(app.map((r) => r.cpu)) / median(ring.map((r) => r.cpu))).toFixed(2)}`);
    if (inPanel.length) {
      console.log(
        `    in a panel: idle CPU ${fmt(
          inPanel.map((r) => r.idle),
          2,
        )} % (bound 0.5 %); running CPU ${fmt(inPanel.map((r) => r.cpu))} %, ` +
          `${fmt(inPanel.map((r) => r.updates))} panel reads/s, the stand-in panel ${fmt(inPanel.map((r) => r.panelCpu))} %`,
      );
      console.log(
        `    ratio app in a panel / ring: ${(median(inPanel.map((r) => r.cpu)) / median(ring.map((r) => r.cpu))).toFixed(2)} (bound 1.20)`,
      );
    }
  }
  const sounds = [];
  for (let i = 0; i < rounds; i++) sounds.push(await fiveSounds(modes[0], cache));
  console.log(
    `  five sounds playing, ${modes[0].name}: web process ${fmt(sounds.map((s) => s.web))} % of a core (bound 10 %), all processes ${fmt(sounds.map((s) => s.total))} %`,
  );
} finally {
  rmSync(cache, { recursive: true, force: true });
}
