// An accessibility audit (axe-core) of every screen and dialog of the real page.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { ORIGIN, waitFor } from '../lib/harness.js';
import { seriousViolations } from '../lib/axe.js';
import {
  appOnSeededHome,
  buttonNamed,
  byText,
  clickWhenUncovered,
  dialogClosed,
  goTo,
  openSoundSidebar,
  visible,
} from '../lib/page.js';

// Looks whose colours are the theme's own, kept as they are, each excused for that one element.
const KEPT = [
  // The progress text of an unfinished task is the text colour at 50 % on the card: 4.44:1.
  { rule: 'color-contrast', selector: 'li span.text-font\\/50' },
  // The delete-all button is faint until hovered: the text colour at 30 % on its red at 30 %, 2.4:1.
  { rule: 'color-contrast', selector: 'button[aria-label="Delete All Data"]' },
];

describe('accessibility audit of every screen and dialog', () => {
  const session = appOnSeededHome(() => {
    const now = new Date().toISOString();
    return `INSERT INTO tasks VALUES ('open1', 'write the report', '', '${now}', 0, 25, 1, 4, 0);
       INSERT INTO tasks VALUES ('done1', 'read chapter 3', '', '${now}', 0, 25, 3, 3, 1);`;
  });
  const used = new Set();
  const findings = {};

  async function audit(what) {
    findings[what] = await seriousViolations(session.app.driver, KEPT, used);
  }

  async function pressEscapeAndWait(driver) {
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await dialogClosed(driver);
  }

  test('finds no serious or critical violation anywhere', async () => {
    const { driver } = session.app;
    await visible(driver, By.xpath('//li[.//button[normalize-space()="write the report"]]'));
    await visible(driver, byText('3/3 Done'));
    await audit('home with tasks');

    await clickWhenUncovered(driver, await visible(driver, buttonNamed('New Task')), 'New Task');
    await visible(driver, By.css('[role="dialog"] input'));
    await audit('new-task dialog');
    await pressEscapeAndWait(driver);

    await (await visible(driver, By.css('[aria-label="Menu of write the report"]'))).click();
    await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Delete"]'));
    await audit("a card's menu");
    await driver.actions().sendKeys(Key.ESCAPE).perform();
    await waitFor(async () => (await driver.findElements(By.css('[role="menu"]'))).length === 0, {
      what: 'the menu to close',
    });

    await openSoundSidebar(driver);
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Rain')), 'the rain tile');
    await visible(driver, By.css('[role="slider"][aria-label="Volume"]'));
    await audit('sound sidebar with a sound playing');

    await goTo(driver, 'Data');
    await visible(driver, byText('Your Stats'));
    await visible(driver, By.css('.recharts-bar-rectangle'));
    await audit('data with the chart');

    await goTo(driver, 'Settings');
    await visible(driver, byText('Pomodoro Settings'));
    await audit('settings');

    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Delete All Data')), 'Delete All Data');
    await visible(driver, byText('you about to delete all your data !!'));
    await audit('delete-all prompt');
    await pressEscapeAndWait(driver);

    await clickWhenUncovered(driver, await visible(driver, By.css('a[href="/who"]')), 'Who ?');
    await visible(driver, By.xpath('//h1[normalize-space()="We are"]'));
    await audit('who');
    await clickWhenUncovered(driver, await visible(driver, By.css('a[href="/why"]')), 'Why ?');
    await visible(driver, By.xpath('//h1[normalize-space()="Why ?"]'));
    await audit('why');

    await driver.get(`${ORIGIN}/nowhere`);
    await visible(driver, byText('Sorry, an unexpected error has occurred.'));
    await audit('error screen');

    const failing = Object.fromEntries(Object.entries(findings).filter(([, found]) => found.length > 0));
    assert.deepEqual(failing, {}, JSON.stringify(failing, null, 2));
    // An excuse that no longer excuses anything has outlived its reason.
    assert.deepEqual(
      KEPT.filter((_, i) => !used.has(i)).map((k) => k.selector),
      [],
    );
  });
});
