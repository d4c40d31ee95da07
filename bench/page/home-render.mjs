// The home screen with 500 of today's tasks: from a click on "Home" (from the settings screen)
// to all 500 cards in the DOM and the frame after, against the same with no tasks; then the
// frame rate while the list scrolls, against the idle frame rate, both counted with
// requestAnimationFrame. The list writes its data to the console at every draw; the render is
// timed once more with console.log a no-op, to show that line's share under WebDriver.
// Usage: node bench/page/home-render.mjs path/to/kelvra [runs]
import path from 'node:path';
import { inPage, loadNote, median, range, seedRows, sleep, sqlShell, startApp } from './common.mjs';

process.env.KELVRA_BIN = path.resolve(process.argv[2] ?? 'build/kelvra');
const runs = Number(process.argv[3] ?? 5);
const COUNT = 500;

// Goes to Settings, then clicks Home and times the list. Resolves with { domMs, frameMs }.
const OPEN_HOME = `
  const [count] = args;
  const link = (text) => [...document.querySelectorAll('header a')].find((a) => a.textContent.trim() === text);
  const cards = () => document.querySelectorAll('ul[aria-label="Today\\'s tasks"] > li').length;
  const list = () => document.querySelector('ul[aria-label="Today\\'s tasks"]');
  link('Settings').click();
  while (list()) await new Promise((r) => setTimeout(r, 20));
  await new Promise((r) => setTimeout(r, 300));
  return await new Promise((resolve) => {
    let domMs = null;
    const t0 = performance.now();
    const check = () => {
      if (domMs === null && list() && cards() === count) {
        domMs = performance.now() - t0;
        observer.disconnect();
        clearInterval(poll);
        requestAnimationFrame(() => requestAnimationFrame(() => resolve({ domMs, frameMs: performance.now() - t0 })));
      }
    };
    // The first visit can finish its list in a change the observer does not report (a revealed
    // boundary); a short poll catches that one.
    const observer = new MutationObserver(check);
    const poll = setInterval(check, 10);
    observer.observe(document.getElementById('root'), { childList: true, subtree: true });
    link('Home').click();
  });
`;

// Counts animation frames for `seconds`, scrolling the home list by `step` px a frame.
const FRAMES = `
  const [seconds, step] = args;
  const viewport = document.querySelector('ul[aria-label="Today\\'s tasks"]').closest('[data-radix-scroll-area-viewport]');
  viewport.scrollTop = 0;
  const gaps = [];
  let direction = 1;
  return await new Promise((resolve) => {
    const t0 = performance.now();
    let last = t0;
    const frame = (now) => {
      gaps.push(now - last);
      last = now;
      if (step) {
        if (viewport.scrollTop + viewport.clientHeight >= viewport.scrollHeight - 1) direction = -1;
        else if (viewport.scrollTop <= 0) direction = 1;
        viewport.scrollTop += direction * step;
      }
      if (now - t0 < seconds * 1000) requestAnimationFrame(frame);
      else resolve({ fps: (gaps.length - 1) / ((now - t0) / 1000), worstMs: Math.max(...gaps.slice(1)), range: viewport.scrollHeight - viewport.clientHeight });
    };
    requestAnimationFrame(frame);
  });
`;

const today = (i) => `strftime('%Y-%m-%dT%H:%M:%fZ', 'now', '-' || (${i} * 0.05) || ' seconds')`;

const app = await startApp({ seed: seedRows(COUNT, today) });
try {
  const { driver } = app;
  const time = async (count, prelude = '') => {
    const xs = [];
    await inPage(driver, prelude + OPEN_HOME, count); // warm-up
    for (let i = 0; i < runs; i++) {
      const r = await inPage(driver, prelude + OPEN_HOME, count);
      if (r.thrown) throw new Error(r.thrown);
      xs.push(r);
    }
    return xs;
  };
  const full = await time(COUNT);
  const quiet = await time(COUNT, 'window.__benchLog ??= console.log; console.log = () => {};');
  await inPage(driver, 'if (window.__benchLog) console.log = window.__benchLog;');
  await sleep(500);
  const idle = await inPage(driver, FRAMES, 3, 0);
  const scroll = await inPage(driver, FRAMES, 3, 40);
  sqlShell(app.home, 'DELETE FROM tasks');
  const empty = await time(0);

  const dom = (xs) => median(xs.map((r) => r.domMs));
  const frame = (xs) => median(xs.map((r) => r.frameMs));
  console.log(`home screen, ${runs} runs each, medians; 800x600 window; ${loadNote()}`);
  console.log(
    `  click Home -> ${COUNT} cards in the DOM ${dom(full).toFixed(0)} ms (${range(
      full.map((r) => r.domMs),
      0,
    )}), drawn ${frame(full).toFixed(0)} ms; ` +
      `empty list ${dom(empty).toFixed(0)} ms, drawn ${frame(empty).toFixed(0)} ms; ratio x${(frame(full) / frame(empty)).toFixed(2)}`,
  );
  console.log(
    `  the same with console.log a no-op: in the DOM ${dom(quiet).toFixed(0)} ms, drawn ${frame(quiet).toFixed(0)} ms; ` +
      `the console lines' share of the draw ${(((frame(full) - frame(quiet)) / frame(full)) * 100).toFixed(0)} %`,
  );
  console.log(
    `  scrolling the ${COUNT} cards (${scroll.range} px, 40 px a frame): ${scroll.fps.toFixed(1)} fps, worst frame ${scroll.worstMs.toFixed(0)} ms; ` +
      `idle ${idle.fps.toFixed(1)} fps, worst ${idle.worstMs.toFixed(0)} ms; ratio x${(scroll.fps / idle.fps).toFixed(2)}`,
  );
} finally {
  await app.stop();
}
