// What the program prints: a stand-in that runs it with both of its streams captured in a file,
// and the lines of that file that count.
import { chmodSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { kelvraBinary } from './harness.js';

/**
 * A stand-in for the program that runs it with its two streams captured in a scratch folder:
 * { binary, printed() (what it printed so far), remove() }.
 */
export function capturedProgram() {
  const dir = mkdtempSync(path.join(os.tmpdir(), 'kelvra-printed-'));
  const log = path.join(dir, 'output.log');
  writeFileSync(log, '');
  const binary = path.join(dir, 'kelvra-captured');
  writeFileSync(binary, `#!/bin/sh\nexec ${JSON.stringify(kelvraBinary())} "$@" >>${JSON.stringify(log)} 2>&1\n`);
  chmodSync(binary, 0o755);
  return {
    binary,
    printed: () => readFileSync(log, 'utf8'),
    remove: () => rmSync(dir, { recursive: true, force: true }),
  };
}

// WebKitWebDriver asks each web process to reach its inspector server on the loopback; the
// sandboxed web process has no network of its own and says so once. Only a WebDriver session
// sees this.
const underWebDriverOnly =
  /^\*\* \(WebKitWebProcess:\d+\): WARNING \*\*: [\d:.]+: RemoteInspector failed to connect to inspector server at: 127\.0\.0\.1:\d+: .*$/;

/** The lines of `printed` that the program itself would print outside a WebDriver session. */
export const printedLines = (printed) =>
  printed.split('\n').filter((line) => line !== '' && !underWebDriverOnly.test(line));
