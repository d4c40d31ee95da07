// Malformed commands and damaged or unusable storage against the real executable: the page gets
// the error texts, or a console error for a message that cannot be answered; the program never
// crashes, never answers twice and never hangs.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { descendantsOf, isAlive, launch, makeHome, waitFor } from '../lib/harness.js';
import { onWindows } from '../lib/platform.js';
import { By } from 'selenium-webdriver';
import { POST_RAW, byText, databasePath, inPage, seedDatabase, sqlRows, visible } from '../lib/page.js';

const MB = 1 << 20;

// Runs each case in turn in the page and records every answer and console error it caused.
// A case is { send: object } (through the host entry function, as the page sends) or
// { raw: text } (the posted text itself, as only a broken page could send it). Each gets its
// own pair of one-shot callback ids.
const SWEEP = `
  const [cases, done] = [arguments[0], arguments[arguments.length - 1]];
  const records = cases.map(() => ({ answers: [], consoleErrors: [] }));
  let current = null;
  const error = console.error, warn = console.warn;
  const warnings = [];
  console.error = (...args) => { if (current) current.consoleErrors.push(String(args[0]).slice(0, 300)); };
  console.warn = (...args) => { warnings.push(String(args[0])); };
  const draw = () => crypto.getRandomValues(new Uint32Array(1))[0];
  const text = (value) => typeof value === 'string' && value.length > 300
    ? { length: value.length, head: value.slice(0, 100) } : value;
  (async () => {
    for (let i = 0; i < cases.length; i++) {
      const record = (current = records[i]);
      const c = cases[i];
      const ok = draw(), failed = draw();
      let settle;
      const settled = new Promise((r) => (settle = r));
      const define = (id, kind) => Object.defineProperty(window, '_' + id, {
        value: (value) => {
          Reflect.deleteProperty(window, '_' + ok);
          Reflect.deleteProperty(window, '_' + failed);
          record.answers.push({ kind, value: c.keepValue ? value : text(value) });
          settle();
        },
        writable: false, configurable: true });
      define(ok, 'ok');
      define(failed, 'error');
      const build = (template) => JSON.parse(JSON.stringify(template)
        .replaceAll('"@callback"', String(ok)).replaceAll('"@error"', String(failed)));
      try {
        if (c.raw !== undefined) {
          (${POST_RAW})(c.raw.replaceAll('@callback', String(ok)).replaceAll('@error', String(failed))
            .replaceAll('@lone', String.fromCharCode(0xd800)));
        } else {
          const message = build(c.send);
          if (c.bigString) message[c.bigString.field] = 'x'.repeat(c.bigString.length);
          if (c.bigValue) message.values = ['y'.repeat(c.bigValue)];
          if (c.loneSurrogate) message[c.loneSurrogate] = 'before \\ud800 after';
          window.__kelvraInvoke({ callback: ok, error: failed, ...message });
        }
      } catch (e) {
        record.thrown = String(e);
      }
      // An answer, or for a message that cannot be answered its console error, then a pause in
      // which a second answer would show.
      const deadline = Date.now() + 15000;
      while (!record.answers.length && !record.consoleErrors.length && !record.thrown && Date.now() < deadline) {
        await Promise.race([settled, new Promise((r) => setTimeout(r, 20))]);
      }
      await new Promise((r) => setTimeout(r, 150));
      record.left = [ok, failed].filter((id) => ('_' + id) in window).length;
      for (const id of [ok, failed]) Reflect.deleteProperty(window, '_' + id);
    }
    await new Promise((r) => setTimeout(r, 500));
    current = null;
    console.error = error;
    console.warn = warn;
    return { records, warnings };
  })().then(done, (e) => done({ thrown: String(e) }));
`;

const ids = { cmd: 'greet', callback: '@callback', error: '@error' };
const sql = (word, args) => ({ cmd: `plugin:sql|${word}`, ...args });
const db = 'sqlite:bad-input.db';
const invalid = (arg, command, reason) => `invalid args \`${arg}\` for command \`${command}\`: ${reason}`;

