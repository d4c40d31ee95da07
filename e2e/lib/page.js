// Helpers for driving the real page and reading the real database file of a test HOME.
import { execFileSync } from 'node:child_process';
import { mkdirSync } from 'node:fs';
import path from 'node:path';
import { after, before } from 'node:test';
import { By, until } from 'selenium-webdriver';
import { launch, makeHome, waitFor } from './harness.js';
import { onWindows } from './platform.js';

/** The tasks table as the app creates it, in the words SQLite keeps in sqlite_master. */
export const TASKS_SCHEMA = `CREATE TABLE tasks (
      id TEXT PRIMARY KEY,
      name TEXT,
      description TEXT,
      due_date TEXT,
      repeat_daily INTEGER,
      duration INTEGER,
      completed_subtasks INTEGER,
      total_subtasks INTEGER,
      completed INTEGER
    )`;
export const CREATE_TABLE = `${TASKS_SCHEMA.replace('CREATE TABLE', 'CREATE TABLE IF NOT EXISTS')};`;

/** The page's database file inside a HOME made by makeHome(). */
export function databasePath(home) {
  return path.join(home.dirs.appConfig, 'test.db');
}

/**
 * Where the web view keeps local storage inside a HOME: WebKit's folder on Linux; on Windows,
 * Chromium's under the user-data folder (LocalAppData\\app.kelvra.Kelvra).
 */
export function localStorageFolder(home) {
  return onWindows
    ? path.join(home.dirs.appData, 'EBWebView', 'Default', 'Local Storage')
    : path.join(home.dirs.appData, 'localstorage');
}

/** Runs SQL with the sqlite3 shell on the HOME's test.db; waits out the app's write lock. */
export function sqlShell(home, statement, mode = []) {
  return execFileSync('sqlite3', ['-cmd', '.timeout 5000', ...mode, databasePath(home), statement], {
    encoding: 'utf8',
    maxBuffer: 1 << 30,
  }).trim();
}

/** Rows of a select as objects, through the shell's JSON mode. */
export function sqlRows(home, statement) {
  const text = sqlShell(home, statement, ['-json']);
  return text ? JSON.parse(text) : [];
}

/** Creates the tasks table in a HOME that the app has not started in yet, then runs `seed`. */
export function seedDatabase(home, seed = '') {
  mkdirSync(path.dirname(databasePath(home)), { recursive: true });
  sqlShell(home, `PRAGMA journal_mode=WAL; ${CREATE_TABLE} ${seed}`);
}

/** Seeds one open task due today at noon, "write the report" (id n1, 0 of 4 rounds done). */
export function seedOneTask(home) {
  const due = new Date();
  due.setHours(12, 0, 0, 0);
  seedDatabase(
    home,
    `INSERT INTO tasks VALUES ('n1', 'write the report', '', '${due.toISOString()}', 0, 25, 0, 4, 0);`,
  );
}

/**
 * For the enclosing describe: the app started on a fresh HOME whose database holds what
 * `seed()` returns (SQL), ended with its home afterwards. Read `.app` inside the tests.
 */
export function appOnSeededHome(seed) {
  const session = { app: null };
  let home;
  before(async () => {
    home = makeHome();
    seedDatabase(home, seed());
    session.app = await launch({ home });
  });
  after(async () => {
    await session.app?.quit();
    home?.remove();
  });
  return session;
}

/**
 * The page's command call, for every script a test runs in the page (the deliberately malformed
 * sweep of badinput.test.js keeps its own): `invoke(cmd, args)` sends one command through the
 * host entry function in the page's own message form (cmd, two one-shot callback ids on window,
 * then the arguments) and resolves or rejects with the answer. `invoke.sent` lists each command
 * sent as { ids, answers }: answers is 1 once the host called one of its callbacks (both are gone
 * then, so a second answer would only reach the page's "not found" warning). No id is drawn twice
 * in one script, so a late answer cannot land on a later command.
 */
