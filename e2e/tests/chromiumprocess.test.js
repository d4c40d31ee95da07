// The page's Chromium killed under a running kelvra.exe, as WebView2's processes die on Windows:
// first the page's renderer, then the browser itself. Each time the shell brings the page back (a
// reload, then a new environment whose runtime starts a new Chromium on the same DevTools port),
// the page says so, and what it keeps (settings, the chosen task) and the database are still
// there. The Linux twin is webprocess.test.js.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { descendantsOf, isAlive, launch, makeHome, waitFor } from '../lib/harness.js';
import {
  buttonNamed,
  byText,
  clickWhenUncovered,
  goTo,
  seedDatabase,
  sqlRows,
  taskCard,
  visible,
  focusTimerText,
  RECOVERY_NOTICE,
} from '../lib/page.js';
import { chromiumOnPort } from '../lib/wine.js';

// The notice, beside its Dismiss button.
const noticeShown = By.xpath(`//*[@role="status"][contains(normalize-space(), ${JSON.stringify(RECOVERY_NOTICE)})]`);

// Chromium's zygote retitles the processes it forks, so their arguments come as one text.
function commandLine(pid) {
  try {
    return readFileSync(`/proc/${pid}/cmdline`, 'utf8').split(/[\0 ]/);
  } catch {
    return [];
  }
}

/** The live browser process on the DevTools port: the one of Chromium's with no --type. */
function browserOn(port) {
  const browsers = chromiumOnPort(port).filter(
    (pid) => isAlive(pid) && !commandLine(pid).some((arg) => arg.startsWith('--type=')),
  );
  return browsers.length === 1 ? browsers[0] : undefined;
}

/** The live renderers under the browser process `root` (Chromium's zygote forks them). */
function renderersOf(root) {
  return descendantsOf(root).filter((pid) => isAlive(pid) && commandLine(pid).includes('--type=renderer'));
}

describe("the page's Chromium killed", () => {
  let home;
  let app;
  const due = new Date().toISOString();

  before(async () => {
    home = makeHome();
    seedDatabase(
      home,
      ['essay', 'spare1', 'spare2']
        .map((id) => `INSERT INTO tasks VALUES ('${id}', '${id}', '', '${due}', 0, 25, 1, 4, 0);`)
        .join('\n'),
    );
    app = await launch({ home });
  });
  after(async () => {
    await app?.quit();
    home?.remove();
  });

  // The page after a recovery: the notice, the saved pomodoro length, the chosen task, and a
  // delete that reaches the database.
  async function pageCameBack(what, spare) {
    const driver = await app.reattach();
    await visible(driver, noticeShown, 60000);
    await waitFor(async () => (await focusTimerText(driver)) === '30:00', {
      what: `the saved pomodoro length ${what}`,
    });
    await visible(driver, byText('Working on'));
    assert.equal(
      await driver.executeScript('return JSON.parse(localStorage.getItem("currentTask")).state.currentTask.id'),
      'essay',
    );
    await (await visible(driver, By.css(`[aria-label="Menu of ${spare}"]`))).click();
    await (await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Delete"]'))).click();
    await waitFor(() => !sqlRows(home, 'SELECT id FROM tasks').some((row) => row.id === spare), {
      what: `${spare} to be deleted ${what}`,
    });
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Dismiss')), 'Dismiss');
    await waitFor(async () => (await driver.findElements(noticeShown)).length === 0, { what: 'the notice to go' });
  }

  test('the renderer, then the browser: each time the page comes back with the notice, what it keeps and the database', async () => {
    const { driver } = app;
    await goTo(driver, 'Settings');
    await (await visible(driver, buttonNamed('Increase Time For Pomodoro :'))).click();
    await (await visible(driver, buttonNamed('Save'))).click();
    await visible(driver, By.xpath('//button[normalize-space()="Saved"]'), 5000);
    await goTo(driver, 'Home');
    await clickWhenUncovered(driver, await visible(driver, taskCard('essay')), 'the essay card');
    await visible(driver, byText('Working on'));
    await waitFor(async () => (await focusTimerText(driver)) === '30:00', { what: 'the saved pomodoro length' });
    assert.equal((await driver.findElements(noticeShown)).length, 0);

    // Every renderer of this Chromium: the page's, and a spare one Chromium may keep ready.
    const browser = await waitFor(() => browserOn(app.devtools), { what: 'the browser process' });
    const renderers = renderersOf(browser);
    assert.ok(renderers.length > 0, `no renderer under ${browser}`);
    for (const pid of renderers) process.kill(pid, 'SIGKILL');
    await pageCameBack('after the renderer was killed', 'spare1');
    assert.equal(browserOn(app.devtools), browser, 'the same browser');
    const newRenderers = renderersOf(browser);
    assert.ok(newRenderers.length > 0 && newRenderers.every((pid) => !renderers.includes(pid)), 'new renderers');

    process.kill(browser, 'SIGKILL');
    await waitFor(() => !isAlive(browser), { what: 'the browser to end' });
    await pageCameBack('after the browser was killed', 'spare2');
    const replacement = browserOn(app.devtools);
    assert.ok(replacement && replacement !== browser, `a new browser on the port, not ${browser}`);
    assert.ok(isAlive(app.pid), 'kelvra.exe still runs');
    assert.deepEqual(sqlRows(home, 'SELECT id FROM tasks'), [{ id: 'essay' }]);
  });
});
