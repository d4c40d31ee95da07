// The statistics screen with 100,000 stored tasks: from a click on "Data" (from the home screen)
// to the weekly chart's bars in the DOM and the frame after, against the same select alone
// (load + "SELECT * FROM tasks" from the page, in the same run).
// Usage: node bench/page/stats.mjs path/to/kelvra [runs] [rows]
import path from 'node:path';
import { inPage, loadNote, median, range, seedRows, sleep, startApp } from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? 3);
const COUNT = Number(process.argv[4] ?? 100000);

// The last 60 days but not today, so the home screen in between stays light.
const pastDays = (i) =>
  `strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (1 + ${i} % 60) || ' days', '-' || (${i} % 600) || ' seconds')`;

const OPEN_DATA = `
  const link = (text) => [...document.querySelectorAll('header a')].find((a) => a.textContent.trim() === text);
  const bars = () => document.querySelectorAll('.recharts-bar-rectangle path, .recharts-bar-rectangle rect').length;
  const onScreen = (text) => [...document.querySelectorAll('p, span')].some((e) => e.textContent.trim() === text);
  if (args[0]) link('Home').click();
  while (!document.querySelector('ul[aria-label="Today\\'s tasks"]')) await new Promise((r) => setTimeout(r, 20));
  await new Promise((r) => setTimeout(r, 500));
  return await new Promise((resolve) => {
    const marks = {};
    const t0 = performance.now();
    const observer = new MutationObserver(() => {
      const now = performance.now() - t0;
      if (marks.loading === undefined && onScreen('loading...')) marks.loading = now;
      if (marks.figures === undefined && onScreen('total completed pomodoros')) marks.figures = now;
      if (marks.bars === undefined && bars() > 0) {
        marks.bars = now;
        observer.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve({ ...marks, drawn: performance.now() - t0, count: bars() })));
      }
    });
    observer.observe(document.getElementById('root'), { childList: true, subtree: true, characterData: true });
    link('Data').click();
  });
`;

const SELECT_ALONE = `
  const t0 = performance.now();
  const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
  const rows = await invoke('plugin:sql|select', { db, query: 'SELECT * FROM tasks', values: [] });
  return { ms: performance.now() - t0, count: rows.length };
`;

const app = await startApp({ seed: seedRows(COUNT, pastDays) });
try {
  const { driver } = app;
  const screen = [];
  const alone = [];
  const revisits = [];
  for (let i = 0; i < runs; i++) {
    // A fresh page each run, so the screen starts with no kept result, as after a start. The
    // select alone runs first on it, in the same state, its rows left for collection.
    await driver.get('kelvra://localhost/');
    await inPage(
      driver,
      `while (!document.querySelector('ul[aria-label="Today\\'s tasks"]')) await new Promise((r) => setTimeout(r, 20)); return true;`,
    );
    const s = await inPage(driver, SELECT_ALONE);
    if (s.thrown) throw new Error(s.thrown);
    if (s.count !== COUNT) throw new Error(`selected ${s.count} of ${COUNT}`);
    alone.push(s.ms);
    await sleep(1000);
    const r = await inPage(driver, OPEN_DATA, false);
    if (r.thrown) throw new Error(r.thrown);
    screen.push(r);
    // Back on Home and to Data again: the kept result is drawn while it is fetched anew.
    const again = await inPage(driver, OPEN_DATA, true);
    if (again.thrown) throw new Error(again.thrown);
    revisits.push(again.drawn);
    await sleep(4000); // let that refetch finish before the next run
  }
  const m = (key) => median(screen.map((r) => r[key]));
  console.log(`statistics screen with ${COUNT} tasks, ${runs} runs on a freshly loaded page, medians; ${loadNote()}`);
  console.log(
    `  click Data -> "loading..." ${m('loading').toFixed(0)} ms, figures ${m('figures').toFixed(0)} ms, bars in the DOM ${m('bars').toFixed(0)} ms, ` +
      `drawn ${m('drawn').toFixed(0)} ms (${range(
        screen.map((r) => r.drawn),
        0,
      )})`,
  );
  console.log(
    `  the same select alone ${median(alone).toFixed(0)} ms (${range(alone, 0)}); ratio x${(m('drawn') / median(alone)).toFixed(2)}; ` +
      `beyond the rows: ~${(m('drawn') - median(alone)).toFixed(0)} ms for the chart's code, the mapping, the figures and the drawing`,
  );
  console.log(
    `  a second visit draws the kept result in ${median(revisits).toFixed(0)} ms (${range(revisits, 0)}) while it refetches`,
  );
} finally {
  await app.stop();
}
