// The user's data in and out of files: export to CSV and JSON and restore from a JSON backup,
// through GTK's native file chooser answered by a portal stand-in on a private session bus, with
// the written files read back by Python's own csv and json modules and the database by the
// sqlite3 shell.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, statSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { By } from 'selenium-webdriver';
import { PYTHON, startSessionBus } from '../lib/bus.js';
import { isAlive, launch, makeHome, sleep, waitFor, waitForExit } from '../lib/harness.js';
import {
  buttonNamed,
  byText,
  clickWhenUncovered,
  databasePath,
  goTo,
  inPage,
  seedDatabase,
  sqlShell,
  visible,
} from '../lib/page.js';
import { startPortal } from '../lib/portal.js';

// Quotes, commas, line breaks and non-Latin letters, all within the form's 50 characters.
const NAMES = ['say "hi", then leave', 'two\nlines, one task', 'Ünïcødé 日本語 Ελληνικά', "O'Brien, Jr.", 'plain'];
const sqlText = (text) => `'${text.replaceAll("'", "''")}'`;
const SEED = NAMES.map(
  (name, i) =>
    `INSERT INTO tasks VALUES ('task${i}abc', ${sqlText(name)}, '', '2026-0${i + 1}-1${i}T0${i}:30:00.${i}00Z', 0, ${25 + 5 * i}, ${i}, 4, 0);`,
).join('\n');

/** The table exactly as stored: every value as an SQL literal of its own type, in id order. */
const tableDump = (home) => sqlShell(home, 'SELECT * FROM tasks ORDER BY id', ['-quote']);

/** Rows of a CSV file as Python's csv module reads them. */
function csvRows(file) {
  const script =
    'import csv, json, sys; print(json.dumps(list(csv.reader(open(sys.argv[1], newline="", encoding="utf-8")))))';
  return JSON.parse(execFileSync(PYTHON, ['-c', script, file], { encoding: 'utf8' }));
}

/** A JSON file as Python's json module reads it. */
function jsonFile(file) {
  const script = 'import json, sys; print(json.dumps(json.load(open(sys.argv[1], encoding="utf-8"))))';
  return JSON.parse(execFileSync(PYTHON, ['-c', script, file], { encoding: 'utf8', maxBuffer: 1 << 28 }));
}

/** Makes `dir` refuse new files, also for root: the immutable attribute, or the mode otherwise. */
function lockFolder(dir) {
  if (process.getuid() === 0) {
    execFileSync('chattr', ['+i', dir]);
    return () => execFileSync('chattr', ['-i', dir]);
  }
  execFileSync('chmod', ['0555', dir]);
  return () => execFileSync('chmod', ['0755', dir]);
}

async function status(driver) {
  return driver.findElement(By.css('[role="status"]')).getAttribute('textContent');
}

/** Clicks the button and waits for the status line to say something other than `before`. */
async function clickForStatus(driver, name) {
  const before = await status(driver);
  await clickWhenUncovered(driver, await visible(driver, buttonNamed(name)), name);
  return waitFor(
    async () => {
      const now = await status(driver);
      return now !== before && now !== '' ? now : null;
    },
    { what: `the status after ${name}`, timeout: 30000 },
  );
}

