// Kelvra in the desktop's panel and on its media controls, on a private session bus: a stand-in
// panel (lib/panel.js) shows the indicator and clicks its menu; playerctl drives the media
// player; the sounds are heard on the test desktop's null sink.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { isAlive, kelvraBinary, launch, makeHome, sleep, waitFor, waitForExit, windowsOf } from '../lib/harness.js';
import { startSessionBus, stop as stopProcess } from '../lib/bus.js';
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

const KEEP_RUNNING = '//label[.="Keep running in the panel when the window is closed"]';
const keepRunningBox = (driver) => driver.findElement(By.xpath(`${KEEP_RUNNING}/preceding-sibling::input`));

async function turnOnKeepRunning(driver) {
  await goTo(driver, 'Settings');
  const label = KEEP_RUNNING;
  await visible(driver, By.xpath(label));
  await waitFor(async () => (await keepRunningBox(driver)).isEnabled(), { what: 'keep running to be offered' });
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
    // Where systemd's user session puts the bus, as a desktop has it.
    home = makeHome();
    seedOneTask(home);
    bus = await startSessionBus({ socket: path.join(home.dirs.runtime, 'bus') });
    panel = await startPanel(bus);
    app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await app?.quit();
    await panel?.stop();
    await bus?.stop();
    home?.remove();
  });

  // A method of Kelvra's MPRIS player, called as a media controller calls it; returns gdbus's reply.
  const player = (method, ...args) =>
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
        method,
        ...args,
      ],
      {
        env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
        encoding: 'utf8',
        stdio: ['ignore', 'pipe', 'pipe'],
      },
    );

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
    const appIcon = ready.icon;
    assert.equal(appIcon, 'app.kelvra.Kelvra');

    panel.click('Start timer');
    await visible(driver, buttonNamed('Pause'));
    // The icon shows the phase's progress from its start: a 64-pixel image in the item's own
    // theme folder, drawn again no sooner than a minute later.
    const drawn = await waitFor(() => /-progress-[ab]$/.test(panel.item().icon) && panel.item(), {
      what: 'the progress icon',
    });
    const png = readFileSync(path.join(drawn.iconPath, 'hicolor', '64x64', 'apps', `${drawn.icon}.png`));
    assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [64, 64]);
    const first = await waitFor(() => /^2[45]:\d\d$/.test(panel.item().label) && panel.item().label, {
      what: 'the time left in the label',
    });
    await waitFor(() => panel.item().label !== first, { what: 'the label to count down' });
    assert.match(panel.item().title, /^2[45]:\d\d left · Pomodoro · write the report$/);

    panel.click('Pause timer');
    await visible(driver, byText('start pomodoro'));
    assert.equal(panel.item().icon, drawn.icon);
    const shown = await ringText(driver);
    await waitFor(() => panel.item().label === shown, { what: 'the label to show the paused time' });
    // A paused timer's label stands still: it is read again after more than a second.
    await sleep(1500);
    assert.deepEqual([panel.item().label, await ringText(driver)], [shown, shown]);
    assert.equal(panel.item().title, `${shown} left · Pomodoro (paused) · write the report`);

    panel.click('Hide Kelvra');
    await waitFor(() => !mapped(app), { what: 'the window to hide' });
    await waitFor(() => entry(panel.item(), 'Show Kelvra'), { what: 'the Show entry' });
    panel.click('Show Kelvra');
    await waitFor(() => mapped(app), { what: 'the window to come back' });

    // The media controls' Raise brings it back too.
    panel.click('Hide Kelvra');
    await waitFor(() => !mapped(app), { what: 'the window to hide again' });
    player('org.mpris.MediaPlayer2.Raise');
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
    // With no sound chosen there is nothing to pause: CanPause is false and PlayPause fails.
    assert.throws(() => player('org.mpris.MediaPlayer2.Player.PlayPause'), /NotSupported.*no sounds in the mix/s);
    // The loops play at their own rate only.
    const setRate = (rate) =>
      player('org.freedesktop.DBus.Properties.Set', 'org.mpris.MediaPlayer2.Player', 'Rate', `<${rate}>`);
    assert.throws(() => setRate('2.0'), /NotSupported.*only the rate 1\.0/s);
    setRate('1.0');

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
    assert.deepEqual(playerctl('-l').split('\n').filter(Boolean), ['app.kelvra.Kelvra']);
    await waitFor(() => playerctl('status') === 'Playing', { what: 'the player to read Playing' });
    assert.equal(playerctl('metadata', 'xesam:title'), 'Rain');
    assert.match(playerctl('metadata', 'mpris:artUrl'), /^file:\/\/.*app\.kelvra\.Kelvra\.png$/);

    playerctl('pause');
    await waitFor(async () => (await level()) < -70, { what: 'silence after playerctl pause' });
    await waitFor(() => playerctl('status') === 'Paused', { what: 'the player to read Paused' });
    playerctl('play');
    await waitFor(async () => Math.abs((await level()) - playing) < 3, { what: 'the same level after playerctl play' });

    // The media controls' volume scales the whole mix: half the amplitude is 6 dB down.
    playerctl('volume', '0.5');
    await waitFor(async () => Math.abs((await level()) - (playing - 6.02)) < 1.5, {
      what: 'the mix 6 dB lower after volume 0.5',
    });
    assert.equal(Number(playerctl('volume')), 0.5);
    playerctl('volume', '1');
    await waitFor(async () => Math.abs((await level()) - playing) < 1.5, { what: 'the mix at full volume again' });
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
  test('with the setting off, even with a panel', async () => {
    const bus = await startSessionBus();
    const panel = await startPanel(bus);
    const home = makeHome();
    seedOneTask(home);
    // No folder can be made for the icon: the item still shows, with the panel's own stand-in.
    writeFileSync(path.join(home.dirs.cache, 'app.kelvra.Kelvra'), 'not a folder');
    const app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      await chooseTask(app.driver);
      await waitFor(() => panel.item().registered, { what: 'the item to register' });
      await visible(app.driver, byText('start pomodoro'));
      closeWindow(app);
      await waitForExit(app.pid);
    } finally {
      await app.quit();
      await panel.stop();
      await bus.stop();
      home.remove();
    }
  });

  test('without a panel, where keep running shows as unavailable, even when it was chosen before', async () => {
    const bus = await startSessionBus();
    const home = makeHome();
    seedOneTask(home);
    const app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      // Chosen on a desktop that had a panel: the page keeps the choice in its local storage.
      // The old document stays until the reload replaces it; anything found in it meanwhile would
      // be gone by the time it is used.
      await app.driver.executeScript(
        'window.kelvraBeforeReload = true; localStorage.setItem("desktop", JSON.stringify({ state: { keepRunning: true }, version: 0 })); location.reload();',
      );
      await waitFor(() => app.driver.executeScript('return window.kelvraBeforeReload !== true').catch(() => false), {
        what: 'the reloaded page',
      });
      await chooseTask(app.driver);
      await goTo(app.driver, 'Settings');
      await visible(app.driver, byText('Unavailable: no panel on this desktop shows Kelvra.'));
      const box = await keepRunningBox(app.driver);
      assert.deepEqual([await box.isEnabled(), await box.isSelected()], [false, false]);
      await goTo(app.driver, 'Home');
      await visible(app.driver, byText('start pomodoro'));
      closeWindow(app);
      await waitForExit(app.pid);
    } finally {
      await app.quit();
      await bus.stop();
      home.remove();
    }
  });
});

