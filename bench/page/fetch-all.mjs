// fetchAllTasks on 10,000 and 100,000 rows: the page's own function, from its call to its array
// of Task (load, "SELECT * FROM tasks", every row checked and mapped), against the sqlite3 shell
// printing the same table as JSON, and the web process's memory: its peak RSS rise during the
// fetch and its PSS rise while the array is held.
// Usage: node bench/page/fetch-all.mjs path/to/kelvra [runs]
//
// The page's bundle exposes none of its modules, and the shipped program must carry nothing for
// a benchmark. So the page's task module (ui/src/data/tasks.ts and what it imports) is built
// here from its source with the page's own build settings, as one script, and run inside the
// real program's web view, where it talks to the host exactly as the page does.
import { spawnSync } from 'node:child_process';
import { createRequire } from 'node:module';
import path from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import {
  databasePath,
  inPage,
  loadNote,
  median,
  peakRss,
  pssKiB,
  range,
  seedRows,
  sleep,
  spreadOverMonth,
  startApp,
  webProcess,
} from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? 5);

const ui = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../../ui');

/** ui/src/data/tasks.ts as a script that leaves its exports in `kelvraTasks`. */
async function buildPageTasks() {
  const vite = await import(pathToFileURL(createRequire(path.join(ui, 'package.json')).resolve('vite')).href);
  const outputs = await vite.build({
    root: ui,
    configFile: path.join(ui, 'vite.config.ts'),
    logLevel: 'error',
    build: {
      write: false,
      emptyOutDir: false,
      copyPublicDir: false,
      lib: { entry: path.join(ui, 'src/data/tasks.ts'), formats: ['iife'], name: 'kelvraTasks' },
    },
  });
  const chunks = [outputs]
    .flat()
    .flatMap((o) => o.output)
    .filter((c) => c.type === 'chunk');
  if (chunks.length !== 1) throw new Error(`expected one script for the task module, got ${chunks.length}`);
  return chunks[0].code;
}

const FETCH_ALL = `
  const t0 = performance.now();
  const tasks = await window.__benchTasks.fetchAllTasks();
  const t1 = performance.now();
  window.__benchKeep = tasks; // held until the next run, as the query cache would hold it
  return { count: tasks.length, totalMs: t1 - t0 };
`;

// The same load and select through the host entry function, without the page's mapping.
const SELECT_ALONE = `
  const t0 = performance.now();
  const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
  const rows = await invoke('plugin:sql|select', { db, query: 'SELECT * FROM tasks', values: [] });
  return { count: rows.length, selectMs: performance.now() - t0 };
`;

function shellJsonMs(home) {
  const t0 = process.hrtime.bigint();
  const run = spawnSync('sqlite3', ['-json', databasePath(home), 'SELECT * FROM tasks'], { maxBuffer: 1 << 30 });
  const ms = Number(process.hrtime.bigint() - t0) / 1e6;
  if (run.status !== 0) throw new Error(String(run.stderr));
  return { ms, bytes: run.stdout.length };
}

const pageTasks = await buildPageTasks();
console.log(`fetchAllTasks, ${runs} runs each, medians; ${loadNote()}`);
for (const count of (process.env.KELVRA_BENCH_ROWS ?? '10000,100000').split(',').map(Number)) {
  const app = await startApp({ seed: seedRows(count, spreadOverMonth) });
  try {
    const installed = await inPage(
      app.driver,
      `${pageTasks}\nwindow.__benchTasks = kelvraTasks; return typeof kelvraTasks.fetchAllTasks;`,
    );
    if (installed !== 'function') throw new Error(`the page's task module did not load: ${JSON.stringify(installed)}`);
    const web = webProcess(app.pid);
    const page = [];
    const selects = [];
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
      const alone = await inPage(app.driver, SELECT_ALONE);
      if (alone.thrown) throw new Error(alone.thrown);
      selects.push(alone.selectMs);
      const s = shellJsonMs(app.home);
      shell.push(s.ms);
      bytes = s.bytes;
    }
    const total = median(page.map((r) => r.totalMs));
    const sh = median(shell);
    const select = median(selects);
    console.log(
      `  ${String(count).padStart(6)} rows: page's fetchAllTasks ${total.toFixed(0)} ms (${range(
        page.map((r) => r.totalMs),
        0,
      )}; ` +
        `its load + select + JSON alone ${select.toFixed(0)} ms, so checking and mapping the rows ~${(total - select).toFixed(0)} ms), ` +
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
        `leaving ~${(select - split.parseMs).toFixed(0)} ms for the host's select, writing its JSON text and carrying it to the page`,
    );
    console.log(
      `          web process: peak RSS rise ${median(peaks).toFixed(0)} MiB (${range(peaks, 0)}), ` +
        `PSS rise with the Task array held ${median(held).toFixed(0)} MiB (${range(held, 0)})`,
    );
  } finally {
    await app.stop();
  }
}