const PAGE_INVOKE = `
  const drawn = new Set();
  const draw = () => {
    for (;;) {
      const id = crypto.getRandomValues(new Uint32Array(1))[0];
      if (!drawn.has(id) && !(('_' + id) in window)) { drawn.add(id); return id; }
    }
  };
  const invoke = (cmd, extra = {}) => new Promise((resolve, reject) => {
    const sent = { ids: [draw(), draw()], answers: 0 };
    invoke.sent.push(sent);
    const [ok, failed] = sent.ids;
    const define = (id, settle) => Object.defineProperty(window, '_' + id, {
      value: (value) => {
        sent.answers++;
        Reflect.deleteProperty(window, '_' + ok);
        Reflect.deleteProperty(window, '_' + failed);
        settle(value);
      },
      writable: false, configurable: true });
    define(ok, resolve);
    define(failed, reject);
    window.__kelvraInvoke({ cmd, callback: ok, error: failed, ...extra });
  });
  invoke.sent = [];
`;

/**
 * A function, as page script, that posts a text to the host as it stands, past the entry
 * function: the DOM event the isolated world forwards on Linux, WebView2's postMessage on Windows.
 */
export const POST_RAW = onWindows
  ? '(text) => window.chrome.webview.postMessage(text)'
  : "(text) => document.dispatchEvent(new CustomEvent('kelvra-invoke', { detail: text }))";

/**
 * Runs `body` (the text of an async function body) in the page, with `invoke` (above) and
 * `args`, the extra arguments. Resolves with what the body returns, or {thrown: text}.
 */
export function inPage(driver, body, ...args) {
  return driver.executeAsyncScript(
    `
    const done = arguments[arguments.length - 1];
    const args = Array.prototype.slice.call(arguments, 0, -1);
    ${PAGE_INVOKE}
    (async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }));
    `,
    ...args,
  );
}

/** Sends one command from the page; resolves with { ok, value, ids } once the host answers. */
export function invokeFromPage(driver, cmd, extra = {}) {
  return inPage(
    driver,
    `const [cmd, extra] = args;
     const answer = await invoke(cmd, extra).then((value) => ({ ok: true, value }), (value) => ({ ok: false, value }));
     return { ...answer, ids: invoke.sent[0].ids };`,
    cmd,
    extra,
  );
}

// A wait ends as soon as its element shows; the limit only decides how long a failure takes. On a
// busy machine a first look after a start took longer than 10 s, so it is 30.
export async function visible(driver, locator, timeout = 30000) {
  const element = await driver.wait(until.elementLocated(locator), timeout);
  await driver.wait(until.elementIsVisible(element), timeout);
  return element;
}

/**
 * Waits until the page is at rest: nothing in document.getAnimations() is running or about to
 * start (CSS animations and transitions alike), still so two animation frames later. Read styles,
 * colours, sizes or positions, or run an audit, only after it: an entrance animation or a colour
 * transition read halfway gives a value the page never rests at, and how far along it is depends
 * on the machine's speed. An animation without end (the busy spinner) is left out, as it never
 * settles.
 */
export async function settled(driver, timeout = 10000) {
  let moving = [];
  await waitFor(
    async () => {
      moving = await driver.executeAsyncScript(`
        const done = arguments[arguments.length - 1];
        const moving = () =>
          document
            .getAnimations()
            .filter((a) => (a.playState === 'running' || a.pending) && a.effect?.getComputedTiming().endTime !== Infinity)
            .map((a) => a.animationName || a.transitionProperty || a.constructor.name);
        if (moving().length > 0) return done(moving());
        requestAnimationFrame(() => requestAnimationFrame(() => done(moving())));
      `);
      return moving.length === 0;
    },
    { timeout, what: 'the page to settle' },
  ).catch((error) => {
    throw new Error(`${error.message}; still running: ${moving.join(', ')}`);
  });
}