describe('started in the panel (--hidden)', () => {
  test('with a panel, no window maps and the item is there to show it', async () => {
    const home = makeHome();
    seedOneTask(home);
    const bus = await startSessionBus({ socket: path.join(home.dirs.runtime, 'bus') });
    const panel = await startPanel(bus);
    const app = await launch({ home, args: ['--hidden'], env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      await waitFor(() => panel.item().registered && entry(panel.item(), 'Show Kelvra'), { what: 'the item' });
      // The window would show five seconds after the start if no panel had taken the item.
      const until = Date.now() + 7000;
      while (Date.now() < until) {
        assert.equal(mapped(app), false, 'a window mapped');
        await sleep(100);
      }
      panel.click('Show Kelvra');
      await waitFor(() => mapped(app), { what: 'the window to show' });
      await visible(app.driver, byText('write the report'));
    } finally {
      await app.quit();
      await panel.stop();
      await bus.stop();
      home.remove();
    }
  });

  test('without a panel, the window shows after all', async () => {
    const home = makeHome();
    seedOneTask(home);
    const bus = await startSessionBus({ socket: path.join(home.dirs.runtime, 'bus') });
    const app = await launch({ home, args: ['--hidden'], env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
    try {
      await waitFor(() => mapped(app), { timeout: 20000, what: 'the window to show' });
      await visible(app.driver, byText('write the report'));
    } finally {
      await app.quit();
      await bus.stop();
      home.remove();
    }
  });
});

describe('start at login', () => {
  let prefix;
  before(() => {
    prefix = mkdtempSync(path.join(os.tmpdir(), 'kelvra-prefix-'));
  });
  after(() => rmSync(prefix, { recursive: true, force: true }));

  // Each case: the program as it is run, and the Exec line its entry must have.
  const cases = [
    {
      name: 'run from its build folder, the entry starts this very program',
      installed: false,
      exec: /^Exec=(\/\S*kelvra)$/m,
    },
    { name: 'installed, the entry starts kelvra from PATH', installed: true, exec: /^Exec=(kelvra)$/m },
  ];
  for (const c of cases) {
    test(c.name, async (t) => {
      let binary = kelvraBinary();
      const extra = {};
      if (c.installed) {
        const buildDir = path.dirname(kelvraBinary());
        if (!existsSync(path.join(buildDir, 'cmake_install.cmake'))) {
          t.skip(`${buildDir} is not a CMake build tree`);
          return;
        }
        execFileSync('cmake', ['--install', buildDir, '--prefix', prefix], { stdio: 'ignore' });
        binary = path.join(prefix, 'bin', 'kelvra');
        extra.XDG_DATA_DIRS = `${path.join(prefix, 'share')}:/usr/share`;
      }
      const home = makeHome();
      seedOneTask(home);
      const entryFile = path.join(home.dirs.config, 'autostart', 'app.kelvra.Kelvra.desktop');
      const bus = await startSessionBus({ socket: path.join(home.dirs.runtime, 'bus') });
      const app = await launch({ home, binary, env: { ...extra, DBUS_SESSION_BUS_ADDRESS: bus.address } });
      let started;
      try {
        await goTo(app.driver, 'Settings');
        await visible(app.driver, By.xpath('//label[.="Start Kelvra when I log in"]'));
        const box = By.xpath('//label[.="Start Kelvra when I log in"]/preceding-sibling::input');
        await waitFor(async () => (await app.driver.findElement(box)).isEnabled(), { what: 'the box to be ready' });
        await (await visible(app.driver, By.xpath('//label[.="Start Kelvra when I log in"]'))).click();
        await waitFor(() => existsSync(entryFile), { what: 'the autostart entry' });
        execFileSync('desktop-file-validate', [entryFile]);
        const text = readFileSync(entryFile, 'utf8');
        const [, command] = c.exec.exec(text) ?? assert.fail(text);
        if (c.installed) assert.match(text, /^TryExec=kelvra$/m);
        else assert.doesNotMatch(text, /^TryExec=/m);

        // The session starts the entry's Exec as it finds it on PATH: a window of its own shows.
        started = spawn(command, [], {
          env: {
            ...home.env,
            ...extra,
            DISPLAY: app.display.display,
            PATH: `${path.join(prefix, 'bin')}:${process.env.PATH}`,
          },
          stdio: 'ignore',
        });
        await waitFor(() => windowsOf(started.pid, app.display.display).some((w) => w.mapped && w.width > 100), {
          what: "the window of the entry's program",
        });

        await waitFor(async () => (await app.driver.findElement(box)).isSelected(), { what: 'the box to be ticked' });
        await (await visible(app.driver, By.xpath('//label[.="Start Kelvra when I log in"]'))).click();
        await waitFor(() => !existsSync(entryFile), { what: 'the entry to go' });
      } finally {
        if (started) await stopProcess(started);
        await app.quit();
        await bus.stop();
        home.remove();
      }
    });
  }
});
