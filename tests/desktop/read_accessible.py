#!/usr/bin/python3
"""Prints the accessible tree of the desktop host as AT-SPI shows it, one JSON object, and
with --activate N runs the default action of the Nth link of the first window."""

import json
import sys

import pyatspi


def describe(obj):
    node = {"role": obj.getRoleName(), "name": obj.name, "description": obj.description}
    try:
        extents = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        node["extents"] = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        pass
    node["children"] = [describe(child) for child in obj]
    return node


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "tarnix-widgets-desktop":
            return app
    return None


def main():
    app = application()
    if app is None:
        print("null")
        return
    if len(sys.argv) == 3 and sys.argv[1] == "--activate":
        links = [child for child in app[0][0] if child.getRoleName() == "link"]
        links[int(sys.argv[2])].queryAction().doAction(0)
    print(json.dumps(describe(app)))


if __name__ == "__main__":
    main()
