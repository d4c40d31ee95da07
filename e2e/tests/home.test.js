// The home screen against the real executable and a real database file in a temporary HOME.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By, Key, until } from 'selenium-webdriver';
import { ORIGIN, launch, sleep } from '../lib/harness.js';
import { appOnSeededHome, dialogClosed, gone, settled, sqlRows as rows, shownText, visible } from '../lib/page.js';

// The innermost element whose whole text is `text`.
const byText = (text) => {
  const t = JSON.stringify(text);
  return By.xpath(`//*[normalize-space(.)=${t} and not(*[normalize-space(.)=${t}])]`);
};

async function tileValue(driver, label) {
  const tile = await visible(
    driver,
    By.xpath(`//div[@aria-label="Today's totals"]/div[span[normalize-space()=${JSON.stringify(label)}]]`),
  );
  return (await tile.findElement(By.css('span')).getText()).trim();
}

async function tileValues(driver) {
  return Promise.all(['Hours Done', 'Hours left', 'Pomodoro Done', 'Pomodoro Left'].map((l) => tileValue(driver, l)));
}

describe('home screen: seeded tasks', () => {
  const session = appOnSeededHome(() => {
    const now = new Date().toISOString();
    return `INSERT INTO tasks VALUES ('open1', 'write the report', '', '${now}', 0, 25, 1, 4, 0);
       INSERT INTO tasks VALUES ('done1', 'read chapter 3', '', '${now}', 0, 25, 3, 3, 1);
       INSERT INTO tasks VALUES ('old1', 'last week', '', '2020-01-01T10:00:00.000Z', 0, 25, 0, 4, 0);`;
  });

  test("lists today's tasks only and totals them", async () => {
    const { driver } = session.app;
    await visible(driver, By.xpath('//li[.//button[normalize-space()="write the report"]]'));
    await visible(driver, By.xpath('//li[.//button[normalize-space()="read chapter 3"]]'));
    assert.equal((await driver.findElements(byText('last week'))).length, 0);
    assert.deepEqual(await tileValues(driver), ['1.7', '1.3', '4', '3']);

    const finished = await visible(driver, byText('3/3 Done'));
    assert.match(await finished.getCssValue('text-decoration-line'), /line-through/);
    // The computed style as the page has it: chromedriver's getCssValue gives colours as rgba().
    assert.equal(
      await driver.executeScript('return getComputedStyle(arguments[0]).color', finished),
      'rgb(117, 201, 135)',
    );
    const open = await visible(driver, byText('1/4 Done'));
    assert.doesNotMatch(await open.getCssValue('text-decoration-line'), /line-through/);
  });

  test('a click chooses an open task; a completed one is not chosen', async () => {
    const { driver } = session.app;
    await (await visible(driver, byText('3/3 Done'))).click();
    assert.equal((await driver.findElements(byText('Working on'))).length, 0);

    await (await visible(driver, byText('1/4 Done'))).click();
    await visible(driver, byText('Working on'));
    const name = await visible(driver, By.xpath('//p[normalize-space()="Working on"]/following-sibling::p'));
    // As laid out: getText reads nothing from a line-clamped block.
    assert.equal(await shownText(driver, name), 'write the report');
    const stored = await driver.executeScript('return JSON.parse(localStorage.getItem("currentTask"))');
    assert.equal(stored.state.currentTask.id, 'open1');
    assert.equal(stored.version, 0);
  });

  test('deleting the current task removes its row and clears the choice', async () => {
    const { driver } = session.app;
    await (await visible(driver, By.css('[aria-label="Menu of write the report"]'))).click();
    await (await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Delete"]'))).click();

    await gone(driver, By.xpath('//li[.//button[normalize-space()="write the report"]]'));
    await gone(driver, byText('Working on'));
    await visible(driver, byText('shose a task'));
    assert.deepEqual(rows(session.app.home, 'SELECT id FROM tasks ORDER BY id'), [{ id: 'done1' }, { id: 'old1' }]);
    assert.deepEqual(await tileValues(driver), ['1.3', '0.0', '3', '0']);
  });

  test('the today-tasks menu stays a plain button until pressed, and opens on that press', async () => {
    const { driver } = session.app;
    const menuButton = () => visible(driver, By.css('[aria-label="Today tasks menu"]'));
    assert.doesNotMatch((await (await menuButton()).getAttribute('id')) ?? '', /^headlessui-menu-button/);
    await (await menuButton()).click();
    await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Comming Soon ..."]'));
    assert.match(await (await menuButton()).getAttribute('id'), /^headlessui-menu-button/);
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await gone(driver, By.css('[role="menu"]'));
  });
});

describe('home screen: adding a task', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
  });

  test('an empty day shows no cards and zero totals', async () => {
    const { driver } = app;
    await driver.wait(until.elementLocated(By.xpath('//ul[@aria-label="Today\'s tasks"]')), 10000);
    assert.equal((await driver.findElements(By.xpath('//ul[@aria-label="Today\'s tasks"]/li'))).length, 0);
    assert.deepEqual(await tileValues(driver), ['0.0', '0.0', '0', '0']);
  });

  test('a dialog closed with Escape opens again empty', async () => {
    const { driver } = app;
    await (await visible(driver, By.css('[title="add new task"]'))).click();
    const input = await visible(driver, By.css('[role="dialog"] input'));
    await input.sendKeys('half written');
    await input.sendKeys(Key.ESCAPE);
    await dialogClosed(driver);

    await (await visible(driver, By.css('[title="add new task"]'))).click();
    assert.equal(await (await visible(driver, By.css('[role="dialog"] input'))).getAttribute('value'), '');
    await (await visible(driver, By.css('[role="dialog"] input'))).sendKeys(Key.ESCAPE);
    await dialogClosed(driver);
  });

  test('an added task is stored, listed and counted, and the dialog closes', async () => {
    const { driver } = app;
    await (await visible(driver, By.css('[title="add new task"]'))).click();
    const input = await visible(driver, By.css('[role="dialog"] input'));
    await input.sendKeys('x'.repeat(51));
    assert.equal((await input.getAttribute('value')).length, 50);
    await input.clear();
    await input.sendKeys('plan "Q3"; review');
    const down = await visible(driver, By.css('[aria-label="Decrease Number of rounds"]'));
    await down.click();
    await down.click();
    await (await visible(driver, By.xpath('//button[normalize-space()="Add task"]'))).click();

    await dialogClosed(driver);
    await visible(driver, By.xpath('//li[.//button[normalize-space()=\'plan "Q3"; review\']]'));
    await visible(driver, byText('0/2 Done'));
    assert.deepEqual(await tileValues(driver), ['0.0', '0.8', '0', '2']);

    const stored = rows(
      app.home,
      'SELECT name, duration, completed_subtasks, total_subtasks, completed, repeat_daily, due_date FROM tasks',
    );
    assert.equal(stored.length, 1);
    assert.deepEqual(
      { ...stored[0], due_date: undefined },
      {
        name: 'plan "Q3"; review',
        duration: 25,
        completed_subtasks: 0,
        total_subtasks: 2,
        completed: 0,
        repeat_daily: 0,
        due_date: undefined,
      },
    );
    assert.match(stored[0].due_date, /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/);
  });

  test('the header dialog adds a task too, shown on the home screen', async () => {
    const { driver } = app;
    await (await visible(driver, By.css('[aria-label="New Task"]'))).click();
    const input = await visible(driver, By.css('[role="dialog"] input'));
    await input.sendKeys('from the header', Key.ENTER);
    await dialogClosed(driver);
    await visible(driver, By.xpath('//li[.//button[normalize-space()="from the header"]]'));
    await sleep(100);
    assert.equal(rows(app.home, 'SELECT COUNT(*) AS n FROM tasks')[0].n, 2);
  });

  test('activating Home on the home screen keeps the screen and adds no history entry', async () => {
    const { driver } = app;
    const card = await visible(driver, By.xpath('//li[.//button[normalize-space()="from the header"]]'));
    const before = await driver.executeScript('return history.length');
    await (await visible(driver, By.xpath('//nav//a[normalize-space()="Home"]'))).click();
    await sleep(500);
    assert.equal(await driver.executeScript('return history.length'), before);
    assert.equal(await card.isDisplayed(), true);
    assert.equal(await driver.getCurrentUrl(), `${ORIGIN}/`);
  });
});