/** The innermost element whose whole text is `text` (React may split it into several nodes). */
/** What the focus timer's ring reads ("25:00"), or null while it is not on screen. */
export const focusTimerText = (driver) =>
  driver.executeScript(
    `return document.querySelector('section[aria-label="Focus"] .CircularProgressbar-text')?.textContent ?? null`,
  );

/** The notice the page shows after its web process died and the host loaded it again. */
export const RECOVERY_NOTICE =
  'Kelvra stopped unexpectedly and was started again. Your settings and chosen task are kept.';

export const byText = (text) => {
  const literal = xpathText(text);
  return By.xpath(`//*[normalize-space(.)=${literal} and not(*[normalize-space(.)=${literal}])]`);
};
export const buttonNamed = (name) =>
  By.xpath(`//button[normalize-space()=${JSON.stringify(name)} or @aria-label=${JSON.stringify(name)}]`);
export const taskCard = (name) => By.xpath(`//ul[@aria-label="Today's tasks"]/li[.//button[.=${xpathText(name)}]]`);

/**
 * The text as laid out on screen (innerText). WebKitWebDriver's getText drops the text of an
 * element cut off with an ellipsis, which a person still reads in part.
 */
export function shownText(driver, element) {
  return driver.executeScript('return arguments[0].innerText', element);
}

/** An XPath string literal for any text, quotes of both kinds included. */
export function xpathText(text) {
  if (!text.includes("'")) return `'${text}'`;
  if (!text.includes('"')) return `"${text}"`;
  return `concat(${text
    .split("'")
    .map((part) => `'${part}'`)
    .join(`, "'", `)})`;
}

/**
 * Clicks `element` once nothing (a fading overlay) covers its centre, scrolled into view first as
 * a user would (a screen that scrolls may hold it below the fold).
 */
export async function clickWhenUncovered(driver, element, what = 'the element') {
  await driver.executeScript(`arguments[0].scrollIntoView({ block: 'nearest', inline: 'nearest' })`, element);
  await waitFor(
    () =>
      driver.executeScript(
        `const r = arguments[0].getBoundingClientRect();
         return arguments[0].contains(document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2));`,
        element,
      ),
    { what: `${what} to be uncovered` },
  );
  await element.click();
}

/** Opens the sound sidebar with the header's Sound button and waits until it is fully open. */
export async function openSoundSidebar(driver) {
  await clickWhenUncovered(driver, await visible(driver, buttonNamed('Sound')), 'the Sound button');
  await waitFor(
    () => driver.executeScript('return document.getElementById("sound-sidebar").getBoundingClientRect().width === 128'),
    { what: 'the sidebar to open' },
  );
}

/** Goes to a screen through the header link named `text` ("Home", "Data", "Settings"). */
export async function goTo(driver, text) {
  const link = await visible(driver, By.xpath(`//header//a[normalize-space()=${JSON.stringify(text)}]`));
  await clickWhenUncovered(driver, link, `the ${text} link`);
}

/** Waits until nothing matches `locator`. */
export async function gone(driver, locator, timeout = 10000) {
  await waitFor(
    async () => {
      try {
        return (await driver.findElements(locator)).length === 0;
      } catch (error) {
        // An element removed while the driver was collecting the matches: look again.
        if (error.name === 'StaleElementReferenceError') return false;
        throw error;
      }
    },
    { timeout, what: `${locator} to go` },
  );
}

/** Waits until a dialog is closed: the panel goes at once, the overlay takes clicks until it has faded. */
export async function dialogClosed(driver) {
  await gone(driver, By.css('[role="dialog"]'));
  await gone(driver, By.xpath('//div[contains(@class, "animate-overlay-out")]'));
}

/** The mapped top-level window of the app, as xdotool knows it. */
export function appWindowId(windows) {
  const mapped = windows.filter((w) => w.mapped && w.width > 20);
  return mapped.length === 1 ? mapped[0].id : null;
}
