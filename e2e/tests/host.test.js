import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync, spawn, spawnSync } from 'node:child_process';
import http from 'node:http';
import {
  ORIGIN,
  kelvraBinary,
  launch,
  makeHome,
  sleep,
  testDisplay,
  waitFor,
  waitForExit,
  windowsOf,
  isAlive,
} from '../lib/harness.js';
import { existsSync } from 'node:fs';
import { onWindows } from '../lib/platform.js';
import { invokeFromPage, localStorageFolder } from '../lib/page.js';

describe('host window, origin and command channel', () => {
  let app;
  before(async () => {
    app = await launch();
    await app.driver.manage().setTimeouts({ script: 10000 });
  });
  after(async () => {
    await app?.quit();
  });

  const invoke = ({ cmd, ...extra }) => invokeFromPage(app.driver, cmd, extra);

  test('one mapped window titled Kelvra with an 800x600 client area', async () => {
    const windows = await waitFor(() => {
      const mapped = windowsOf(app.pid, app.display.display).filter((w) => w.mapped && w.width > 10);
      return mapped.length > 0 && mapped;
    });
    assert.equal(windows.length, 1);
    assert.equal(windows[0].name, 'Kelvra');
    assert.deepEqual([windows[0].width, windows[0].height], [800, 600]);
  });

  test('the client area is 800x600 logical pixels: 1600x1200 at a scale of 2', async () => {
    const scaled = await launch({ env: { GDK_SCALE: '2' } });
    try {
      const [win] = await waitFor(() => {
        const mapped = windowsOf(scaled.pid, scaled.display.display).filter((w) => w.mapped && w.width > 20);
        return mapped.length > 0 && mapped;
      });
      assert.deepEqual([win.width, win.height], [1600, 1200]);
    } finally {
      await scaled.quit();
    }
  });

  test('the page is served from the private origin', async () => {
    assert.equal(await app.driver.getCurrentUrl(), `${ORIGIN}/`);
    assert.equal(await app.driver.executeScript('return location.origin'), ORIGIN);
    // The response headers are real ones the page can read, not only WebKit's content type.
    const headers = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      fetch('/index.html').then((r) => done({
        status: r.status,
        type: r.headers.get('content-type'),
        allow: r.headers.get('access-control-allow-origin'),
      }), (e) => done({ error: String(e) }));
    `);
    assert.deepEqual(headers, { status: 200, type: 'text/html', allow: ORIGIN });
  });

  test('greet answers through the success callback and leaves no callback behind', async () => {
    const result = await invoke({ cmd: 'greet', name: 'Ada' });
    assert.equal(result.ok, true);
    assert.match(result.value, /^Hello, Ada! \S/);
    const left = await app.driver.executeScript('return arguments[0].filter((id) => ("_" + id) in window)', result.ids);
    assert.deepEqual(left, []);
  });

  test('failures reach the error callback with the host text', async () => {
    const cases = [
      [{ cmd: 'greet' }, 'invalid args `name` for command `greet`: missing required key name'],
      [
        { cmd: 'greet', name: 7 },
        'invalid args `name` for command `greet`: invalid type: integer `7`, expected a string',
      ],
      [{ cmd: 'frobnicate' }, 'command frobnicate not found'],
      [{ cmd: 'plugin:nosuch|go' }, 'plugin nosuch not found'],
    ];
    for (const [message, text] of cases) {
      assert.deepEqual(await invoke(message).then(({ ok, value }) => ({ ok, value })), { ok: false, value: text });
    }
  });

  test('a malformed message is reported on the console and never answered', async () => {
    const outcome = await app.driver.executeAsyncScript(`
      const done = arguments[arguments.length - 1];
      const original = console.error;
      console.error = (...args) => { console.error = original; done({ error: args }); };
      window.__kelvraInvoke({ cmd: 'greet', callback: -1, error: 2, name: 'x' });
      setTimeout(() => done({ timeout: true }), 3000);
    `);
    assert.ok(outcome.error, 'expected a console error');
    assert.equal(typeof outcome.error[0], 'string');
  });

  test('answers longer than 10,240 characters arrive intact', async () => {
    const text = `'\\" ${'\u2028'} </script> ` + 'x'.repeat(12000);
    const greeting = await invoke({ cmd: 'greet', name: text });
    assert.equal(greeting.ok, true);
    assert.ok(greeting.value.startsWith(`Hello, ${text}! `));
    // A list of rows this long reaches the page as one string argument that it parses.
    const load = await invoke({ cmd: 'plugin:sql|load', db: 'sqlite:e2e.db' });
    assert.deepEqual(load, { ...load, ok: true, value: 'sqlite:e2e.db' });
    const rows = await invoke({
      cmd: 'plugin:sql|select',
      db: 'sqlite:e2e.db',
      query: 'SELECT ? AS a, ? AS b',
      values: [text, "it's"],
    });
    assert.equal(rows.ok, true, String(rows.value));
    assert.deepEqual(rows.value, [{ a: text, b: "it's" }]);
  });

  test('the host entry function cannot be replaced and the page world has no message handler', async () => {
    const facts = await app.driver.executeScript(`
      const before = window.__kelvraInvoke;
      try { window.__kelvraInvoke = () => {}; } catch {}
      let redefined = true;
      try { Object.defineProperty(window, '__kelvraInvoke', { value: () => {} }); } catch { redefined = false; }
      return {
        same: window.__kelvraInvoke === before,
        redefined,
        handler: typeof window.webkit?.messageHandlers?.kelvra,
      };
    `);
    assert.deepEqual(facts, { same: true, redefined: false, handler: 'undefined' });
  });

  test('a navigation to /data stays on the private origin and shows the page', async () => {
    await app.driver.get(`${ORIGIN}/data`);
    assert.equal(await app.driver.getCurrentUrl(), `${ORIGIN}/data`);
    assert.equal(await app.driver.executeScript('return typeof window.__kelvraInvoke'), 'function');
    const result = await invoke({ cmd: 'greet', name: 'Data' });
    assert.match(result.value, /^Hello, Data! /);
  });

  test('navigations away from the private origin never leave the host', async () => {
    // A local server that counts what reaches it: a refused navigation makes no request.
    const requests = [];
    const server = http.createServer((req, res) => {
      requests.push(req.url);
      res.end('<p>foreign</p>');
    });
    await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
    const foreign = `http://127.0.0.1:${server.address().port}`;
    try {
      await app.driver.get(`${ORIGIN}/`);
      const attempts = [
        "const f = document.createElement('iframe'); f.src = arguments[0] + '/frame'; document.body.append(f);",
        // A frame of our own origin that then tries to leave it.
        `const f = document.createElement('iframe'); f.src = '${ORIGIN}/x'; document.body.append(f);
         setTimeout(() => { f.contentWindow.location.href = arguments[0] + '/subframe'; }, 300);`,
        "window.open(arguments[0] + '/popup');",
        "location.href = arguments[0] + '/top';",
      ];
      for (const attempt of attempts) {
        await app.driver.executeScript(attempt, foreign);
        await sleep(800);
      }
      // The stand-in WebView2 runtime hears of a new window only once Chromium has opened it and
      // sent its first request, so on Windows that request is made; that no window stays is what
      // shows the shell handled it.
      const made = onWindows ? requests.filter((url) => url !== '/popup') : requests;
      assert.deepEqual(made, []);
      assert.equal((await app.driver.getAllWindowHandles()).length, 1, 'no other window stays');
      assert.equal(await app.driver.getCurrentUrl(), `${ORIGIN}/`);
    } finally {
      server.close();
    }
  });
});

