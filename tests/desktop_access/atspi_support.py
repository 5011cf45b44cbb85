"""What the screen-reader tests share: a private X server, the accessibility bus on the session
bus this test runs in (dbus-run-session), a scratch group container holding the bundled
example, the widget windows' program run with --events, and a walk over what AT-SPI shows."""

import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"
XDOTOOL = "/usr/bin/xdotool"
IMPORT = "/usr/bin/import"

KINDS = ["TarnixActiveAgentsWidget", "TarnixTodayStatsWidget", "TarnixNeedsAttentionWidget"]


def stop_process(process, timeout=5):
    """Ends a process this test started: SIGTERM, then SIGKILL after the timeout."""
    if process.poll() is None:
        process.send_signal(signal.SIGTERM)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()
    return process.returncode


class Xvfb:
    """An X server of its own on a free display number, listening on no network."""

    def __init__(self, width=1280, height=1024):
        read, write = os.pipe()
        self.process = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read], [], [], 1)
            if ready:
                chunk = os.read(read, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read)
        if not number.strip():
            self.stop()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number.decode().strip()

    def stop(self):
        stop_process(self.process)


class AccessibilityBus:
    """The AT-SPI bus of this session: its launcher started at once, so that the widgets'
    toolkit and pyatspi both find it; the registry comes up on it when first asked."""

    def __init__(self, display):
        if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
            raise RuntimeError("no session bus: run the tests under dbus-run-session")
        self.process = subprocess.Popen(
            [BUS_LAUNCHER, "--launch-immediately"], env=dict(os.environ, DISPLAY=display),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Asked by name only once the launcher owns it: asking sooner would have the session
        # bus start a second launcher of its own.
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            answer = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.a11y.Bus"], capture_output=True, text=True, timeout=10)
            if answer.returncode == 0 and "boolean true" in answer.stdout:
                return
            if self.process.poll() is not None:
                break
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("the accessibility bus did not start")

    def stop(self):
        stop_process(self.process)


class Scratch:
    """A scratch group container holding the bundled example, and scratch XDG homes."""

    def __init__(self, source_dir):
        self.root = tempfile.mkdtemp(prefix="tarnix-a11y-")
        self.containers = os.path.join(self.root, "containers")
        self.container = os.path.join(self.containers, "group.tarnix.shared")
        self.document = os.path.join(self.container, "widget-snapshot.json")
        self.config = os.path.join(self.root, "config")
        self.data = os.path.join(self.root, "data")
        for directory in (self.container, self.config, self.data):
            os.makedirs(directory)
        shutil.copyfile(os.path.join(source_dir, "examples", "group-containers",
                                     "group.tarnix.shared", "widget-snapshot.json"),
                        self.document)

    def replace_document(self, text):
        """Replaces the document by rename, as the Tarnix application writes it."""
        temporary = os.path.join(self.container, ".widget-snapshot.json.tmp")
        with open(temporary, "w") as out:
            out.write(text)
        os.rename(temporary, self.document)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Widgets:
    """The widget windows' program, run with --events on the scratch container; its events
    read as they come."""

    def __init__(self, command, scratch, display, places, scale=1):
        env = dict(os.environ)
        env.pop("NO_AT_BRIDGE", None)
        env.pop("WAYLAND_DISPLAY", None)
        env.update({"DISPLAY": display, "GDK_BACKEND": "x11", "GDK_SCALE": str(scale),
                    "XDG_CONFIG_HOME": scratch.config, "XDG_DATA_HOME": scratch.data,
                    "LC_ALL": "C.UTF-8", "LANGUAGE": ""})
        arguments = [*command, "--containers", scratch.containers, "desktop", "--events"]
        for place in places:
            arguments += ["--place", place]
        self.process = subprocess.Popen(arguments, env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.events = []
        self._buffer = b""

    def pump(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], max(timeout, 0))
        if not ready:
            return True
        chunk = os.read(self.process.stdout.fileno(), 65536)
        if not chunk:
            return False
        self._buffer += chunk
        while b"\n" in self._buffer:
            line, self._buffer = self._buffer.split(b"\n", 1)
            self.events.append(json.loads(line))
        return True

    def wait_for(self, matches, timeout=20, start=0):
        """The first event from index `start` on that `matches`, or None after the timeout."""
        deadline = time.monotonic() + timeout
        while True:
            for event in self.events[start:]:
                if matches(event):
                    return event
            left = deadline - time.monotonic()
            if left <= 0 or not self.pump(left):
                return None

    def frames(self):
        return {e["kind"]: e["frame"] for e in self.events if e["event"] == "placed"}

    def stop(self):
        stop_process(self.process)
        err = self.process.stderr.read().decode()
        self.process.stdout.close()
        self.process.stderr.close()
        return self.process.returncode, err


def layout_dump(tarnix_widgets, scratch, kind, family):
    """The layout dump of `tarnix-widgets layout`: what the window draws, in points."""
    answer = subprocess.run([tarnix_widgets, "--containers", scratch.containers, "layout",
                             "--kind", kind, "--family", family],
                            capture_output=True, text=True, timeout=60, check=True,
                            env=dict(os.environ, LC_ALL="C.UTF-8", LANGUAGE=""))
    return json.loads(answer.stdout)


def rounded(value):
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


def screen_extents(frame, origin):
    """A frame in points from the widget's corner as the screen rectangle it covers."""
    x, y, w, h = frame
    left, top = rounded(origin[0] + x), rounded(origin[1] + y)
    return (left, top, rounded(origin[0] + x + w) - left, rounded(origin[1] + y + h) - top)


def key(display, window, *keys):
    """Gives `window` the keyboard, as the desktop's keys for desktop windows do, then types."""
    env = dict(os.environ, DISPLAY=display)
    subprocess.run([XDOTOOL, "windowfocus", "--sync", str(window)], env=env, check=True,
                   timeout=30)
    subprocess.run([XDOTOOL, "key", "--delay", "50", *keys], env=env, check=True, timeout=30)


def window_id(display, name):
    answer = subprocess.run([XDOTOOL, "search", "--name", f"^{name}$"],
                            env=dict(os.environ, DISPLAY=display), capture_output=True,
                            text=True, timeout=30)
    ids = answer.stdout.split()
    return int(ids[0]) if ids else None


def pixels(display, x, y, width, height):
    """The screen's pixels in a rectangle, as rows of (red, green, blue)."""
    raw = subprocess.run([IMPORT, "-display", display, "-window", "root", "-crop",
                          f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=60).stdout
    return [[tuple(raw[(row * width + column) * 3:(row * width + column) * 3 + 3])
             for column in range(width)] for row in range(height)]