/** Starts the app with the portal stand-in; returns { app, portal, home, dir, stop }. */
async function startWithPortal(seed) {
  const bus = await startSessionBus();
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kelvra-files-'));
  const portal = await startPortal(bus, dir);
  const home = makeHome();
  seedDatabase(home, seed);
  const app = await launch({ home, env: { DBUS_SESSION_BUS_ADDRESS: bus.address, GTK_USE_PORTAL: '1' } });
  await goTo(app.driver, 'Settings');
  await visible(app.driver, buttonNamed('Export data'));
  return {
    app,
    portal,
    home,
    dir,
    async stop() {
      await app?.quit();
      await portal.stop();
      await bus.stop();
      home.remove();
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

describe('export and restore through the desktop file chooser', () => {
  let session;
  let out;
  before(async () => {
    session = await startWithPortal(SEED);
    out = path.join(session.dir, 'out');
    mkdirSync(out);
  });
  after(() => session?.stop());

  test('CSV: one row per task under the header, every name intact, offered under a dated name', async () => {
    const { app, portal, home } = session;
    portal.answerWith({ response: 0, path: path.join(out, 'tasks.csv'), filter: 0 });
    assert.equal(await clickForStatus(app.driver, 'Export data'), 'Exported 5 tasks to tasks.csv.');

    const [call] = portal.calls();
    assert.equal(call.method, 'SaveFile');
    assert.match(call.currentName, /^kelvra-\d{4}-\d\d-\d\d\.csv$/);
    assert.deepEqual(call.filters, ['CSV spreadsheet (*.csv)', 'Kelvra backup (JSON) (*.json)']);

    const [header, ...rows] = csvRows(path.join(out, 'tasks.csv'));
    assert.deepEqual(header.slice(0, 4), ['id', 'name', 'due (local time)', 'due as stored (UTC)']);
    const stored = sqlShell(home, 'SELECT id, due_date, duration, completed_subtasks FROM tasks ORDER BY rowid', [
      '-json',
    ]);
    assert.deepEqual(
      rows.map((r) => [r[0], r[1], r[3], Number(r[4]), Number(r[5]), Number(r[8])]),
      JSON.parse(stored).map((s, i) => [
        s.id,
        NAMES[i],
        s.due_date,
        s.duration,
        s.completed_subtasks,
        s.duration * s.completed_subtasks,
      ]),
    );
  });

  test('JSON: the rows as stored under the format version; a name without an extension gets the chosen type', async () => {
    const { app, portal, home } = session;
    portal.answerWith({ response: 0, path: path.join(out, 'backup'), filter: 1 });
    assert.equal(await clickForStatus(app.driver, 'Export data'), 'Exported 5 tasks to backup.json.');
    const backup = jsonFile(path.join(out, 'backup.json'));
    assert.equal(backup.format, 'kelvra-tasks');
    assert.equal(backup.version, 1);
    assert.deepEqual(backup.tasks, JSON.parse(sqlShell(home, 'SELECT * FROM tasks ORDER BY rowid', ['-json'])));
    assert.deepEqual(
      backup.tasks.map((t) => t.name),
      NAMES,
    );
  });

  test('cancel writes nothing and says so', async () => {
    const { app, portal } = session;
    const before = readdirSync(out).sort();
    portal.answerWith({ response: 1 });
    assert.equal(await clickForStatus(app.driver, 'Export data'), 'Export cancelled; nothing was written.');
    assert.deepEqual(readdirSync(out).sort(), before);
  });

  test('a read-only folder reports the failure in one line and leaves no file', async () => {
    const { app, portal, dir } = session;
    const locked = path.join(dir, 'locked');
    mkdirSync(locked);
    const unlock = lockFolder(locked);
    try {
      portal.answerWith({ response: 0, path: path.join(locked, 'tasks.csv'), filter: 0 });
      const said = await clickForStatus(app.driver, 'Export data');
      assert.match(
        said,
        /^Export failed; nothing was written: could not save tasks\.csv: cannot create a file in \S+: (Operation not permitted|Permission denied)$/,
      );
      assert.deepEqual(readdirSync(locked), []);
    } finally {
      unlock();
    }
  });

  test('export, delete all, restore: the same rows byte for byte, and the screens show them again', async () => {
    const { app, portal, home } = session;
    const before = tableDump(home);
    const { driver } = app;
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Delete All Data')), 'Delete All Data');
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Delete')), 'Delete');
    await waitFor(() => sqlShell(home, 'SELECT count(*) FROM tasks') === '0', { what: 'the tasks to go' });

    portal.answerWith({ response: 0, path: path.join(out, 'backup.json'), filter: 0 });
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Restore from backup…')), 'Restore');
    await visible(
      driver,
      byText('5 new, 0 changed, 0 unchanged tasks. Tasks that are not in the backup stay as they are.'),
    );
    assert.equal(sqlShell(home, 'SELECT count(*) FROM tasks'), '0', 'nothing is written before the user agrees');
    assert.equal(await clickForStatus(driver, 'Restore'), 'Restored backup.json: 5 new, 0 changed, 0 unchanged.');
    assert.equal(tableDump(home), before);
    assert.equal(portal.calls().at(-1).method, 'OpenFile');

    // A second restore of the same file changes nothing.
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Restore from backup…')), 'Restore');
    await visible(
      driver,
      byText('0 new, 0 changed, 5 unchanged tasks. Tasks that are not in the backup stay as they are.'),
    );
    await clickForStatus(driver, 'Restore');
    assert.equal(tableDump(home), before);

    await goTo(driver, 'Data');
    const pomodoros = await visible(driver, byText('total completed pomodoros'));
    const figure = await pomodoros.findElement(By.xpath('preceding-sibling::*[1]'));
    assert.equal(await figure.getText(), String(0 + 1 + 2 + 3 + 4));
    await goTo(driver, 'Settings');
  });

  test('bad files are each refused with their reason, and nothing is written', async () => {
    const { app, portal, home, dir } = session;
    const before = tableDump(home);
    const good = jsonFile(path.join(out, 'backup.json'));
    const variant = (change) => JSON.stringify(change(structuredClone(good)));
    const cases = [
      ['notjson.json', 'id,name\n1,2\n', 'This file is not a Kelvra export: it is not JSON.'],
      ['other.json', '{"tasks": []}', 'This file is not a Kelvra export.'],
      [
        'newer.json',
        variant((b) => ({ ...b, version: 2 })),
        'This export has format version 2, from a newer Kelvra; this one reads version 1.',
      ],
      [
        'badid.json',
        variant((b) => ((b.tasks[3].id = '../etc'), b)),
        'Task 4 of the file ("../etc") is not valid: id is not 1 to 32 lower-case letters and digits. Nothing was restored.',
      ],
      [
        'baddate.json',
        variant((b) => ((b.tasks[0].due_date = '2026-13-01T00:00:00.000Z'), b)),
        'Task 1 of the file ("task0abc") is not valid: due_date "2026-13-01T00:00:00.000Z" is not a UTC time written as 2024-05-01T09:30:00.000Z. Nothing was restored.',
      ],
      ['huge.json', null, 'Restore failed; nothing was changed: could not read huge.json: larger than 64 MiB'],
    ];
    for (const [name, content, message] of cases) {
      const file = path.join(dir, name);
      if (content === null) execFileSync('truncate', ['-s', '65M', file]);
      else writeFileSync(file, content);
      portal.answerWith({ response: 0, path: file, filter: 0 });
      assert.equal(await clickForStatus(app.driver, 'Restore from backup…'), message, name);
      assert.equal(tableDump(home), before, name);
    }
  });
});

describe('a restore killed part way', () => {
  const COUNT = 100000;
  let session;
  before(async () => {
    session = await startWithPortal('');
  });
  after(() => session?.stop());

  test('SIGKILL while the restore is written leaves all of it or none', async (t) => {
    const { app, portal, home, dir } = session;
    const file = path.join(dir, 'big.json');
    const due = Date.parse('2025-01-01T00:00:00.000Z');
    const tasks = Array.from({ length: COUNT }, (_, i) => ({
      id: `big${String(i).padStart(7, '0')}`,
      name: `task number ${i}`,
      description: '',
      due_date: new Date(due + i * 60000).toISOString(),
      repeat_daily: 0,
      duration: 25,
      completed_subtasks: i % 5,
      total_subtasks: 4,
      completed: i % 5 === 4 ? 1 : 0,
    }));
    writeFileSync(file, JSON.stringify({ format: 'kelvra-tasks', version: 1, tasks }));
    portal.answerWith({ response: 0, path: file, filter: 0 });
    const { driver } = app;
    await clickWhenUncovered(driver, await visible(driver, buttonNamed('Restore from backup…')), 'Restore');
    await visible(
      driver,
      byText(`${COUNT} new, 0 changed, 0 unchanged tasks. Tasks that are not in the backup stay as they are.`),
      30000,
    );

    // Kill once a megabyte of the write is in the log file: SQLite spills a transaction this
    // large to the write-ahead log long before it commits.
    const wal = `${databasePath(home)}-wal`;
    const walSize = () => {
      try {
        return statSync(wal).size;
      } catch {
        return 0;
      }
    };
    const start = walSize();
    await (await visible(driver, buttonNamed('Restore'))).click();
    const began = Date.now();
    while (walSize() <= start + (1 << 20) && Date.now() - began < 20000) await sleep(2);
    const walAtKill = walSize();
    process.kill(app.pid, 'SIGKILL');
    const killedAfter = Date.now() - began;
    await waitFor(() => !isAlive(app.pid), { what: 'the app to end' });

    const count = Number(sqlShell(home, 'SELECT count(*) FROM tasks'));
    t.diagnostic(`killed ${killedAfter} ms after Restore with the log at ${walAtKill} bytes; ${count} rows after`);
    assert.ok(count === 0 || count === COUNT, `${count} rows`);
    assert.equal(sqlShell(home, 'PRAGMA integrity_check'), 'ok');
  });
});

describe('the end of the session while a file is being saved', () => {
  test('SIGTERM lets the save under way finish: the file is whole, or the old one is kept', async () => {
    const session = await startWithPortal(SEED);
    const { app, portal, dir } = session;
    try {
      const target = path.join(dir, 'backup.json');
      writeFileSync(target, 'the old backup');
      portal.answerWith({ response: 0, path: target, filter: 0 });
      const size = 150 * 1024 * 1024;
      await inPage(
        app.driver,
        `invoke('saveFile', { title: 'Export', suggestedName: 'backup.json',
           files: [{ label: 'Kelvra backup', extension: 'json', content: 'x'.repeat(args[0]) }] });
         return true;`,
        size,
      );
      // The write has begun once its hidden temporary file is there.
      await waitFor(() => readdirSync(dir).some((name) => name.startsWith('.backup.json.')), {
        interval: 2,
        what: 'the save to begin',
      });
      process.kill(app.pid, 'SIGTERM');
      await waitForExit(app.pid);

      const { size: written } = statSync(target);
      if (written === size) {
        const text = readFileSync(target, 'utf8');
        assert.ok(/^x+$/.test(text), 'the new file holds something other than what was saved');
      } else {
        assert.equal(readFileSync(target, 'utf8'), 'the old backup');
      }
      assert.deepEqual(
        readdirSync(dir).filter((name) => name.startsWith('.backup.json.')),
        [],
      );
      // Both outcomes are allowed; which one this run saw is worth knowing.
      console.log(`# after SIGTERM the file was ${written === size ? 'the new one, whole' : 'the old one'}`);
    } finally {
      await session.stop();
    }
  });
});
