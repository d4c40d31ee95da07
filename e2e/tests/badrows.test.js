// Rows written into test.db by another program, next to the app's own: the real page shows and
// counts only the rows that hold a task, says on the console which rows it left out, and leaves
// the file as it found it.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { launch, makeHome, waitFor } from '../lib/harness.js';
import { clickWhenUncovered, goTo, seedDatabase, settled, sqlRows, sqlShell, taskCard, visible } from '../lib/page.js';

const LONG_NAME = 'x'.repeat(300);

// id, name, due date, duration, done, planned, completed: as SQL literals.
function insert(rows) {
  return rows
    .map(
      ([id, name, due, ...numbers]) =>
        `INSERT INTO tasks VALUES (${id}, ${name}, '', ${due}, 0, ${numbers.join(', ')});`,
    )
    .join('\n');
}

describe('rows that do not hold a task', () => {
  const today = `'${new Date(Date.now() - 60_000).toISOString()}'`;
  const good = [
    ["'g1'", "'write'", today, 25, 1, 4, 0],
    ["'g2'", "''", today, 30, 2, 2, 1],
    ["'g3'", `'${LONG_NAME}'`, today, 25, 0, 1, 0],
    ["'g4'", "'old'", "'2020-01-01T10:00:00.000Z'", 50, 3, 3, 1],
  ];
  const bad = [
    { case: 'null name', row: ["'b1'", 'NULL', today, 25, 0, 2, 0] },
    { case: 'negative', row: ["'b2'", "'neg'", today, -25, 5, -1, 0] },
    { case: 'a billion rounds', row: ["'b3'", "'huge'", today, 25, 0, 1000000000, 0] },
    { case: 'texts for numbers', row: ["'b4'", "'text'", today, "'abc'", "'x'", "'y'", "'z'"] },
    { case: 'an unparseable date', row: ["'b5'", "'when'", "'not a date'", 25, 1, 4, 0] },
    { case: 'a NULL id', row: ['NULL', "'nobody'", today, 25, 1, 4, 0] },
  ];
  const badIds = ['"b1"', '"b2"', '"b3"', '"b4"', '"b5"', 'null'];

  let home;
  let app;
  before(async () => {
    home = makeHome();
    seedDatabase(home, insert(good));
    // One zone for the page and the seeded dates, so "today" is the same day for both.
    app = await launch({ home, env: { TZ: 'UTC' } });
    await visible(app.driver, By.xpath(`//ul[@aria-label="Today's tasks"]/li`), 15000);
  });
  after(async () => {
    await app?.quit();
    home?.remove();
  });

  test('Home and Data show exactly the good rows, with one console error per bad row', async () => {
    const { driver } = app;
    // Keep every console error from here on; the rows another program writes arrive now.
    await driver.executeScript(`
      window.__e2eErrors = [];
      const error = console.error;
      console.error = (...args) => { window.__e2eErrors.push(args.map(String).join(' ')); error.apply(console, args); };
    `);
    sqlShell(home, insert(bad.map((b) => b.row)));
    const before = sqlRows(home, 'SELECT * FROM tasks ORDER BY rowid');

    await goTo(driver, 'Data');
    // Every good task counts: 6 rounds, 235 minutes, 2 completed; this week only today's 85 minutes.
    const figures = () =>
      driver.executeScript(
        `return ['total completed pomodoros', 'total completed hours', 'total completed tasks', 'total completed hours this week']
           .map((caption) => [...document.querySelectorAll('span')].find((s) => s.textContent === caption)?.previousElementSibling?.textContent ?? null)`,
      );
    await waitFor(async () => JSON.stringify(await figures()) === JSON.stringify(['6', '3.9', '2', '1.4']), {
      what: 'the figures of the good rows',
    }).catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(await figures())}`));

    await goTo(driver, 'Home');
    const tiles = () =>
      driver.executeScript(
        `const group = document.querySelector('[aria-label="Today\\'s totals"]');
         return group ? [...group.children].map((tile) => tile.firstElementChild.textContent) : null;`,
      );
    // Today: 85 minutes done, 100 left, 3 rounds done and 4 left.
    await waitFor(async () => JSON.stringify(await tiles()) === JSON.stringify(['1.4', '1.7', '3', '4']), {
      what: "today's totals of the good rows",
    }).catch(async (e) => assert.fail(`${e.message}: ${JSON.stringify(await tiles())}`));
    await settled(driver);
    const cards = await driver.executeScript(
      `return [...document.querySelectorAll('ul[aria-label="Today\\'s tasks"] > li')].map((li) => {
         const r = li.firstElementChild.getBoundingClientRect();
         return { name: li.querySelector('button').textContent, done: li.querySelector('span.text-xs').textContent,
                  width: Math.round(r.width), height: Math.round(r.height) };
       })`,
    );
    assert.deepEqual(
      cards.map(({ name, done }) => [name, done]),
      [
        ['write', '1/4 Done'],
        ['', '2/2 Done'],
        [LONG_NAME, '0/1 Done'],
      ],
    );
    // The long name is cut short on its card: every card keeps the same size, and nothing
    // sticks out of the window.
    assert.deepEqual(new Set(cards.map((c) => `${c.width}x${c.height}`)).size, 1, JSON.stringify(cards));
    assert.equal(cards[0].height, 80);
    assert.equal(
      await driver.executeScript('return document.documentElement.scrollWidth <= document.documentElement.clientWidth'),
      true,
    );

    // Chosen, the long name takes at most the five lines that a name the form allows needs.
    await clickWhenUncovered(driver, await visible(driver, taskCard(LONG_NAME)), 'the card of the long name');
    const working = await visible(driver, By.xpath('//p[normalize-space()="Working on"]/following-sibling::p'));
    await settled(driver);
    const { lines, cut } = await driver.executeScript(
      `const p = arguments[0];
       return { lines: p.clientHeight / parseFloat(getComputedStyle(p).lineHeight), cut: p.scrollHeight > p.clientHeight };`,
      working,
    );
    assert.ok(lines <= 5 && cut, `the chosen long name takes ${lines} lines`);

    const reports = (await driver.executeScript('return window.__e2eErrors')).filter((e) => e.startsWith('Task row '));
    assert.deepEqual(
      reports.map((e) => /^Task row (\S+) left out: /.exec(e)?.[1]).sort(),
      [...badIds].sort(),
      reports.join('\n'),
    );
    assert.match(
      reports.find((e) => e.startsWith('Task row "b4"')),
      /duration "abc" is not a whole number/,
    );
    assert.match(
      reports.find((e) => e.startsWith('Task row "b5"')),
      /due_date "not a date"/,
    );
    // Nothing was written back or deleted.
    assert.deepEqual(sqlRows(home, 'SELECT * FROM tasks ORDER BY rowid'), before);
  });
});
