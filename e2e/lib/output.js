// What the program prints: a stand-in that runs it with both of its streams captured in a file,
// and the lines of that file that count.
import { chmodSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { kelvraBinary } from './harness.js';

/** A stand-in for the program that runs it with its two streams captured in `log`. */
export function capturingWrapper(dir, log) {
  const wrapper = path.join(dir, 'kelvra-captured');
  writeFileSync(wrapper, `#!/bin/sh\nexec ${JSON.stringify(kelvraBinary())} "$@" >>${JSON.stringify(log)} 2>&1\n`);
  chmodSync(wrapper, 0o755);
  return wrapper;
}

// WebKitWebDriver asks each web process to reach its inspector server on the loopback; the
// sandboxed web process has no network of its own and says so once. Only a WebDriver session
// sees this.
const underWebDriverOnly =
  /^\*\* \(WebKitWebProcess:\d+\): WARNING \*\*: [\d:.]+: RemoteInspector failed to connect to inspector server at: 127\.0\.0\.1:\d+: .*$/;

/** The lines of `printed` that the program itself would print outside a WebDriver session. */
export const printedLines = (printed) =>
  printed.split('\n').filter((line) => line !== '' && !underWebDriverOnly.test(line));
