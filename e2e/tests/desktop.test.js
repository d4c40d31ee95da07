// Kelvra as a desktop application: what install puts on disk, one instance per session, desktop
// notifications at phase ends, and silence on the standard streams.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import {
  APP_ID,
  isAlive,
  kelvraBinary,
  launch,
  makeHome,
  sleep,
  testDisplay,
  waitFor,
  waitForExit,
  windowsOf,
} from '../lib/harness.js';
import { PYTHON, lineFrom, startSessionBus, stop } from '../lib/bus.js';
import { capturedProgram, printedLines } from '../lib/output.js';
import { byText, goTo, seedOneTask, visible } from '../lib/page.js';
import { requireSink } from '../lib/sound.js';

// Owns org.freedesktop.Notifications on the bus it is started on and writes every Notify call to
// the file named by its argument, one JSON line each; prints "ready" once it owns the name.
// ClickForTest(id) makes it report a click on notification `id`, as a server does.
const NOTIFICATION_SERVER = `
import json, sys
from gi.repository import Gio, GLib
NODE = Gio.DBusNodeInfo.new_for_xml('''<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
    <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
  </method>
  <method name="CloseNotification"><arg type="u" direction="in"/></method>
  <method name="ClickForTest"><arg type="u" direction="in"/></method>
  <signal name="ActionInvoked"><arg type="u"/><arg type="s"/></signal>
  <method name="GetCapabilities"><arg type="as" direction="out"/></method>
  <method name="GetServerInformation">
    <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
  </method>
</interface></node>''')
log = open(sys.argv[1], 'a')
last = [0]
def on_call(conn, sender, path, iface, method, params, invocation):
    if method == 'Notify':
        app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
        last[0] += 1
        log.write(json.dumps({'app': app, 'replaces': replaces, 'icon': icon, 'summary': summary, 'body': body,
                              'actions': actions, 'desktopEntry': hints.get('desktop-entry')}) + '\\n')
        log.flush()
        invocation.return_value(GLib.Variant('(u)', (replaces or last[0],)))
    elif method == 'ClickForTest':
        # What a server does when the user clicks the notification's body.
        conn.emit_signal(None, path, iface, 'ActionInvoked', GLib.Variant('(us)', (params.unpack()[0], 'default')))
        invocation.return_value(None)
    elif method == 'GetCapabilities':
        invocation.return_value(GLib.Variant('(as)', (['body', 'actions'],)))
    elif method == 'GetServerInformation':
        invocation.return_value(GLib.Variant('(ssss)', ('stand-in', 'kelvra-e2e', '1', '1.2')))
    else:
        invocation.return_value(None)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
bus.register_object('/org/freedesktop/Notifications', NODE.interfaces[0], on_call, None, None)
def acquired(conn, name):
    print('ready', flush=True)
Gio.bus_own_name_on_connection(bus, 'org.freedesktop.Notifications', Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
`;

/** The notification stand-in on `bus`: { calls(), stop }. */
async function startNotificationServer(bus, dir) {
  const log = path.join(dir, 'notifications.jsonl');
  writeFileSync(log, '');
  const server = spawn(PYTHON, ['-c', NOTIFICATION_SERVER, log], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await lineFrom(server, /ready/, 'the notification stand-in');
  return {
    calls: () =>
      readFileSync(log, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line)),
    click: (id) =>
      execFileSync(
        'gdbus',
        [
          'call',
          '--session',
          '--dest',
          'org.freedesktop.Notifications',
          '--object-path',
          '/org/freedesktop/Notifications',
          '--method',
          'org.freedesktop.Notifications.ClickForTest',
          String(id),
        ],
        {
          env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
          stdio: 'ignore',
        },
      ),
    stop: () => stop(server),
  };
}

function environmentWithout(name) {
  const env = { ...process.env };
  delete env[name];
  return env;
}

const kelvraWindows = (display) => {
  const env = { ...process.env, DISPLAY: display };
  const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^Kelvra$'], { env, encoding: 'utf8' });
  return found.stdout.trim().split('\n').filter(Boolean);
};

const activeWindow = (display) =>
  execFileSync('xdotool', ['getactivewindow'], { env: { ...process.env, DISPLAY: display }, encoding: 'utf8' }).trim();

