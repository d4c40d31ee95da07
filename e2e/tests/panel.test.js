// Kelvra in the desktop's panel and on its media controls, on a private session bus: a stand-in
// panel (lib/panel.js) shows the indicator and clicks its menu; playerctl drives the media
// player; the sounds are heard on the test desktop's null sink.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { isAlive, launch, makeHome, sleep, waitFor, waitForExit, windowsOf } from '../lib/harness.js';
import { startSessionBus } from '../lib/bus.js';
import { startPanel } from '../lib/panel.js';
import { buttonNamed, byText, goTo, openSoundSidebar, seedOneTask, visible } from '../lib/page.js';
import { dbfs, record, requireSink, rms } from '../lib/sound.js';

const mapped = (app) => windowsOf(app.pid, app.display.display).some((w) => w.mapped && w.width > 100);
const ringText = (driver) =>
  driver.executeScript(
    'return document.querySelector(\'[role="timer"] .CircularProgressbar-text\')?.textContent ?? null',
  );
const level = async () => dbfs(rms((await record(400)).samples));

/** Closes the window as its title bar's close button does: Alt+F4 through the window manager. */
function closeWindow(app) {
  const env = { ...process.env, DISPLAY: app.display.display };
  const win = windowsOf(app.pid, app.display.display).find((w) => w.mapped && w.width > 100);
  execFileSync('xdotool', ['windowactivate', '--sync', win.id], { env });
  execFileSync('xdotool', ['key', '--clearmodifiers', 'alt+F4'], { env });
}

const entry = (item, label) => item.menu.find((e) => e.label === label);

async function chooseTask(driver) {
  await (await visible(driver, byText('write the report'))).click();
  await visible(driver, byText('Working on'));
}

async function turnOnKeepRunning(driver) {
  await goTo(driver, 'Settings');
  const label = '//label[.="Keep running in the panel when the window is closed"]';
  await (await visible(driver, By.xpath(label))).click();
  assert.equal(await driver.findElement(By.xpath(`${label}/preceding-sibling::input`)).isSelected(), true);
  await goTo(driver, 'Home');
}

describe('with a panel on the session bus', () => {
  let bus;
  let panel;
  let app;
  let home;
  before(async () => {
    bus = await startSessionBus();
    panel = await startPanel(bus);
    home = makeHome();
    seedOneTask(home);
    app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await app?.quit();
    await panel?.stop();
    await bus?.stop();
    home?.remove();
  });

  test('the item registers and its menu runs the timer and hides and shows the window', async () => {
    const { driver } = app;
    await chooseTask(driver);
    const ready = await waitFor(
      () => {
        const item = panel.item();
        return item.registered && entry(item, 'Start timer')?.enabled && item;
      },
      { what: 'the item with its Start entry' },
    );
    assert.equal(ready.label, '');
    assert.equal(entry(ready, 'Quit').enabled, true);

    panel.click('Start timer');
    await visible(driver, buttonNamed('Pause'));
    const first = await waitFor(() => /^2[45]:\d\d$/.test(panel.item().label) && panel.item().label, {
      what: 'the time left in the label',
    });
    await waitFor(() => panel.item().label !== first, { what: 'the label to count down' });
    assert.equal(panel.item().title, 'Pomodoro — write the report');

    panel.click('Pause timer');
    await visible(driver, byText('start pomodoro'));
    const shown = await ringText(driver);
    await waitFor(() => panel.item().label === shown, { what: 'the label to show the paused time' });
    // A paused timer's label stands still: it is read again after more than a second.
    await sleep(1500);
    assert.deepEqual([panel.item().label, await ringText(driver)], [shown, shown]);
    assert.equal(panel.item().title, 'Pomodoro (paused) — write the report');

    panel.click('Hide Kelvra');
    await waitFor(() => !mapped(app), { what: 'the window to hide' });
    await waitFor(() => entry(panel.item(), 'Show Kelvra'), { what: 'the Show entry' });
    panel.click('Show Kelvra');
    await waitFor(() => mapped(app), { what: 'the window to come back' });

    // The media controls' Raise brings it back too.
    panel.click('Hide Kelvra');
    await waitFor(() => !mapped(app), { what: 'the window to hide again' });
    execFileSync(
      'gdbus',
      [
        'call',
        '--session',
        '--dest',
        'org.mpris.MediaPlayer2.app.kelvra.Kelvra',
        '--object-path',
        '/org/mpris/MediaPlayer2',
        '--method',
        'org.mpris.MediaPlayer2.Raise',
      ],
      { env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address }, stdio: 'ignore' },
    );
    await waitFor(() => mapped(app), { what: 'Raise to bring the window back' });
  });

  test('the menu and the media controls pause the ambient mix and play the same sounds again', async () => {
    requireSink();
    const { driver } = app;
    const playerctl = (...args) =>
      execFileSync('playerctl', args, {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
        encoding: 'utf8',
      }).trim();
    await openSoundSidebar(driver);
    await (await visible(driver, buttonNamed('Rain'))).click();
    await waitFor(async () => (await level()) > -45, { what: 'the rain to be heard' });
    const playing = await level();
    await waitFor(() => entry(panel.item(), 'Pause sounds')?.visible, { what: 'the Pause sounds entry' });

    panel.click('Pause sounds');
    await waitFor(async () => (await level()) < -70, { what: 'silence after Pause sounds' });
    await visible(driver, By.css('button[aria-label="Rain"][aria-pressed="false"]'));
    await waitFor(() => entry(panel.item(), 'Play sounds')?.visible, { what: 'the Play sounds entry' });
    panel.click('Play sounds');
    await waitFor(async () => Math.abs((await level()) - playing) < 3, { what: 'the same level after Play sounds' });
    await visible(driver, By.css('button[aria-label="Rain"][aria-pressed="true"]'));

    // Exactly one Kelvra player, and it is this one.
    const players = playerctl('-l').split('\n').filter(Boolean);
    assert.deepEqual(players, ['app.kelvra.Kelvra']);
    await waitFor(() => playerctl('status') === 'Playing', { what: 'the player to read Playing' });
    assert.equal(playerctl('metadata', 'xesam:title'), 'Rain');
    assert.match(playerctl('metadata', 'mpris:artUrl'), /^file:\/\/.*app\.kelvra\.Kelvra\.png$/);

    playerctl('pause');
    await waitFor(async () => (await level()) < -70, { what: 'silence after playerctl pause' });
    await waitFor(() => playerctl('status') === 'Paused', { what: 'the player to read Paused' });
    playerctl('play');
    await waitFor(async () => Math.abs((await level()) - playing) < 3, { what: 'the same level after playerctl play' });
  });

  test('with the setting on, closing the window keeps the timer running until Show brings it back', async () => {
    const { driver } = app;
    await turnOnKeepRunning(driver);
    await (await visible(driver, byText('start pomodoro'))).click();
    await visible(driver, buttonNamed('Pause'));
    await waitFor(() => entry(panel.item(), 'Pause timer'), { what: 'the Pause entry' });

    closeWindow(app);
    await waitFor(() => !mapped(app), { what: 'the window to hide' });
    const hiddenAt = panel.item().label;
    await waitFor(() => panel.item().label !== hiddenAt, { what: 'the timer to go on while hidden' });
    assert.ok(isAlive(app.pid));

    panel.click('Show Kelvra');
    await waitFor(() => mapped(app), { what: 'the window to come back' });
    await visible(driver, buttonNamed('Pause'));
  });

  test('a panel that goes brings a hidden window back, and one that comes later shows the item again', async () => {
    closeWindow(app);
    await waitFor(() => !mapped(app), { what: 'the window to hide' });
    await panel.stop();
    await waitFor(() => mapped(app), { what: 'the window to come back without a panel' });

    panel = await startPanel(bus);
    await waitFor(() => panel.item().registered && entry(panel.item(), 'Pause timer'), {
      what: 'the item to register with the new panel',
    });
    panel.click('Quit');
    await waitForExit(app.pid);
  });
});