describe('exit', () => {
  // Started directly, as a user would, so the exit status and the error stream are ours to see.
  test('closing the window ends the process with status 0', async () => {
    const display = testDisplay();
    const home = makeHome();
    const app = spawn(kelvraBinary(), [], {
      env: { ...home.env, DISPLAY: display.display },
      stdio: ['ignore', 'ignore', 'pipe'],
    });
    let stderr = '';
    app.stderr.on('data', (chunk) => (stderr += chunk));
    const exit = new Promise((resolve) => app.once('exit', (code, signal) => resolve({ code, signal })));
    try {
      const [win] = await waitFor(() => {
        const mapped = windowsOf(app.pid, display.display).filter((w) => w.mapped && w.width > 10);
        return mapped.length > 0 && mapped;
      });
      await sleep(500);
      const env = { ...process.env, DISPLAY: display.display };
      execFileSync('xdotool', ['windowactivate', '--sync', win.id], { env });
      execFileSync('xdotool', ['key', '--clearmodifiers', 'alt+F4'], { env });
      assert.deepEqual(await Promise.race([exit, sleep(10000).then(() => 'still running')]), { code: 0, signal: null });
      assert.equal(stderr, '');
    } finally {
      if (app.exitCode === null && app.signalCode === null) app.kill('SIGKILL');
      home.remove();
    }
  });

  test('without a display the host prints the fatal message and exits 1', () => {
    const env = { ...process.env };
    delete env.DISPLAY;
    delete env.WAYLAND_DISPLAY;
    const run = spawnSync(kelvraBinary(), [], { env, encoding: 'utf8', timeout: 10000 });
    assert.equal(run.status, 1);
    assert.match(run.stderr, /^error while running Kelvra application: \S/);
  });

  test('ending the WebDriver session ends the process', async () => {
    const app = await launch();
    try {
      await app.quitDriver();
      await waitForExit(app.pid);
    } finally {
      await app.quit();
    }
  });
});

describe('web view environment', () => {
  test('local storage lives in the data folder and survives a restart', async () => {
    const home = makeHome();
    try {
      const first = await launch({ home });
      try {
        await first.driver.executeScript('localStorage.setItem("probe", JSON.stringify({ state: 1 }))');
        await first.quitDriver();
        await waitForExit(first.pid);
      } finally {
        await first.quit();
      }
      assert.ok(existsSync(localStorageFolder(home)));
      const second = await launch({ home });
      try {
        assert.equal(await second.driver.executeScript('return localStorage.getItem("probe")'), '{"state":1}');
      } finally {
        await second.quit();
      }
    } finally {
      home.remove();
    }
  });
});
