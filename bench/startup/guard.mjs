// Keeps a long benchmark going when one start of the app goes wrong: WebKitWebDriver can wait
// for ever on a session whose program never came up (a lost X server, a crash at start).
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { childrenOf, launch, makeHome, sleep, waitFor } from '../../e2e/lib/harness.js';

const here = path.dirname(fileURLToPath(import.meta.url));

const LIMIT_MS = 45000;

function driversOfThisProcess() {
  return childrenOf(process.pid).filter((pid) => {
    try {
      return readFileSync(`/proc/${pid}/comm`, 'utf8').trim() === 'WebKitWebDriver';
    } catch {
      return false;
    }
  });
}

/**
 * Runs `measure()` with a time limit; a start that fails or overruns is reported and left out
 * (null), and its driver ended.
 */
export async function guarded(label, measure) {
  let timer;
  const overrun = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no result within ${LIMIT_MS / 1000} s`)), LIMIT_MS);
  });
  try {
    return await Promise.race([measure(), overrun]);
  } catch (error) {
    console.log(`  (${label}: a start failed and is left out: ${error.message})`);
    for (const pid of driversOfThisProcess()) process.kill(pid, 'SIGTERM');
    await sleep(1000);
    return null;
  } finally {
    clearTimeout(timer);
  }
}

/**
 * Starts `target` in a fresh home through exec-stamp.sh, which notes the moment of exec, and
 * runs `inspect(app)`; resolves to its result and that moment (ms since the epoch). The app, its
 * home and the stamp are gone afterwards.
 */
export async function stampedStart(target, env, inspect) {
  const scratch = mkdtempSync(path.join(os.tmpdir(), 'kelvra-bench-'));
  const stamp = path.join(scratch, 'exec');
  const home = makeHome();
  try {
    const app = await launch({
      home,
      binary: path.join(here, 'exec-stamp.sh'),
      env: { KELVRA_BENCH_STAMP: stamp, KELVRA_BENCH_TARGET: target, ...env },
    });
    try {
      const result = await inspect(app);
      return { result, exec: Number(readFileSync(stamp, 'utf8')) };
    } finally {
      await app.quit();
    }
  } finally {
    home.remove();
    rmSync(scratch, { recursive: true, force: true });
  }
}

/**
 * Runs `script` in the page (with `args`) until it returns something other than null, as the
 * page starts. A script sent while the document is still being replaced can fail or never get
 * an answer, so each try gives up after 2 s and asks again.
 */
export async function pollPage(app, script, args = [], what = 'the page') {
  const ask = (code, ...rest) =>
    Promise.race([app.driver.executeScript(code, ...rest).catch(() => null), sleep(2000).then(() => null)]);
  try {
    return await waitFor(() => ask(script, ...args), { timeout: 30000, interval: 20, what });
  } catch (error) {
    // Say what the page had got to, if it still answers.
    const seen = await ask(`return JSON.stringify({
      url: location.href, state: document.readyState, root: document.getElementById('root')?.childElementCount,
      paints: performance.getEntriesByType('paint').map((e) => e.name),
      marks: performance.getEntriesByType('mark').map((e) => e.name) })`);
    throw new Error(`${error.message}; the page: ${seen ?? 'no answer'}`);
  }
}
