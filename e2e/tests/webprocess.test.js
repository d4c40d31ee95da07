// The page's web process killed under a running Kelvra: the host loads the page again in a new
// one, the page says so, and what the page keeps (settings, the chosen task) and the database
// are still there. WebKitWebDriver ends its session with the web process, so the page is read
// after that as a screen reader reads it.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import { By } from 'selenium-webdriver';
import { accessibleRows, pressAccessible } from '../lib/atspi.js';
import { startSessionBus } from '../lib/bus.js';
import { descendantsOf, isAlive, launch, makeHome, waitFor, waitForExit } from '../lib/harness.js';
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

// The live ones anywhere under the host: with a session bus they run in WebKit's sandbox, as
// children of bubblewrap. /proc/<pid>/comm holds the first 15 bytes of the name.
function webProcessesOf(pid) {
  return descendantsOf(pid).filter((child) => {
    if (!isAlive(child)) return false;
    try {
      return readFileSync(`/proc/${child}/comm`, 'utf8').trim() === 'WebKitWebProces';
    } catch {
      return false;
    }
  });
}

describe('the web process killed', () => {
  let bus;
  let home;
  let app;
  const due = new Date().toISOString();

  before(async () => {
    bus = await startSessionBus();
    home = makeHome();
    seedDatabase(home, `INSERT INTO tasks VALUES ('essay1', 'essay', '', '${due}', 0, 25, 1, 4, 0);`);
    app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await app?.quit();
    await bus?.stop();
    home?.remove();
  });

  test('the page comes back in a new process with the notice, its settings, the chosen task and the database', async () => {
    const { driver } = app;
    await goTo(driver, 'Settings');
    await (await visible(driver, buttonNamed('Increase Time For Pomodoro :'))).click();
    await (await visible(driver, buttonNamed('Save'))).click();
    await visible(driver, By.xpath('//button[normalize-space()="Saved"]'), 5000);
    await goTo(driver, 'Home');
    await clickWhenUncovered(driver, await visible(driver, taskCard('essay')), 'the essay card');
    await visible(driver, byText('Working on'));
    await waitFor(async () => (await focusTimerText(driver)) === '30:00', { what: 'the saved pomodoro length' });
    const hasText = (rows, text) => rows.some(([, , name, shown]) => name === text || shown === text);
    assert.equal(hasText(await accessibleRows(app, bus), RECOVERY_NOTICE), false);

    const [killed, ...others] = webProcessesOf(app.pid);
    assert.ok(killed, `no web process under ${app.pid}`);
    assert.deepEqual(others, []);
    process.kill(killed, 'SIGKILL');

    const rows = await waitFor(
      async () => {
        const now = await accessibleRows(app, bus);
        return now && hasText(now, RECOVERY_NOTICE) && hasText(now, '30:00') ? now : null;
      },
      { timeout: 30000, what: 'the page to come back with the notice' },
    );
    assert.ok(!isAlive(killed));
    const [replacement] = webProcessesOf(app.pid);
    assert.ok(replacement && replacement !== killed, `a new web process, not ${killed}`);
    const notice = rows.findIndex(([, , , shown]) => shown === RECOVERY_NOTICE);
    assert.equal(rows[notice - 1][1], 'status bar');
    // The chosen task, right after its label; the longer pomodoro is the timer above.
    const label = rows.findIndex(([, , , shown]) => shown === 'Working on');
    assert.ok(label > 0, JSON.stringify(rows));
    assert.equal(rows[label + 1][3], 'essay');

    // The task list was read from the database again, which takes a delete as before.
    assert.ok(await pressAccessible(app, bus, 'combo box', 'Menu of essay'));
    await waitFor(() => pressAccessible(app, bus, 'menu item', 'Delete'), { what: 'the Delete item' });
    await waitFor(() => sqlRows(home, 'SELECT id FROM tasks').length === 0, { what: 'the task to be deleted' });

    assert.ok(await pressAccessible(app, bus, 'push button', 'Dismiss'));
    await waitFor(async () => !hasText((await accessibleRows(app, bus)) ?? [], RECOVERY_NOTICE), {
      what: 'the notice to go',
    });
  });
});

// A web process killed before its page has loaded ends with no signal from WebKit (2.50), so
// each one here is killed only once the page it loaded is on the accessibility bus.
describe('a web process that keeps dying', () => {
  let bus;
  let app;
  before(async () => {
    bus = await startSessionBus();
    app = await launch({ env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await app?.quit();
    await bus?.stop();
  });

  test('is started again three times within a minute, and the fourth time the program ends', async () => {
    const pageShown = (notice) => async () => {
      const rows = await accessibleRows(app, bus);
      return (
        rows?.some(([, role]) => role === 'timer') && rows.some(([, , , shown]) => shown === RECOVERY_NOTICE) === notice
      );
    };
    await waitFor(pageShown(false), { what: 'the page' });
    for (let kill = 1; kill <= 3; kill++) {
      const [killed] = webProcessesOf(app.pid);
      process.kill(killed, 'SIGKILL');
      await waitFor(pageShown(true), { timeout: 30000, what: `the page again after kill ${kill}` });
      assert.notEqual(webProcessesOf(app.pid)[0], killed);
    }
    process.kill(webProcessesOf(app.pid)[0], 'SIGKILL');
    await waitForExit(app.pid, 20000);
  });
});
