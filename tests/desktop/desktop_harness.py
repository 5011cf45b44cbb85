"""What the desktop host's tests and benchmark share: a private X server, a scratch user
(data, config and group containers), the host run with --events, screenshots and clicks."""

import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

CONVERT = "/usr/bin/convert"
IMPORT = "/usr/bin/import"
XDOTOOL = "/usr/bin/xdotool"

KINDS = ["TarnixActiveAgentsWidget", "TarnixTodayStatsWidget", "TarnixNeedsAttentionWidget"]


def executable():
    return os.environ["TARNIX_WIDGETS"]


def example_document():
    return os.path.join(os.environ["TARNIX_SOURCE_DIR"], "examples", "group-containers",
                        "group.tarnix.shared", "widget-snapshot.json")


def stop_process(process, timeout=5):
    """Ends a process the harness started: SIGTERM, then SIGKILL after the timeout."""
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

    def __init__(self, width=1920, height=1440):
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


class Scratch:
    """A scratch user: XDG_DATA_HOME with a stand-in Tarnix application whose command records
    its argument, XDG_CONFIG_HOME, and a group container holding the bundled example."""

    def __init__(self, application=True, scheme_handler=False):
        self.root = tempfile.mkdtemp(prefix="tarnix-desktop-")
        self.data = os.path.join(self.root, "data")
        self.config = os.path.join(self.root, "config")
        self.containers = os.path.join(self.root, "containers")
        self.container = os.path.join(self.containers, "group.tarnix.shared")
        self.document = os.path.join(self.container, "widget-snapshot.json")
        self.record = os.path.join(self.root, "opened.txt")
        # The user's runtime folder, the session's own: a host running for another test is
        # not this session's host.
        self.runtime = os.path.join(self.root, "runtime")
        os.makedirs(self.runtime, mode=0o700)
        applications = os.path.join(self.data, "applications")
        for directory in (applications, self.config, self.container,
                          os.path.join(self.root, "system")):
            os.makedirs(directory)
        recorder = os.path.join(self.root, "record")
        with open(recorder, "w") as script:
            script.write(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{self.record}"\n')
        os.chmod(recorder, 0o755)
        if application:
            self._entry(applications, "tarnix.desktop", recorder, "")
        if scheme_handler:
            self._entry(applications, "tarnix-handler.desktop", recorder,
                        "MimeType=x-scheme-handler/tarnix;\n")
            with open(os.path.join(self.config, "mimeapps.list"), "w") as mime:
                mime.write("[Default Applications]\nx-scheme-handler/tarnix=tarnix-handler.desktop\n")
        shutil.copyfile(example_document(), self.document)

    @staticmethod
    def _entry(directory, name, command, extra):
        with open(os.path.join(directory, name), "w") as entry:
            entry.write("[Desktop Entry]\nType=Application\nName=Stand-in\n"
                        f"Exec={command} %u\n{extra}")

    def environment(self, display, scale=1):
        env = dict(os.environ)
        for key in ("WAYLAND_DISPLAY", "GDK_DPI_SCALE"):
            env.pop(key, None)
        env.update({
            "DISPLAY": display,
            "GDK_BACKEND": "x11",
            "GDK_SCALE": str(scale),
            "XDG_DATA_HOME": self.data,
            "XDG_DATA_DIRS": os.path.join(self.root, "system"),
            "XDG_CONFIG_HOME": self.config,
            "XDG_RUNTIME_DIR": self.runtime,
            # No session bus and no accessibility bus: nothing is started that outlives a test.
            "DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent",
            "NO_AT_BRIDGE": "1",
            "LC_ALL": "C.UTF-8",
        })
        # Under AddressSanitizer, the toolkit's own leaks are not the host's (and say nothing).
        suppressions = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan.supp")
        env["LSAN_OPTIONS"] = ":".join(filter(None, [env.get("LSAN_OPTIONS"),
                                                     f"suppressions={suppressions}",
                                                     "print_suppressions=0"]))
        return env

    def opened(self):
        if not os.path.exists(self.record):
            return []
        with open(self.record) as record:
            return record.read().splitlines()

    def replace_document(self, text):
        """Replaces the document by rename, as the Tarnix application writes it."""
        temporary = os.path.join(self.container, ".widget-snapshot.json.tmp")
        with open(temporary, "w") as out:
            out.write(text)
        os.rename(temporary, self.document)

    def rewrite_document(self, text):
        """Rewrites the document in place."""
        with open(self.document, "w") as out:
            out.write(text)

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Host:
    """The desktop host, run with --events; its events read as they come."""

    def __init__(self, scratch, display, arguments, scale=1, extra_env=None, env=None):
        env = env or scratch.environment(display, scale)
        env.update(extra_env or {})
        self.process = subprocess.Popen(
            [executable(), "--containers", scratch.containers, "desktop", "--events", *arguments],
            env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.events = []
        self._buffer = b""
        self._ended = None

    def pump(self, timeout):
        """Reads what the host printed within `timeout` seconds; False once it has ended."""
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

    def wait_ready(self, timeout=20):
        return self.wait_for(lambda e: e["event"] == "ready", timeout)

    def drawn_since(self, start, seconds):
        """The drawn events after index `start`, reading for `seconds`."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline and self.pump(deadline - time.monotonic()):
            pass
        return [e for e in self.events[start:] if e["event"] == "drawn"]

    def drawn_count(self, start, count, timeout=10, settle=0.3):
        """The drawn events after index `start`, once `count` of them came (or the timeout
        passed) and a moment after that, for any that should not have come."""
        drawn = lambda: [e for e in self.events[start:] if e["event"] == "drawn"]  # noqa: E731
        deadline = time.monotonic() + timeout
        while len(drawn()) < count and time.monotonic() < deadline:
            if not self.pump(deadline - time.monotonic()):
                break
        return self.drawn_since(start, settle)

    def frames(self):
        return {e["kind"]: e["frame"] for e in self.events if e["event"] == "placed"}

    def stop(self, sig=signal.SIGTERM, timeout=5):
        """Signals the host and answers its exit status and standard error."""
        if self._ended is not None:
            return self._ended
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            self.process.wait(timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        err = self.process.stderr.read().decode()
        self.process.stdout.close()
        self.process.stderr.close()
        self._ended = (self.process.returncode, err)
        return self._ended


def rgb(png, crop=None, flatten=False, background="black"):
    """The pixels of a PNG as RGB bytes, cropped to (x, y, w, h), transparency over the
    background (X without a compositor shows a transparent pixel as black)."""
    command = [CONVERT, png]
    if flatten:
        command += ["-background", background, "-flatten"]
    if crop:
        x, y, w, h = crop
        command += ["-crop", f"{w}x{h}+{x}+{y}", "+repage"]
    command += ["-depth", "8", "rgb:-"]
    return subprocess.run(command, check=True, capture_output=True, timeout=60).stdout


def screenshot(display, path):
    subprocess.run([IMPORT, "-display", display, "-window", "root", path], check=True,
                   timeout=60, capture_output=True)


def difference(a, b):
    """The share of pixels that differ by more than antialiasing does (any channel by more than
    64), and the mean difference of a channel."""
    if len(a) != len(b):
        return 1.0, 255.0
    far = 0
    total = 0
    for i in range(0, len(a), 3):
        d = max(abs(a[i] - b[i]), abs(a[i + 1] - b[i + 1]), abs(a[i + 2] - b[i + 2]))
        total += abs(a[i] - b[i]) + abs(a[i + 1] - b[i + 1]) + abs(a[i + 2] - b[i + 2])
        far += d > 64
    pixels = len(a) // 3
    return far / pixels, total / len(a)


def click(display, x, y, button=1):
    subprocess.run([XDOTOOL, "mousemove", str(x), str(y), "click", str(button)],
                   env=dict(os.environ, DISPLAY=display), check=True, timeout=30)


def tarnix(scratch, *arguments):
    """Runs a headless command of `tarnix-widgets` on the scratch container."""
    return subprocess.run([executable(), "--containers", scratch.containers, *arguments],
                          capture_output=True, text=True, timeout=60,
                          env=scratch.environment(":none"))


class Sway:
    """A headless sway (wlroots' headless backend, no input devices) offering layer-shell.
    sway refuses to run as root, so as root it runs as nobody; its socket stays reachable."""

    def __init__(self, width=1280, height=800):
        self.runtime = tempfile.mkdtemp(prefix="tarnix-sway-")
        config = os.path.join(self.runtime, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {width}x{height}\n")
        command = ["sway", "-c", config]
        if os.getuid() == 0:
            os.chown(self.runtime, 65534, 65534)
            command = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"] + command
        env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=self.runtime,
                   WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL)
        self.display = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline and self.process.poll() is None:
            sockets = [n for n in os.listdir(self.runtime)
                       if n.startswith("wayland-") and not n.endswith(".lock")]
            if sockets:
                self.display = sockets[0]
                break
            time.sleep(0.05)

    def environment(self, scratch):
        env = scratch.environment(":none")
        env.pop("DISPLAY")
        env.update({"GDK_BACKEND": "wayland", "WAYLAND_DISPLAY": self.display,
                    "XDG_RUNTIME_DIR": self.runtime})
        return env

    def command(self, *arguments):
        """A sway command through its IPC socket."""
        sockets = [n for n in os.listdir(self.runtime) if n.startswith("sway-ipc.")]
        subprocess.run(["swaymsg", "-s", os.path.join(self.runtime, sockets[0]), *arguments],
                       check=True, timeout=30, capture_output=True)

    def pointer(self, *commands):
        """Moves, presses and drags through the build's virtual-pointer tool (sway has no
        pointer device headless); commands as the tool reads them."""
        tool = os.path.join(os.path.dirname(executable()), "virtual-pointer")
        subprocess.run([tool, *[str(c) for c in commands]], check=True, timeout=60,
                       capture_output=True, env=dict(os.environ, WAYLAND_DISPLAY=self.display,
                                                     XDG_RUNTIME_DIR=self.runtime))

    def screenshot(self, path):
        subprocess.run(["grim", path], check=True, timeout=60, capture_output=True,
                       env=dict(os.environ, WAYLAND_DISPLAY=self.display,
                                XDG_RUNTIME_DIR=self.runtime))

    def stop(self):
        stop_process(self.process)
        shutil.rmtree(self.runtime, ignore_errors=True)
