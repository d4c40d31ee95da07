// Load and durability against the real executable: a burst of 1,000 commands from the page, and
// SIGKILL while the page writes to the database and to local storage.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { descendantsOf, isAlive, launch, makeHome, sleep, waitFor, waitForExit } from '../lib/harness.js';
import { buttonNamed, goTo, inPage, visible } from '../lib/page.js';

const configFile = (home, name) => path.join(home.dirs.appConfig, name);
// Waits for a lock the killed program held to go: under wine, its wineserver lets go of the
// program's file locks only once it has seen the process end.
const sqlite = (file, statement) =>
  execFileSync('sqlite3', ['-cmd', '.timeout 20000', file, statement], { encoding: 'utf8' }).trim();

describe('a burst of 1,000 commands', () => {
  let app;
  before(async () => {
    app = await launch();
    await app.driver.manage().setTimeouts({ script: 120000 });
  });
  after(async () => {
    await app?.quit();
  });

  test('every command settles once, statements keep their order and nothing is left on window', async () => {
    const started = Date.now();
    const report = await inPage(
      app.driver,
      `
      const warnings = [];
      const warn = console.warn;
      console.warn = (...args) => { warnings.push(String(args[0])); warn.apply(console, args); };
      const A = 'sqlite:burst-a.db', B = 'sqlite:burst-b.db';
      const sql = (cmd, db, query, values = []) => invoke('plugin:sql|' + cmd, { db, query, values });
      await invoke('plugin:sql|load', { db: A });
      await invoke('plugin:sql|load', { db: B });
      await sql('execute', A, 'DROP TABLE IF EXISTS counter; CREATE TABLE counter (x INTEGER); INSERT INTO counter VALUES (0)');
      await sql('execute', B, 'DROP TABLE IF EXISTS seq; CREATE TABLE seq (n INTEGER, seen INTEGER)');

      // Issued in one go, without waiting: per ten, five counter updates and one read of the
      // counter on A, three inserts on B, and a close or a load of B.
      const ops = [];
      let updates = 0;
      for (let i = 0; i < 1000; i++) {
        const slot = i % 10;
        if (slot < 5) {
          updates++;
          ops.push({ kind: 'update', p: sql('execute', A, 'UPDATE counter SET x = x + 1') });
        } else if (slot === 5) {
          ops.push({ kind: 'read', expected: updates, p: sql('select', A, 'SELECT x FROM counter') });
        } else if (slot < 9) {
          ops.push({ kind: 'insert', n: i,
            p: sql('execute', B, 'INSERT INTO seq (n, seen) VALUES (?, (SELECT count(*) FROM seq))', [i]) });
        } else if (i % 20 === 9) {
          ops.push({ kind: 'close', p: invoke('plugin:sql|close', { db: B }) });
        } else {
          ops.push({ kind: 'load', p: invoke('plugin:sql|load', { db: B }) });
        }
      }
      const outcomes = await Promise.allSettled(ops.map((op) => op.p));
      const results = ops.map((op, i) => ({ kind: op.kind, n: op.n, expected: op.expected,
        ok: outcomes[i].status === 'fulfilled',
        value: outcomes[i].status === 'fulfilled' ? outcomes[i].value : outcomes[i].reason }));
      // Late second answers would arrive as "not found" warnings; give them time to come.
      await new Promise((r) => setTimeout(r, 500));
      await invoke('plugin:sql|load', { db: B });
      const counter = await sql('select', A, 'SELECT x FROM counter');
      console.warn = warn;
      return {
        results,
        counter,
        callsPerCommand: [...new Set(invoke.sent.map((sent) => sent.answers))],
        warnings,
        ourIdsLeft: invoke.sent.flatMap((sent) => sent.ids).filter((id) => ('_' + id) in window).length,
      };
    `,
    );
    const elapsed = Date.now() - started;
    assert.equal(report.thrown, undefined, report.thrown);
    const { results } = report;
    assert.equal(results.length, 1000);
    assert.deepEqual(report.callsPerCommand, [1], 'each command was answered exactly once');
    assert.deepEqual(
      report.warnings.filter((w) => /not found/.test(w)),
      [],
    );
    assert.equal(report.ourIdsLeft, 0);

    const of = (kind) => results.filter((r) => r.kind === kind);
    // A's commands never meet a close, so all of them succeed, and each read sees exactly the
    // updates sent before it: the bridge ran them one at a time in the order they were sent.
    assert.ok(
      of('update').every((r) => r.ok && r.value[0] === 1),
      'every update changed one row',
    );
    for (const read of of('read')) assert.deepEqual(read.value, [{ x: read.expected }]);
    assert.deepEqual(report.counter, [{ x: 500 }]);
    assert.ok(of('close').every((r) => r.ok && r.value === true));
    assert.ok(of('load').every((r) => r.ok && r.value === 'sqlite:burst-b.db'));

    // An insert on B either lands or meets the pool closed just before it; the table holds exactly
    // the ones that landed, in the order they were sent, each having seen all the earlier ones.
    const inserts = of('insert');
    for (const r of inserts.filter((r) => !r.ok)) {
      assert.equal(r.value, 'attempted to acquire a connection on a closed pool');
    }
    const landed = inserts.filter((r) => r.ok).map((r) => r.n);
    assert.ok(landed.length > 0);
    const rows = sqlite(configFile(app.home, 'burst-b.db'), 'SELECT n, seen FROM seq ORDER BY rowid')
      .split('\n')
      .map((line) => line.split('|').map(Number));
    assert.deepEqual(
      rows.map(([n]) => n),
      landed,
    );
    assert.deepEqual(
      rows.map(([, seen]) => seen),
      landed.map((_, i) => i),
    );
    // A generous bound that only a stall would exceed (the burst takes a few seconds).
    assert.ok(elapsed < 60000, `the burst took ${elapsed} ms`);
    console.log(
      `# burst: 1,000 commands settled in ${elapsed} ms; ${landed.length} of ${inserts.length} inserts landed`,
    );
  });
});

