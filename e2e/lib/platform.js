// Which platform a run drives, and the one list of the tests that run on one platform only.
//
// KELVRA_PLATFORM=windows (set by scripts/test-e2e.sh for a kelvra.exe) runs the same tests
// against the Windows program under wine, its page in a real Chromium. The tests below are about
// GTK, WebKit's own files, the panel or the Linux desktop, which the Windows program does not
// have; the Windows program's own window, icon and exit are tested at its own level
// (kelvra_exe_tests).
import path from 'node:path';

/** 'linux' or 'windows'. */
export const PLATFORM = process.env.KELVRA_PLATFORM === 'windows' ? 'windows' : 'linux';
export const onWindows = PLATFORM === 'windows';

/**
 * Linux only, by test file: either the whole file (a reason) or, by the title of a describe or a
 * test in it, those alone.
 */
export const LINUX_ONLY = {
  'desktop.test.js': 'the Linux desktop: installed files, the session bus, desktop notifications, GTK on the streams',
  'panel.test.js': 'the desktop panel and MPRIS on the session bus',
  'gtksettings.test.js': "GTK's text scaling and animations settings",
  'datafiles.test.js': "GTK's file chooser through the desktop portal",
  'away.test.js': 'logind, the screen saver and the idle monitor on the Linux buses, and the X idle time',
  'rendering.test.js': "Mesa's GL and the null EGL vendor in the host's and WebKit's processes",
  'sessionbus.test.js': "the session bus's setups and WebKit's media player on it",
  'webprocess.test.js': "WebKit's web process killed, read back over AT-SPI",
  'xfcepanel.test.js': "xfce4-panel's StatusNotifier tray",
  'settings-layout.test.js':
    "the window resized through WebDriver, which on Windows would size the stand-in's Chromium, not the program's window",
  'a11y.test.js': {
    'the page on the desktop accessibility bus': 'AT-SPI on the desktop bus',
  },
  'host.test.js': {
    'one mapped window titled Kelvra with an 800x600 client area': "the GTK window (kelvra_exe_tests checks Windows')",
    'the client area is 800x600 logical pixels: 1600x1200 at a scale of 2': 'GDK_SCALE',
    'the host entry function cannot be replaced and the page world has no message handler':
      "WebKit's script worlds (window.webkit)",
    exit: 'WebKitWebDriver starting the program, and GTK without a display',
  },
  'badinput.test.js': {
    'a corrupt local-storage database: the program starts with default settings': "WebKit's local-storage file",
  },
  'keyboard.test.js': {
    'Ctrl+Q quits, but not while a text field or a dialog has the focus': 'a key from the X server into the GTK window',
  },
  'reliability.test.js': {
    'settings saved before the kill survive it; how far behind local storage was': "WebKit's local-storage file",
  },
  'timer.test.js': {
    'a pomodoro ending in a minimised window': 'the X window minimised and watched from outside',
    'a running timer': 'the X window watched from outside',
  },
};

/** Windows only, in the same form. */
export const WINDOWS_ONLY = {
  'chromiumprocess.test.js':
    "Chromium's renderer and browser processes killed under the stand-in runtime (webprocess.test.js is the Linux twin)",
  'timer.test.js': {
    'a phase end on a page nobody has touched':
      "WebKitWebDriver's scripts count as user gestures, so only Chromium can show a page nobody has touched",
  },
};

/** Why `title` in the running test file is skipped on this platform, or undefined. */
export function skipReason(title, file = process.argv[1] ?? '') {
  const [table, only] = onWindows ? [LINUX_ONLY, 'Linux'] : [WINDOWS_ONLY, 'Windows'];
  const entry = table[path.basename(file)];
  if (entry === undefined) return undefined;
  const reason = typeof entry === 'string' ? entry : entry[title];
  return reason === undefined ? undefined : `${only} only: ${reason}`;
}
