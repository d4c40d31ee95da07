// A stand-in for the desktop's panel on a private session bus: it owns
// org.kde.StatusNotifierWatcher, as a panel with an indicator host does, takes the items that
// register, reads each item again after every change it signals (as a panel redraws), and
// offers the test what a person would see and do: the item's label and title, its menu, and a
// click on a menu entry (sent through the item's D-Bus menu, as a panel sends it).
import { execFileSync, spawn } from 'node:child_process';
import { PYTHON, lineFrom, stop } from './bus.js';

const WATCHER = `
import json, sys, time
from gi.repository import Gio, GLib
NODE = Gio.DBusNodeInfo.new_for_xml('''<node>
<interface name="org.kde.StatusNotifierWatcher">
  <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
  <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
  <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
  <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
  <property name="ProtocolVersion" type="i" access="read"/>
  <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
  <signal name="StatusNotifierHostRegistered"/>
</interface>
<interface name="org.kelvra.Test.Panel">
  <method name="Item"><arg type="s" direction="out"/></method>
  <method name="Click"><arg type="s" direction="in"/></method>
</interface></node>''')
bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
items = []  # [sender, path]
seen = {'label': None, 'title': None, 'updates': 0}

def item_call(iface, method, args, reply_type):
    sender, path = items[-1]
    return bus.call_sync(sender, path, iface, method, args, GLib.VariantType(reply_type),
                         Gio.DBusCallFlags.NONE, 5000, None).unpack()

def read_item(*_):
    # What a panel does on every change: read the item's properties again.
    if not items:
        return
    try:
        props = item_call('org.freedesktop.DBus.Properties', 'GetAll',
                          GLib.Variant('(s)', ('org.kde.StatusNotifierItem',)), '(a{sv})')[0]
    except GLib.Error:
        return  # an item that is going (its program ends) or not yet there
    seen['label'] = props.get('XAyatanaLabel', '')
    seen['title'] = props.get('Title', '')
    seen['menu'] = props.get('Menu')
    seen['icon'] = props.get('IconName', '')
    seen['iconPath'] = props.get('IconThemePath', '')
    seen['updates'] += 1

def menu_entries():
    sender, _ = items[-1]
    _, layout = bus.call_sync(sender, seen['menu'], 'com.canonical.dbusmenu', 'GetLayout',
                              GLib.Variant('(iias)', (0, -1, [])), GLib.VariantType('(u(ia{sv}av))'),
                              Gio.DBusCallFlags.NONE, 5000, None).unpack()
    entries = []
    for child in layout[2]:
        ident, props, _ = child
        if props.get('type') == 'separator':
            continue
        entries.append({'id': ident, 'label': props.get('label', ''),
                        'enabled': props.get('enabled', True), 'visible': props.get('visible', True)})
    return entries

def on_call(conn, sender, path, iface, method, params, invocation):
    if method == 'RegisterStatusNotifierItem':
        (service,) = params.unpack()
        # An item names either its object path (libayatana) or its bus name.
        item = [sender, service] if service.startswith('/') else [service, '/StatusNotifierItem']
        items.append(item)
        bus.signal_subscribe(item[0], 'org.kde.StatusNotifierItem', None, item[1], None,
                             Gio.DBusSignalFlags.NONE, read_item)
        invocation.return_value(None)
        conn.emit_signal(None, '/StatusNotifierWatcher', 'org.kde.StatusNotifierWatcher',
                         'StatusNotifierItemRegistered', GLib.Variant('(s)', (item[0] + item[1],)))
        read_item()
        print('registered', flush=True)
    elif method == 'RegisterStatusNotifierHost':
        invocation.return_value(None)
    elif method == 'Item':
        if items:
            read_item()
            state = {'registered': True, 'label': seen['label'], 'title': seen['title'],
                     'icon': seen['icon'], 'iconPath': seen['iconPath'],
                     'updates': seen['updates'], 'menu': menu_entries()}
        else:
            state = {'registered': False}
        invocation.return_value(GLib.Variant('(s)', (json.dumps(state),)))
    elif method == 'Click':
        (label,) = params.unpack()
        entry = next((e for e in menu_entries() if e['label'] == label), None)
        if entry is None:
            invocation.return_dbus_error('org.kelvra.Test.NoSuchEntry', label)
            return
        sender, _ = items[-1]
        bus.call_sync(sender, seen['menu'], 'com.canonical.dbusmenu', 'Event',
                      GLib.Variant('(isvu)', (entry['id'], 'clicked', GLib.Variant('s', ''), int(time.time()))),
                      None, Gio.DBusCallFlags.NONE, 5000, None)
        invocation.return_value(None)

def on_property(conn, sender, path, iface, name):
    if name == 'RegisteredStatusNotifierItems':
        return GLib.Variant('as', [i[0] + i[1] for i in items])
    if name == 'IsStatusNotifierHostRegistered':
        return GLib.Variant('b', True)
    return GLib.Variant('i', 0)

for interface in NODE.interfaces:
    bus.register_object('/StatusNotifierWatcher', interface, on_call, on_property, None)
def acquired(conn, name):
    print('ready', flush=True)
Gio.bus_own_name_on_connection(bus, 'org.kde.StatusNotifierWatcher', Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
`;

/** gdbus's text form of a one-string reply, ('…',), as the string. */
function replyText(out) {
  const match = /^\('(.*)',\)\s*$/s.exec(out);
  if (!match) throw new Error(`unexpected reply: ${out}`);
  return match[1].replace(/\\(.)/g, '$1');
}

/**
 * Starts the stand-in panel on `bus`. `item()` reads what the panel shows of the registered
 * item ({registered, label, title, icon, iconPath, updates, menu: [{label, enabled, visible}]}); `click(label)`
 * clicks the menu entry showing `label`; `pid` is the stand-in's process.
 */
export async function startPanel(bus) {
  const env = { ...process.env, DBUS_SESSION_BUS_ADDRESS: bus.address };
  const server = spawn(PYTHON, ['-c', WATCHER], { env, stdio: ['ignore', 'pipe', 'inherit'] });
  await lineFrom(server, /ready/, 'the panel stand-in');
  const call = (method, ...args) =>
    execFileSync(
      'gdbus',
      [
        'call',
        '--session',
        '--dest',
        'org.kde.StatusNotifierWatcher',
        '--object-path',
        '/StatusNotifierWatcher',
        '--method',
        `org.kelvra.Test.Panel.${method}`,
        ...args,
      ],
      { env, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] },
    );
  return {
    item: () => JSON.parse(replyText(call('Item'))),
    click: (label) => call('Click', label),
    pid: server.pid,
    stop: () => stop(server),
  };
}