describe('SIGKILL', () => {
  test('every insert answered before the kill is in the file, which passes the integrity check', async () => {
    const home = makeHome();
    const app = await launch({ home });
    try {
      await app.driver.manage().setTimeouts({ script: 30000 });
      const started = await inPage(
        app.driver,
        `
        const db = 'sqlite:durable.db';
        const sql = (cmd, query, values = []) => invoke('plugin:sql|' + cmd, { db, query, values });
        await invoke('plugin:sql|load', { db });
        await sql('execute', 'CREATE TABLE IF NOT EXISTS t (n INTEGER PRIMARY KEY, pad TEXT)');
        // Four writers in a loop, as long as the page lives; each records what the host confirmed.
        window.__confirmed = [];
        let next = 0;
        const writer = async () => {
          for (;;) {
            const n = next++;
            await invoke('plugin:sql|load', { db });
            await sql('execute', 'INSERT INTO t (n, pad) VALUES (?, ?)', [n, 'x'.repeat(2000)]);
            window.__confirmed.push(n);
          }
        };
        for (let w = 0; w < 4; w++) writer();
        return true;
      `,
      );
      assert.equal(started, true, started.thrown);
      await sleep(1500);
      // Read what the page holds as confirmed, then kill at once: everything read was confirmed
      // before the kill.
      const confirmed = await app.driver.executeScript('return window.__confirmed.slice()');
      process.kill(app.pid, 'SIGKILL');
      await waitForExit(app.pid);

      assert.ok(confirmed.length > 50, `only ${confirmed.length} inserts were confirmed`);
      const file = configFile(home, 'durable.db');
      assert.equal(sqlite(file, 'PRAGMA integrity_check'), 'ok');
      const stored = new Set(sqlite(file, 'SELECT n FROM t').split('\n').map(Number));
      const lost = confirmed.filter((n) => !stored.has(n));
      assert.deepEqual(lost, []);
      console.log(`# SIGKILL: ${confirmed.length} confirmed inserts, ${stored.size} rows in the file`);
    } finally {
      await app.quit();
      home.remove();
    }
  });

  test('settings saved before the kill survive it; how far behind local storage was', async () => {
    const home = makeHome();
    const first = await launch({ home });
    let killedAt;
    try {
      const { driver } = first;
      await goTo(driver, 'Settings');
      await (await visible(driver, buttonNamed('Increase Short Break Time :'))).click();
      await (await visible(driver, buttonNamed('Save'))).click();
      // "Saved" is the acknowledgement the user sees, two seconds after the click.
      await visible(driver, By.xpath('//button[normalize-space()="Saved"]'), 5000);
      // Then a stream of timestamped writes, to see how many of the last ones the kill takes.
      await driver.executeScript(`
        let i = 0;
        setInterval(() => localStorage.setItem('probe', JSON.stringify({ i: i++, t: Date.now() })), 5);
      `);
      await sleep(700);
      // The host and WebKit's web and network processes, all at once: the network process keeps
      // local storage, and killing the host alone would leave it time to finish its writes.
      const tree = (pid) => [pid, ...descendantsOf(pid)];
      const pids = tree(first.pid);
      assert.ok(pids.length >= 3, `expected the host and its WebKit processes, found ${pids.length}`);
      killedAt = Date.now();
      for (const pid of pids) process.kill(pid, 'SIGKILL');
      await waitFor(() => pids.every((pid) => !isAlive(pid)), { what: 'the killed processes to end' });
    } finally {
      await first.quit();
    }

    const second = await launch({ home });
    try {
      const [quorvane, settings, probe] = await second.driver.executeScript(
        'return ["quorvane-settings", "settings", "probe"].map((k) => localStorage.getItem(k))',
      );
      const saved = {
        pomodoroLength: 25,
        shortBreakLength: 10,
        longBreakLength: 15,
        numPomodorosBeforeLongBreak: 4,
        autoStartNextPomodoro: false,
      };
      assert.deepEqual(JSON.parse(quorvane), saved);
      assert.deepEqual(JSON.parse(settings), { state: { settings: saved }, version: 0 });
      const last = probe ? JSON.parse(probe) : null;
      console.log(
        last
          ? `# local storage: the last write kept was made ${killedAt - last.t} ms before the SIGKILL of every process (write #${last.i}, one every 5 ms)`
          : '# local storage: none of 700 ms of writes survived the SIGKILL',
      );
    } finally {
      await second.quit();
      home.remove();
    }
  });
});
