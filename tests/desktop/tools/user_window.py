#!/usr/bin/python3
"""The user's own window in the desktops' tests: a plain GTK window of one colour, maximized or
of a given size, that prints a JSON line whenever it becomes active or inactive. `desktop` makes
it the desktop's own icons window instead: an undecorated desktop window over the whole screen.

    user_window.py TITLE (maximized | WIDTHxHEIGHT | desktop)
"""

import json
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
from gi.repository import Gdk, Gtk  # noqa: E402

# A colour no widget draws, so a screenshot tells the window apart.
COLOUR = "#e61ab3"


def say(**fields):
    print(json.dumps(fields), flush=True)


def main():
    title, size = sys.argv[1], sys.argv[2]
    window = Gtk.Window(title=title)
    if size == "desktop":
        window.set_type_hint(Gdk.WindowTypeHint.DESKTOP)
        window.set_decorated(False)
        screen = Gdk.Screen.get_default()
        window.move(0, 0)
        window.set_default_size(screen.get_width(), screen.get_height())
    elif size == "maximized":
        window.set_default_size(400, 300)
        window.maximize()
    else:
        width, height = (int(v) for v in size.split("x"))
        window.set_default_size(width, height)
    style = Gtk.CssProvider()
    style.load_from_data(f"window {{ background: {COLOUR}; }}".encode())
    Gtk.StyleContext.add_provider_for_screen(Gdk.Screen.get_default(), style,
                                             Gtk.STYLE_PROVIDER_PRIORITY_APPLICATION)
    window.connect("notify::is-active", lambda w, _: say(active=w.is_active()))
    window.connect("map-event", lambda w, _: say(mapped=True) or False)
    window.connect("destroy", Gtk.main_quit)
    window.show_all()
    Gtk.main()


if __name__ == "__main__":
    main()