// [label, case, expected]: expected is { error: text } or { ok: value } for an answer, or
// { console: pattern } for a message that is reported on the console and never answered.
const CASES = [
  [
    'load: db of the wrong kind',
    { send: sql('load', { db: 5 }) },
    { error: invalid('db', 'load', 'invalid type: integer `5`, expected a string') },
  ],
  ['load: db missing', { send: sql('load', {}) }, { error: invalid('db', 'load', 'missing required key db') }],
  [
    'load: no colon',
    { send: sql('load', { db: 'test.db' }) },
    { error: "Couldn't parse the connection string for DB!" },
  ],
  [
    'load: unknown connection parameter',
    { send: sql('load', { db: 'sqlite:x.db?journal=off' }) },
    { error: 'error with configuration: unknown connection parameter `journal`' },
  ],
  ['load', { send: sql('load', { db }) }, { ok: db }],
  [
    'execute: query missing',
    { send: sql('execute', { db, values: [] }) },
    { error: invalid('query', 'execute', 'missing required key query') },
  ],
  [
    'execute: values an object',
    { send: sql('execute', { db, query: 'SELECT 1', values: { a: 1 } }) },
    { error: invalid('values', 'execute', 'invalid type: map, expected a sequence') },
  ],
  [
    'execute: values a text',
    { send: sql('execute', { db, query: 'SELECT 1', values: 'abc' }) },
    { error: invalid('values', 'execute', 'invalid type: string "abc", expected a sequence') },
  ],
  [
    'execute: values missing',
    { send: sql('execute', { db, query: 'SELECT 1' }) },
    { error: invalid('values', 'execute', 'missing required key values') },
  ],
  [
    'select: query a number',
    { send: sql('select', { db, query: 1.5, values: [] }) },
    { error: invalid('query', 'select', 'invalid type: floating point `1.5`, expected a string') },
  ],
  [
    'select: db null',
    { send: sql('select', { db: null, query: 'SELECT 1', values: [] }) },
    { error: invalid('db', 'select', 'invalid type: null, expected a string') },
  ],
  [
    'select: not loaded',
    { send: sql('select', { db: 'sqlite:never.db', query: 'SELECT 1', values: [] }) },
    { error: 'database sqlite:never.db not loaded' },
  ],
  [
    'select: a colon placeholder',
    { send: sql('select', { db, query: 'SELECT :a', values: [1] }) },
    { error: 'encountered unexpected or invalid data: unsupported SQL parameter format: :a' },
  ],
  [
    'select: SQL that does not parse',
    { send: sql('select', { db, query: 'SELEC 1', values: [] }) },
    { error: 'error returned from database: near "SELEC": syntax error' },
  ],
  [
    'close: db a list',
    { send: sql('close', { db: [] }) },
    { error: invalid('db', 'close', 'invalid type: sequence, expected a string') },
  ],
  ['unknown command word', { send: sql('drop', { db }) }, { error: 'command drop not found' }],
  ['no command word', { send: { cmd: 'plugin:sql' } }, { error: 'command  not found' }],
  ['unknown plug-in', { send: { cmd: 'plugin:fs|read' } }, { error: 'plugin fs not found' }],
  [
    'greet: name a boolean',
    { send: { ...ids, name: true } },
    { error: invalid('name', 'greet', 'invalid type: boolean `true`, expected a string') },
  ],
  ['an argument replaces the callback id', { send: { ...ids, name: 'x', callback: 'one' } }, { console: /callback/ }],
  ['cmd missing', { send: { callback: '@callback', error: '@error' } }, { console: /cmd/ }],
  ['cmd a number', { send: { ...ids, cmd: 7 } }, { console: /cmd/ }],
  ['negative id', { raw: '{"cmd":"greet","callback":-1,"error":@error,"name":"x"}' }, { console: /callback/ }],
  [
    'id past 32 bits',
    { raw: '{"cmd":"greet","callback":4294967296,"error":@error,"name":"x"}' },
    { console: /callback/ },
  ],
  ['not JSON', { raw: '{"cmd":"greet",' }, { console: /parse error/ }],
  ['a JSON list', { raw: '[1,2,3]' }, { console: /not a JSON object/ }],
  ['an empty text', { raw: '' }, { console: /parse error/ }],
  [
    'nested 100,000 levels',
    { raw: `{"cmd":"greet","callback":@callback,"error":@error,"name":${'['.repeat(100000)}${']'.repeat(100000)}}` },
    { error: 'command message is nested deeper than 128 levels' },
  ],
  [
    'values nested 100,000 levels',
    {
      raw: `{"cmd":"plugin:sql|execute","callback":@callback,"error":@error,"db":"${db}","query":"SELECT ?","values":${'['.repeat(100000)}${']'.repeat(100000)}}`,
    },
    { error: 'command message is nested deeper than 128 levels' },
  ],
  [
    'a nested message without its error id',
    { raw: `{"cmd":"greet","callback":@callback,"name":${'['.repeat(1000)}${']'.repeat(1000)}}` },
    { console: /^missing field `error`$/ },
  ],
  [
    'values nested 100 levels',
    { send: sql('select', { db, query: 'SELECT ? AS v', values: [JSON.parse('['.repeat(99) + ']'.repeat(99))] }) },
    { ok: [{ v: '['.repeat(99) + ']'.repeat(99) }] },
  ],
  // JSON.stringify writes a lone surrogate as an escape, which is not Unicode and fails to parse.
  ['a lone surrogate in an argument', { send: { ...ids }, loneSurrogate: 'name' }, { console: /surrogate/ }],
  [
    'a lone surrogate in values',
    { send: sql('select', { db, query: 'SELECT ?', values: [] }), loneSurrogate: 'values' },
    { console: /surrogate/ },
  ],
  // Posted raw, the text reaches the host cut at the surrogate. That is WebKit's doing; what
  // WebView2 makes of such a text only Windows can show, as the stand-in runtime carries it over
  // DevTools instead.
  ...(onWindows
    ? []
    : [
        [
          'a raw lone surrogate',
          { raw: '{"cmd":"greet","callback":@callback,"error":@error,"name":"a@loneb"}' },
          { console: /parse error/ },
        ],
      ]),
  [
    'greet with a 10 MB name',
    { send: { ...ids }, bigString: { field: 'name', length: 10 * MB } },
    {
      okText: (v) =>
        v.length === 10 * MB + 'Hello, ! This greeting was sent from the native side of Kelvra.'.length &&
        v.head.startsWith('Hello, xxx'),
    },
  ],
  [
    'a 10 MB value round trip',
    {
      send: sql('select', { db, query: 'SELECT length(?1) AS n, ?1 AS v', values: [] }),
      bigValue: 10 * MB,
      keepValue: true,
    },
    { okRows: (rows) => rows.length === 1 && rows[0].n === 10 * MB && rows[0].v === 'y'.repeat(10 * MB) },
  ],
  [
    'a 10 MB query text',
    { send: sql('select', { db, query: `SELECT 7 AS seven${' '.repeat(10 * MB)}`, values: [] }) },
    { ok: [{ seven: 7 }] },
  ],
  [
    'a 10 MB unknown command',
    { send: { cmd: 'c'.repeat(10 * MB) } },
    { errorText: (v) => v.length === 'command  not found'.length + 10 * MB },
  ],
  [
    'greet after all that',
    { send: { ...ids, name: 'Ada' } },
    { ok: 'Hello, Ada! This greeting was sent from the native side of Kelvra.' },
  ],
];

