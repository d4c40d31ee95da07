// Kelvra on the session bus wherever a desktop puts it: reached only through
// DBUS_SESSION_BUS_ADDRESS (a bus started by dbus-launch), at $XDG_RUNTIME_DIR/bus with the variable
// naming it (systemd's user session), and at $XDG_RUNTIME_DIR/bus alone. In each, while the sounds
// play, the media controls see one Kelvra player and it drives the sounds; a link opened from the
// page reaches the browser with the session's bus; nothing is printed; and nothing Kelvra started
// outlives it.
import { describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { chmodSync, existsSync, mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { launch, makeHome, waitFor, waitForExit } from '../lib/harness.js';
import { startSessionBus } from '../lib/bus.js';
import { capturedProgram, printedLines } from '../lib/output.js';
import { buttonNamed, openSoundSidebar, seedOneTask, visible } from '../lib/page.js';
import { dbfs, record, requireSink, rms } from '../lib/sound.js';

const level = async () => dbfs(rms((await record(400)).samples));

// What the program sets for itself and its web processes where every page is drawn on the CPU,
// and which a browser it starts must not inherit.
const OWN_VARIABLES = ['__EGL_VENDOR_LIBRARY_FILENAMES', 'GDK_GL', 'WEBKIT_DISABLE_DMABUF_RENDERER'];

/**
 * A stand-in browser, the home's default for http and https links: it writes the link it was
 * given, the DBUS_SESSION_BUS_ADDRESS it found and which of OWN_VARIABLES it has to
 * `<home>/browser.json`.
 */
function installStandInBrowser(home) {
  const script = path.join(home.dirs.home, 'stand-in-browser');
  const seen = path.join(home.dirs.home, 'browser.json');
  writeFileSync(
    script,
    `#!/usr/bin/env node\nrequire('fs').writeFileSync(${JSON.stringify(seen)}, JSON.stringify({ uri: process.argv[2], bus: process.env.DBUS_SESSION_BUS_ADDRESS ?? null, own: ${JSON.stringify(OWN_VARIABLES)}.filter((name) => name in process.env) }));\n`,
  );
  chmodSync(script, 0o755);
  const applications = path.join(home.dirs.data, 'applications');
  mkdirSync(applications, { recursive: true });
  writeFileSync(
    path.join(applications, 'stand-in-browser.desktop'),
    `[Desktop Entry]\nType=Application\nName=Stand-in browser\nExec=${script} %u\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\nNoDisplay=true\n`,
  );
  writeFileSync(
    path.join(home.dirs.config, 'mimeapps.list'),
    '[Default Applications]\nx-scheme-handler/http=stand-in-browser.desktop\nx-scheme-handler/https=stand-in-browser.desktop\n',
  );
  return () => (existsSync(seen) ? JSON.parse(readFileSync(seen, 'utf8')) : null);
}

/** Processes other than `except` whose environment or command line names the folder `runtime`. */
function busProcessesOf(runtime, except) {
  const found = [];
  for (const pid of readdirSync('/proc').filter((name) => /^\d+$/.test(name))) {
    if (except.includes(Number(pid))) continue;
    try {
      const command = readFileSync(`/proc/${pid}/cmdline`, 'utf8').split('\0').join(' ');
      if (!/dbus-launch|dbus-daemon|at-spi/.test(command)) continue;
      const env = readFileSync(`/proc/${pid}/environ`, 'utf8').split('\0');
      if (env.includes(`XDG_RUNTIME_DIR=${runtime}`) || command.includes(runtime)) found.push(`${pid} ${command}`);
    } catch {
      // gone between the listing and the look
    }
  }
  return found;
}

// Each setup: where the bus listens and whether the variable names it.
const setups = [
  { name: 'a bus reached only through DBUS_SESSION_BUS_ADDRESS', atRuntimeDir: false, variable: true },
  { name: 'the bus at $XDG_RUNTIME_DIR/bus, named by the variable', atRuntimeDir: true, variable: true },
  { name: 'the bus at $XDG_RUNTIME_DIR/bus, without the variable', atRuntimeDir: true, variable: false },
];

describe('on the session bus', () => {
  for (const setup of setups) {
    describe(setup.name, () => {
      test('one Kelvra player drives the sounds, a link reaches the browser with the bus, nothing is printed or left behind', async () => {
        requireSink();
        const base = { ...process.env };
        delete base.DBUS_SESSION_BUS_ADDRESS;
        const home = makeHome(base);
        seedOneTask(home);
        const browserSaw = installStandInBrowser(home);
        const bus = await startSessionBus(setup.atRuntimeDir ? { socket: path.join(home.dirs.runtime, 'bus') } : {});
        const busEnv = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
        const playerctl = (...args) => execFileSync('playerctl', args, { env: busEnv, encoding: 'utf8' }).trim();
        const program = capturedProgram();
        const app = await launch({
          home,
          binary: program.binary,
          env: setup.variable ? { DBUS_SESSION_BUS_ADDRESS: bus.address } : {},
        });
        try {
          const { driver } = app;
          await openSoundSidebar(driver);
          await (await visible(driver, buttonNamed('Rain'))).click();
          await waitFor(async () => (await level()) > -45, { what: 'the rain to be heard' });
          const playing = await level();
          await waitFor(() => playerctl('-p', 'app.kelvra.Kelvra', 'status') === 'Playing', {
            what: 'the player to read Playing',
          });

          // A bare playerctl takes the first player it finds, as media keys do.
          playerctl('pause');
          await waitFor(async () => (await level()) < -70, { what: 'silence after playerctl pause' });
          await visible(driver, By.css('button[aria-label="Rain"][aria-pressed="false"]'));
          playerctl('play');
          await waitFor(async () => Math.abs((await level()) - playing) < 3, { what: 'the rain again after play' });

          await driver.executeScript(`
            const link = document.createElement('a');
            link.href = 'https://example.org/kelvra-link';
            link.textContent = 'an outside link';
            link.id = 'outside-link';
            document.body.prepend(link);`);
          await (await visible(driver, By.id('outside-link'))).click();
          const browser = await waitFor(browserSaw, { what: 'the stand-in browser to start' });
          // The daemon prints its address with its guid; the program hands on the session's, and
          // the browser draws with its own GL.
          assert.deepEqual(browser, {
            uri: 'https://example.org/kelvra-link',
            bus: setup.variable ? bus.address : bus.address.replace(/,guid=\w+$/, ''),
            own: [],
          });

          // WebKit's web process publishes a player of its own for the page's sounds, on
          // whatever bus it reaches; with or without its sandbox, it is not this one.
          assert.deepEqual(playerctl('-l').split('\n').filter(Boolean), ['app.kelvra.Kelvra']);

          await app.quitDriver();
          await waitForExit(app.pid);
          assert.deepEqual(busProcessesOf(home.dirs.runtime, [bus.pid]), []);
          assert.deepEqual(printedLines(program.printed()), []);
        } finally {
          await app.quit();
          await bus.stop();
          home.remove();
          program.remove();
        }
      });
    });
  }
});
