// Time away is not counted: the real app on private buses where stand-ins for logind, a screen
// saver and GNOME's idle monitor say the user locked the session, slept or left the keyboard,
// and on the test desktop's X server, whose MIT-SCREEN-SAVER idle time real input resets.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { By } from 'selenium-webdriver';
import { launch, makeHome, sleep, waitFor } from '../lib/harness.js';
import { startSessionBus } from '../lib/bus.js';
import { startAwayService } from '../lib/away.js';
import { buttonNamed, byText, goTo, seedOneTask, sqlRows, visible } from '../lib/page.js';

const AWAY_LABEL = `//label[.="Pause the pomodoro when I'm away"]`;
const NOTICE = By.css('section[aria-label="While you were away"]');
const ringText = (driver) =>
  driver.executeScript(
    `return document.querySelector('[role="timer"] .CircularProgressbar-text')?.textContent ?? null`,
  );
const noticeText = (driver) =>
  driver.executeScript(
    `return document.querySelector('section[aria-label="While you were away"]')?.textContent ?? null`,
  );
const seconds = (text) => {
  const [m, s] = text.split(':').map(Number);
  return m * 60 + s;
};
const rounds = (home) => sqlRows(home, `SELECT completed_subtasks FROM tasks WHERE id = 'n1'`)[0];

/** Turns the setting on (after the host has said it can), with `minutes` of idle time. */
async function pauseWhenAway(driver, minutes = 5) {
  await goTo(driver, 'Settings');
  const box = By.xpath(`${AWAY_LABEL}/preceding-sibling::input`);
  await visible(driver, box);
  await waitFor(async () => (await driver.findElement(box)).isEnabled(), { what: 'the setting to be available' });
  await (await visible(driver, By.xpath(AWAY_LABEL))).click();
  assert.equal(await driver.findElement(box).isSelected(), true);
  for (let m = 5; m > minutes; m--) {
    await (await visible(driver, buttonNamed('Decrease Minutes without input before I count as away'))).click();
  }
  await goTo(driver, 'Home');
}

async function startPomodoro(driver) {
  await (await visible(driver, byText('write the report'))).click();
  await visible(driver, byText('Working on'));
  await (await visible(driver, buttonNamed('start pomodoro'))).click();
  await visible(driver, buttonNamed('Pause'));
}

/** Waits until the timer stands paused by the user's absence, and returns the time it shows. */
async function pausedAway(driver) {
  await visible(driver, buttonNamed('start pomodoro'));
  return ringText(driver);
}