describe('closing ends the program', () => {
  // Each case: its panel (or none), whether the setting is on, and the home's cache folder.
  const cases = [
    { name: 'with the setting off, even with a panel', panel: true, keepRunning: false },
    { name: 'without a panel, even with the setting on', panel: false, keepRunning: true },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const bus = await startSessionBus();
      const panel = c.panel ? await startPanel(bus) : null;
      const home = makeHome();
      seedOneTask(home);
      if (c.panel) {
        // No folder can be made for the icon: the item still shows, with the panel's own stand-in.
        writeFileSync(path.join(home.dirs.cache, 'app.kelvra.Kelvra'), 'not a folder');
      }
      const app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
      try {
        await chooseTask(app.driver);
        if (c.keepRunning) await turnOnKeepRunning(app.driver);
        if (panel) await waitFor(() => panel.item().registered, { what: 'the item to register' });
        await visible(app.driver, byText('start pomodoro'));
        closeWindow(app);
        await waitForExit(app.pid);
      } finally {
        await app.quit();
        await panel?.stop();
        await bus.stop();
        home.remove();
      }
    });
  }
});

describe('start at login', () => {
  test('the setting writes a valid autostart entry and removes it again', async () => {
    const home = makeHome();
    seedOneTask(home);
    const entryFile = path.join(home.dirs.config, 'autostart', 'app.kelvra.Kelvra.desktop');
    const app = await launch({ home });
    try {
      await goTo(app.driver, 'Settings');
      await visible(app.driver, By.xpath('//label[.="Start Kelvra when I log in"]'));
      const box = By.xpath('//label[.="Start Kelvra when I log in"]/preceding-sibling::input');
      await waitFor(async () => (await app.driver.findElement(box)).isEnabled(), { what: 'the box to be ready' });
      await (await visible(app.driver, By.xpath('//label[.="Start Kelvra when I log in"]'))).click();
      await waitFor(() => existsSync(entryFile), { what: 'the autostart entry' });
      execFileSync('desktop-file-validate', [entryFile]);
      assert.match(readFileSync(entryFile, 'utf8'), /^Exec=\/.*kelvra$/m);

      await waitFor(async () => (await app.driver.findElement(box)).isSelected(), { what: 'the box to be ticked' });
      await (await visible(app.driver, By.xpath('//label[.="Start Kelvra when I log in"]'))).click();
      await waitFor(() => !existsSync(entryFile), { what: 'the entry to go' });
    } finally {
      await app.quit();
      home.remove();
    }
  });
});
