// Which task a finished pomodoro credits when tasks are chosen and deleted while it runs, in the
// real page against a real test.db. A pomodoro lasts at least 20 minutes, so the test moves the
// page's monotonic clock forward from outside (the timer measures its phases with
// performance.now); the page itself carries no test code.
import { describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { waitFor } from '../lib/harness.js';
import { appOnSeededHome, buttonNamed, byText, clickWhenUncovered, sqlRows, taskCard, visible } from '../lib/page.js';

const SHIFTED_CLOCK = `
  if (!window.__e2eOffset) {
    window.__e2eOffset = 0;
    const realNow = performance.now.bind(performance);
    performance.now = () => realNow() + window.__e2eOffset;
  }
`;

// Moves the clock past the end of a phase of `minutes` started just before.
const runOut = (driver, minutes) => driver.executeScript(`window.__e2eOffset += ${(minutes * 60 + 2) * 1000};`);

async function choose(driver, name) {
  await clickWhenUncovered(driver, await visible(driver, taskCard(name)), `the card of ${name}`);
  await visible(
    driver,
    By.xpath(`//p[normalize-space()="Working on"]/following-sibling::p[normalize-space()=${JSON.stringify(name)}]`),
  );
}

async function deleteCard(driver, name) {
  await (await visible(driver, By.css(`[aria-label="Menu of ${name}"]`))).click();
  await (await visible(driver, By.xpath('//*[@role="menuitem"][normalize-space()="Delete"]'))).click();
  await waitFor(async () => (await driver.findElements(taskCard(name))).length === 0, {
    what: `the card of ${name} to go`,
  });
}

const currentTask = (driver) =>
  driver.executeScript('return JSON.parse(localStorage.getItem("currentTask")).state.currentTask');

const counts = (home) => sqlRows(home, 'SELECT id, completed_subtasks AS done FROM tasks ORDER BY id');

// Each story on its own app, seeded with three open tasks of today, a pomodoro started on alpha.
function pomodoroOnAlpha() {
  const session = appOnSeededHome(() => {
    const today = new Date(Date.now() - 60_000).toISOString();
    return ['alpha', 'beta', 'gamma']
      .map((name) => `INSERT INTO tasks VALUES ('${name}', '${name}', '', '${today}', 0, 25, 1, 4, 0);`)
      .join('\n');
  });
  return {
    session,
    async start() {
      const { driver } = session.app;
      await choose(driver, 'alpha');
      await driver.executeScript(SHIFTED_CLOCK);
      await (await visible(driver, buttonNamed('start pomodoro'))).click();
      await visible(driver, buttonNamed('Pause'));
      return session.app;
    },
  };
}

describe('a pomodoro started on alpha, then beta chosen and deleted', () => {
  const story = pomodoroOnAlpha();

  test('credits alpha, which becomes the current task again', async () => {
    const { driver, home } = await story.start();
    await choose(driver, 'beta');
    await deleteCard(driver, 'beta');
    await visible(driver, byText('shose a task'));

    await runOut(driver, 25);
    await waitFor(() => counts(home).find((r) => r.id === 'alpha')?.done === 2, { what: 'the credit of alpha' });
    assert.deepEqual(counts(home), [
      { id: 'alpha', done: 2 },
      { id: 'gamma', done: 1 },
    ]);
    await visible(
      driver,
      By.xpath('//p[normalize-space()="Working on"]/following-sibling::p[normalize-space()="alpha"]'),
    );
    assert.equal((await currentTask(driver)).id, 'alpha');
    await visible(driver, buttonNamed('start short break'));
  });
});

describe('a pomodoro started on alpha, then alpha deleted and gamma chosen', () => {
  const story = pomodoroOnAlpha();

  test('credits nobody and leaves gamma the current task', async () => {
    const { driver, home } = await story.start();
    await deleteCard(driver, 'alpha');
    await choose(driver, 'gamma');

    await runOut(driver, 25);
    // The pomodoro has ended once the timer offers the break it earned.
    await visible(driver, buttonNamed('start short break'));
    assert.deepEqual(counts(home), [
      { id: 'beta', done: 1 },
      { id: 'gamma', done: 1 },
    ]);
    assert.equal((await currentTask(driver)).id, 'gamma');
    await visible(
      driver,
      By.xpath('//p[normalize-space()="Working on"]/following-sibling::p[normalize-space()="gamma"]'),
    );
  });
});
