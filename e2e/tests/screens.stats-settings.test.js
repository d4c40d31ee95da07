// The statistics and settings screens against the real executable, a real database file and
// real local storage in a temporary HOME.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By, until } from 'selenium-webdriver';
import { launch, makeHome, waitFor } from '../lib/harness.js';
import { appOnSeededHome, buttonNamed, goTo, settled, sqlShell as sql, visible } from '../lib/page.js';

const CAPTIONS = [
  'total completed pomodoros',
  'total completed hours',
  'total completed tasks',
  'total completed hours this week',
];

// Each figure is the first line of the tile that holds its caption.
async function figures(driver) {
  await visible(driver, By.xpath(`//span[normalize-space()="${CAPTIONS[3]}"]`));
  return Promise.all(
    CAPTIONS.map(async (caption) => {
      const tile = await driver.findElement(By.xpath(`//div[span[normalize-space()=${JSON.stringify(caption)}]]`));
      return (await tile.findElement(By.css('span')).getText()).trim();
    }),
  );
}

async function counterValue(driver, label) {
  const group = await visible(driver, By.xpath(`//*[@role="group" and @aria-label=${JSON.stringify(label)}]`));
  return (await group.findElement(By.css('span')).getText()).trim();
}

describe('statistics and delete-all', () => {
  const session = appOnSeededHome(() => {
    const now = new Date(Date.now() - 1000).toISOString();
    return `INSERT INTO tasks VALUES ('today', 'write', '', '${now}', 0, 25, 3, 4, 0);
       INSERT INTO tasks VALUES ('old', 'read', '', '2020-01-01T10:00:00.000Z', 0, 25, 4, 4, 1);`;
  });

  test('the figures count every task and the week only recent ones; the chart runs Sunday to Saturday', async () => {
    const { driver } = session.app;
    await goTo(driver, 'Data');
    // 175 minutes in all; this week only today's 75 minutes, which round to 1.3 hours.
    assert.deepEqual(await figures(driver), ['7', '2.9', '1', '1.3']);

    const xLabels = await driver.executeScript(
      `return [...document.querySelectorAll('.recharts-xAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => t.textContent)`,
    );
    assert.equal(xLabels[0], 'sunday');
    assert.equal(xLabels.at(-1), 'saturday');
    const yTicks = await driver.executeScript(
      `return [...document.querySelectorAll('.recharts-yAxis-tick-labels .recharts-cartesian-axis-tick-value')].map((t) => Number(t.textContent))`,
    );
    assert.equal(yTicks.length, 5);
    assert.equal(yTicks[0], 0);
    assert.ok(yTicks[4] >= 1.3, `top tick ${yTicks[4]} is below the tallest bar`);
  });

  test("each bar takes 80 % of its day's band, centred", async () => {
    const { driver } = session.app;
    await goTo(driver, 'Data');
    await visible(driver, By.css('.recharts-bar-rectangle'));
    // The plot spans the horizontal grid lines; the seven days share it in equal bands. Measured
    // once the bars have grown: Recharts grows them from script, which no CSS animation shows, so
    // the bars are read until a read a frame later finds them as they were.
    let last = '';
    const measured = await waitFor(
      async () => {
        const now = await driver.executeAsyncScript(`
          const done = arguments[arguments.length - 1];
          requestAnimationFrame(() => {
            const line = document.querySelector('.recharts-cartesian-grid-horizontal line');
            const bars = [...document.querySelectorAll('.recharts-bar-rectangle path')]
              .map((p) => p.getBBox()).filter((b) => b.height > 0);
            if (!line || bars.length === 0) return done(null);
            const left = Number(line.getAttribute('x1'));
            const band = (Number(line.getAttribute('x2')) - left) / 7;
            done(bars.map((b) => ({ band, day: Math.floor((b.x + b.width / 2 - left) / band),
                                    offset: b.x - left - Math.floor((b.x + b.width / 2 - left) / band) * band,
                                    width: b.width, height: b.height })));
          });
        `);
        const steady = now !== null && JSON.stringify(now) === last;
        last = JSON.stringify(now);
        return steady && now;
      },
      { what: 'the bars to finish growing' },
    );
    // Only today's task falls in the week.
    assert.equal(measured.length, 1, JSON.stringify(measured));
    const [{ band, day, offset, width }] = measured;
    assert.equal(day, new Date().getDay());
    // Recharts rounds a bar's width to whole pixels.
    assert.ok(Math.abs(width - 0.8 * band) <= 0.5, `bar ${width} px in a band of ${band} px`);
    assert.ok(
      Math.abs(offset + width / 2 - band / 2) <= 0.5,
      `bar centred ${offset + width / 2} px into a band of ${band} px`,
    );
  });

  test('Delete All Data empties the table and the figures drop to zero', async () => {
    const { driver, home } = session.app;
    await goTo(driver, 'Settings');
    await (await visible(driver, buttonNamed('Delete All Data'))).click();
    await visible(driver, By.xpath('//*[normalize-space()="you about to delete all your data !!"]'));
    await (await visible(driver, buttonNamed('Delete'))).click();
    await waitFor(() => sql(home, 'SELECT count(*) FROM tasks') === '0', { what: 'the tasks to be deleted' });

    await goTo(driver, 'Data');
    await waitFor(async () => JSON.stringify(await figures(driver)) === JSON.stringify(['0', '0', '0', '0.0']), {
      what: 'the figures to drop to zero',
    });
  });
});

