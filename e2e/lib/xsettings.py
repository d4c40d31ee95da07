"""A minimal XSETTINGS manager for the test desktop, as a desktop's settings daemon is one.

It owns the _XSETTINGS_S<screen> selection and publishes one setting, Xft/DPI (GTK's text
scaling, in 1/1024 dots per inch). Usage: xsettings.py DPI. Prints "ready" once it owns the
selection; then each line read from standard input is a new DPI, published at once, and
answered with "published". Ends at the end of its input.
"""
import ctypes
import struct
import sys

X = ctypes.CDLL("libX11.so.6")
X.XOpenDisplay.restype = ctypes.c_void_p
X.XOpenDisplay.argtypes = [ctypes.c_char_p]
X.XDefaultScreen.argtypes = [ctypes.c_void_p]
X.XRootWindow.restype = ctypes.c_ulong
X.XRootWindow.argtypes = [ctypes.c_void_p, ctypes.c_int]
X.XCreateSimpleWindow.restype = ctypes.c_ulong
X.XCreateSimpleWindow.argtypes = [ctypes.c_void_p, ctypes.c_ulong] + [ctypes.c_int] * 2 + [ctypes.c_uint] * 3 + [ctypes.c_ulong] * 2
X.XInternAtom.restype = ctypes.c_ulong
X.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
X.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_char_p, ctypes.c_int]
X.XSetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong]
X.XGetSelectionOwner.restype = ctypes.c_ulong
X.XGetSelectionOwner.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
X.XFlush.argtypes = [ctypes.c_void_p]

PROP_MODE_REPLACE = 0
LSB_FIRST = 0
TYPE_INTEGER = 0


def settings_blob(serial, dpi):
    name = b"Xft/DPI"
    padded = name + b"\0" * (-len(name) % 4)
    setting = struct.pack("<BxH", TYPE_INTEGER, len(name)) + padded + struct.pack("<Ii", serial, dpi)
    return struct.pack("<B3xII", LSB_FIRST, serial, 1) + setting


def main():
    display = X.XOpenDisplay(None)
    if not display:
        sys.exit("xsettings: cannot open the display")
    screen = X.XDefaultScreen(display)
    root = X.XRootWindow(display, screen)
    window = X.XCreateSimpleWindow(display, root, 0, 0, 1, 1, 0, 0, 0)
    selection = X.XInternAtom(display, b"_XSETTINGS_S%d" % screen, 0)
    prop = X.XInternAtom(display, b"_XSETTINGS_SETTINGS", 0)

    def publish(serial, dpi):
        blob = settings_blob(serial, dpi)
        X.XChangeProperty(display, window, prop, prop, 8, PROP_MODE_REPLACE, blob, len(blob))
        X.XFlush(display)

    serial = 0
    publish(serial, int(sys.argv[1]))
    X.XSetSelectionOwner(display, selection, window, 0)
    if X.XGetSelectionOwner(display, selection) != window:
        sys.exit("xsettings: another settings manager owns the selection")
    print("ready", flush=True)
    for line in sys.stdin:
        serial += 1
        publish(serial, int(line))
        print("published", flush=True)


main()