const wmClass = (display, id) =>
  execFileSync('xprop', ['-id', id, 'WM_CLASS'], {
    env: { ...process.env, DISPLAY: display },
    encoding: 'utf8',
  }).trim();

/** Opens another program's window and gives it the focus; resolves with a function that closes it. */
async function focusAnotherWindow(display, driver) {
  const env = { ...process.env, DISPLAY: display };
  const other = spawn('xmessage', ['-name', 'other', 'another program'], { env, stdio: 'ignore' });
  const [id] = await waitFor(
    () => {
      const found = spawnSync('xdotool', ['search', '--onlyvisible', '--name', '^other$'], { env, encoding: 'utf8' });
      return found.stdout.trim() && found.stdout.trim().split('\n');
    },
    { what: 'the other window' },
  );
  execFileSync('xdotool', ['windowactivate', '--sync', id], { env });
  await waitFor(async () => !(await driver.executeScript('return document.hasFocus()')), {
    what: 'the page to lose focus',
  });
  return () => stop(other);
}

// Runs the page's clock `ms` ahead, as if that much time had passed since Start: the timer reads
// performance.now() on every tick, so the running phase ends at its next tick. Only the test's
// session is touched; the page has nothing for tests.
const SHIFTABLE_CLOCK = `
  if (!window.__clockShift) {
    const real = performance.now.bind(performance);
    window.__clockShift = { ms: 0 };
    performance.now = () => real() + window.__clockShift.ms;
  }`;
const shiftClock = (driver, ms) =>
  driver.executeScript(`${SHIFTABLE_CLOCK}; window.__clockShift.ms += arguments[0];`, ms);

describe('installation', () => {
  let prefix;
  before(() => {
    prefix = mkdtempSync(path.join(os.tmpdir(), 'kelvra-prefix-'));
  });
  after(() => rmSync(prefix, { recursive: true, force: true }));

  test('install puts a valid desktop entry and metainfo, and the icons in the hicolor theme', (t) => {
    const buildDir = path.dirname(kelvraBinary());
    if (!existsSync(path.join(buildDir, 'cmake_install.cmake'))) {
      t.skip(`${buildDir} is not a CMake build tree`);
      return;
    }
    execFileSync('cmake', ['--install', buildDir, '--prefix', prefix], { stdio: 'ignore' });
    const share = path.join(prefix, 'share');
    assert.ok(existsSync(path.join(prefix, 'bin', 'kelvra')));

    const desktop = path.join(share, 'applications', `${APP_ID}.desktop`);
    const validated = spawnSync('desktop-file-validate', [desktop], { encoding: 'utf8' });
    assert.equal(validated.status, 0, validated.stdout + validated.stderr);
    assert.equal(validated.stdout + validated.stderr, '');
    const entry = readFileSync(desktop, 'utf8');
    for (const line of ['Exec=kelvra', `Icon=${APP_ID}`, `StartupWMClass=${APP_ID}`]) {
      assert.match(entry, new RegExp(`^${line}$`, 'm'));
    }

    const metainfo = path.join(share, 'metainfo', `${APP_ID}.metainfo.xml`);
    const checked = spawnSync('appstreamcli', ['validate', '--no-net', metainfo], { encoding: 'utf8' });
    assert.equal(checked.status, 0, checked.stdout + checked.stderr);
    assert.match(readFileSync(metainfo, 'utf8'), /<release version="0\.0\.1"/);

    for (const size of [16, 24, 32, 48, 64, 128, 256, 512]) {
      const png = readFileSync(path.join(share, 'icons', 'hicolor', `${size}x${size}`, 'apps', `${APP_ID}.png`));
      // The PNG header's first chunk holds the picture's width and height.
      assert.deepEqual([png.readUInt32BE(16), png.readUInt32BE(20)], [size, size], `${size}x${size}`);
    }
    assert.match(
      readFileSync(path.join(share, 'icons', 'hicolor', 'scalable', 'apps', `${APP_ID}.svg`), 'utf8'),
      /<svg/,
    );
  });
});

