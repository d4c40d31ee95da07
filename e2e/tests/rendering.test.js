import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import path from 'node:path';
import { promisify } from 'node:util';
import { FIRST_CONTENT, hasRenderNode } from '../../bench/lib/plainStart.mjs';
import { isAlive, kelvraBinary, makeHome, testDisplay, xwatchBinary } from '../lib/harness.js';
import { SOFTWARE_GL, mappedLibraries, mapping } from '../lib/maps.js';

const run = promisify(execFile);
// Without a GPU (this desktop, a VM) nothing is drawn with GL; with one, Mesa is loaded on purpose.
const gpu = hasRenderNode() && 'this machine has a GPU render node: Mesa is loaded on purpose';

/**
 * Starts `binary` as a user does (no automation), waits until the Home screen's header has drawn
 * its green add button, and hands { pid, stderr() } to `body`.
 */
async function startedAsAUserDoes(binary, body) {
  const display = testDisplay();
  const home = makeHome();
  const app = spawn(binary, [], {
    env: { ...home.env, DISPLAY: display.display },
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
    home.remove();
  }
}

const webProcesses = (pid) => mappedLibraries(pid).filter(({ name }) => name.startsWith('WebKitWebProces'));

describe('rendering without a GPU', { skip: gpu }, () => {
  test("neither the host nor its web processes map Mesa's software rasteriser or LLVM", async () => {
    await startedAsAUserDoes(kelvraBinary(), async ({ pid, stderr }) => {
      const [web] = webProcesses(pid);
      assert.ok(web, 'a web process draws the page');
      assert.ok(
        web.libraries.some((l) => /^libEGL_kelvra_null\b/.test(l)),
        web.libraries.join(' '),
      );
      assert.deepEqual(mapping(pid, SOFTWARE_GL), []);
      assert.equal(stderr(), '');
    });
  });

  test('a null GL vendor that WebKit cannot live with still ends in a drawn Home screen', async () => {
    const binary = path.join(path.dirname(kelvraBinary()), 'kelvra_null_gl_fails');
    await startedAsAUserDoes(binary, async ({ pid, stderr }) => {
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
    });
  });
});
