// What the page keeps in local storage, across a real restart of the program with the same HOME.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { launch, makeHome, waitFor, waitForExit } from '../lib/harness.js';
import {
  buttonNamed,
  byText,
  clickWhenUncovered,
  goTo,
  seedDatabase,
  shownText,
  taskCard,
  visible,
  focusTimerText,
} from '../lib/page.js';

async function counterValue(driver, label) {
  const group = await visible(driver, By.xpath(`//*[@role="group" and @aria-label=${JSON.stringify(label)}]`));
  return (await group.findElement(By.css('span')).getText()).trim();
}

const sidebarFacts = (driver) =>
  driver.executeScript(`
    const toggle = document.querySelector('button[aria-label="Sound"]');
    const aside = document.getElementById('sound-sidebar');
    return { expanded: toggle.getAttribute('aria-expanded'), width: aside.getBoundingClientRect().width,
             playing: [...aside.querySelectorAll('button[aria-pressed="true"]')].length };
  `);

async function restart(app, home) {
  await app.quitDriver();
  await waitForExit(app.pid);
  await app.quit();
  return launch({ home });
}

describe('stores across a restart', () => {
  let home;
  let app;
  const due = new Date().toISOString();

  before(async () => {
    home = makeHome();
    seedDatabase(home, `INSERT INTO tasks VALUES ('essay1', 'essay', '', '${due}', 0, 25, 1, 4, 0);`);
    app = await launch({ home });
  });
  after(async () => {
    await app?.quit();
    home?.remove();
  });

  test('saved settings, the open sidebar and the chosen task come back; the timer runs on the restored task', async () => {
    let { driver } = app;
    await goTo(driver, 'Settings');
    await (await visible(driver, buttonNamed('Increase Time For Pomodoro :'))).click();
    await (await visible(driver, buttonNamed('Increase Short Break Time :'))).click();
    await (await visible(driver, buttonNamed('Save'))).click();
    await visible(driver, By.xpath('//button[normalize-space()="Saved"]'), 5000);

    await goTo(driver, 'Home');
    await waitFor(async () => (await focusTimerText(driver)) === '30:00', {
      what: 'the timer to show the saved length',
    });
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Sound')), 'the Sound button');
    await clickWhenUncovered(driver, await visible(driver, taskCard('essay')), 'the essay card');
    await visible(driver, byText('Working on'));
    // A sound playing now must not be playing after the restart.
    await waitFor(async () => (await sidebarFacts(driver)).width === 128, { what: 'the sidebar to open' });
    await (await visible(driver, buttonNamed('Rain'))).click();
    assert.equal((await sidebarFacts(driver)).playing, 1);

    app = await restart(app, home);
    driver = app.driver;
    await waitFor(async () => (await focusTimerText(driver)) === '30:00', { what: 'the restored pomodoro length' });
    const name = await visible(driver, By.xpath('//p[normalize-space()="Working on"]/following-sibling::p'));
    assert.equal(await shownText(driver, name), 'essay');
    await waitFor(async () => (await sidebarFacts(driver)).width === 128, { what: 'the sidebar to be open' });
    assert.deepEqual(await sidebarFacts(driver), { expanded: 'true', width: 128, playing: 0 });

    // The task comes back as stored: its date is the ISO text, not a date value.
    const stored = await driver.executeScript('return JSON.parse(localStorage.getItem("currentTask"))');
    assert.deepEqual(stored, {
      state: {
        currentTask: {
          id: 'essay1',
          name: 'essay',
          description: '',
          dueDate: due,
          repeatDaily: false,
          duration: 25,
          completedSubTasks: 1,
          totalSubTasks: 4,
          completed: false,
        },
      },
      version: 0,
    });

    await clickWhenUncovered(driver, await visible(driver, buttonNamed('start pomodoro')), 'Start');
    await visible(driver, buttonNamed('Pause'));
    await waitFor(async () => (await focusTimerText(driver)) === '29:59', { timeout: 3000, what: 'the first tick' });

    await goTo(driver, 'Settings');
    assert.equal(await counterValue(driver, 'Time For Pomodoro :'), '30');
    assert.equal(await counterValue(driver, 'Short Break Time :'), '10');
  });
});