describe('one instance per session', () => {
  let display, bus, home;
  const children = [];
  before(async () => {
    display = testDisplay();
    bus = await startSessionBus();
    home = makeHome();
  });
  after(async () => {
    for (const child of children) await stop(child);
    await bus?.stop();
    home?.remove();
  });

  const start = () => {
    const child = spawn(kelvraBinary(), [], {
      env: { ...home.env, DISPLAY: display.display, DBUS_SESSION_BUS_ADDRESS: bus.address },
      stdio: ['ignore', 'pipe', 'pipe'],
    });
    child.output = '';
    child.stdout.on('data', (chunk) => (child.output += chunk));
    child.stderr.on('data', (chunk) => (child.output += chunk));
    children.push(child);
    return child;
  };

  test('a second start brings the minimised window back to the front and exits 0', async () => {
    const first = start();
    const [id] = await waitFor(
      () => {
        const mapped = windowsOf(first.pid, display.display).filter((w) => w.mapped && w.width > 20);
        return mapped.length === 1 && mapped.map((w) => w.id);
      },
      { what: 'the first window' },
    );
    assert.equal(wmClass(display.display, id), `WM_CLASS(STRING) = "${APP_ID}", "${APP_ID}"`);

    const env = { ...process.env, DISPLAY: display.display };
    execFileSync('xdotool', ['windowminimize', '--sync', id], { env });
    assert.deepEqual(kelvraWindows(display.display), []);

    const second = start();
    await waitFor(() => second.exitCode !== null || second.signalCode !== null, { what: 'the second start to end' });
    assert.equal(second.exitCode, 0);
    assert.equal(second.output, '');
    await waitFor(() => kelvraWindows(display.display).length === 1, { what: 'the window to come back' });
    assert.equal(Number(activeWindow(display.display)), Number(id));
    // Still the first process's one window: nothing new was opened.
    assert.deepEqual(kelvraWindows(display.display).map(Number), [Number(id)]);
    assert.ok(isAlive(first.pid));
    assert.equal(first.output, '');
  });
});

describe('scaled displays', () => {
  test('at a scale of 2 the page is drawn with two device pixels per CSS pixel, not enlarged', async () => {
    const app = await launch({ env: { GDK_SCALE: '2' } });
    try {
      await visible(app.driver, byText('Today Tasks'));
      assert.deepEqual(
        await app.driver.executeScript('return [devicePixelRatio, innerWidth, innerHeight]'),
        [2, 800, 600],
      );
    } finally {
      await app.quit();
    }
  });
});

describe('desktop notifications', () => {
  let bus, server, home, app, dir;
  before(async () => {
    dir = mkdtempSync(path.join(os.tmpdir(), 'kelvra-notify-'));
    bus = await startSessionBus();
    server = await startNotificationServer(bus, dir);
    home = makeHome();
    seedOneTask(home);
    app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await app?.quit();
    home?.remove();
    await server?.stop();
    await bus?.stop();
    rmSync(dir, { recursive: true, force: true });
  });

  test('a pomodoro that ends while another window has focus is announced once; in front, it is not', async () => {
    const { driver } = app;
    await (await visible(driver, byText('write the report'))).click();
    await visible(driver, byText('Working on'));
    await shiftClock(driver, 0);
    await (await visible(driver, By.xpath('//button[normalize-space()="start pomodoro"]'))).click();
    await visible(driver, By.css('[aria-label="Pause"]'));

    // Another program takes the focus while the pomodoro runs.
    const closeOther = await focusAnotherWindow(app.display.display, driver);
    try {
      await shiftClock(driver, 1_502_000);
      await visible(driver, By.xpath('//button[normalize-space()="start short break"]'));
      await waitFor(() => server.calls().length > 0, { what: 'the notification' });
      await sleep(500); // a second call would have arrived by now
      assert.deepEqual(server.calls(), [
        {
          app: 'Kelvra',
          replaces: 0,
          icon: APP_ID,
          summary: 'Pomodoro done — time for a short break',
          body: 'Start the short break in Kelvra when you are ready.',
          actions: ['default', 'Kelvra'],
          desktopEntry: APP_ID,
        },
      ]);
    } finally {
      await closeOther();
    }

    // Back in front of Kelvra, the break's end is shown by the page alone.
    const [kelvra] = windowsOf(app.pid, app.display.display).filter((w) => w.mapped && w.width > 20);
    execFileSync('xdotool', ['windowactivate', '--sync', kelvra.id], {
      env: { ...process.env, DISPLAY: app.display.display },
    });
    await waitFor(() => driver.executeScript('return document.hasFocus()'), { what: 'the page to get focus' });
    await (await visible(driver, By.xpath('//button[normalize-space()="start short break"]'))).click();
    await visible(driver, By.css('[aria-label="Pause"]'));
    await shiftClock(driver, 301_000);
    await visible(driver, By.xpath('//button[normalize-space()="start pomodoro"]'));
    await sleep(500);
    assert.equal(server.calls().length, 1);
  });

  test('a click on the notification brings the minimised window back', async () => {
    const env = { ...process.env, DISPLAY: app.display.display };
    const [kelvra] = windowsOf(app.pid, app.display.display).filter((w) => w.mapped && w.width > 20);
    execFileSync('xdotool', ['windowminimize', '--sync', kelvra.id], { env });
    // The stand-in numbers its notifications from 1: the host's is the first.
    server.click(1);
    await waitFor(() => windowsOf(app.pid, app.display.display).some((w) => w.id === kelvra.id && w.mapped), {
      what: 'the window to come back',
    });
    assert.equal(Number(activeWindow(app.display.display)), Number(kelvra.id));
  });
});

