// Keeps a long benchmark going when one start of the app goes wrong: WebKitWebDriver can wait
// for ever on a session whose program never came up (a lost X server, a crash at start).
import { readFileSync } from 'node:fs';
import { childrenOf, sleep, startDisplay } from '../../e2e/lib/harness.js';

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
 * Runs `measure(display)` with a time limit; a start that fails or overruns is reported and left
 * out (null), its driver ended, and the display started afresh for the next one.
 * `state.display` is the display in use, replaced after a failure.
 */
export async function guarded(state, label, measure) {
  let timer;
  const overrun = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`no result within ${LIMIT_MS / 1000} s`)), LIMIT_MS);
  });
  try {
    return await Promise.race([measure(state.display), overrun]);
  } catch (error) {
    console.log(`  (${label}: a start failed and is left out: ${error.message})`);
    for (const pid of driversOfThisProcess()) process.kill(pid, 'SIGTERM');
    await sleep(1000);
    await state.display.stop().catch(() => {});
    state.display = await startDisplay();
    return null;
  } finally {
    clearTimeout(timer);
  }
}
