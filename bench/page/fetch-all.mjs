// fetchAllTasks on 10,000 and 100,000 rows: from the first invoke to the page's array of Task
// (load, "SELECT * FROM tasks", every row mapped as the page's rowToTask does), against the
// sqlite3 shell printing the same table as JSON, and the web process's memory: its peak RSS
// rise during the fetch and its PSS rise while the array is held.
// Usage: node bench/page/fetch-all.mjs path/to/kelvra [runs]
import { spawnSync } from 'node:child_process';
import path from 'node:path';
import { databasePath, inPage, loadNote, median, peakRss, pssKiB, range, seedRows, sleep, spreadOverMonth, startApp, webProcess } from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? 5);

// The bundle does not expose its modules, so the mapping is the page's rowToTask, copied.
const FETCH_ALL = `
  const rowToTask = (row) => ({
    id: row.id,
    name: row.name,
    description: row.description,
    dueDate: new Date(row.due_date),
    repeatDaily: Boolean(row.repeat_daily),
    duration: row.duration,
    completedSubTasks: row.completed_subtasks,
    totalSubTasks: row.total_subtasks,
    completed: Boolean(row.completed),
  });
  const t0 = performance.now();
  const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
  const rows = await invoke('plugin:sql|select', { db, query: 'SELECT * FROM tasks', values: [] });
  const t1 = performance.now();
  const tasks = rows.map(rowToTask);
  const t2 = performance.now();
  window.__benchKeep = tasks; // held until the next run, as the query cache would hold it
  return { count: tasks.length, selectMs: t1 - t0, mapMs: t2 - t1, totalMs: t2 - t0 };
`;

function shellJsonMs(home) {
  const t0 = process.hrtime.bigint();
  const run = spawnSync('sqlite3', ['-json', databasePath(home), 'SELECT * FROM tasks'], { maxBuffer: 1 << 30 });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (run.status !== 0) throw new Error(String(run.stderr));
  return { ms, bytes: run.stdout.length };
}

console.log(`fetchAllTasks, ${runs} runs each, medians; ${loadNote()}`);
for (const count of (process.env.KELVRA_BENCH_ROWS ?? "10000,100000").split(",").map(Number)) {
  const app = await startApp({ seed: seedRows(count, spreadOverMonth) });
  try {
    const web = webProcess(app.pid);
    const page = [];
    const shell = [];
    const peaks = [];
    const held = [];
    let bytes = 0;
    for (let i = 0; i < runs; i++) {
      await inPage(app.driver, 'window.__benchKeep = null; return true;');
      await sleep(1500); // let the last run's arrays be collected before the baseline
      const basePss = pssKiB(web);
      const rss = peakRss(web);
      const result = await inPage(app.driver, FETCH_ALL);
      const { beforeKiB, peakKiB } = rss.stop();
      if (result.thrown) throw new Error(result.thrown);
      if (result.count !== count) throw new Error(`fetched ${result.count} of ${count} rows`);
      page.push(result);
      peaks.push((peakKiB - beforeKiB) / 1024);
      held.push((pssKiB(web) - basePss) / 1024);
      const s = shellJsonMs(app.home);
      shell.push(s.ms);
      bytes = s.bytes;
    }
    const total = median(page.map((r) => r.totalMs));
    const sh = median(shell);
    console.log(
      `  ${String(count).padStart(6)} rows: page ${total.toFixed(0)} ms (${range(page.map((r) => r.totalMs), 0)}; ` +
        `load + select + JSON in ${median(page.map((r) => r.selectMs)).toFixed(0)} ms, mapping ${median(page.map((r) => r.mapMs)).toFixed(0)} ms), ` +
        `sqlite3 -json ${sh.toFixed(0)} ms (${(bytes / 1048576).toFixed(1)} MiB)  ratio x${(total / sh).toFixed(2)} (goal <= 2)`,
    );
    // Where the time goes: parsing the answer's JSON in the page; the rest is the host's select
    // writing the rows' JSON text and carrying that text to the page.
    const split = await inPage(
      app.driver,
      `
      const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
      const text = JSON.stringify(await invoke('plugin:sql|select', { db, query: 'SELECT * FROM tasks', values: [] }));
      const t0 = performance.now();
      JSON.parse(text);
      return { parseMs: performance.now() - t0, chars: text.length };
      `,
    );
    if (split.thrown) throw new Error(split.thrown);
    console.log(
      `          of which: JSON.parse of the ${(split.chars / 1048576).toFixed(1)} MiB answer in the page ${split.parseMs.toFixed(0)} ms, ` +
        `leaving ~${(median(page.map((r) => r.selectMs)) - split.parseMs).toFixed(0)} ms for the host's select, writing its JSON text and carrying it to the page`,
    );
    console.log(
      `          web process: peak RSS rise ${median(peaks).toFixed(0)} MiB (${range(peaks, 0)}), ` +
        `PSS rise with the Task array held ${median(held).toFixed(0)} MiB (${range(held, 0)})`,
    );
  } finally {
    await app.stop();
  }
}
