// The day's work with the keyboard alone, the shortcuts, and a visible focus at every Tab stop.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By, Key } from 'selenium-webdriver';
import { execFileSync } from 'node:child_process';
import { isAlive, launch, sleep, waitFor, waitForExit, windowsOf } from '../lib/harness.js';
import { appWindowId, buttonNamed, byText, dialogClosed, settled, sqlRows, visible } from '../lib/page.js';

const keys = (driver, ...sequence) =>
  driver
    .actions()
    .sendKeys(...sequence)
    .perform();
const ctrl = (driver, key) => driver.actions().keyDown(Key.CONTROL).sendKeys(key).keyUp(Key.CONTROL).perform();

/** The focused element: its tag, its name as a person would read it, and how its focus shows. */
const FOCUSED = `
  const el = document.activeElement;
  const style = getComputedStyle(el);
  const outline = style.outlineStyle !== 'none';
  const ring = style.boxShadow !== 'none';
  // A text field shows its focus by its border in the accent colour.
  const border = el.tagName === 'INPUT' && style.borderTopColor === 'rgb(117, 201, 135)';
  return {
    tag: el.tagName,
    name: (el.getAttribute('aria-label') || el.innerText || el.getAttribute('title') || '').trim(),
    shown: outline || ring || border,
  };`;
// Read at rest: a text field's border reaches the accent colour through a 200 ms transition.
const focused = async (driver) => {
  await settled(driver);
  return driver.executeScript(FOCUSED);
};

/** Presses Tab until the focused element's name is `name`; fails after a whole round of the page. */
async function tabTo(driver, name) {
  for (let i = 0; i < 60; i++) {
    await keys(driver, Key.TAB);
    if ((await focused(driver)).name === name) return;
  }
  throw new Error(`Tab never reached ${name}`);
}

/** Every Tab stop from the top of the page to the end of it, with how its focus shows. */
async function tabStops(driver) {
  await driver.executeScript('document.activeElement?.blur(); window.getSelection()?.removeAllRanges()');
  const stops = [];
  let outside = 0;
  for (let i = 0; i < 80; i++) {
    await keys(driver, Key.TAB);
    const stop = await focused(driver);
    // Past the last stop WebKit goes round to the first; Chromium (which may also go on from
    // where the focus last was) first leaves the page for one Tab, and comes back at the top.
    if (stop.tag === 'BODY') {
      if (++outside > 1) break;
      continue;
    }
    outside = 0;
    if (stops.length > 0 && stop.name === stops[0].name && stop.tag === stops[0].tag) break;
    stops.push(stop);
  }
  return stops;
}

/** The Tab stops of an open dialog, from the focused one round to it again. */
async function dialogStops(driver) {
  const stops = [await focused(driver)];
  for (let i = 0; i < 20; i++) {
    await keys(driver, Key.TAB);
    const stop = await focused(driver);
    if (stop.name === stops[0].name && stop.tag === stops[0].tag) return stops;
    stops.push(stop);
  }
  throw new Error('Tab left the dialog');
}

const display = (driver) =>
  driver.executeScript(`return document.querySelector('.CircularProgressbar-text').textContent`);

