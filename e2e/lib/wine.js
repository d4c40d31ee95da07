// The Windows program under wine64, for the harness when KELVRA_PLATFORM=windows: each home is a
// fresh wine prefix copied from the run's booted template (scripts/test-e2e.sh makes it once), and
// kelvra.exe is started from its install folder, as a user starts it, with the stand-in WebView2
// runtime beside it. That runtime runs the page in a real Chromium with a DevTools port, which
// chromedriver attaches to.
import { execFileSync, spawn } from 'node:child_process';
import { cpSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

export const WINE = '/usr/lib/wine/wine64';
const APP_ID = 'app.kelvra.Kelvra';
const WINESERVER = '/usr/lib/wine/wineserver';
/** The address the Windows shell serves its page under (WebView2 allows no custom scheme). */
export const WINDOWS_ORIGIN = 'https://kelvra.localhost';

function template() {
  const dir = process.env.KELVRA_WINE_TEMPLATE;
  if (!dir) throw new Error('no wine prefix to copy (KELVRA_WINE_TEMPLATE): run the tests through scripts/test-e2e.sh');
  return dir;
}

/**
 * Copies the booted prefix: the Windows folder as hard links (nothing of the program writes
 * there; 690 MB of wine's own files), everything else (the registry, the users' folders) as
 * files of its own. A copy takes well under a second where wineboot takes ten or more.
 */
function copyPrefix(from, to) {
  mkdirSync(path.join(to, 'drive_c'), { recursive: true });
  for (const entry of readdirSync(from)) {
    if (entry === 'drive_c') continue;
    cpSync(path.join(from, entry), path.join(to, entry), { recursive: true, verbatimSymlinks: true });
  }
  for (const entry of readdirSync(path.join(from, 'drive_c'))) {
    const source = path.join(from, 'drive_c', entry);
    if (entry === 'windows') execFileSync('cp', ['-al', source, path.join(to, 'drive_c')]);
    else cpSync(source, path.join(to, 'drive_c', entry), { recursive: true, verbatimSymlinks: true });
  }
}

/** The variables every wine command of a prefix runs with: no Mono or Gecko prompts, no chatter. */
export function wineEnv(prefix) {
  return { WINEPREFIX: prefix, WINEDEBUG: '-all', WINEDLLOVERRIDES: 'mscoree,mshtml=', WINEARCH: 'win64' };
}

/**
 * A fresh home on Windows: its own prefix, with the user's RoamingAppData as `dirs.config` and
 * LocalAppData as `dirs.data`; `dirs.appConfig` holds test.db, `dirs.appData` the web view's
 * user-data folder (both made by the program, not here).
 */
export function makeWineHome(baseEnv = process.env) {
  const home = mkdtempSync(path.join(os.tmpdir(), 'kelvra-e2e-wine-'));
  const prefix = path.join(home, 'wine');
  copyPrefix(template(), prefix);
  const users = path.join(prefix, 'drive_c', 'users');
  const user = readdirSync(users).find((name) => name !== 'Public');
  const profile = path.join(users, user);
  const dirs = {
    home,
    prefix,
    config: path.join(profile, 'AppData', 'Roaming'),
    data: path.join(profile, 'AppData', 'Local'),
  };
  dirs.cache = path.join(dirs.data, 'Temp');
  dirs.appConfig = path.join(dirs.config, APP_ID);
  dirs.appData = path.join(dirs.data, APP_ID);
  for (const dir of [dirs.config, dirs.data, dirs.cache]) mkdirSync(dir, { recursive: true });
  // HOME and the XDG folders too: Chromium is a Linux program and keeps a few files of its own.
  const env = {
    ...baseEnv,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, '.config'),
    XDG_DATA_HOME: path.join(home, '.local', 'share'),
    XDG_CACHE_HOME: path.join(home, '.cache'),
    ...wineEnv(prefix),
  };
  return {
    dirs,
    env,
    remove: () => {
      stopPrefix(prefix);
      rmSync(home, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
    },
  };
}

/** Ends every wine process of the prefix, and its wineserver. */
export function stopPrefix(prefix) {
  try {
    execFileSync(WINESERVER, ['-k'], { env: { ...process.env, WINEPREFIX: prefix }, stdio: 'ignore', timeout: 15000 });
  } catch {
    // No server left to end.
  }
}

/** Starts `exe` under wine from its own folder, with no arguments, as a shortcut starts it. */
export function startWindowsProgram(exe, env) {
  return spawn(WINE, [exe], { cwd: path.dirname(exe), env, stdio: ['ignore', 'ignore', 'pipe'] });
}

/**
 * Closes the program's window as its close box does (WM_CLOSE): wine's taskkill without /f posts
 * it to the top-level windows of the program.
 */
export function closeWindowsProgram(exe, env) {
  try {
    execFileSync(WINE, ['taskkill', '/im', path.basename(exe)], { env, stdio: 'ignore', timeout: 30000 });
  } catch {
    // The program has already gone.
  }
}

/** Linux processes whose command line names the DevTools port: the stand-in's Chromium. */
export function chromiumOnPort(port) {
  const flag = `--remote-debugging-port=${port}`;
  return readdirSync('/proc')
    .filter((name) => /^\d+$/.test(name))
    .filter((pid) => {
      try {
        return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').includes(flag);
      } catch {
        return false;
      }
    })
    .map(Number);
}