describe('silence on the standard streams', () => {
  // Runs the program through WebDriver with both of its streams written to a file, lets `use`
  // drive it, closes it and returns what it printed.
  async function printedDuring(use, { withBus }) {
    const program = capturedProgram();
    const bus = withBus ? await startSessionBus() : null;
    const home = makeHome(environmentWithout('DBUS_SESSION_BUS_ADDRESS'));
    seedOneTask(home);
    let app;
    try {
      app = await launch({
        home,
        binary: program.binary,
        env: bus ? { DBUS_SESSION_BUS_ADDRESS: bus.address } : {},
      });
      await use(app.driver, app.display.display);
      // Let late answers and any warning reach the log.
      await sleep(1000);
      await app.quitDriver();
      await waitForExit(app.pid);
      return program.printed();
    } finally {
      await app?.quit();
      await bus?.stop();
      home.remove();
      program.remove();
    }
  }

  async function chooseTaskAndVisitEveryScreen(driver) {
    await (await visible(driver, byText('write the report'))).click();
    await visible(driver, byText('Working on'));
    for (const screen of ['Data', 'Settings', 'Home']) await goTo(driver, screen);
    await visible(driver, byText('write the report'));
  }

  // A desktop has a sound server; without one ALSA and OpenAL report the missing sound card
  // when the cue plays. scripts/test-e2e.sh starts one.
  test('a session with a phase end announced to a desktop without a notification service prints nothing', async () => {
    requireSink();
    const printed = await printedDuring(
      async (driver, display) => {
        await (await visible(driver, byText('write the report'))).click();
        await shiftClock(driver, 0);
        await (await visible(driver, By.xpath('//button[normalize-space()="start pomodoro"]'))).click();
        await visible(driver, By.css('[aria-label="Pause"]'));
        const closeOther = await focusAnotherWindow(display, driver);
        try {
          await shiftClock(driver, 1_502_000);
          await visible(driver, By.xpath('//button[normalize-space()="start short break"]'));
        } finally {
          await closeOther();
        }
        await chooseTaskAndVisitEveryScreen(driver);
      },
      { withBus: true },
    );
    // The web process, whose media player the program keeps off this bus, plays the cue too.
    assert.deepEqual(printedLines(printed), []);
  });

  // Without any session bus WebKit's web process warns once, when the first sound plays, that it
  // cannot publish a media player on the bus; WebKit has no setting to turn that player off. A
  // desktop session always has a bus, so this session stops short of sound.
  test('without a session bus the program starts, runs and prints nothing', async () => {
    const printed = await printedDuring(chooseTaskAndVisitEveryScreen, { withBus: false });
    assert.deepEqual(printedLines(printed), []);
  });
});
