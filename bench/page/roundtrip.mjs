// One statement as the page runs it: load "sqlite:test.db", then execute, each awaited, timed in
// the page over N runs through the host entry function; against the same insert run natively
// in-process (bench/sql's sql_bench, run here in the same run). The steps are also timed alone
// to say where the time goes: the channel by itself (greet), load alone, execute alone.
// Usage: node bench/page/roundtrip.mjs path/to/kelvra path/to/sql_bench [N]
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { inPage, loadNote, startApp } from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const sqlBench = process.argv[3];
const N = Number(process.argv[4] ?? 500);

// The page's insert, its values as the page sends them (flags as 1/0, the date as ISO text).
const INSERT =
  'INSERT INTO tasks ( id, name, description, due_date, repeat_daily, duration, completed_subtasks, total_subtasks, completed ) VALUES ( ?, ?, ?, ?, ?, ?, ?, ?, ?)';

const app = await startApp();
try {
  const result = await inPage(
    app.driver,
    `
    const [n, insert] = args;
    // The page's clock is coarsened to whole milliseconds, so calls are timed in batches of 50
    // and each batch's mean is one sample.
    const time = async (fn) => {
      for (let i = 0; i < 20; i++) await fn();
      const batch = 50;
      const xs = [];
      for (let done = 0; done < n; done += batch) {
        const t0 = performance.now();
        for (let i = 0; i < batch; i++) await fn();
        xs.push(((performance.now() - t0) * 1000) / batch);
      }
      const s = [...xs].sort((a, b) => a - b);
      return { median: s[Math.floor(s.length / 2)], low: s[0], high: s[s.length - 1] };
    };
    let seq = 0;
    const values = () => ['bench' + (seq++), 'Write the report', '', new Date('2023-03-05T22:10:07.123Z'), 0, 25, 0, 4, 0];
    const greet = await time(() => invoke('greet', { name: 'bench' }));
    const load = await time(() => invoke('plugin:sql|load', { db: 'sqlite:test.db' }));
    const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
    const execute = await time(() => invoke('plugin:sql|execute', { db, query: insert, values: values() }));
    const page = await time(async () => {
      const handle = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
      await invoke('plugin:sql|execute', { db: handle, query: insert, values: values() });
    });
    return { greet, load, execute, page };
    `,
    N,
    INSERT,
  );
  if (result.thrown) throw new Error(result.thrown);

  let native = null;
  let bridgeExecute = null;
  let bridgePage = null;
  if (sqlBench) {
    const text = execFileSync(sqlBench, [String(N)], { encoding: 'utf8' });
    native = Number(/native prepared statement\s+([\d.]+)/.exec(text)?.[1]);
    bridgeExecute = Number(/bridge execute \(pool loaded\)\s+([\d.]+)/.exec(text)?.[1]);
    bridgePage = Number(/bridge load \+ execute \(page\)\s+([\d.]+)/.exec(text)?.[1]);
  }
  const row = (label, s, extra = '') =>
    console.log(
      `  ${label.padEnd(36)} ${s.median.toFixed(0).padStart(6)} us (batch means ${s.low.toFixed(0)}–${s.high.toFixed(0)})${extra}`,
    );
  const x = (value) => (native ? `   x${(value / native).toFixed(1)} native` : '');
  console.log(
    `page round trips, ${N} each, timed in the page in batches of 50, median batch mean; test.db on /dev/shm; ${loadNote()}`,
  );
  row('greet (channel only)', result.greet);
  row('load alone', result.load, x(result.load.median));
  row('execute insert alone (loaded)', result.execute, x(result.execute.median));
  row('load + execute insert (the page)', result.page, x(result.page.median));
  if (native) {
    console.log(
      `  in-process, same run (sql_bench): native ${native.toFixed(1)} us, bridge execute ${bridgeExecute.toFixed(1)} us, bridge load + execute ${bridgePage.toFixed(1)} us`,
    );
    const trips = 2 * result.greet.median;
    console.log(
      `  where the page's ${result.page.median.toFixed(0)} us go: SQLite ${native.toFixed(0)} us; bridge work (new pool, binding, lock) ${(bridgePage - native).toFixed(0)} us; ` +
        `two channel trips at the greet figure ${trips.toFixed(0)} us; unaccounted ${(result.page.median - bridgePage - trips).toFixed(0)} us ` +
        `(probably what a trip that starts SQL work adds over greet: the hand-off to a worker and back to the main loop)`,
    );
  }
} finally {
  await app.stop();
}
