// The month history of the Data screen with 100,000 stored tasks: from a click on "Previous
// month" to that month's calendar drawn (its cells in the DOM, no longer busy, and the frame
// after), against the select it needs alone (load + the month's range select from the page, in
// the same run). The tasks lie in the last 60 days, so the month before holds tens of thousands.
// Usage: node bench/page/month.mjs path/to/kelvra [runs] [rows]
import path from 'node:path';
import { inPage, loadNote, median, range, seedRows, sleep, startApp } from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? 3);
const COUNT = Number(process.argv[4] ?? 100000);
const LIMIT = 1.5;

const pastDays = (i) =>
  `strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (1 + ${i} % 60) || ' days', '-' || (${i} % 600) || ' seconds')`;

const TITLE = `(d) => d.toLocaleDateString('en-US', { month: 'long', year: 'numeric' })`;

const OPEN_DATA = `
  const link = (text) => [...document.querySelectorAll('header a')].find((a) => a.textContent.trim() === text);
  link('Data').click();
  const title = (${TITLE})(new Date());
  const calendar = () => document.querySelector('ol[aria-label="Finished hours, ' + title + '"][aria-busy="false"]');
  while (!calendar() || !document.querySelector('.recharts-bar-rectangle')) await new Promise((r) => setTimeout(r, 20));
  return true;
`;

const PREVIOUS_MONTH = `
  const now = new Date();
  const title = (${TITLE})(new Date(now.getFullYear(), now.getMonth() - 1, 1));
  const calendar = () => document.querySelector('ol[aria-label="Finished hours, ' + title + '"][aria-busy="false"]');
  const button = document.querySelector('button[aria-label="Previous month"]');
  return await new Promise((resolve) => {
    const t0 = performance.now();
    const observer = new MutationObserver(() => {
      const list = calendar();
      if (!list) return;
      observer.disconnect();
      const days = list.querySelectorAll('li[aria-label]').length;
      const total = document.querySelector('[data-testid="month-total"]')?.textContent;
      requestAnimationFrame(() => requestAnimationFrame(() => resolve({ drawn: performance.now() - t0, days, total })));
    });
    observer.observe(document.getElementById('root'), { childList: true, subtree: true, attributes: true, characterData: true });
    button.click();
  });
`;

const SELECT_ALONE = `
  const now = new Date();
  const start = new Date(now.getFullYear(), now.getMonth() - 1, 1).toISOString();
  const end = new Date(now.getFullYear(), now.getMonth(), 1).toISOString();
  const t0 = performance.now();
  const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
  const rows = await invoke('plugin:sql|select', {
    db,
    query: 'SELECT due_date, duration, completed_subtasks FROM tasks WHERE due_date >= ? AND due_date < ?',
    values: [start, end],
  });
  return { ms: performance.now() - t0, count: rows.length };
`;

const app = await startApp({ seed: seedRows(COUNT, pastDays) });
try {
  const { driver } = app;
  const drawn = [];
  const alone = [];
  let rows = 0;
  let shown = null;
  for (let i = 0; i < runs; i++) {
    // A fresh page each run, so the month before is not cached yet.
    await driver.get('kelvra://localhost/');
    await inPage(
      driver,
      `while (!document.querySelector('ul[aria-label="Today\\'s tasks"]')) await new Promise((r) => setTimeout(r, 20)); return true;`,
    );
    await inPage(driver, OPEN_DATA);
    await sleep(1000);
    const s = await inPage(driver, SELECT_ALONE);
    if (s.thrown) throw new Error(s.thrown);
    alone.push(s.ms);
    rows = s.count;
    await sleep(1000);
    const r = await inPage(driver, PREVIOUS_MONTH);
    if (r.thrown) throw new Error(r.thrown);
    drawn.push(r.drawn);
    shown = r;
  }
  const ratio = median(drawn) / median(alone);
  console.log(`month history with ${COUNT} tasks (${rows} in the month shown), ${runs} runs, medians; ${loadNote()}`);
  console.log(
    `  click "Previous month" -> calendar drawn ${median(drawn).toFixed(0)} ms (${range(drawn, 0)}); ` +
      `${shown.days} days, total ${shown.total} hours`,
  );
  console.log(
    `  the same select alone ${median(alone).toFixed(0)} ms (${range(alone, 0)}); ratio x${ratio.toFixed(2)} ` +
      `(${ratio <= LIMIT ? 'within' : 'OVER'} the x${LIMIT} budget)`,
  );
  if (ratio > LIMIT) process.exitCode = 1;
} finally {
  await app.stop();
}