describe('the keyboard alone', () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.quit();
  });

  test('adds a task, chooses it, starts, pauses, goes to Data and back, and saves a setting', async () => {
    const { driver } = app;
    await visible(driver, By.xpath('//h2[normalize-space()="Today Tasks"]'));

    await ctrl(driver, 'n');
    await visible(driver, By.css('[role="dialog"] input'));
    assert.equal((await focused(driver)).tag, 'INPUT');
    await keys(driver, 'write the plan', Key.ENTER);
    await dialogClosed(driver);
    await visible(driver, By.xpath('//li[.//button[normalize-space()="write the plan"]]'));
    assert.equal(sqlRows(app.home, 'SELECT name FROM tasks')[0].name, 'write the plan');

    await tabTo(driver, 'write the plan');
    await keys(driver, Key.ENTER);
    await visible(driver, byText('Working on'));

    await tabTo(driver, 'start pomodoro');
    await keys(driver, Key.ENTER);
    await visible(driver, buttonNamed('Pause'));
    assert.equal((await focused(driver)).name, 'Pause', 'the focus stays with the timer buttons');
    await waitFor(async () => (await display(driver)) !== '25:00', { what: 'the countdown' });
    await keys(driver, Key.SPACE);
    await visible(driver, buttonNamed('start pomodoro'));
    assert.equal((await focused(driver)).name, 'start pomodoro');
    const paused = await display(driver);
    await sleep(1500);
    assert.equal(await display(driver), paused);

    await ctrl(driver, '2');
    await visible(driver, byText('Your Stats'));
    await ctrl(driver, '1');
    await visible(driver, byText('Working on'));
    assert.equal((await focused(driver)).tag, 'MAIN');
    // Space on the page, away from any button, is the timer's.
    await keys(driver, Key.SPACE);
    await visible(driver, buttonNamed('Pause'));
    await keys(driver, Key.SPACE);
    await visible(driver, buttonNamed('start pomodoro'));

    await ctrl(driver, ',');
    await visible(driver, byText('Pomodoro Settings'));
    await tabTo(driver, 'Increase Time For Pomodoro :');
    await keys(driver, Key.ENTER);
    await tabTo(driver, 'Save');
    await keys(driver, Key.ENTER);
    await waitFor(
      async () =>
        (await driver.executeScript(
          'return JSON.parse(localStorage.getItem("settings")).state.settings.pomodoroLength',
        )) === 30,
      { what: 'the saved pomodoro length' },
    );
  });

  test('shows where the focus is at every Tab stop of each screen and dialog', async () => {
    const { driver } = app;
    // The sound sidebar open with a sound playing, so its tiles and a volume slider are stops too.
    await (await visible(driver, buttonNamed('Sound'))).click();
    await (await visible(driver, buttonNamed('Rain'))).click();
    await visible(driver, By.css('[role="slider"][aria-label="Volume"]'));
    const hidden = {};
    const note = (where, stops) => {
      const unseen = stops.filter((s) => !s.shown).map((s) => `${s.tag} ${s.name}`);
      if (unseen.length) hidden[where] = unseen;
    };
    for (const [screen, key, ready] of [
      ['Home', '1', byText('Today Tasks')],
      ['Data', '2', byText('Your Stats')],
      ['Settings', '3', byText('Pomodoro Settings')],
    ]) {
      await ctrl(driver, key);
      await visible(driver, ready);
      const stops = await tabStops(driver);
      assert.ok(stops.length > 10, `${screen}: Tab reaches the controls`);
      note(screen, stops);
    }
    await (await visible(driver, buttonNamed('Delete All Data'))).click();
    await visible(driver, byText('you about to delete all your data !!'));
    note('delete-all prompt', await dialogStops(driver));
    await keys(driver, Key.ESCAPE);
    await dialogClosed(driver);
    await ctrl(driver, 'n');
    await visible(driver, By.css('[role="dialog"] input'));
    note('new-task dialog', await dialogStops(driver));
    await keys(driver, Key.ESCAPE);
    await dialogClosed(driver);
    assert.deepEqual(hidden, {});
  });

  test('Ctrl+Q quits, but not while a text field or a dialog has the focus', async () => {
    const { driver, pid, display } = app;
    // A key from the X server, as a person presses it: the host acts on what the page leaves.
    const env = { ...process.env, DISPLAY: display.display };
    const pressCtrlQ = () => {
      execFileSync('xdotool', ['windowactivate', '--sync', appWindowId(windowsOf(pid, display.display))], { env });
      execFileSync('xdotool', ['key', '--clearmodifiers', 'ctrl+q'], { env });
    };
    await ctrl(driver, '1');
    await visible(driver, byText('Today Tasks'));
    await ctrl(driver, 'n');
    await visible(driver, By.css('[role="dialog"] input'));
    pressCtrlQ();
    await sleep(1000);
    assert.ok(isAlive(pid), 'the app stays while its dialog has the focus');
    assert.equal((await focused(driver)).tag, 'INPUT');

    await keys(driver, Key.ESCAPE);
    await dialogClosed(driver);
    pressCtrlQ();
    await waitForExit(pid);
  });
});
