#!/usr/bin/python3
"""A screenshot of KWin's whole workspace through its ScreenShot2 D-Bus interface, written as
raw BGRA with its size on the first line (KWin writes the image into a pipe).

    kwin_screenshot.py OUT
"""

import os
import sys
import threading

from gi.repository import Gio, GLib


def main(out):
    bus = Gio.bus_get_sync(Gio.BusType.SESSION)
    read, write = os.pipe()
    chunks = []

    def drain():
        while True:
            chunk = os.read(read, 1 << 20)
            if not chunk:
                break
            chunks.append(chunk)

    reader = threading.Thread(target=drain)
    reader.start()
    fds = Gio.UnixFDList.new()
    index = fds.append(write)
    os.close(write)
    answer, _ = bus.call_with_unix_fd_list_sync(
        "org.kde.KWin", "/org/kde/KWin/ScreenShot2", "org.kde.KWin.ScreenShot2",
        "CaptureWorkspace", GLib.Variant("(a{sv}h)", ({}, index)), GLib.VariantType("(a{sv})"),
        Gio.DBusCallFlags.NONE, 10000, fds, None)
    for fd in fds.steal_fds():
        os.close(fd)
    reader.join(10)
    os.close(read)
    results = answer.unpack()[0]
    data = b"".join(chunks)
    width, height, stride = results["width"], results["height"], results["stride"]
    rows = b"".join(data[y * stride:y * stride + width * 4] for y in range(height))
    with open(out, "wb") as f:
        f.write(f"{width} {height}\n".encode())
        f.write(rows)


if __name__ == "__main__":
    main(sys.argv[1])
