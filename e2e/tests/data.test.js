// Task storage end to end: the real page writes through the real host into a real test.db, and
// the sqlite3 shell reads the file behind it.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By, until } from 'selenium-webdriver';
import { launch, makeHome, waitFor, waitForExit } from '../lib/harness.js';
import {
  buttonNamed,
  byText,
  clickWhenUncovered,
  shownText,
  inPage,
  sqlRows,
  sqlShell,
  taskCard,
  TASKS_SCHEMA,
  visible,
} from '../lib/page.js';

// Quotes of both kinds, SQL punctuation, a comment opener and three scripts, within 50 characters.
const AWKWARD_NAME = `it's "done"; DROP TABLE tasks;-- 東京 Ωμέγα ß`;

const ISO = /^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$/;

describe('task storage in test.db', () => {
  let home;
  let app;

  before(async () => {
    home = makeHome();
    app = await launch({ home });
    await app.driver.manage().setTimeouts({ script: 15000 });
    // The root loader creates the table before the home screen is drawn.
    await app.driver.wait(until.elementLocated(By.xpath(`//ul[@aria-label="Today's tasks"]`)), 15000);
  });
  after(async () => {
    await app?.quit();
    home?.remove();
  });

  test('the start creates one tasks table with the page schema in a WAL-mode file', () => {
    assert.equal(sqlShell(home, 'PRAGMA journal_mode'), 'wal');
    assert.deepEqual(sqlRows(home, 'SELECT type, name, sql FROM sqlite_master ORDER BY name'), [
      { type: 'index', name: 'sqlite_autoindex_tasks_1', sql: null },
      { type: 'table', name: 'tasks', sql: TASKS_SCHEMA },
    ]);
  });

  test('a task added through the dialog is stored with integer flags and read back unchanged, also after a restart', async () => {
    const { driver } = app;
    const before = Date.now();
    await (await visible(driver, By.css('[title="add new task"]'))).click();
    const input = await visible(driver, By.css('[role="dialog"] input'));
    await input.sendKeys(AWKWARD_NAME);
    assert.equal(await input.getAttribute('value'), AWKWARD_NAME);
    await (await visible(driver, buttonNamed('Decrease Number of rounds'))).click();
    await (await visible(driver, buttonNamed('Add task'))).click();

    const card = await visible(driver, taskCard(AWKWARD_NAME));
    assert.equal(await shownText(driver, await card.findElement(By.css('button'))), AWKWARD_NAME);
    await visible(driver, byText('0/3 Done'));
    const after = Date.now();

    const rows = sqlRows(
      home,
      'SELECT *, typeof(repeat_daily) AS t_repeat, typeof(completed) AS t_completed, typeof(duration) AS t_duration FROM tasks',
    );
    assert.equal(rows.length, 1);
    const [row] = rows;
    assert.deepEqual(
      { ...row, id: undefined, due_date: undefined },
      {
        id: undefined,
        name: AWKWARD_NAME,
        description: '',
        due_date: undefined,
        repeat_daily: 0,
        duration: 25,
        completed_subtasks: 0,
        total_subtasks: 3,
        completed: 0,
        t_repeat: 'integer',
        t_completed: 'integer',
        t_duration: 'integer',
      },
    );
    assert.match(row.id, /^[0-9a-z]{9,17}$/);
    assert.match(row.due_date, ISO);
    // The due date is when the dialog prepared the task.
    const due = Date.parse(row.due_date);
    assert.ok(due >= before - 1000 && due <= after, `due ${row.due_date} outside the test's window`);

    // A fresh page reads the row from the file, not from anything it kept.
    await app.quitDriver();
    await waitForExit(app.pid);
    await app.quit();
    app = await launch({ home });
    await app.driver.manage().setTimeouts({ script: 15000 });
    const again = await visible(app.driver, taskCard(AWKWARD_NAME));
    assert.equal(await shownText(app.driver, await again.findElement(By.css('button'))), AWKWARD_NAME);
    assert.equal(sqlShell(home, 'SELECT count(*) FROM tasks'), '1');
  });

  test('update, select and delete in the page message form keep integers, flags and the date text', async () => {
    const [{ id, name }] = sqlRows(home, 'SELECT id, name FROM tasks');
    const dueDate = '2023-03-05T22:10:07.123Z';
    // The page's update: load, then the statement with the record's values, its date a Date
    // that the message's JSON turns into ISO text.
    const outcome = await inPage(
      app.driver,
      `
      const [id, name, due] = args;
      const db = await invoke('plugin:sql|load', { db: 'sqlite:test.db' });
      const updated = await invoke('plugin:sql|execute', {
        db,
        query: 'UPDATE tasks SET\\n      name = ?,\\n      description = ?,\\n      due_date = ?,\\n      repeat_daily = ?,\\n      duration = ?,\\n      completed_subtasks = ?,\\n      total_subtasks = ?,\\n      completed = ?\\n    WHERE id = ?',
        values: [name, '', new Date(due), 0, 25, 3, 3, 1, id],
      });
      const missing = await invoke('plugin:sql|execute', {
        db: await invoke('plugin:sql|load', { db: 'sqlite:test.db' }),
        query: 'DELETE FROM tasks WHERE id = ?',
        values: ['no-such-id'],
      });
      const rows = await invoke('plugin:sql|select', {
        db: await invoke('plugin:sql|load', { db: 'sqlite:test.db' }),
        query: 'SELECT * FROM tasks',
        values: [],
      });
      return { updated, missing, rows };
      `,
      id,
      name,
      dueDate,
    );
    assert.equal(outcome.thrown, undefined, outcome.thrown);
    assert.deepEqual(outcome.updated, [1, 0]);
    assert.equal(outcome.missing[0], 0);
    assert.deepEqual(outcome.rows, [
      {
        id,
        name,
        description: '',
        due_date: dueDate,
        repeat_daily: 0,
        duration: 25,
        completed_subtasks: 3,
        total_subtasks: 3,
        completed: 1,
      },
    ]);
    assert.deepEqual(sqlRows(home, 'SELECT due_date, completed, typeof(completed) AS t FROM tasks'), [
      { due_date: dueDate, completed: 1, t: 'integer' },
    ]);

    // The same row through the Data screen: 3 rounds of 25 minutes, one completed task.
    const { driver } = app;
    await clickWhenUncovered(driver, await visible(driver, By.xpath('//header//a[normalize-space()="Data"]')), 'Data');
    await visible(driver, By.xpath('//span[normalize-space()="total completed tasks"]'));
    const figure = async (caption) =>
      (
        await driver.findElement(By.xpath(`//div[span[normalize-space()=${JSON.stringify(caption)}]]/span`)).getText()
      ).trim();
    await waitFor(async () => (await figure('total completed pomodoros')) === '3', { what: 'the pomodoro figure' });
    assert.equal(await figure('total completed tasks'), '1');
    assert.equal(await figure('total completed hours'), '1.3');
  });

  test('deleting a card removes its row and nothing else', async () => {
    const { driver } = app;
    // A second row, written by the shell, that the page's delete must leave alone.
    sqlShell(home, `INSERT INTO tasks VALUES ('keep', 'keep me', '', '${new Date().toISOString()}', 0, 25, 0, 1, 0)`);
    await clickWhenUncovered(driver, await visible(driver, By.xpath('//header//a[normalize-space()="Home"]')), 'Home');
    const [{ name }] = sqlRows(home, "SELECT name FROM tasks WHERE id <> 'keep'");
    // The updated row is dated 2023 and so not listed today; bring it back to today first.
    sqlShell(home, `UPDATE tasks SET due_date = '${new Date().toISOString()}' WHERE id <> 'keep'`);
    await driver.navigate().refresh();
    await visible(driver, taskCard('keep me'));
    await (await visible(driver, By.css(`[aria-label=${JSON.stringify(`Menu of ${name}`)}]`))).click();
    await (await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Delete"]'))).click();
    await waitFor(async () => (await driver.findElements(taskCard(name))).length === 0, { what: 'the card to go' });
    assert.deepEqual(sqlRows(home, 'SELECT id FROM tasks'), [{ id: 'keep' }]);
  });
});
