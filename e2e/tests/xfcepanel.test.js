// Kelvra's item in a real StatusNotifier host: Debian's xfce4-panel on the test desktop, with
// its own session bus where systemd's user session puts it. XFCE draws no label, so the time left
// has to be in the tooltip; a person reads it there and opens the item's menu with a click. Both
// are read and done here as a screen reader does, through the panel's own accessible tree.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { launch, makeHome, waitFor, waitForExit } from '../lib/harness.js';
import { PYTHON, startSessionBus, stop } from '../lib/bus.js';
import { buttonNamed, byText, seedOneTask, visible } from '../lib/page.js';

// Opens the item's menu with a pointer click on it, as a person does, and picks an entry with the
// keys argv[1:] (xdotool's names). The panel's default layout has one button on its top panel, the
// status tray's item; its menu's entries are not in the panel's accessible tree.
const OPEN_MENU_AND_PRESS = `
import subprocess, sys, time
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
def nodes(node, depth=0):
    if depth > 20:
        return
    yield node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        if child is not None:
            yield from nodes(child, depth + 1)
desktop = Atspi.get_desktop(0)
panel = next(a for a in (desktop.get_child_at_index(i) for i in range(desktop.get_child_count()))
             if a is not None and a.get_name() == 'xfce4-panel')
extents = [n.get_component_iface().get_extents(Atspi.CoordType.SCREEN) for n in nodes(panel)
           if n.get_role_name() == 'push button']
item = next(e for e in extents if e.y == 0)
subprocess.run(['xdotool', 'mousemove', str(item.x + item.width // 2), str(item.y + item.height // 2), 'click', '1'], check=True)
time.sleep(1)
for key in sys.argv[1:]:
    subprocess.run(['xdotool', 'key', key], check=True)
    time.sleep(0.2)
`;

/**
 * Watches the bus for the titles xfce4-panel reads back from the item: every text in a reply
 * sent to the panel's connection. The panel reads the item again each time it signals a change,
 * and shows what it read as the tooltip.
 */
function watchTitlesReadBy(env, panelName) {
  const monitor = spawn('dbus-monitor', ['--session', `type='method_return',destination='${panelName}'`], {
    env,
    stdio: ['ignore', 'pipe', 'ignore'],
  });
  const titles = [];
  let text = '';
  monitor.stdout.on('data', (chunk) => {
    text += chunk;
    for (const [, title] of text.matchAll(/string "([^"]* left · [^"]*)"/g)) titles.push(title);
    text = text.slice(text.lastIndexOf('\n') + 1);
  });
  return { titles, stop: () => stop(monitor) };
}

describe('in xfce4-panel', () => {
  let home, bus, panel, app, env;
  before(async () => {
    home = makeHome();
    seedOneTask(home);
    bus = await startSessionBus({ socket: path.join(home.dirs.runtime, 'bus') });
    env = { ...home.env, DISPLAY: process.env.DISPLAY, DBUS_SESSION_BUS_ADDRESS: bus.address };
    // Its default layout comes up without a question; its status tray owns the watcher.
    panel = spawn('xfce4-panel', [], { env, stdio: 'ignore' });
    await waitFor(
      async () => {
        const { stdout } = await promisify(execFile)(
          'gdbus',
          [
            'call',
            '--session',
            '--dest',
            'org.freedesktop.DBus',
            '--object-path',
            '/',
            '--method',
            'org.freedesktop.DBus.NameHasOwner',
            'org.kde.StatusNotifierWatcher',
          ],
          { env },
        );
        return stdout.includes('true');
      },
      { what: "xfce4-panel's status tray" },
    );
    app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address } });
  });
  after(async () => {
    await app?.quit();
    await stop(panel);
    await bus?.stop();
    home?.remove();
  });

  const pickFromMenu = (...keys) => promisify(execFile)(PYTHON, ['-c', OPEN_MENU_AND_PRESS, ...keys], { env });

  test('reads the time left into its tooltip as the timer runs, and its menu pauses the timer and quits', async () => {
    const { driver } = app;
    const call = (...args) =>
      promisify(execFile)(
        'gdbus',
        ['call', '--session', '--dest', 'org.freedesktop.DBus', '--object-path', '/', '--method', ...args],
        { env },
      );
    const owner = (await call('org.freedesktop.DBus.GetNameOwner', 'org.kde.StatusNotifierWatcher')).stdout.match(
      /'(.*)'/,
    )[1];
    const titles = watchTitlesReadBy(env, owner);
    try {
      await (await visible(driver, byText('write the report'))).click();
      await (await visible(driver, byText('start pomodoro'))).click();
      await visible(driver, buttonNamed('Pause'));
      const left = /^(\d+):(\d\d) left · Pomodoro · write the report$/;
      const secondsRead = () =>
        titles.titles
          .filter((t) => left.test(t))
          .map((t) => {
            const [, m, s] = left.exec(t);
            return Number(m) * 60 + Number(s);
          });
      await waitFor(() => new Set(secondsRead()).size >= 3, {
        timeout: 20000,
        what: 'the panel to read three times left',
      });
      // Each reading holds the same time as the one before or a later one: the tooltip follows the timer.
      const seconds = secondsRead();
      assert.ok(seconds[0] >= 24 * 60 && seconds[0] <= 25 * 60, String(seconds));
      for (let i = 1; i < seconds.length; i++) assert.ok(seconds[i] <= seconds[i - 1], String(seconds));

      // Hide Kelvra, Pause timer, then Quit below a line.
      await pickFromMenu('Down', 'Down', 'Return');
      await visible(driver, byText('start pomodoro'));
      await waitFor(
        () => titles.titles.some((t) => /^\d+:\d\d left · Pomodoro \(paused\) · write the report$/.test(t)),
        {
          what: 'the panel to read the paused time',
        },
      );

      await pickFromMenu('Up', 'Return');
      await waitForExit(app.pid);
    } finally {
      await titles.stop();
    }
  });
});