describe('settings', () => {
  let home;
  before(() => {
    home = makeHome();
  });
  after(() => {
    home?.remove();
  });

  test('a saved length survives a restart; an unsaved change is dropped on leaving', async () => {
    const first = await launch({ home });
    try {
      const { driver } = first;
      await goTo(driver, 'Settings');
      assert.equal(await counterValue(driver, 'Time For Pomodoro :'), '25');
      const down = await visible(driver, buttonNamed('Decrease Time For Pomodoro :'));
      await down.click();
      await down.click();
      assert.equal(await counterValue(driver, 'Time For Pomodoro :'), '160');

      await (await visible(driver, buttonNamed('Save'))).click();
      await visible(driver, By.xpath('//button[normalize-space()="Saved"]'), 5000);
      const stored = await driver.executeScript(
        'return [localStorage.getItem("quorvane-settings"), localStorage.getItem("settings")]',
      );
      const saved = {
        pomodoroLength: 160,
        shortBreakLength: 5,
        longBreakLength: 15,
        numPomodorosBeforeLongBreak: 4,
        autoStartNextPomodoro: false,
      };
      assert.deepEqual(JSON.parse(stored[0]), saved);
      assert.deepEqual(JSON.parse(stored[1]), { state: { settings: saved }, version: 0 });

      await (await visible(driver, buttonNamed('Increase Short Break Time :'))).click();
      assert.equal(await counterValue(driver, 'Short Break Time :'), '10');
      await goTo(driver, 'Home');
      await goTo(driver, 'Settings');
      assert.equal(await counterValue(driver, 'Short Break Time :'), '5');
    } finally {
      await first.quit();
    }

    const second = await launch({ home });
    try {
      await goTo(second.driver, 'Settings');
      assert.equal(await counterValue(second.driver, 'Time For Pomodoro :'), '160');
    } finally {
      await second.quit();
    }
  });
});

describe('about screens', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
  });

  // The scrolling viewport of the screen area, and where the text column sits inside it.
  const layout = (driver) =>
    driver.executeScript(`
      const viewport = document.querySelector('[data-radix-scroll-area-viewport]:has(img[src="/justlogo.svg"])');
      const column = viewport.querySelector('img').closest('div.flex-1');
      const v = viewport.getBoundingClientRect(), c = column.getBoundingClientRect();
      return { viewportHeight: viewport.clientHeight, scrollHeight: viewport.scrollHeight,
               columnTop: c.top - v.top, columnBottom: v.bottom - c.bottom,
               headerTop: document.querySelector('header').getBoundingClientRect().top };
    `);

  test('"/why" sits centred in the screen area and scrolls inside it when the window is too low', async () => {
    const { driver } = app;
    await (await visible(driver, By.xpath('//header//a[@href="/why"]'))).click();
    await visible(driver, By.xpath('//h1[normalize-space()="Why ?"]'));
    await settled(driver);
    const roomy = await layout(driver);
    assert.equal(roomy.scrollHeight, roomy.viewportHeight);
    // The column fills the viewport, so its content is centred by the column itself.
    assert.equal(roomy.columnTop, 0);
    assert.equal(roomy.columnBottom, 0);

    await driver.manage().window().setRect({ width: 800, height: 300 });
    await waitFor(async () => (await layout(driver)).viewportHeight < roomy.viewportHeight, {
      what: 'the window to shrink',
    });
    await driver.executeScript(
      `document.querySelector('[data-radix-scroll-area-viewport]:has(img[src="/justlogo.svg"])').scrollTop = 10000`,
    );
    await settled(driver);
    const low = await layout(driver);
    assert.ok(low.scrollHeight > low.viewportHeight, 'the text overflows the low window');
    assert.ok(low.columnTop < 0, 'the column has scrolled inside the screen area');
    assert.equal(low.headerTop, 0);
  });
});