describe('home screen: a list longer than the window', () => {
  const COUNT = 40;
  const session = appOnSeededHome(() => {
    const now = new Date().toISOString();
    const values = Array.from(
      { length: COUNT },
      (_, i) => `('t${i}', 'task ${String(i).padStart(2, '0')}', '', '${now}', 0, 25, 0, 4, 0)`,
    );
    return `INSERT INTO tasks VALUES ${values.join(', ')};`;
  });

  test('Tab reaches the last card, drawn on screen, and its menu works from the keyboard', async () => {
    const { driver } = session.app;
    await visible(driver, By.xpath('//ul[@aria-label="Today\'s tasks"]/li[1]//button'));
    const names = await driver.executeScript(
      `return [...document.querySelectorAll('ul[aria-label="Today\\'s tasks"] > li')].map((li) => li.querySelector('button').textContent)`,
    );
    assert.equal(names.length, COUNT);
    const last = names[COUNT - 1];

    // Focus without a click, which would choose the task; each card has two stops: name, menu.
    await driver.executeScript(`document.querySelector('ul[aria-label="Today\\'s tasks"] > li button').focus()`);
    await driver
      .actions()
      .sendKeys(...Array(2 * (COUNT - 1)).fill(Key.TAB))
      .perform();
    await settled(driver);
    const focused = await driver.executeScript(`
      const el = document.activeElement;
      const box = el.getBoundingClientRect();
      const view = el.closest('[data-radix-scroll-area-viewport]').getBoundingClientRect();
      return { text: el.textContent, height: box.height, inView: box.top >= view.top && box.bottom <= view.bottom };
    `);
    assert.equal(focused.text, last);
    assert.ok(focused.inView, 'the focused card is scrolled into view');
    assert.ok(focused.height > 0, 'the focused name has a drawn box');

    await driver.actions().sendKeys(Key.TAB, Key.ENTER).perform();
    await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Start"]'));
    await driver.actions().sendKeys(Key.ARROW_DOWN, Key.ENTER).perform();
    await gone(driver, By.xpath(`//li[.//button[normalize-space()=${JSON.stringify(last)}]]`));
    assert.equal(rows(session.app.home, 'SELECT COUNT(*) AS n FROM tasks')[0].n, COUNT - 1);
    assert.deepEqual(rows(session.app.home, `SELECT id FROM tasks WHERE name = '${last}'`), []);
  });
});