describe('away on a desktop with logind, a screen saver and an idle monitor', () => {
  let system;
  let session;
  let logind;
  let saver;
  let mutter;
  let app;
  let home;
  before(async () => {
    system = await startSessionBus();
    session = await startSessionBus();
    logind = await startAwayService('logind', system);
    saver = await startAwayService('screensaver', session);
    mutter = await startAwayService('mutter', session);
    home = makeHome();
    seedOneTask(home);
    app = await launch({
      home,
      env: { DBUS_SESSION_BUS_ADDRESS: session.address, DBUS_SYSTEM_BUS_ADDRESS: system.address },
    });
  });
  after(async () => {
    await app?.quit();
    for (const service of [logind, saver, mutter]) await service?.stop();
    await system?.stop();
    await session?.stop();
    home?.remove();
  });

  test('lock, sleep, the screen saver and idle time each pause the pomodoro, and the return shows the notice', async () => {
    const { driver } = app;
    await pauseWhenAway(driver);
    // Nothing is watched while no pomodoro runs.
    assert.deepEqual(mutter.state().idle_watches, []);
    await startPomodoro(driver);
    await waitFor(() => mutter.state().idle_watches.length === 1, { what: 'the host to watch the idle time' });
    assert.deepEqual(mutter.state().idle_watches, [300_000]);

    const moments = 'less than a minute';
    for (const [goAway, comeBack, service, away] of [
      ['lock', 'unlock', logind, moments],
      ['sleep', 'wake', logind, moments],
      ['saver-on', 'saver-off', saver, moments],
      // The idle watch fires once the five minutes are over: away as of the last input before them.
      ['idle', 'input', mutter, '5 min'],
    ]) {
      const running = await ringText(driver);
      await waitFor(async () => (await ringText(driver)) !== running, { what: `the timer to run before ${goAway}` });
      service.act(goAway);
      const paused = await pausedAway(driver);
      // It stands still while the user is away: read again after more than a second.
      await sleep(1500);
      assert.equal(await ringText(driver), paused, `paused by ${goAway}`);
      assert.equal(await noticeText(driver), null);

      service.act(comeBack);
      await visible(driver, NOTICE);
      assert.ok((await noticeText(driver)).startsWith(`Away for ${away}. The pomodoro is paused.`), goAway);
      assert.equal(await ringText(driver), paused);
      // The notice fits the timer's narrow column: its text and buttons lie inside it, apart.
      const boxes = await driver.executeScript(`
        const notice = document.querySelector('section[aria-label="While you were away"]');
        return [notice, ...notice.querySelectorAll('p, button')].map((e) => {
          const r = e.getBoundingClientRect();
          return { left: r.left, right: r.right, top: r.top, bottom: r.bottom };
        });`);
      const [frame, ...inner] = boxes;
      for (const [i, box] of inner.entries()) {
        assert.ok(box.left >= frame.left && box.right <= frame.right && box.bottom <= frame.bottom, `part ${i} inside`);
        for (const other of inner.slice(i + 1)) {
          const apart =
            box.right <= other.left || other.right <= box.left || box.bottom <= other.top || other.bottom <= box.top;
          assert.ok(apart, `parts of the notice overlap: ${JSON.stringify([box, other])}`);
        }
      }
      await (await visible(driver, buttonNamed('Resume'))).click();
      await visible(driver, buttonNamed('Pause'));
      assert.equal(await noticeText(driver), null);
    }

    // Stopped by hand: the host no longer watches the idle time.
    await (await visible(driver, buttonNamed('Pause'))).click();
    await waitFor(() => mutter.state().idle_watches.length === 0, { what: 'the idle watch to be removed' });
    assert.equal(rounds(home).completed_subtasks, 0);
  });

  // A pomodoro lasts at least 20 minutes, so the time asleep is made by moving the page's
  // monotonic clock forward from outside, as the timer and credit tests do.
  test('a round that would have ended while the machine slept is not credited; Resume goes on from the pause', async () => {
    const { driver } = app;
    await driver.executeScript(`
      if (!window.__e2eOffset) {
        window.__e2eOffset = 0;
        const realNow = performance.now.bind(performance);
        performance.now = () => realNow() + window.__e2eOffset;
      }`);
    const before = rounds(home).completed_subtasks;
    await (await visible(driver, buttonNamed('start pomodoro'))).click();
    await visible(driver, buttonNamed('Pause'));
    logind.act('sleep');
    const paused = await pausedAway(driver);
    // Half an hour asleep: longer than the whole pomodoro.
    await driver.executeScript('window.__e2eOffset += 30 * 60 * 1000;');
    logind.act('wake');
    await visible(driver, NOTICE);
    assert.equal(await ringText(driver), paused);
    assert.equal(rounds(home).completed_subtasks, before);

    await (await visible(driver, buttonNamed('Resume'))).click();
    await waitFor(async () => seconds(await ringText(driver)) < seconds(paused), { what: 'the timer to go on' });
    assert.ok(seconds(await ringText(driver)) >= seconds(paused) - 2, 'it went on from the paused time');
    await driver.executeScript(`window.__e2eOffset += ${(seconds(paused) + 2) * 1000};`);
    await visible(driver, buttonNamed('start short break'));
    await waitFor(() => rounds(home).completed_subtasks === before + 1, { what: 'the one round to be credited' });
  });
});

describe("away on a plain X desktop: the X server's idle time", () => {
  let session;
  let app;
  let home;
  before(async () => {
    session = await startSessionBus();
    home = makeHome();
    seedOneTask(home);
    app = await launch({
      home,
      env: { DBUS_SESSION_BUS_ADDRESS: session.address, DBUS_SYSTEM_BUS_ADDRESS: 'unix:path=/nonexistent' },
    });
  });
  after(async () => {
    await app?.quit();
    await session?.stop();
    home?.remove();
  });

  test('a minute without real input pauses the pomodoro as of the last input, and input brings the notice', async () => {
    const { driver } = app;
    const env = { ...process.env, DISPLAY: app.display.display };
    const move = (x) => execFileSync('xdotool', ['mousemove', String(x), '200'], { env });
    await pauseWhenAway(driver, 1);
    await startPomodoro(driver);
    // WebDriver's clicks are not X input: the last real input is this move.
    await waitFor(async () => seconds(await ringText(driver)) <= 1497, { what: 'the timer to run a few seconds' });
    move(300);
    const atInput = seconds(await ringText(driver));

    const paused = await waitFor(
      async () => (await driver.findElements(buttonNamed('start pomodoro'))).length > 0 && ringText(driver),
      { what: 'the pomodoro to pause after a minute without input', timeout: 120_000, interval: 500 },
    );
    // Paused as of the move, not as of the minute's end (a second either way for the reading).
    assert.ok(Math.abs(seconds(paused) - atInput) <= 1, `paused at ${paused}, input at ${atInput} s left`);

    move(400);
    await visible(driver, NOTICE, 15_000);
    assert.match(await noticeText(driver), /^Away for 1 min\. The pomodoro is paused\./);
    assert.equal(await ringText(driver), paused);
    assert.equal(rounds(home).completed_subtasks, 0);
  });
});
