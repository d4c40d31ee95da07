// Whether WebKit's bubblewrap sandbox can run on this machine. It cannot inside a chroot or in
// containers that forbid new namespaces; Kelvra then keeps the sandbox off, and WebKit's web
// process reaches the session bus itself and publishes a media player of its own for the page's
// sounds (a gap that only the sandbox closes).
import { spawnSync } from 'node:child_process';

let runs;

/** True where bwrap can make the namespaces WebKit's sandbox asks for. */
export function webSandboxRuns() {
  runs ??=
    spawnSync(
      '/usr/bin/bwrap',
      ['--ro-bind', '/', '/', '--dev', '/dev', '--proc', '/proc', '--unshare-all', '--die-with-parent', '/bin/true'],
      { stdio: 'ignore' },
    ).status === 0;
  return runs;
}

export const NO_SANDBOX_HERE =
  "bwrap cannot make namespaces here, so WebKit's sandbox stays off and its web process publishes its own player";
