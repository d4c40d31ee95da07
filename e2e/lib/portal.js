// A stand-in for the desktop portal's file chooser on a private session bus. GTK's native file
// chooser goes through the portal when GTK_USE_PORTAL=1, so the test answers the dialog the way
// a desktop would, without any window of its own. With that variable GLib asks the portal for
// proxies too, so the stand-in also answers that every connection goes direct.
import { spawn } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { PYTHON, lineFrom, stop } from './bus.js';

// Owns org.freedesktop.portal.Desktop and serves FileChooser.SaveFile and OpenFile. Each call is
// logged to argv[1] (one JSON line: method, title, options it understood) and answered, through
// the Request's Response signal as a portal does, with what argv[2] holds at that moment:
// {"response": 0 | 1, "path": "/file", "filter": index into the offered filters or null}.
const PORTAL = `
import json, sys, urllib.parse
from gi.repository import Gio, GLib
NODE = Gio.DBusNodeInfo.new_for_xml('''<node><interface name="org.freedesktop.portal.FileChooser">
  <method name="OpenFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <method name="SaveFile"><arg type="s" direction="in"/><arg type="s" direction="in"/>
    <arg type="a{sv}" direction="in"/><arg type="o" direction="out"/></method>
  <property name="version" type="u" access="read"/>
</interface>
<interface name="org.freedesktop.portal.ProxyResolver">
  <method name="Lookup"><arg type="s" direction="in"/><arg type="as" direction="out"/></method>
  <property name="version" type="u" access="read"/>
</interface></node>''')
log_path, plan_path = sys.argv[1], sys.argv[2]
def on_call(conn, sender, path, iface, method, params, invocation):
    if method == 'Lookup':
        invocation.return_value(GLib.Variant('(as)', (['direct://'],)))
        return
    parent, title, options = params.unpack()
    handle = '/org/freedesktop/portal/desktop/request/%s/%s' % (
        sender[1:].replace('.', '_'), options.get('handle_token', 'none'))
    name = options.get('current_name')
    filters = [f[0] for f in options.get('filters', [])]
    with open(log_path, 'a') as log:
        log.write(json.dumps({'method': method, 'title': title, 'currentName': name, 'filters': filters}) + '\\n')
    invocation.return_value(GLib.Variant('(o)', (handle,)))
    plan = json.load(open(plan_path))
    # GTK 3 reads "uris" from every response without checking that it is there: a cancel without
    # it crashed the program under test now and then. A desktop's portal sends it in every
    # response, empty when the dialog was cancelled.
    results = {'uris': GLib.Variant('as', [])}
    if plan.get('response', 1) == 0:
        results['uris'] = GLib.Variant('as', ['file://' + urllib.parse.quote(plan['path'])])
        index = plan.get('filter')
        if index is not None:
            results['current_filter'] = GLib.Variant('(sa(us))', options['filters'][index])
    def respond():
        conn.emit_signal(sender, handle, 'org.freedesktop.portal.Request', 'Response',
                         GLib.Variant('(ua{sv})', (plan.get('response', 1), results)))
        return False
    GLib.timeout_add(50, respond)
def on_property(conn, sender, path, iface, name):
    return GLib.Variant('u', 3)
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
for interface in NODE.interfaces:
    bus.register_object('/org/freedesktop/portal/desktop', interface, on_call, on_property, None)
def acquired(conn, name):
    print('ready', flush=True)
Gio.bus_own_name_on_connection(bus, 'org.freedesktop.portal.Desktop', Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
`;

/**
 * Starts the stand-in on `bus`, keeping its files in `dir`. `answerWith(plan)` sets how the next
 * dialogs are answered; `calls()` lists the dialogs asked for.
 */
export async function startPortal(bus, dir) {
  const log = path.join(dir, 'portal-calls.jsonl');
  const plan = path.join(dir, 'portal-plan.json');
  writeFileSync(log, '');
  writeFileSync(plan, JSON.stringify({ response: 1 }));
  const server = spawn(PYTHON, ['-c', PORTAL, log, plan], {
    env: { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address },
    stdio: ['ignore', 'pipe', 'inherit'],
  });
  await lineFrom(server, /ready/, 'the portal stand-in');
  return {
    answerWith: (next) => writeFileSync(plan, JSON.stringify(next)),
    calls: () =>
      readFileSync(log, 'utf8')
        .split('\n')
        .filter(Boolean)
        .map((line) => JSON.parse(line)),
    stop: () => stop(server),
  };
}
