// Shared pieces of the page benchmarks: the real executable under WebDriver with a seeded
// test.db in a fresh HOME, memory of the WebKit web process, and small statistics.
import { readFileSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import { childrenOf, launch, makeHome, waitFor } from '../../e2e/lib/harness.js';
import { seedDatabase } from '../../e2e/lib/page.js';

export { inPage, sqlShell, databasePath, goTo, visible, buttonNamed, openSoundSidebar } from '../../e2e/lib/page.js';
export { sleep, waitFor } from '../../e2e/lib/harness.js';

/** A task row for every `i` of 0…count-1; `dueSql(i)` gives the SQL of its due date. */
export function seedRows(count, dueSql) {
  return `WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ${count - 1})
    INSERT INTO tasks SELECT printf('task%07d', i), 'task number ' || i, '', ${dueSql('i')},
      0, 25, i % 5, 4, CASE WHEN i % 5 = 4 THEN 1 ELSE 0 END FROM n;`;
}

/** Due dates spread over the last 30 days, as the page stores them. */
export const spreadOverMonth = (i) =>
  `strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (${i} % 30) || ' days', '-' || (${i} % 600) || ' seconds')`;

/**
 * Starts the program on a fresh HOME in memory-backed /dev/shm (as bench/sql does, so disk
 * syncs do not drown the figures), with `seed` SQL run on its test.db first.
 */
export async function startApp({ seed = null } = {}) {
  const previous = process.env.TMPDIR;
  process.env.TMPDIR = '/dev/shm';
  const home = makeHome();
  if (previous === undefined) delete process.env.TMPDIR;
  else process.env.TMPDIR = previous;
  if (seed) seedDatabase(home, seed);
  const app = await launch({ home });
  await app.driver.manage().setTimeouts({ script: 120000 });
  await waitFor(() => app.driver.executeScript('return document.querySelector("header") !== null'), {
    timeout: 30000,
    what: 'the shell',
  });
  return {
    ...app,
    async stop() {
      await app.quit();
      home.remove();
    },
  };
}

function comm(pid) {
  try {
    return readFileSync(`/proc/${pid}/comm`, 'utf8').trim();
  } catch {
    return '';
  }
}

/** `pid` and every process under it. */
export function processTree(pid) {
  const all = [];
  const stack = [pid];
  while (stack.length) {
    const p = stack.pop();
    all.push(p);
    stack.push(...childrenOf(p));
  }
  return all;
}

/** The WebKit web process (the page's renderer) under the app process `pid`. */
export function webProcess(pid) {
  return processTree(pid).find((p) => comm(p).startsWith('WebKitWebProces')) ?? null;
}

export function pssKiB(pid) {
  try {
    return Number(/^Pss:\s+(\d+) kB/m.exec(readFileSync(`/proc/${pid}/smaps_rollup`, 'utf8'))?.[1] ?? 0);
  } catch {
    return 0;
  }
}

/** PSS summed over `pid` and every process under it (the host and its WebKit processes). */
export const treePssKiB = (pid) => processTree(pid).reduce((sum, p) => sum + pssKiB(p), 0);

/**
 * Peak resident memory of `pid` over a stretch, without sampling: the kernel's high-water mark
 * (VmHWM) is reset to the current RSS first. Reading smaps every few ms instead slows a web
 * process of a gigabyte or more several times over.
 */
export function peakRss(pid) {
  const status = (field) =>
    Number(new RegExp(`^${field}:\\s+(\\d+) kB`, 'm').exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0);
  writeFileSync(`/proc/${pid}/clear_refs`, '5');
  const before = status('VmRSS');
  return { stop: () => ({ beforeKiB: before, peakKiB: status('VmHWM') }) };
}

export const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
export const range = (xs, digits = 1) => `${Math.min(...xs).toFixed(digits)}–${Math.max(...xs).toFixed(digits)}`;
export const loadNote = () =>
  `load ${os
    .loadavg()
    .map((l) => l.toFixed(2))
    .join(' ')}, ${os.cpus().length} cores`;
