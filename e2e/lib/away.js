// Stand-ins for the desktop services that say the user is away, each on a private bus:
// logind (the session's Lock/Unlock and LockedHint, and PrepareForSleep) on a bus the app takes
// for the system bus (DBUS_SYSTEM_BUS_ADDRESS), and on the session bus a screen saver
// (org.freedesktop.ScreenSaver ActiveChanged) and GNOME's idle monitor (org.gnome.Mutter.IdleMonitor).
// Each also answers a test interface, org.kelvra.Test.Away, through which the test makes it act.
import { execFileSync, spawn } from 'node:child_process';
import { PYTHON, lineFrom, stop } from './bus.js';

const SERVICES = `
import json, sys
from gi.repository import Gio, GLib
kind = sys.argv[1]
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
TEST = '''<interface name="org.kelvra.Test.Away">
  <method name="Act"><arg type="s" direction="in"/></method>
  <method name="State"><arg type="s" direction="out"/></method>
</interface>'''
SESSION_PATH = '/org/freedesktop/login1/session/_31'
state = {'locked': False, 'active': False, 'idle_watches': {}, 'active_watches': [], 'next': 1, 'calls': []}

def emit(path, iface, name, sig=None, args=()):
    bus.emit_signal(None, path, iface, name, GLib.Variant(sig, args) if sig else None)

def set_locked(locked):
    state['locked'] = locked
    emit(SESSION_PATH, 'org.freedesktop.login1.Session', 'Lock' if locked else 'Unlock')
    emit(SESSION_PATH, 'org.freedesktop.DBus.Properties', 'PropertiesChanged', '(sa{sv}as)',
         ('org.freedesktop.login1.Session', {'LockedHint': GLib.Variant('b', locked)}, []))

def act(what):
    if what in ('lock', 'unlock'):
        set_locked(what == 'lock')
    elif what in ('sleep', 'wake'):
        emit('/org/freedesktop/login1', 'org.freedesktop.login1.Manager', 'PrepareForSleep', '(b)', (what == 'sleep',))
    elif what in ('saver-on', 'saver-off'):
        state['active'] = what == 'saver-on'
        emit('/org/freedesktop/ScreenSaver', 'org.freedesktop.ScreenSaver', 'ActiveChanged', '(b)', (state['active'],))
    elif what == 'idle':
        for ident in list(state['idle_watches']):
            emit('/org/gnome/Mutter/IdleMonitor/Core', 'org.gnome.Mutter.IdleMonitor', 'WatchFired', '(u)', (ident,))
    elif what == 'input':
        fired, state['active_watches'] = state['active_watches'], []
        for ident in fired:
            emit('/org/gnome/Mutter/IdleMonitor/Core', 'org.gnome.Mutter.IdleMonitor', 'WatchFired', '(u)', (ident,))

def new_watch():
    ident = state['next']
    state['next'] += 1
    return ident

def on_call(conn, sender, path, iface, method, params, invocation):
    state['calls'].append(method)
    if method == 'Act':
        act(params.unpack()[0])
        invocation.return_value(None)
    elif method == 'State':
        shown = {k: v for k, v in state.items()}
        shown['idle_watches'] = list(state['idle_watches'].values())
        invocation.return_value(GLib.Variant('(s)', (json.dumps(shown),)))
    elif method == 'GetSessionByPID':
        invocation.return_value(GLib.Variant('(o)', (SESSION_PATH,)))
    elif method == 'GetActive':
        invocation.return_value(GLib.Variant('(b)', (state['active'],)))
    elif method == 'AddIdleWatch':
        ident = new_watch()
        state['idle_watches'][ident] = params.unpack()[0]
        invocation.return_value(GLib.Variant('(u)', (ident,)))
    elif method == 'AddUserActiveWatch':
        ident = new_watch()
        state['active_watches'].append(ident)
        invocation.return_value(GLib.Variant('(u)', (ident,)))
    elif method == 'RemoveWatch':
        (ident,) = params.unpack()
        state['idle_watches'].pop(ident, None)
        state['active_watches'] = [w for w in state['active_watches'] if w != ident]
        invocation.return_value(None)
    elif method == 'GetIdletime':
        invocation.return_value(GLib.Variant('(t)', (0,)))
    else:
        invocation.return_dbus_error('org.freedesktop.DBus.Error.UnknownMethod', method)

def on_property(conn, sender, path, iface, name):
    return GLib.Variant('b', state['locked'])

def serve(path, xml, name):
    node = Gio.DBusNodeInfo.new_for_xml('<node>' + xml + TEST + '</node>')
    for interface in node.interfaces:
        bus.register_object(path, interface, on_call, on_property, None)
    Gio.bus_own_name_on_connection(bus, name, Gio.BusNameOwnerFlags.NONE, lambda *_: print('ready', flush=True), None)

if kind == 'logind':
    serve('/org/freedesktop/login1', '''<interface name="org.freedesktop.login1.Manager">
      <method name="GetSessionByPID"><arg type="u" direction="in"/><arg type="o" direction="out"/></method>
      <signal name="PrepareForSleep"><arg type="b"/></signal></interface>''', 'org.freedesktop.login1')
    node = Gio.DBusNodeInfo.new_for_xml('''<node><interface name="org.freedesktop.login1.Session">
      <signal name="Lock"/><signal name="Unlock"/><property name="LockedHint" type="b" access="read"/>
      </interface></node>''')
    bus.register_object(SESSION_PATH, node.interfaces[0], on_call, on_property, None)
elif kind == 'screensaver':
    serve('/org/freedesktop/ScreenSaver', '''<interface name="org.freedesktop.ScreenSaver">
      <method name="GetActive"><arg type="b" direction="out"/></method>
      <signal name="ActiveChanged"><arg type="b"/></signal></interface>''', 'org.freedesktop.ScreenSaver')
else:
    serve('/org/gnome/Mutter/IdleMonitor/Core', '''<interface name="org.gnome.Mutter.IdleMonitor">
      <method name="GetIdletime"><arg type="t" direction="out"/></method>
      <method name="AddIdleWatch"><arg type="t" direction="in"/><arg type="u" direction="out"/></method>
      <method name="AddUserActiveWatch"><arg type="u" direction="out"/></method>
      <method name="RemoveWatch"><arg type="u" direction="in"/></method>
      <signal name="WatchFired"><arg type="u"/></signal></interface>''', 'org.gnome.Mutter.IdleMonitor')
GLib.MainLoop().run()
`;

