// The settings screen's layout in the real web view, at the smallest window and a roomy one:
// nothing overlaps, Save lies inside the card, the card is at least 70 % of the screen's height,
// and the desktop options have a section of their own that the screen scrolls to.
import { after, before, describe, test } from '../lib/test.js';
import assert from 'node:assert/strict';
import { By } from 'selenium-webdriver';
import { launch, waitFor } from '../lib/harness.js';
import { goTo, settled, visible } from '../lib/page.js';

// Boxes of the screen's parts, in the page's coordinates (so scrolling moves none against another).
const MEASURE = `
  const card = [...document.querySelectorAll('h1')].find((h) => h.textContent === 'Pomodoro Settings').closest('.card');
  // The screen's scrolling area (the screen area itself, were the screen not to scroll).
  const viewport = card.closest('[data-radix-scroll-area-viewport]') ?? document.querySelector('main');
  const desktop = [...document.querySelectorAll('section, fieldset')].find((s) => s.querySelector('h2, legend')?.textContent === 'Desktop');
  const box = (element, name) => {
    const r = element.getBoundingClientRect();
    return { name, left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const buttonNamed = (name) => [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === name);
  // Every control of the screen, and every text beside one, as the user sees them.
  const parts = [
    ...[...card.querySelectorAll('h1, [role=group], span.w-48')].map((e, i) => box(e, 'card ' + i + ' ' + e.textContent.trim())),
    box(buttonNamed('Save'), 'Save'),
    ...[...desktop.querySelectorAll('h2, input, label, [role=group], [role=status], span')]
      .filter((e) => e.getClientRects().length > 0 && !e.closest('[role=group] *'))
      .map((e, i) => box(e, 'desktop ' + i + ' ' + (e.textContent || e.type).trim())),
    box(buttonNamed('Export data'), 'Export data'),
    box(buttonNamed('Restore from backup…'), 'Restore'),
    box(buttonNamed('Delete All Data'), 'Delete All Data'),
  ];
  return {
    inner: [window.innerWidth, window.innerHeight],
    viewport: { ...box(viewport, 'viewport'), clientHeight: viewport.clientHeight, scrollHeight: viewport.scrollHeight },
    card: box(card, 'card'),
    desktop: box(desktop, 'desktop'),
    save: box(buttonNamed('Save'), 'Save'),
    parts,
  };
`;

const overlap = (a, b) =>
  a.left < b.right - 0.5 && b.left < a.right - 0.5 && a.top < b.bottom - 0.5 && b.top < a.bottom - 0.5;
const inside = (inner, outer) =>
  inner.left >= outer.left - 0.5 &&
  inner.right <= outer.right + 0.5 &&
  inner.top >= outer.top - 0.5 &&
  inner.bottom <= outer.bottom + 0.5;

describe('settings layout', () => {
  let app;
  before(async () => {
    app = await launch();
    await goTo(app.driver, 'Settings');
    await visible(app.driver, By.xpath('//h2[normalize-space()="Desktop"]'));
  });
  after(async () => {
    await app?.quit();
  });

  for (const [width, height] of [
    [800, 600],
    [1280, 960],
  ]) {
    test(`at ${width}×${height} nothing overlaps, Save is inside the card and the desktop options can be reached`, async () => {
      const { driver } = app;
      await driver.manage().window().setRect({ width, height });
      await waitFor(
        async () => {
          const [w, h] = await driver.executeScript('return [window.innerWidth, window.innerHeight]');
          return w === width && h === height;
        },
        { what: `the page to be ${width}×${height}` },
      );
      // The availability of the time-away setting arrives from the host and changes the section.
      await visible(driver, By.xpath(`//label[.="Pause the pomodoro when I'm away"]`));
      await settled(driver);
      const m = await driver.executeScript(MEASURE);

      assert.ok(
        inside(m.save, m.card),
        `Save ${JSON.stringify(m.save)} lies inside the card ${JSON.stringify(m.card)}`,
      );
      assert.ok(
        m.card.height >= 0.7 * m.viewport.clientHeight - 1,
        `card ${m.card.height} px is at least 70 % of ${m.viewport.clientHeight} px`,
      );
      assert.ok(!overlap(m.card, m.desktop), 'the card and the desktop section do not overlap');
      for (let i = 0; i < m.parts.length; i++) {
        assert.ok(m.parts[i].width > 0 && m.parts[i].height > 0, `${m.parts[i].name} is drawn`);
        for (let j = i + 1; j < m.parts.length; j++) {
          assert.ok(!overlap(m.parts[i], m.parts[j]), `${m.parts[i].name} and ${m.parts[j].name} overlap`);
        }
      }
      for (const part of m.parts.filter((p) => p.name.startsWith('desktop'))) {
        assert.ok(inside(part, m.desktop), `${part.name} lies inside the desktop section`);
      }
      for (const part of m.parts.filter((p) => p.name.startsWith('card'))) {
        assert.ok(inside(part, m.card), `${part.name} lies inside the card`);
      }
      // Within the screen's width: nothing reaches past the viewport's sides.
      for (const part of m.parts) {
        assert.ok(
          part.left >= m.viewport.left - 0.5 && part.right <= m.viewport.right + 0.5,
          `${part.name} is within the width`,
        );
      }

      // The desktop section is reached by scrolling the screen, and then shows whole.
      await driver.executeScript(`
        const card = [...document.querySelectorAll('h1')].find((h) => h.textContent === 'Pomodoro Settings');
        const viewport = card.closest('[data-radix-scroll-area-viewport]') ?? document.querySelector('main');
        viewport.scrollTop = viewport.scrollHeight;`);
      await settled(driver);
      const scrolled = await driver.executeScript(MEASURE);
      assert.ok(inside(scrolled.desktop, scrolled.viewport), 'the desktop section shows whole once scrolled to');
      const deleteButton = scrolled.parts.find((p) => p.name === 'Delete All Data');
      assert.ok(inside(deleteButton, scrolled.viewport), 'Delete All Data shows once scrolled to');
      if (width === 800) {
        assert.ok(m.viewport.scrollHeight > m.viewport.clientHeight, 'the small window scrolls');
      } else {
        // Where there is room the card keeps its 70 %.
        assert.ok(
          Math.abs(m.card.height - 0.7 * m.viewport.clientHeight) <= 1,
          `card ${m.card.height} px is 70 % of ${m.viewport.clientHeight} px`,
        );
      }
    });
  }
});
