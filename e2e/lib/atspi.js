// The page as a screen reader reaches it, over the accessibility bus of a private session bus:
// for checks that outlive a WebDriver session (WebKitWebDriver drops its session when the page's
// web process dies).
import { execFile } from 'node:child_process';
import { promisify } from 'node:util';
import { APP_ID } from './harness.js';
import { PYTHON } from './bus.js';

// Every node under the program's web document as [depth, role, name, text], or null while the
// document has no content; with a role and a name, activates that node's first action instead.
const SCRIPT = `
import json, sys
import gi
gi.require_version('Atspi', '2.0')
from gi.repository import Atspi
from gi.repository import GLib
def text_of(node):
    try:
        return Atspi.Text.get_text(node, 0, Atspi.Text.get_character_count(node))
    except Exception:
        return ''
# A node of a web process that is not on the bus (yet, or any more) is skipped.
def children(node):
    try:
        kids = [node.get_child_at_index(i) for i in range(node.get_child_count())]
    except GLib.GError:
        return
    for child in kids:
        if child is not None:
            yield child
def walk(node, depth):
    yield depth, node
    for child in children(node):
        yield from walk(child, depth + 1)
def role_of(node):
    try:
        return node.get_role_name()
    except GLib.GError:
        return None
def name_of(node):
    try:
        return node.get_name() or ''
    except GLib.GError:
        return ''
def documents(node):
    if role_of(node) == 'document web':
        yield node
        return
    for child in children(node):
        yield from documents(child)
desktop = Atspi.get_desktop(0)
found = None
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    if app is None or app.get_name() != sys.argv[1]:
        continue
    for doc in documents(app):
        rows = [[d, role_of(n), name_of(n), text_of(n)] for d, n in walk(doc, 0)]
        if len(rows) <= 1:
            continue
        if len(sys.argv) > 3:
            hits = [n for _, n in walk(doc, 0) if role_of(n) == sys.argv[2] and name_of(n) == sys.argv[3]]
            found = bool(hits) and Atspi.Action.do_action(hits[0], 0)
        else:
            found = rows
print(json.dumps(found))
`;

function run(app, bus, ...args) {
  return promisify(execFile)(PYTHON, ['-c', SCRIPT, APP_ID, ...args], {
    env: { ...process.env, DISPLAY: app.display.display, DBUS_SESSION_BUS_ADDRESS: bus.address },
  }).then(({ stdout }) => JSON.parse(stdout));
}

/** The rows of the page's accessible tree, or null while it has none. */
export const accessibleRows = (app, bus) => run(app, bus);

/** Activates the first node of `role` named `name` (a click for a button); whether there was one. */
export const pressAccessible = (app, bus, role, name) => run(app, bus, role, name);
