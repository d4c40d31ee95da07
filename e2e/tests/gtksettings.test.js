// The desktop's settings reach the page: GTK's text scaling and its animations switch.
import { test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { once } from 'node:events';
import { existsSync, mkdirSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { createInterface } from 'node:readline';
import { By } from 'selenium-webdriver';
import { launch, makeHome, repoRoot, testDisplay, waitFor } from '../lib/harness.js';
import { settled, visible } from '../lib/page.js';

const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';
/** GTK's text scaling as gtk-xft-dpi: 1024ths of a dot per inch, 96 dpi being 100 %. */
const dpiFor = (scale) => Math.round(scale * 96 * 1024);

/** A settings manager on the test desktop, as a desktop session runs one, publishing `dpi`. */
async function startSettingsManager(dpi) {
  const manager = spawn(PYTHON, [path.join(repoRoot, 'e2e', 'lib', 'xsettings.py'), String(dpi)], {
    env: { ...process.env, DISPLAY: testDisplay().display },
    stdio: ['pipe', 'pipe', 'inherit'],
  });
  const lines = createInterface({ input: manager.stdout })[Symbol.asyncIterator]();
  const next = async () => (await lines.next()).value;
  if ((await next()) !== 'ready') throw new Error('the settings manager did not start');
  return {
    async publish(value) {
      manager.stdin.write(`${value}\n`);
      if ((await next()) !== 'published') throw new Error('the settings manager did not publish');
    },
    async stop() {
      manager.stdin.end();
      if (manager.exitCode === null) await once(manager, 'exit');
    },
  };
}

const MEASURE = `
  const heading = [...document.querySelectorAll('h2')].find((h) => h.textContent === 'Today Tasks');
  const ring = document.querySelector('.CircularProgressbar-path');
  return {
    reducedMotion: matchMedia('(prefers-reduced-motion: reduce)').matches,
    headingFontPx: parseFloat(getComputedStyle(heading).fontSize),
    headingHeight: heading.getBoundingClientRect().height,
    headerHeight: document.querySelector('header').getBoundingClientRect().height,
    sidebarTransition: getComputedStyle(document.getElementById('sound-sidebar')).transitionDuration,
    ringTransition: getComputedStyle(ring).transitionDuration,
  };`;

/**
 * Starts the app with GTK's settings file holding `lines`, measures the home screen, and hands
 * the app to `more` (if given) before it ends.
 */
async function measureWith(lines, more) {
  const home = makeHome();
  mkdirSync(path.join(home.dirs.config, 'gtk-3.0'), { recursive: true });
  writeFileSync(path.join(home.dirs.config, 'gtk-3.0', 'settings.ini'), `[Settings]\n${lines.join('\n')}\n`);
  const app = await launch({ home });
  try {
    await visible(app.driver, By.xpath('//h2[normalize-space()="Today Tasks"]'));
    await visible(app.driver, By.css('.CircularProgressbar-path'));
    await settled(app.driver);
    const measured = await app.driver.executeScript(MEASURE);
    await more?.(app);
    return measured;
  } finally {
    await app.quit();
    home.remove();
  }
}

test('text scaling enlarges the text, also when changed, and turned-off animations stop decoration but not the ring', async () => {
  const plain = await measureWith([]);
  const manager = await startSettingsManager(dpiFor(1.5));
  let desktop;
  try {
    desktop = await measureWith(['gtk-enable-animations=false'], async (app) => {
      // The user changes the text scaling while the app runs.
      await manager.publish(dpiFor(1.25));
      await waitFor(
        async () => (await app.driver.executeScript(MEASURE)).headingFontPx === plain.headingFontPx * 1.25,
        { what: 'the text to follow the new scaling' },
      );
    });
  } finally {
    await manager.stop();
  }

  assert.equal(plain.reducedMotion, false);
  assert.equal(plain.sidebarTransition, '0.2s');
  assert.equal(desktop.reducedMotion, true);
  assert.equal(desktop.sidebarTransition, '0s');
  assert.equal(desktop.ringTransition, plain.ringTransition);
  assert.equal(plain.ringTransition, '0.5s');

  const ratio = desktop.headingFontPx / plain.headingFontPx;
  assert.ok(Math.abs(ratio - 1.5) < 0.01, `text at ${ratio} × its size: ${JSON.stringify({ plain, desktop })}`);
  assert.ok(desktop.headingHeight > plain.headingHeight * 1.3, JSON.stringify({ plain, desktop }));
});
