// Starts the real executable under WebDriver with a fresh HOME, and always cleans up after it.
// On Linux that is build/kelvra under WebKitWebDriver; with KELVRA_PLATFORM=windows, kelvra.exe
// under wine with chromedriver attached to the page's Chromium (lib/wine.js).
import { spawn, execFileSync } from 'node:child_process';
import { chmodSync, mkdtempSync, mkdirSync, rmSync, readFileSync, writeFileSync } from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { setTimeout as sleep } from 'node:timers/promises';
import { fileURLToPath } from 'node:url';
import { Builder } from 'selenium-webdriver';
import { onWindows } from './platform.js';
import {
  WINDOWS_ORIGIN,
  chromiumOnPort,
  closeWindowsProgram,
  makeWineHome,
  startWindowsProgram,
  stopPrefix,
} from './wine.js';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const ORIGIN = onWindows ? WINDOWS_ORIGIN : 'kelvra://localhost';
/** The application id: the name of the app's folders under the config and data homes. */
export const APP_ID = 'app.kelvra.Kelvra';

/** The executable under test: $KELVRA_BIN (kelvra.exe in its install folder on Windows), or build/kelvra. */
export function kelvraBinary() {
  return path.resolve(process.env.KELVRA_BIN || path.join(repoRoot, 'build', 'kelvra'));
}

/** The build's xwatch (bench/tools), which watches a window on the X display from outside. */
export function xwatchBinary() {
  return path.join(path.dirname(kelvraBinary()), 'xwatch');
}

