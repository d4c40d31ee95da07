// Whether WebKit's bubblewrap sandbox can run on this machine. It cannot inside a chroot or in
// containers that forbid new namespaces; Kelvra then keeps the sandbox off.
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
