// A private D-Bus session bus for a test, and the small process helpers that stand-ins on it use.
import { spawn } from 'node:child_process';
import { existsSync } from 'node:fs';

// The system's python has GLib's bindings; a user's python on PATH may not.
export const PYTHON = existsSync('/usr/bin/python3') ? '/usr/bin/python3' : 'python3';

export function exitOf(child) {
  if (child.exitCode !== null || child.signalCode !== null) return Promise.resolve(child.exitCode);
  return new Promise((resolve) => child.once('exit', (code) => resolve(code)));
}

export async function stop(child) {
  if (!child || child.exitCode !== null || child.signalCode !== null) return;
  const done = exitOf(child);
  child.kill('SIGTERM');
  await done;
}

/** Waits until `child` prints a line matching `pattern` on standard output. */
export function lineFrom(child, pattern, what) {
  return new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error(`timed out waiting for ${what}`)), 15000);
    child.stdout.on('data', (chunk) => {
      text += chunk;
      const match = pattern.exec(text);
      if (match) {
        clearTimeout(timer);
        resolve(match);
      }
    });
    child.once('exit', () => reject(new Error(`${what}: exited early`)));
  });
}

/**
 * A private session bus: { address, pid, stop }. With `socket` (a path) it listens there, as
 * systemd's user session puts the bus at $XDG_RUNTIME_DIR/bus; otherwise at an address of its own
 * choosing, which programs reach only through DBUS_SESSION_BUS_ADDRESS.
 */
export async function startSessionBus({ socket } = {}) {
  const args = ['--session', '--nofork', '--nopidfile', '--print-address=1'];
  if (socket) args.push(`--address=unix:path=${socket}`);
  const daemon = spawn('dbus-daemon', args, { stdio: ['ignore', 'pipe', 'ignore'] });
  const [, address] = await lineFrom(daemon, /^(\S+)\n/, 'dbus-daemon');
  return { address, pid: daemon.pid, stop: () => stop(daemon) };
}