function freePort() {
  return new Promise((resolve, reject) => {
    const server = net.createServer();
    server.unref();
    server.on('error', reject);
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

async function waitFor(check, { timeout = 15000, interval = 50, what = 'condition' } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

function exited(child) {
  return child.exitCode !== null || child.signalCode !== null;
}

async function stopChild(child, graceMs = 3000) {
  if (!child || exited(child)) return;
  const done = new Promise((resolve) => child.once('exit', resolve));
  child.kill('SIGTERM');
  const timer = setTimeout(() => child.kill('SIGKILL'), graceMs);
  await done;
  clearTimeout(timer);
}

/**
 * The test desktop's X display as { display }. scripts/test-e2e.sh and scripts/bench.sh start
 * the desktop (Xvfb with openbox, scripts/lib/desktop.sh) and export DISPLAY; every session of
 * a run opens its window there.
 */
export function testDisplay() {
  if (!process.env.DISPLAY) throw new Error('no test desktop (DISPLAY): run the tests through scripts/test-e2e.sh');
  return { display: process.env.DISPLAY };
}

/**
 * A fresh HOME with its XDG folders, and the environment that points at it. `dirs.appConfig`
 * and `dirs.appData` are where the app keeps its files (made by the app, not here).
 */
export function makeHome(baseEnv = process.env) {
  if (onWindows) return makeWineHome(baseEnv);
  const home = mkdtempSync(path.join(os.tmpdir(), 'kelvra-e2e-'));
  const dirs = {
    home,
    config: path.join(home, '.config'),
    data: path.join(home, '.local', 'share'),
    cache: path.join(home, '.cache'),
    // The session's runtime folder, where systemd's user session puts the session bus (`bus`).
    runtime: path.join(home, 'runtime'),
  };
  dirs.appConfig = path.join(dirs.config, APP_ID);
  dirs.appData = path.join(dirs.data, APP_ID);
  for (const dir of [dirs.config, dirs.data, dirs.cache]) mkdirSync(dir, { recursive: true });
  mkdirSync(dirs.runtime, { mode: 0o700 });
  const env = {
    ...baseEnv,
    HOME: home,
    XDG_CONFIG_HOME: dirs.config,
    XDG_DATA_HOME: dirs.data,
    XDG_CACHE_HOME: dirs.cache,
    XDG_RUNTIME_DIR: dirs.runtime,
  };
  // The web view's helper processes can still be writing as they end: retry briefly.
  return { dirs, env, remove: () => rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 }) };
}

/** Child processes of `pid`, read from /proc. */
export function childrenOf(pid) {
  try {
    return readFileSync(`/proc/${pid}/task/${pid}/children`, 'utf8').trim().split(/\s+/).filter(Boolean).map(Number);
  } catch {
    return [];
  }
}

/** Every process below `pid`: WebKit's sandbox puts bubblewrap between the app and its web process. */
export function descendantsOf(pid) {
  return childrenOf(pid).flatMap((child) => [child, ...descendantsOf(child)]);
}

export function isAlive(pid) {
  try {
    const stat = readFileSync(`/proc/${pid}/stat`, 'utf8');
    return !/^\d+ \(.*\) Z/.test(stat);
  } catch {
    return false;
  }
}

/** A program in `home` that runs `binary` with DBUS_SESSION_BUS_ADDRESS unset. */
function withoutBusVariable(home, binary) {
  const wrapper = path.join(home.dirs.home, 'without-bus-variable');
  writeFileSync(wrapper, `#!/bin/sh\nunset DBUS_SESSION_BUS_ADDRESS\nexec ${JSON.stringify(binary)} "$@"\n`);
  chmodSync(wrapper, 0o755);
  return wrapper;
}

/**
 * What a launch has set up, undone in reverse order by cleanup(); each step runs whatever failed
 * before it.
 */
function teardownStack() {
  const cleanups = [];
  const cleanup = async () => {
    for (const fn of cleanups.reverse()) {
      try {
        await fn();
      } catch {
        // Teardown goes on whatever failed before it.
      }
    }
    cleanups.length = 0;
  };
  return { cleanups, cleanup };
}

/**
 * Starts WebKitWebDriver and a session on the executable, on the test desktop. Options: env
 * (extra variables for the app), home (reuse a home from makeHome), binary, args (the program's).
 * Returns { driver, pid, home, display, env, quit } where pid is the app's process id.
 */
export async function launch(options = {}) {
  if (onWindows) return launchOnWindows(options);
  const { cleanups, cleanup } = teardownStack();
  try {
    const display = testDisplay();
    const home = options.home ?? makeHome();
    if (!options.home) cleanups.push(() => home.remove());

    // WebKitWebDriver hands its own environment to the program it starts.
    const env = { ...home.env, DISPLAY: display.display, KELVRA_AUTOMATION: '1', ...(options.env ?? {}) };
    const port = await freePort();
    const driverProcess = spawn('/usr/bin/WebKitWebDriver', [`--port=${port}`], { env, stdio: 'ignore' });
    cleanups.push(() => stopChild(driverProcess));
    const server = `http://127.0.0.1:${port}`;
    await waitFor(
      async () => {
        if (exited(driverProcess)) throw new Error('WebKitWebDriver exited at start');
        try {
          return (await fetch(`${server}/status`)).ok;
        } catch {
          return false;
        }
      },
      { what: 'WebKitWebDriver' },
    );

    let binary = options.binary ?? kelvraBinary();
    if (!env.DBUS_SESSION_BUS_ADDRESS) {
      // A session without a bus: WebKitWebDriver itself would autolaunch one through X11 where
      // dbus-x11 is installed, which would outlive the test; the program still starts without one.
      env.DBUS_SESSION_BUS_ADDRESS = 'disabled:';
      binary = withoutBusVariable(home, binary);
    }
    const driver = await new Builder()
      .usingServer(server)
      .withCapabilities({ browserName: 'Kelvra', 'webkitgtk:browserOptions': { binary, args: options.args ?? [] } })
      .build();
    let quitDone = false;
    const quitDriver = async () => {
      if (quitDone) return;
      quitDone = true;
      await Promise.race([driver.quit().catch(() => {}), sleep(5000)]);
    };
    cleanups.push(quitDriver);
    const pid = await waitFor(() => childrenOf(driverProcess.pid).find((p) => isAlive(p)), { what: 'the app process' });
    // Should the session end without the app, make sure nothing of it outlives the test.
    cleanups.push(() => {
      if (isAlive(pid)) process.kill(pid, 'SIGKILL');
    });
    return { driver, pid, home, display, env, quitDriver, quit: cleanup };
  } catch (error) {
    await cleanup();
    throw error;
  }
}

/**
 * launch() on Windows: kelvra.exe under wine on the test desktop, its stand-in runtime told the
 * DevTools port to give Chromium, and a chromedriver session attached there once the page has
 * loaded. quitDriver() ends the session and closes the window, as ending the session does on
 * Linux; quit() also ends whatever of the program, its Chromium and its prefix is left.
 */
async function launchOnWindows(options) {
  const { cleanups, cleanup } = teardownStack();
  try {
    const display = testDisplay();
    const home = options.home ?? makeHome();
    if (!options.home) cleanups.push(() => home.remove());
    else cleanups.push(() => stopPrefix(home.dirs.prefix));

    const devtools = await freePort();
    const env = {
      ...home.env,
      DISPLAY: display.display,
      KELVRA_STANDIN_DEVTOOLS_PORT: String(devtools),
      ...(options.env ?? {}),
    };
    const exe = options.binary ?? kelvraBinary();
    const program = startWindowsProgram(exe, env);
    let stderr = '';
    program.stderr.on('data', (chunk) => {
      stderr = (stderr + chunk).slice(-4000);
    });
    const pid = program.pid;
    // The runtime ends its browser when the program closes; one left behind (the program
    // killed) is ended here, given time to write its profile first.
    cleanups.push(async () => {
      const left = () => chromiumOnPort(devtools).filter(isAlive);
      if (await waitFor(() => left().length === 0, { timeout: 10000 }).catch(() => false)) return;
      for (const browser of left()) process.kill(browser, 'SIGTERM');
      if (await waitFor(() => left().length === 0, { timeout: 3000 }).catch(() => false)) return;
      for (const browser of left()) process.kill(browser, 'SIGKILL');
    });
    cleanups.push(() => stopChild(program));
    // The page's target once Chromium serves it on the port: at the start, and again after the
    // runtime started a new Chromium on the same port.
    const pageTarget = (timeout) =>
      waitFor(
        async () => {
          if (exited(program)) throw new Error(`kelvra.exe exited (${program.exitCode}): ${stderr.trim()}`);
          try {
            const targets = await (await fetch(`http://127.0.0.1:${devtools}/json/list`)).json();
            return targets.find((t) => t.type === 'page' && t.url.startsWith(`${ORIGIN}/`));
          } catch {
            return undefined;
          }
        },
        { timeout, interval: 200, what: `the page in Chromium (DevTools port ${devtools})` },
      );
    let page = await pageTarget(90000);

    const port = await freePort();
    const driverProcess = spawn('/usr/bin/chromedriver', [`--port=${port}`], { env, stdio: 'ignore' });
    cleanups.push(() => stopChild(driverProcess));
    const server = `http://127.0.0.1:${port}`;
    await waitFor(
      async () => {
        if (exited(driverProcess)) throw new Error('chromedriver exited at start');
        try {
          return (await fetch(`${server}/status`)).ok;
        } catch {
          return false;
        }
      },
      { what: 'chromedriver' },
    );
    const session = async () => {
      const driver = await new Builder()
        .usingServer(server)
        .withCapabilities({ browserName: 'chrome', 'goog:chromeOptions': { debuggerAddress: `127.0.0.1:${devtools}` } })
        .build();
      // The session may have picked another of Chromium's targets; the page is the one to drive.
      const handles = await driver.getAllWindowHandles();
      if (handles.includes(page.id)) await driver.switchTo().window(page.id);
      return driver;
    };
    const app = { driver: await session(), pid, home, display, env, devtools };
    let quitDone = false;
    const quitDriver = async () => {
      if (quitDone) return;
      quitDone = true;
      await Promise.race([app.driver.quit().catch(() => {}), sleep(5000)]);
      closeWindowsProgram(exe, env);
    };
    /**
     * A new session on whatever Chromium now serves the page on the port (the runtime starts a
     * new one when its browser went away), as app.driver; the old session is left to end.
     */
    const reattach = async (timeout = 90000) => {
      await Promise.race([app.driver.quit().catch(() => {}), sleep(5000)]);
      const end = Date.now() + timeout;
      // A crashed page keeps its target until it is loaded again; a session on it fails.
      for (;;) {
        page = await pageTarget(Math.max(end - Date.now(), 1000));
        const driver = await session().catch(() => undefined);
        const shown = await driver
          ?.executeScript('return location.origin + " " + document.readyState')
          .catch(() => undefined);
        if (shown === `${ORIGIN} complete`) {
          app.driver = driver;
          return driver;
        }
        await Promise.race([driver?.quit().catch(() => {}), sleep(5000)]);
        if (Date.now() > end) throw new Error(`timed out waiting for the page again (DevTools port ${devtools})`);
        await sleep(200);
      }
    };
    cleanups.push(async () => {
      await quitDriver();
      await waitFor(() => exited(program), { timeout: 15000, what: 'kelvra.exe to end' }).catch(() => {});
    });
    return Object.assign(app, { quitDriver, reattach, quit: cleanup });
  } catch (error) {
    await cleanup();
    throw error;
  }
}

/** Waits until the app process `pid` has ended, or throws after `timeout` ms. */
export function waitForExit(pid, timeout = 10000) {
  return waitFor(() => !isAlive(pid), { timeout, what: `process ${pid} to end` });
}

/** Top-level X windows of `pid` as {id, width, height, mapped, name}. */
export function windowsOf(pid, display) {
  const env = { ...process.env, DISPLAY: display };
  let ids = [];
  try {
    ids = execFileSync('xdotool', ['search', '--pid', String(pid)], { env, encoding: 'utf8' })
      .trim()
      .split('\n');
  } catch {
    return [];
  }
  return ids.filter(Boolean).flatMap((id) => {
    let info;
    try {
      info = execFileSync('xwininfo', ['-id', id], { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
    } catch {
      return []; // GTK's short-lived helper windows can go between the search and the look
    }
    const num = (label) => Number(new RegExp(`${label}:\\s+(-?\\d+)`).exec(info)[1]);
    const name = /xwininfo: Window id: \S+ "(.*)"/.exec(info)?.[1] ?? '';
    return [
      {
        id,
        width: num('Width'),
        height: num('Height'),
        mapped: /Map State: IsViewable/.test(info),
        name,
      },
    ];
  });
}

export { sleep, waitFor };