describe('malformed commands', () => {
  let app;
  before(async () => {
    app = await launch();
    await app.driver.manage().setTimeouts({ script: 300000 });
  });
  after(async () => {
    await app?.quit();
  });

  test('each gets its error text or a console error, once, and the host lives on', async () => {
    const cases = CASES.map(([, c]) => c);
    const report = await app.driver.executeAsyncScript(SWEEP, cases);
    assert.equal(report.thrown, undefined, report.thrown);
    assert.deepEqual(
      report.warnings.filter((w) => /not found/.test(w)),
      [],
      'no answer came twice',
    );
    const failures = [];
    CASES.forEach(([label, , expected], i) => {
      const r = report.records[i];
      const fail = (why) => failures.push(`${label}: ${why} (${JSON.stringify(r).slice(0, 400)})`);
      if (r.thrown) return fail('the page threw');
      if (!expected.console && r.left !== 0) fail('a callback was left on window');
      if (expected.console) {
        // Never answered, so both callbacks stay, as they do for any unanswered command.
        if (r.left !== 2) fail('a callback of an unanswered message went');
        if (r.answers.length !== 0) fail('answered a message that cannot be answered');
        if (r.consoleErrors.length !== 1 || !expected.console.test(r.consoleErrors[0]))
          fail('no matching console error');
        return;
      }
      if (r.consoleErrors.length !== 0) fail('unexpected console error');
      if (r.answers.length !== 1) return fail(`${r.answers.length} answers`);
      const [{ kind, value }] = r.answers;
      if ('error' in expected || expected.errorText) {
        if (kind !== 'error') return fail('succeeded');
        if ('error' in expected && value !== expected.error) fail('wrong error text');
        if (expected.errorText && !expected.errorText(value)) fail('wrong error text');
      } else {
        if (kind !== 'ok') return fail('failed');
        if ('ok' in expected) {
          try {
            assert.deepEqual(value, expected.ok);
          } catch {
            fail('wrong value');
          }
        }
        if (expected.okText && !expected.okText(value)) fail('wrong value');
        if (expected.okRows && !expected.okRows(value)) fail('wrong rows');
      }
    });
    assert.deepEqual(failures, []);
    assert.ok(isAlive(app.pid));
  });
});

