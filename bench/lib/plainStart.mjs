// The real program started as a person starts it, and watched from outside: no automation
// switch and nothing that changes how it renders. What the benchmarks see comes from the X
// display (the first pixel of content, the frames drawn, pointer clicks through xdotool) and from
// /proc (CPU time and memory of the host and every WebKit process under it).
import { execFile, execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { fileURLToPath } from 'node:url';
import { isAlive, makeHome, sleep, waitFor } from '../../e2e/lib/harness.js';
import { seedDatabase } from '../../e2e/lib/page.js';
import { startSessionBus } from '../../e2e/lib/bus.js';
import { processTree, treePssKiB } from '../page/common.mjs';

const run = promisify(execFile);
const here = path.dirname(fileURLToPath(import.meta.url));
const execStamp = path.join(here, '..', 'startup', 'exec-stamp.sh');

/** The app's header add button and the floors' green dot: the first frame with content. */
export const FIRST_CONTENT = { x: 648, y: 20, color: '67c78b', tolerance: 24 };

export function xwatchAt(buildDir) {
  const xwatch = path.join(buildDir, 'xwatch');
  return {
    /** Wall-clock ms at which pixel (x, y) of pid's window came within tolerance of color. */
    async firstPixel(pid, { x, y, color, tolerance }, timeoutS = 30) {
      const { stdout } = await run(xwatch, [
        'first-pixel',
        String(pid),
        String(x),
        String(y),
        color,
        String(tolerance),
        String(timeoutS),
      ]);
      return Number(stdout.trim());
    },
    /** Frames drawn into pid's window over `seconds`. */
    async frames(pid, seconds) {
      const { stdout } = await run(xwatch, ['frames', String(pid), String(seconds)]);
      return Number(stdout.trim());
    },
    /** {x, y, width, height} of pid's window content on the screen. */
    geometry(pid) {
      const [x, y, width, height] = execFileSync(xwatch, ['geometry', String(pid), '10'], { encoding: 'utf8' })
        .trim()
        .split(' ')
        .map(Number);
      return { x, y, width, height };
    },
    /** [r, g, b] of pixel (x, y) of pid's window content. */
    pixel(pid, x, y) {
      return execFileSync(xwatch, ['pixel', String(pid), String(x), String(y)], { encoding: 'utf8' })
        .trim()
        .split(' ')
        .map(Number);
    },
    /** Waits until pixel (x, y) of pid's window satisfies `test` ([r, g, b] -> boolean). */
    waitForPixel(pid, x, y, test, what, timeout = 15000) {
      return waitFor(() => test(this.pixel(pid, x, y)), { timeout, interval: 50, what });
    },
  };
}

/** A left click at (x, y) of a window whose content starts at `origin`, then the pointer moved away. */
export function click(origin, x, y) {
  execFileSync('xdotool', ['mousemove', '--sync', String(origin.x + x), String(origin.y + y), 'click', '1']);
  execFileSync('xdotool', ['mousemove', '--sync', '0', '0']);
}

function cpuTicks(pid) {
  try {
    const fields = readFileSync(`/proc/${pid}/stat`, 'utf8').split(') ')[1].split(' ');
    return Number(fields[11]) + Number(fields[12]);
  } catch {
    return 0;
  }
}

function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

const TICKS_PER_SECOND = Number(execFileSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }));

/**
 * CPU used over `seconds` by pid and every process under it, in % of one core, in total and for
 * the web process alone (utime + stime from /proc).
 */
export async function cpuOver(pid, seconds) {
  const tree = processTree(pid);
  const before = tree.map(cpuTicks);
  await sleep(seconds * 1000);
  const after = tree.map(cpuTicks);
  const percent = (i) => ((after[i] - before[i]) / TICKS_PER_SECOND / seconds) * 100;
  let total = 0;
  let web = 0;
  tree.forEach((p, i) => {
    total += percent(i);
    if (comm(p).startsWith('WebKitWebProces')) web += percent(i);
  });
  return { total, web };
}

export const treePssMiB = (pid) => treePssKiB(pid) / 1024;

/**
 * Starts `binary` with a fresh home (its test.db seeded with `seed` SQL when given) through the
 * exec stamp. `cache` is a folder kept across the starts of a run, as a person's ~/.cache is
 * (Mesa keeps its compiled shaders there). A desktop session has its bus at
 * $XDG_RUNTIME_DIR/bus, and WebKit sandboxes its helpers (bubblewrap, a D-Bus proxy) where there
 * is one; `sessionBus: false` starts the program as in a session without a bus, and a
 * DBUS_SESSION_BUS_ADDRESS in `env` names the bus to use instead.
 * Resolves to { pid, execMs, stop }.
 */
export async function startPlain({ binary, env = {}, seed = null, cache, sessionBus = true }) {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'kelvra-bench-'));
  const stamp = path.join(scratch, 'exec');
  const home = makeHome();
  if (seed) seedDatabase(home, seed);
  const socket = path.join(home.dirs.runtime, 'bus');
  // A caller's own bus (a panel's) stands in for the session's.
  const given = env.DBUS_SESSION_BUS_ADDRESS;
  const bus = sessionBus && !given ? await startSessionBus({ socket }) : null;
  const childEnv = {
    ...home.env,
    XDG_CACHE_HOME: cache ?? home.dirs.cache,
    KELVRA_BENCH_STAMP: stamp,
    KELVRA_BENCH_TARGET: binary,
    ...env,
  };
  // As systemd's user session sets it; without a bus the variable is not there at all.
  if (bus) childEnv.DBUS_SESSION_BUS_ADDRESS = `unix:path=${socket}`;
  else if (!given) delete childEnv.DBUS_SESSION_BUS_ADDRESS;
  const child = spawn(execStamp, [], { env: childEnv, stdio: 'ignore' });
  const exitCode = new Promise((resolve) => child.once('exit', resolve));
  const execMs = await waitFor(
    () => {
      try {
        return Number(readFileSync(stamp, 'utf8')) || null;
      } catch {
        return null;
      }
    },
    { timeout: 10000, interval: 5, what: 'the exec stamp' },
  );
  return {
    pid: child.pid,
    execMs,
    async stop() {
      if (isAlive(child.pid)) {
        child.kill('SIGTERM');
        const timer = setTimeout(() => child.kill('SIGKILL'), 5000);
        await exitCode;
        clearTimeout(timer);
      }
      await bus?.stop();
      home.remove();
      rmSync(scratch, { recursive: true, force: true });
    },
  };
}

/** Does this machine offer a GPU render node (see the host's own rendering choice)? */
export function hasRenderNode() {
  try {
    return readdirSync('/dev/dri').some((name) => name.startsWith('renderD'));
  } catch {
    return false;
  }
}
