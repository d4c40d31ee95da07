import { describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFile, execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { promisify } from 'node:util';
import { FIRST_CONTENT, hasRenderNode } from '../../bench/lib/plainStart.mjs';
import { isAlive, kelvraBinary, makeHome, testDisplay, xwatchBinary } from '../lib/harness.js';
import { SOFTWARE_GL, mappedLibraries, mappedPaths, mapping } from '../lib/maps.js';
import { startSessionBus } from '../lib/bus.js';
import { webSandboxRuns } from '../lib/sandbox.js';

const run = promisify(execFile);
// Without a GPU (this desktop, a VM) nothing is drawn with GL; with one, Mesa is loaded on purpose.
const gpu = hasRenderNode() && 'this machine has a GPU render node: Mesa is loaded on purpose';

/**
 * Starts `binary` as a user does (no automation), waits until the Home screen's header has drawn
 * its green add button, and hands { pid, stderr() } to `body`. With `sessionBus`, a session bus
 * listens at $XDG_RUNTIME_DIR/bus, as systemd's user session has it, and only `busVariable`, if
 * given, is set as DBUS_SESSION_BUS_ADDRESS.
 */
async function startedAsAUserDoes(binary, body, { sessionBus = false, busVariable } = {}) {
  const display = testDisplay();
  const base = { ...process.env };
  delete base.DBUS_SESSION_BUS_ADDRESS;
  const home = makeHome(base);
  const bus = sessionBus ? await startSessionBus({ socket: path.join(home.dirs.runtime, 'bus') }) : null;
  const app = spawn(binary, [], {
    env: {
      ...home.env,
      DISPLAY: display.display,
      ...(busVariable ? { DBUS_SESSION_BUS_ADDRESS: busVariable } : {}),
    },
    stdio: ['ignore', 'ignore', 'pipe'],
  });
  let stderr = '';
  app.stderr.on('data', (chunk) => (stderr += chunk));
  try {
    const { x, y, color, tolerance } = FIRST_CONTENT;
    await run(xwatchBinary(), ['first-pixel', String(app.pid), String(x), String(y), color, String(tolerance), '60']);
    await body({ pid: app.pid, stderr: () => stderr });
  } finally {
    if (isAlive(app.pid)) {
      const exited = new Promise((resolve) => app.once('exit', resolve));
      app.kill('SIGTERM');
      await exited;
    }
    await bus?.stop();
    home.remove();
  }
}

const webProcesses = (pid) => mappedLibraries(pid).filter(({ name }) => name.startsWith('WebKitWebProces'));

// With a session bus the web process runs in WebKit's bubblewrap sandbox, which has a /proc of
// its own and shows only the folders it is given.
const sessions = [
  { name: 'without a session bus', sessionBus: false, sandboxed: false },
  { name: "with a session bus at $XDG_RUNTIME_DIR/bus (WebKit's sandbox)", sessionBus: true, sandboxed: true },
  // The variable wins over the socket, as in GLib and libdbus: there is no bus to give a sandbox.
  {
    name: 'with the socket there but the variable disabling the bus',
    sessionBus: true,
    busVariable: 'disabled:',
    sandboxed: false,
  },
];

const inSandbox = (pid) => mappedLibraries(pid).some(({ name }) => name === 'bwrap');

describe('rendering without a GPU', { skip: gpu }, () => {
  for (const session of sessions) {
    describe(session.name, () => {
      test("neither the host nor its web processes map Mesa's software rasteriser or LLVM", async () => {
        await startedAsAUserDoes(
          kelvraBinary(),
          async ({ pid, stderr }) => {
            assert.equal(inSandbox(pid), session.sandboxed && webSandboxRuns());
            const [web] = webProcesses(pid);
            assert.ok(web, 'a web process draws the page');
            assert.ok(
              web.libraries.some((l) => /^libEGL_kelvra_null\b/.test(l)),
              web.libraries.join(' '),
            );
            assert.deepEqual(mapping(pid, SOFTWARE_GL), []);
            assert.equal(stderr(), '');
          },
          session,
        );
      });

      test('a null GL vendor that WebKit cannot live with still ends in a drawn Home screen', async () => {
        const binary = path.join(path.dirname(kelvraBinary()), 'kelvra_null_gl_fails');
        await startedAsAUserDoes(
          binary,
          async ({ pid, stderr }) => {
            assert.equal(inSandbox(pid), session.sandboxed && webSandboxRuns());
            // The page came back in a web process with the machine's own EGL; the host kept the null one.
            const web = webProcesses(pid);
            assert.equal(web.length, 1);
            assert.ok(
              web[0].libraries.some((l) => /^libEGL_mesa\b/.test(l)),
              web[0].libraries.join(' '),
            );
            assert.deepEqual(
              mapping(pid, /libEGL_mesa|libGLX_mesa/).map(({ name }) => name),
              ['WebKitWebProces'],
            );
            // The only words on standard error are the first web process's own, as it gave up.
            const lines = stderr().trim().split('\n');
            assert.ok(lines.length >= 1, 'the first web process ended');
            for (const line of lines) assert.match(line, /^Could not create \w+ EGL display: \w+\. Aborting\.\.\.$/);
          },
          session,
        );
      });
    });
  }

  // What a package installs is found from the installed program: the vendor in libexec/kelvra,
  // not the build tree's.
  test('installed, in the sandbox where bwrap runs: the host and its web process take the installed null vendor and draw Home', async (t) => {
    const buildDir = path.dirname(kelvraBinary());
    if (!existsSync(path.join(buildDir, 'cmake_install.cmake'))) {
      t.skip(`${buildDir} is not a CMake build tree`);
      return;
    }
    const prefix = mkdtempSync(path.join(os.tmpdir(), 'kelvra-prefix-'));
    try {
      execFileSync('cmake', ['--install', buildDir, '--prefix', prefix], { stdio: 'ignore' });
      const vendor = path.join(prefix, 'libexec', 'kelvra', 'libEGL_kelvra_null.so');
      await startedAsAUserDoes(
        path.join(prefix, 'bin', 'kelvra'),
        async ({ pid, stderr }) => {
          assert.equal(inSandbox(pid), webSandboxRuns());
          const [web] = webProcesses(pid);
          assert.ok(web, 'a web process draws the page');
          for (const p of [pid, web.pid]) assert.deepEqual(mappedPaths(p, /libEGL_kelvra_null/), [vendor]);
          assert.deepEqual(mapping(pid, SOFTWARE_GL), []);
          assert.equal(stderr(), '');
        },
        { sessionBus: true },
      );
    } finally {
      rmSync(prefix, { recursive: true, force: true });
    }
  });
});

describe('rendering on a GPU', () => {
  // The build that takes this machine for one with a GPU (a stand-in render node) keeps WebKit's
  // own choice: accelerated compositing, which goes through Mesa's software rasteriser where
  // there is no GPU.
  test("keeps WebKit's own choice and the machine's GL in both processes", async () => {
    const binary = path.join(path.dirname(kelvraBinary()), 'kelvra_webkit_choice');
    await startedAsAUserDoes(binary, async ({ pid, stderr }) => {
      const gl = mapping(pid, /^libEGL_\w+|_dri\.so|^libgallium/);
      const host = gl.find(({ name }) => !name.startsWith('WebKit'));
      const web = gl.find(({ name }) => name.startsWith('WebKitWebProces'));
      for (const side of [host, web]) {
        assert.ok(side, JSON.stringify(gl));
        // A Mesa driver: the software rasteriser here, the GPU's own driver where there is one.
        assert.ok(
          side.libraries.some((l) => /_dri\.so|^libgallium/.test(l)),
          side.libraries.join(' '),
        );
        assert.ok(!side.libraries.some((l) => l.startsWith('libEGL_kelvra_null')), side.libraries.join(' '));
      }
      assert.equal(stderr(), '');
    });
  });
});
