// A pomodoro's end while the real window is minimised: the credit in test.db and the cue's
// play request must come within one second of the time the phase is due, and the cue be heard.
//
// A real pomodoro lasts at least 20 minutes, so the test moves the page's clocks forward from
// outside (performance.now and Date.now replaced by executeScript before Start, the offset raised
// while the window is hidden); the page itself carries no test code. Its timers still run in
// real time, so whatever a hidden window does to them shows in the figures.
import { describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import os from 'node:os';
import { By } from 'selenium-webdriver';
import { sleep, waitFor, windowsOf, xwatchBinary } from '../lib/harness.js';
import {
  appOnSeededHome,
  appWindowId,
  buttonNamed,
  clickWhenUncovered,
  sqlShell,
  taskCard,
  visible,
} from '../lib/page.js';
import { RATE, onset, requireSink, startRecording } from '../lib/sound.js';

// Installed once per page: shifted clocks, and a log of cue requests, timer text changes and
// visibility changes, each stamped with the real monotonic time.
const INSTRUMENT = `
  if (!window.__e2eClock) {
    const realNow = performance.now.bind(performance);
    const realDateNow = Date.now;
    const log = { cues: [], texts: [], visibility: [] };
    window.__e2eClock = { offset: 0, realNow, log };
    performance.now = () => realNow() + window.__e2eClock.offset;
    Date.now = () => realDateNow() + window.__e2eClock.offset;
    const play = HTMLMediaElement.prototype.play;
    HTMLMediaElement.prototype.play = function () {
      const entry = { at: realNow(), src: this.currentSrc || this.src, playingAt: null };
      log.cues.push(entry);
      this.addEventListener('playing', () => { entry.playingAt = realNow(); }, { once: true });
      return play.call(this);
    };
    // Cues played through Web Audio: the source node's start is the request.
    const startSource = AudioBufferSourceNode.prototype.start;
    AudioBufferSourceNode.prototype.start = function (...args) {
      log.cues.push({ at: realNow(), src: 'audiobuffer:' + (this.buffer ? this.buffer.duration.toFixed(2) : '?'), playingAt: null });
      return startSource.apply(this, args);
    };
    document.addEventListener('visibilitychange', () => log.visibility.push({ at: realNow(), state: document.visibilityState }));
    const text = document.querySelector('section[aria-label="Focus"] .CircularProgressbar-text');
    new MutationObserver(() => log.texts.push({ at: realNow(), text: text.textContent }))
      .observe(text, { subtree: true, childList: true, characterData: true });
  }
`;

const POMODORO_SECONDS = 25 * 60;

describe('a pomodoro ending in a minimised window', () => {
  const session = appOnSeededHome(
    () => `INSERT INTO tasks VALUES ('focus1', 'deep work', '', '${new Date().toISOString()}', 0, 25, 1, 4, 0);`,
  );

  test('the credit and the cue request come within one second of the due time, and the cue is heard', async (t) => {
    requireSink();
    const app = session.app;
    const { driver, display, home } = app;
    const env = { ...process.env, DISPLAY: display.display };
    await clickWhenUncovered(driver, await visible(driver, taskCard('deep work')), 'the task card');
    const startButton = await visible(driver, buttonNamed('start pomodoro'));
    await driver.executeScript(INSTRUMENT);

    // The click runs the page's handler synchronously, so the stamp taken just before it is
    // the run's start to within the handler's own time.
    const startedAt = await driver.executeScript(
      'const at = window.__e2eClock.realNow(); arguments[0].click(); return at;',
      startButton,
    );
    await visible(driver, buttonNamed('Pause'));

    const windowId = await waitFor(() => appWindowId(windowsOf(app.pid, display.display)), { what: 'the window' });
    execFileSync('xdotool', ['windowminimize', '--sync', windowId], { env });
    await waitFor(() => driver.executeScript('return document.visibilityState === "hidden"'), {
      what: 'the page to be hidden',
    });

    // Listen to the sink from here on, to hear the cue itself.
    const recording = startRecording();

    // Move the clock so the phase falls due 8 s from now: long enough to watch hidden ticks.
    const lead = 8000;
    const { dueAt, timeOrigin } = await driver.executeScript(
      `const c = window.__e2eClock;
       const dueAt = c.realNow() + ${lead};
       // The phase ends once (L × 60 + 1) s have passed since Start.
       c.offset = (arguments[0] + ${(POMODORO_SECONDS + 1) * 1000}) - dueAt;
       return { dueAt, timeOrigin: performance.timeOrigin };`,
      startedAt,
    );
    const dueWall = timeOrigin + dueAt;

    // Watch the file: the moment the raised count can be read is when the credit landed.
    let creditWall = null;
    while (Date.now() < dueWall + 5000) {
      if (sqlShell(home, "SELECT completed_subtasks FROM tasks WHERE id = 'focus1'") === '2') {
        creditWall = Date.now();
        break;
      }
      await sleep(20);
    }
    // Keep listening long enough for a slow media start-up.
    await sleep(Math.max(0, dueWall + 3000 - Date.now()));
    const heard = await recording.stop();
    const log = await driver.executeScript('return window.__e2eClock.log');
    const hiddenNow = await driver.executeScript('return document.visibilityState');

    const cue = log.cues.find(
      (c) => c.src.startsWith('blob:') || c.src.startsWith('audiobuffer:') || c.src.endsWith('.aac'),
    );
    const hiddenTicks = log.texts.filter((x) => x.at > dueAt - lead + 500 && x.at <= dueAt + 1500);
    const gaps = hiddenTicks.slice(1).map((x, i) => Math.round(x.at - hiddenTicks[i].at));
    const figures = {
      load: os
        .loadavg()
        .map((l) => l.toFixed(2))
        .join(' '),
      creditLateMs: creditWall === null ? null : creditWall - Math.round(dueWall),
      cueRequestLateMs: cue ? Math.round(cue.at - dueAt) : null,
      cue: cue?.src ?? null,
      cuePlayingEventLateMs: cue?.playingAt ? Math.round(cue.playingAt - dueAt) : null,
      hiddenTickGapsMs: gaps,
      lastTexts: hiddenTicks.map((x) => x.text),
    };
    const at = onset(heard.samples);
    figures.cueHeardLateMs = at < 0 ? null : Math.round(heard.startedAt + (at / RATE) * 1000 - dueWall);
    figures.recordedMs = Math.round((heard.samples.length / RATE) * 1000);
    t.diagnostic(`hidden-window phase end: ${JSON.stringify(figures)}`);

    assert.equal(hiddenNow, 'hidden', 'the window stayed minimised throughout');
    assert.deepEqual(
      log.visibility.filter((v) => v.at > dueAt - lead),
      [],
      'no visibility change while the phase ran out',
    );
    assert.notEqual(creditWall, null, 'the credit reached test.db');
    // The poll runs every ~20 ms; clocks of node and the page agree to a few ms.
    assert.ok(figures.creditLateMs > -50 && figures.creditLateMs < 1000, `credit ${figures.creditLateMs} ms after due`);
    assert.ok(cue, 'a cue was played');
    assert.ok(
      figures.cueRequestLateMs >= 0 && figures.cueRequestLateMs < 1000,
      `cue ${figures.cueRequestLateMs} ms after due`,
    );
    // What comes out of the sound server lags the request by the output's buffering, which
    // grows with machine load: the figure is reported, and the check is that the cue is heard
    // at all while the window is hidden.
    assert.ok(figures.cueHeardLateMs !== null && figures.cueHeardLateMs > -50, 'the cue came out of the sound server');
    // The countdown went on while hidden and showed 0:00 before the end.
    assert.ok(figures.lastTexts.includes('0:00'), `hidden texts ${figures.lastTexts}`);

    // Back on screen: the break is next, and the credited task is the current one.
    execFileSync('xdotool', ['windowactivate', '--sync', windowId], { env });
    await visible(driver, buttonNamed('start short break'));
    const stored = await driver.executeScript(
      'return JSON.parse(localStorage.getItem("currentTask")).state.currentTask',
    );
    assert.equal(stored.completedSubTasks, 2);
    assert.equal(sqlShell(home, "SELECT completed FROM tasks WHERE id = 'focus1'"), '0');
  });
});

describe('a running timer', () => {
  const session = appOnSeededHome(
    () => `INSERT INTO tasks VALUES ('steady1', 'steady work', '', '${new Date().toISOString()}', 0, 25, 1, 4, 0);`,
  );

  test('draws about twice a second, not between its changes', async () => {
    const { driver, pid, display } = session.app;
    await clickWhenUncovered(driver, await visible(driver, taskCard('steady work')), 'the task card');
    await (await visible(driver, buttonNamed('start pomodoro'))).click();
    await visible(driver, buttonNamed('Pause'));
    await sleep(1500);
    // Frames drawn into the window, counted on the X display. Each second the time text changes
    // and the arc moves a fraction of a pixel: two frames. A page that repaints while nothing
    // visible changes (a transition drawn frame by frame, an endless animation) draws 30 to 60.
    const seconds = 6;
    const frames = Number(
      execFileSync(xwatchBinary(), ['frames', String(pid), String(seconds)], {
        env: { ...process.env, DISPLAY: display.display },
        encoding: 'utf8',
      }),
    );
    assert.ok(frames >= seconds && frames <= seconds * 4, `${frames} frames in ${seconds} s`);
  });
});

// Chromium plays sound only on a page the user has interacted with, unless the program allows it
// otherwise; the phase-end cue must sound on a page nobody has touched since it loaded. Clicks and
// keys through WebDriver count as the user's, so the page is driven here only by its elements'
// click() from chromedriver's scripts, which are no user activation (navigator.userActivation
// shows it).
describe('a phase end on a page nobody has touched', () => {
  const session = appOnSeededHome(
    () => `INSERT INTO tasks VALUES ('quiet1', 'quiet work', '', '${new Date().toISOString()}', 0, 25, 0, 4, 0);`,
  );

  // The Windows shell does not yet give the browser the argument that allows autoplay
  // (--autoplay-policy=no-user-gesture-required): until it does, this fails, as a TODO.
  test('the cue is heard on the sound server', async () => {
    requireSink();
    const { driver, home } = session.app;
    const activation = () => driver.executeScript('return navigator.userActivation.hasBeenActive');
    const card = await visible(driver, By.xpath(`//ul[@aria-label="Today's tasks"]//button[.='quiet work']`));
    await driver.executeScript(INSTRUMENT);
    await driver.executeScript('arguments[0].click()', card);
    const startButton = await visible(driver, buttonNamed('start pomodoro'));
    const startedAt = await driver.executeScript(
      'const at = window.__e2eClock.realNow(); arguments[0].click(); return at;',
      startButton,
    );
    await visible(driver, buttonNamed('Pause'));

    const recording = startRecording();
    const lead = 1500;
    const dueWall = await driver.executeScript(
      `const c = window.__e2eClock;
       const dueAt = c.realNow() + ${lead};
       c.offset = (arguments[0] + ${(POMODORO_SECONDS + 1) * 1000}) - dueAt;
       return performance.timeOrigin + dueAt;`,
      startedAt,
    );
    await waitFor(() => sqlShell(home, "SELECT completed_subtasks FROM tasks WHERE id = 'quiet1'") === '1', {
      what: 'the credit',
    });
    // Listen on well past a slow media start-up.
    await sleep(Math.max(0, dueWall + 3000 - Date.now()));
    const heard = await recording.stop();
    const at = onset(heard.samples);
    const heardLateMs = at < 0 ? null : Math.round(heard.startedAt + (at / RATE) * 1000 - dueWall);

    assert.equal(await activation(), false, 'nothing of the test counted as the user touching the page');
    const cues = await driver.executeScript('return window.__e2eClock.log.cues.length');
    assert.ok(cues > 0, 'the page asked for the cue');
    assert.ok(heardLateMs !== null && heardLateMs > -50, `the cue came out of the sound server (${heardLateMs} ms)`);
  });
});
