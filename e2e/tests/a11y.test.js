// An accessibility audit (axe-core) of every screen and dialog of the real page, and the page as
// a screen reader gets it over the desktop's accessibility bus.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { By, Key } from 'selenium-webdriver';
import { APP_ID, ORIGIN, launch, waitFor } from '../lib/harness.js';
import { PYTHON, startSessionBus } from '../lib/bus.js';
import { seriousViolations } from '../lib/axe.js';
import {
  appOnSeededHome,
  buttonNamed,
  byText,
  clickWhenUncovered,
  dialogClosed,
  goTo,
  openSoundSidebar,
  settled,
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
    // A small window scrolls the settings screen; what lies below the fold is audited in view.
    await driver.executeScript(`document.querySelector('main [data-radix-scroll-area-viewport]').scrollTop = 1e6`);
    await settled(driver);
    await audit('settings scrolled to its end');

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

// What a screen reader reads of the program through AT-SPI: every node under the program's web
// document, as [depth, role, name]. Prints null while the document has no content yet.
const READ_ACCESSIBLE_TREE = `
import json, sys
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def rows(node, depth, out):
    out.append([depth, node.get_role_name(), node.get_name() or ''])
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            rows(child, depth + 1, out)
def documents(node):
    if node.get_role_name() == 'document web':
        yield node
        return
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from documents(child)
desktop = Atspi.get_desktop(0)
apps = [desktop.get_child_at_index(i) for i in range(desktop.get_child_count())]
found = None
for app in apps:
    if app is not None and app.get_name() == sys.argv[1]:
        for doc in documents(app):
            out = []
            rows(doc, 0, out)
            if len(out) > 1:
                found = out
print(json.dumps(found))
`;

describe('the page on the desktop accessibility bus', () => {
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

  // The web process has no session bus of its own (the program keeps WebKit's dead media player
  // off it); the page must still reach screen readers, through the window's accessible tree.
  test('a screen reader finds the window, the web document and the Home screen within it', async () => {
    const read = async () => {
      const { stdout } = await promisify(execFile)(PYTHON, ['-c', READ_ACCESSIBLE_TREE, APP_ID], {
        env: { ...process.env, DISPLAY: app.display.display, DBUS_SESSION_BUS_ADDRESS: bus.address },
      });
      const rows = JSON.parse(stdout);
      return rows?.some(([, role, name]) => role === 'timer' && name === 'Pomodoro time left') ? rows : null;
    };
    const rows = await waitFor(read, { timeout: 20000, what: "the Home screen's timer on the accessibility bus" });
    const has = (role, name) => rows.some(([, r, n]) => r === role && n === name);
    assert.deepEqual(rows[0], [0, 'document web', 'Kelvra']);
    for (const [role, name] of [
      ['push button', 'Sound'],
      ['link', 'Home'],
      ['link', 'Data'],
      ['link', 'Settings'],
      ['heading', 'Today Tasks'],
      ['combo box', 'add new task'],
      ['timer', 'Pomodoro time left'],
    ]) {
      assert.ok(has(role, name), `${role} "${name}" is not on the accessibility bus: ${JSON.stringify(rows)}`);
    }
  });
});
