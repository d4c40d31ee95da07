// Takes the store screenshot from the real program: a few tasks of today, one of them chosen,
// the home screen at its 800x600 start size, grabbed from the X window as a user sees it.
// Usage (from e2e/, after make build): node ../packaging/screenshots/make-screenshot.mjs [kelvra] [out.png]
import { execFileSync } from 'node:child_process';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { kelvraBinary, launch, makeHome, sleep, windowsOf } from '../../e2e/lib/harness.js';
import { byText, seedDatabase, visible } from '../../e2e/lib/page.js';

const here = path.dirname(fileURLToPath(import.meta.url));
const binary = process.argv[2] ?? kelvraBinary();
const out = path.resolve(process.argv[3] ?? path.join(here, 'home.png'));

const home = makeHome();
const due = new Date();
due.setHours(9, 0, 0, 0);
const tasks = [
  ['t1', 'Write the quarterly report', 'Sections 2 and 3', 1, 4],
  ['t2', 'Review pull requests', '', 2, 2],
  ['t3', 'Plan next sprint', 'With the whole team', 0, 3],
  ['t4', 'Read chapter 5', '', 1, 2],
];
seedDatabase(
  home,
  tasks
    .map(([id, name, description, done, total]) =>
      `INSERT INTO tasks VALUES ('${id}', '${name}', '${description}', '${due.toISOString()}', 0, 25, ${done}, ${total}, ${done === total ? 1 : 0});`)
    .join(' '),
);

const app = await launch({ home, binary });
try {
  await (await visible(app.driver, byText('Write the quarterly report'))).click();
  await visible(app.driver, byText('Working on'));
  await sleep(1000); // the ring's and the card's transitions
  const window = windowsOf(app.pid, app.display.display).find((w) => w.mapped && w.width > 20);
  execFileSync('import', ['-window', window.id, out], { env: { ...process.env, DISPLAY: app.display.display } });
  console.log(`wrote ${out}`);
} finally {
  await app.quit();
  home.remove();
}