const PLACES = {
  logind: ['org.freedesktop.login1', '/org/freedesktop/login1'],
  screensaver: ['org.freedesktop.ScreenSaver', '/org/freedesktop/ScreenSaver'],
  mutter: ['org.gnome.Mutter.IdleMonitor', '/org/gnome/Mutter/IdleMonitor/Core'],
};

/**
 * Starts the stand-in `kind` ("logind", "screensaver" or "mutter") on `bus`. `act(what)` makes it
 * act: lock, unlock, sleep, wake (logind); saver-on, saver-off; idle, input (mutter: fires the
 * idle watches, then the user-active ones). `state()` reads what it holds, with the methods the
 * app called.
 */
export async function startAwayService(kind, bus) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
  const server = spawn(PYTHON, ['-c', SERVICES, kind], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  await lineFrom(server, /ready/, `the ${kind} stand-in`);
  const [name, objectPath] = PLACES[kind];
  const call = (method, ...args) =>
    execFileSync(
      'gdbus',
      [
        'call',
        '--address',
        bus.address,
        '--dest',
        name,
        '--object-path',
        objectPath,
        '--method',
        `org.kelvra.Test.Away.${method}`,
        ...args,
      ],
      { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] },
    );
  return {
    act: (what) => call('Act', what),
    state: () => JSON.parse(/^\('(.*)',\)\s*$/s.exec(call('State'))[1].replace(/\\(.)/g, '$1')),
    stop: () => stop(server),
  };
}