// The page's start-up creates the tasks table; when that fails, the root shows the error screen.
async function assertErrorScreen(driver) {
  for (const text of ['Oops!', 'Sorry, an unexpected error has occurred.', 'Oops']) {
    await visible(driver, byText(text), 15000);
  }
}

async function homeShows(driver, taskName) {
  await visible(driver, byText(taskName), 15000);
}

const SEED_TASK = `INSERT INTO tasks VALUES ('seeded-1', 'Seeded task', 'kept', strftime('%Y-%m-%dT%H:%M:%fZ', 'now'), 0, 25, 0, 2, 0);`;

describe('storage that is damaged or cannot be used', () => {
  // Each starts the program on a prepared HOME and checks what the user sees and what is on disk.
  const withApp = async (prepare, check) => {
    const home = makeHome();
    const cleanups = [];
    try {
      const skip = prepare(home, cleanups);
      if (skip) return skip;
      const app = await launch({ home });
      try {
        await check(app, home);
        assert.ok(isAlive(app.pid), 'the program is still running');
      } finally {
        await app.quit();
      }
    } finally {
      for (const fn of cleanups.reverse()) fn();
      home.remove();
    }
    return undefined;
  };

  test('a test.db of garbage bytes: the error screen, and the file is left as it was', async () => {
    const garbage = Buffer.alloc(64 * 1024, 0).map((_, i) => (i * 7919 + 13) & 0xff);
    await withApp(
      (home) => {
        mkdirSync(path.dirname(databasePath(home)), { recursive: true });
        writeFileSync(databasePath(home), garbage);
      },
      async (app, home) => {
        await assertErrorScreen(app.driver);
        assert.ok(readFileSync(databasePath(home)).equals(garbage));
      },
    );
  });

  test('a regular file where the app folder belongs: the error screen', async () => {
    await withApp(
      (home) => writeFileSync(home.dirs.appConfig, 'not a folder'),
      async (app, home) => {
        await assertErrorScreen(app.driver);
        assert.equal(readFileSync(home.dirs.appConfig, 'utf8'), 'not a folder');
      },
    );
  });

  test('a folder named test.db: the error screen', async () => {
    await withApp(
      (home) => mkdirSync(databasePath(home), { recursive: true }),
      (app) => assertErrorScreen(app.driver),
    );
  });

  test('a read-only test.db: the stored tasks are shown and the file is unchanged', async (t) => {
    const result = await withApp(
      (home, cleanups) => {
        seedDatabase(home, SEED_TASK);
        // Root ignores permission bits; the immutable attribute stops root too.
        const lock = spawnSync('chattr', ['+i', databasePath(home)], { encoding: 'utf8' });
        if (lock.status !== 0) return `chattr +i is not available here: ${lock.stderr.trim()}`;
        cleanups.push(() => spawnSync('chattr', ['-i', databasePath(home)]));
        return undefined;
      },
      async (app, home) => {
        const before = readFileSync(databasePath(home));
        await homeShows(app.driver, 'Seeded task');
        assert.ok(readFileSync(databasePath(home)).equals(before));
      },
    );
    if (result) t.skip(result);
  });

  // A small tmpfs as the config folder, seeded, then filled up to `room` bytes of free space.
  const onFullDisk = (room) => (home, cleanups) => {
    const mount = spawnSync('mount', ['-t', 'tmpfs', '-o', 'size=1m', 'tmpfs', home.dirs.config], { encoding: 'utf8' });
    if (mount.status !== 0) return `cannot mount a tmpfs here: ${(mount.stderr || '').trim()}`;
    cleanups.push(() => spawnSync('umount', ['-l', home.dirs.config]));
    seedDatabase(home, SEED_TASK);
    const filler = path.join(home.dirs.config, 'filler');
    spawnSync('dd', ['if=/dev/zero', `of=${filler}`, 'bs=4k'], { stdio: 'ignore' });
    if (room > 0) spawnSync('truncate', ['-s', `-${room}`, filler]);
    cleanups.push(() => rmSync(filler, { force: true }));
    return undefined;
  };
  const storedTasks = (home) => {
    // The shell needs room for its shared-memory file, so read once the filler is gone.
    rmSync(path.join(home.dirs.config, 'filler'), { force: true });
    return sqlRows(home, 'SELECT id, name FROM tasks');
  };
  const seeded = [{ id: 'seeded-1', name: 'Seeded task' }];

  test('a full disk: the error screen, as the database cannot even be read, and nothing is lost', async (t) => {
    const result = await withApp(onFullDisk(0), async (app, home) => {
      await assertErrorScreen(app.driver);
      assert.deepEqual(storedTasks(home), seeded);
    });
    if (result) t.skip(result);
  });

  test('a nearly full disk: the tasks are shown, a write that needs room fails with its text', async (t) => {
    const result = await withApp(onFullDisk(192 * 1024), async (app, home) => {
      await homeShows(app.driver, 'Seeded task');
      const write = await inPage(
        app.driver,
        `
        await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
        return invoke('plugin:sql|execute', { db: 'sqlite:test.db',
          query: 'INSERT INTO tasks (id, name, description) VALUES (?, ?, ?)', values: ['big', 'Big', 'z'.repeat(1 << 20)] })
          .then((v) => ({ ok: true, v }), (v) => ({ ok: false, v }));
      `,
      );
      assert.deepEqual(write, { ok: false, v: 'error returned from database: database or disk is full' });
      assert.deepEqual(storedTasks(home), seeded);
    });
    if (result) t.skip(result);
  });

  test('a corrupt local-storage database: the program starts with default settings', async () => {
    const home = makeHome();
    try {
      // A first run creates local storage, with a setting in it that has reached the file.
      const storage = path.join(home.dirs.appData, 'localstorage');
      const databases = () =>
        (existsSync(storage) ? readdirSync(storage) : [])
          .filter((name) => /\.(sqlite3|localstorage)$/.test(name))
          .map((name) => path.join(storage, name));
      // WebKit makes the file before its table: a file without the table holds no key yet.
      const storedKeys = () =>
        databases().flatMap((file) => {
          try {
            return execFileSync('sqlite3', ['-cmd', '.timeout 5000', file, 'SELECT key FROM ItemTable'], {
              encoding: 'utf8',
              stdio: ['ignore', 'pipe', 'pipe'],
            }).split('\n');
          } catch (error) {
            if (/no such table: ItemTable/.test(String(error.stderr))) return [];
            throw error;
          }
        });
      const first = await launch({ home });
      const tree = (pid) => [pid, ...descendantsOf(pid)];
      let processes = [];
      try {
        await first.driver.executeScript(
          'localStorage.setItem("settings", JSON.stringify({ state: { settings: { pomodoroLength: 50 } }, version: 0 }))',
        );
        await waitFor(() => storedKeys().includes('settings'), { what: 'the setting to reach the file' });
        processes = tree(first.pid);
      } finally {
        await first.quit();
      }
      // WebKit's storage process outlives the window briefly; damage the file once it is gone.
      await waitFor(() => processes.every((pid) => !isAlive(pid)), { what: 'the first run to end' });
      const files = readdirSync(storage).map((name) => path.join(storage, name));
      for (const file of files) {
        if (/-(wal|shm|journal)$/.test(file)) rmSync(file, { force: true });
      }
      for (const file of databases()) writeFileSync(file, Buffer.alloc(8192, 0xa5));

      const second = await launch({ home });
      try {
        // The shell is up (the error screen has no header).
        await visible(second.driver, By.xpath('//header//a[normalize-space()="Home"]'), 15000);
        const settings = await second.driver.executeScript('return localStorage.getItem("settings")');
        assert.notEqual(settings && JSON.parse(settings).state?.settings?.pomodoroLength, 50);
        // Local storage works again.
        await second.driver.executeScript('localStorage.setItem("probe", "1")');
        assert.equal(await second.driver.executeScript('return localStorage.getItem("probe")'), '1');
        assert.ok(isAlive(second.pid));
      } finally {
        await second.quit();
      }
    } finally {
      home.remove();
    }
  });
});
