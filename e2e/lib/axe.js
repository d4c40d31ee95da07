// Runs axe-core's accessibility audit in the real page, through WebDriver.
import { readFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { waitFor } from './harness.js';

const require = createRequire(import.meta.url);
const AXE_SOURCE = readFileSync(require.resolve('axe-core/axe.min.js'), 'utf8');

/**
 * The serious and critical violations on the page once it has settled (no animation running: a
 * dialog caught in its entrance is read at a colour it never rests at), as
 * [{ rule, impact, help, target, html, summary }], leaving out the nodes that `kept` excuses:
 * `kept` is a list of { rule, selector } (a node is excused for `rule` when it matches `selector`).
 * Each entry of `kept` that excused something is added to `used`, a Set of its indices.
 */
export async function seriousViolations(driver, kept = [], used = new Set()) {
  await waitFor(
    () =>
      driver.executeScript(
        'return document.getAnimations().every((a) => a.playState !== "running" || a.effect?.getTiming().iterations === Infinity)',
      ),
    { what: 'the page to settle before the audit' },
  );
  const loaded = await driver.executeScript('return typeof window.axe === "object"');
  if (!loaded) await driver.executeScript(AXE_SOURCE);
  const result = await driver.executeAsyncScript(
    `const done = arguments[arguments.length - 1];
     const kept = arguments[0];
     window.axe
       .run(document, { resultTypes: ['violations'] })
       .then((results) => {
         const found = [];
         const excused = [];
         for (const violation of results.violations) {
           for (const node of violation.nodes) {
             if (node.impact !== 'serious' && node.impact !== 'critical') continue;
             const element = document.querySelector(node.target[0]);
             const excuse = kept.findIndex((k) => k.rule === violation.id && element && element.matches(k.selector));
             if (excuse >= 0) {
               excused.push(excuse);
               continue;
             }
             found.push({
               rule: violation.id,
               impact: node.impact,
               help: violation.help,
               target: node.target.join(' '),
               html: node.html.slice(0, 300),
               summary: node.failureSummary,
             });
           }
         }
         done({ found, excused });
       }, (error) => done({ thrown: String(error) }));`,
    kept.map(({ rule, selector }) => ({ rule, selector })),
  );
  if (result.thrown) throw new Error(`axe failed: ${result.thrown}`);
  for (const index of result.excused) used.add(index);
  return result.found;
}
