#!/usr/bin/python3
"""A pointer for the desktops' tests on headless mutter, which has no input device: a remote
desktop session of mutter's own D-Bus interface. Motion there is relative only, so each
position is reached from the top-left corner, where the pointer is first pushed.

    remote_pointer.py COMMAND...   (move X Y | press | release | click | drag X0 Y0 X1 Y1 STEPS)
"""

import sys
import time

from gi.repository import Gio, GLib

BTN_LEFT = 0x110
SERVICE = "org.gnome.Mutter.RemoteDesktop"
SESSION = SERVICE + ".Session"


class Pointer:
    def __init__(self):
        self.bus = Gio.bus_get_sync(Gio.BusType.SESSION)
        self.session = self.call("/org/gnome/Mutter/RemoteDesktop", SERVICE, "CreateSession",
                                 reply="(o)")[0]
        self.call(self.session, SESSION, "Start")
        self.at = None

    def call(self, path, interface, method, arguments=None, reply=None):
        answer = self.bus.call_sync(SERVICE, path, interface, method, arguments,
                                    GLib.VariantType(reply) if reply else None,
                                    Gio.DBusCallFlags.NONE, 5000, None)
        return answer.unpack() if answer else None

    def relative(self, dx, dy):
        self.call(self.session, SESSION, "NotifyPointerMotionRelative",
                  GLib.Variant("(dd)", (float(dx), float(dy))))
        time.sleep(0.03)

    def move(self, x, y):
        if self.at is None:
            self.relative(-100000, -100000)
            self.at = (0, 0)
        self.relative(x - self.at[0], y - self.at[1])
        self.at = (x, y)

    def button(self, pressed):
        self.call(self.session, SESSION, "NotifyPointerButton",
                  GLib.Variant("(ib)", (BTN_LEFT, pressed)))
        time.sleep(0.03)

    def stop(self):
        self.call(self.session, SESSION, "Stop")


def main(arguments):
    pointer = Pointer()
    try:
        while arguments:
            command, arguments = arguments[0], arguments[1:]
            if command == "move":
                pointer.move(float(arguments[0]), float(arguments[1]))
                arguments = arguments[2:]
            elif command in ("press", "release", "click"):
                if command != "release":
                    pointer.button(True)
                if command != "press":
                    pointer.button(False)
            elif command == "drag":
                x0, y0, x1, y1 = (float(v) for v in arguments[:4])
                steps = int(arguments[4])
                arguments = arguments[5:]
                pointer.move(x0, y0)
                pointer.button(True)
                for i in range(1, steps + 1):
                    pointer.move(x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps)
                pointer.button(False)
            else:
                sys.exit(f"remote_pointer: unknown command {command}")
    finally:
        pointer.stop()


if __name__ == "__main__":
    main(sys.argv[1:])
