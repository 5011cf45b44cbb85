"""The desktops the desktop host is tested on, each headless under its real compositor or window
manager: how each one starts, how the host starts in it as in that desktop's session, and how a
test clicks and drags there, takes a screenshot, opens the user's own window and asks which
window is active, where windows are and how they are stacked.

Every desktop has its own runtime directory, display and session bus; each stops as one
process group. A desktop that cannot start here raises `Unavailable` with the reason."""

import glob
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time

from desktop_harness import CONVERT, IMPORT, XDOTOOL, Xvfb, stop_process

TOOLS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "tools")
PYTHON = "/usr/bin/python3"
WIDTH, HEIGHT = 1280, 800
NOBODY = 65534
# The user window's colour (tools/user_window.py), as a screenshot shows it.
USER_COLOUR = (230, 26, 179)
# The root window's colour on the X servers, so that what lies below a widget is told apart.
ROOT_COLOUR = "#2a6f4e"


class Unavailable(Exception):
    """This desktop cannot run on this machine; the message says why."""


def virtual_pointer():
    return os.environ.get("TARNIX_VIRTUAL_POINTER", "")


def unprivileged(command):
    """The command as nobody when the tests run as root: the Wayland compositors refuse root
    (sway), or hide their privileged protocols from a client they cannot identify (KWin)."""
    if os.getuid() != 0:
        return command
    return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups", *command]


def private_directory(prefix):
    """A directory the compositor owns (nobody's, when the tests run as root), mode 0700."""
    path = tempfile.mkdtemp(prefix=prefix)
    if os.getuid() == 0:
        os.chown(path, NOBODY, NOBODY)
    return path


def wait_until(predicate, timeout, step=0.05):
    """The predicate's first true answer within the timeout, else its last answer."""
    deadline = time.monotonic() + timeout
    while True:
        answer = predicate()
        if answer or time.monotonic() >= deadline:
            return answer
        time.sleep(step)


def run(command, env=None, timeout=30, check=True):
    return subprocess.run(command, env=env, capture_output=True, text=True, timeout=timeout,
                          check=check)


class Session:
    """A process group the harness started (a compositor with its Xwayland and its bus, a window
    manager): its output goes to a log, and it stops as one."""

    def __init__(self, command, env, log):
        self.log = log
        with open(log, "ab") as out:
            self.process = subprocess.Popen(command, env=env, stdout=out, stderr=subprocess.STDOUT,
                                            stdin=subprocess.DEVNULL, start_new_session=True)

    def alive(self):
        return self.process.poll() is None

    def output(self):
        with open(self.log, errors="replace") as f:
            return f.read()

    def stop(self):
        if self.process.poll() is None:
            try:
                os.killpg(self.process.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            try:
                self.process.wait(5)
            except subprocess.TimeoutExpired:
                pass
        try:  # what is left of the group: an Xwayland, a bus
            os.killpg(self.process.pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
        self.process.wait()


class UserWindow:
    """The user's own window (tools/user_window.py): whether it is active, from its lines."""

    def __init__(self, env, title, size):
        self.title = title
        self.process = subprocess.Popen([PYTHON, os.path.join(TOOLS, "user_window.py"), title,
                                         size], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.DEVNULL)
        self.mapped = False
        self.is_active = False
        self._buffer = b""

    def _read(self, timeout):
        ready, _, _ = select.select([self.process.stdout], [], [], max(timeout, 0))
        if ready:
            chunk = os.read(self.process.stdout.fileno(), 4096)
            self._buffer += chunk
            while b"\n" in self._buffer:
                line, self._buffer = self._buffer.split(b"\n", 1)
                said = json.loads(line)
                self.mapped = self.mapped or said.get("mapped", False)
                self.is_active = said.get("active", self.is_active)
            return bool(chunk)
        return True

    def wait(self, what, timeout=10):
        """Reads the window's lines until `what` (a function of the window) holds."""
        deadline = time.monotonic() + timeout
        while not what(self):
            left = deadline - time.monotonic()
            if left <= 0 or not self._read(left):
                break
        return what(self)

    def active(self, settle=0.5):
        """Whether the window is active, after reading what it said within `settle` seconds."""
        deadline = time.monotonic() + settle
        while time.monotonic() < deadline and self._read(deadline - time.monotonic()):
            pass
        return self.is_active

    def close(self):
        stop_process(self.process)
        self.process.stdout.close()


class Desktop:
    """What every desktop answers. `x11_widgets`: the widgets are X11 windows there, so the X11
    behaviours apply (corners and their clicks, Show Desktop, workspaces, a window closed
    through the window manager), and the desktop tells their frames and stacking by title."""

    name = ""
    x11_widgets = False
    outputs = 1
    # The pointer moves by relative motion, as a mouse does, or to absolute positions, as a
    # tablet does, and the two reach a client differently.
    absolute_drags = False

    def __init__(self):
        self.sessions = []
        self.root = private_directory(f"tarnix-{self.name}-")

    def start(self):
        raise NotImplementedError

    def stop(self):
        for session in reversed(self.sessions):
            session.stop()
        shutil.rmtree(self.root, ignore_errors=True)

    def running(self):
        return all(s.alive() for s in self.sessions)

    def park_pointer(self):
        """The pointer to a corner no widget of the tests covers."""

    def state(self):
        """What a failure should say of the desktop: whether its processes still run, and the
        end of their output."""
        return "\n".join(f"{os.path.basename(s.log)}: "
                         f"{'running' if s.alive() else f'ended ({s.process.returncode})'}\n"
                         f"{s.output()[-1500:]}" for s in self.sessions)

    def spawn(self, command, env, name):
        session = Session(command, env, os.path.join(self.root, f"{name}.log"))
        self.sessions.append(session)
        return session

    def host_environment(self, scratch):
        """The host's environment in this desktop's session, with a runtime directory of the
        scratch user's own (one host per session is keyed by it)."""
        env = scratch.environment(":none")
        for key in ("DISPLAY", "WAYLAND_DISPLAY", "GDK_BACKEND", "XAUTHORITY"):
            env.pop(key, None)
        runtime = os.path.join(scratch.root, "runtime")
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env["XDG_RUNTIME_DIR"] = runtime
        env.update(self.session_environment())
        return env

    def session_environment(self):
        """What a client of this session finds in its environment."""
        raise NotImplementedError

    def open_window(self, title, size, env=None):
        """The user's window, `maximized` or of a size `WxH`, placed by the window manager."""
        window = UserWindow(dict(os.environ, **(env or self.user_window_environment())), title,
                            size)
        if not window.wait(lambda w: w.mapped):
            window.close()
            raise AssertionError(f"{self.name}: the user's window did not map")
        return window

    def user_window_environment(self):
        env = {k: v for k, v in self.session_environment().items()}
        env.setdefault("NO_AT_BRIDGE", "1")
        return env

    def move_window(self, title, x, y):
        raise NotImplementedError

    # Each of these answers None where the desktop cannot tell.
    def frame_of(self, title):
        return None

    def active_title(self):
        return None

    def stacking(self):
        """Window titles from the bottom up."""
        return None

    def screenshot(self, path):
        raise Unavailable(f"{self.name} gives no screenshot")

    def click(self, x, y):
        self.pointer("move", x, y, "click")

    def drag(self, x0, y0, x1, y1, steps, absolute=False):
        self.pointer("drag-absolute" if absolute else "drag", x0, y0, x1, y1, steps)

    def pointer(self, command, *numbers):
        raise NotImplementedError


# X11 -----------------------------------------------------------------------------------------

class X11Desktop(Desktop):
    """Xvfb with a window manager and, for some, a compositing manager."""

    x11_widgets = True

    def start(self):
        self.x = Xvfb(WIDTH, HEIGHT)
        self.display = self.x.display
        env = self.x_environment()
        run(["xsetroot", "-solid", ROOT_COLOUR], env=env)
        self.start_window_manager(env)
        if not wait_until(lambda: run(["wmctrl", "-m"], env, check=False).returncode == 0, 15):
            raise Unavailable(f"{self.name}: the window manager did not start:\n"
                              + self.sessions[-1].output())
        run(["wmctrl", "-n", "2"], env=env)
        wait_until(lambda: "Desktops: 2" in self.wm_state(), 5)

    def stop(self):
        super().stop()
        if hasattr(self, "x"):
            self.x.stop()

    def wm_state(self):
        answer = run(["xprop", "-root", "_NET_NUMBER_OF_DESKTOPS"], self.x_environment(),
                     check=False).stdout
        return "Desktops: " + answer.split("=")[-1].strip()

    def x_environment(self):
        return dict(os.environ, DISPLAY=self.display)

    def session_environment(self):
        return {"DISPLAY": self.display, "GDK_BACKEND": "x11"}

    def user_window_environment(self):
        return dict(super().user_window_environment(), XDG_RUNTIME_DIR=self.root)

    def xdotool(self, *arguments, check=True):
        return run([XDOTOOL, *arguments], self.x_environment(), check=check).stdout

    def window_ids(self, title):
        return self.xdotool("search", "--name", f"^{title}$", check=False).split()

    def move_window(self, title, x, y):
        # Until the window manager, which may place a window as it maps, has it there.
        def moved():
            for window in self.window_ids(title):
                self.xdotool("windowmove", window, str(x), str(y))
            frame = self.frame_of(title)
            return frame is not None and abs(frame[0] - x) < 40 and abs(frame[1] - y) < 40

        wait_until(moved, 5, step=0.2)

    def frame_of(self, title):
        ids = self.window_ids(title)
        if not ids:
            return None
        info = run(["xwininfo", "-id", ids[0]], self.x_environment()).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return [int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"])]

    def viewable(self, title):
        ids = self.window_ids(title)
        return bool(ids) and "IsViewable" in run(["xwininfo", "-id", ids[0]],
                                                  self.x_environment()).stdout

    def _name(self, window):
        answer = run(["xprop", "-id", window, "_NET_WM_NAME", "WM_NAME"], self.x_environment(),
                     check=False).stdout
        for line in answer.splitlines():
            if "=" in line:
                return line.split("=", 1)[1].strip().strip('"')
        return ""

    def active_title(self):
        """The title of the window with the keyboard focus (xfwm4 leaves _NET_ACTIVE_WINDOW
        unset for a window it did not activate itself)."""
        return self.xdotool("getwindowfocus", "getwindowname", check=False).strip()

    def stacking(self):
        answer = run(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], self.x_environment(),
                     check=False).stdout
        if "#" not in answer:
            return []
        return [self._name(w.strip()) for w in answer.split("#", 1)[1].split(",")]

    def workspace(self):
        answer = run(["xprop", "-root", "_NET_CURRENT_DESKTOP"], self.x_environment(),
                     check=False).stdout
        return int(answer.split("=")[-1]) if "=" in answer else None

    def root_id(self):
        info = run(["xwininfo", "-root"], self.x_environment()).stdout
        return int(info.split("Window id:")[1].split()[0], 16)

    def window_under(self, x, y):
        """The window the pointer is over at x,y (as the X server hands it a click)."""
        answer = self.xdotool("mousemove", str(x), str(y), "getmouselocation", "--shell")
        return int(dict(line.split("=") for line in answer.split())["WINDOW"])

    def screenshot(self, path):
        run([IMPORT, "-display", self.display, "-window", "root", path], timeout=60)

    def wmctrl(self, *arguments):
        run(["wmctrl", *arguments], self.x_environment())

    def click(self, x, y):
        self.xdotool("mousemove", str(x), str(y), "click", "1")

    def park_pointer(self):
        self.xdotool("mousemove", str(WIDTH - 2), str(HEIGHT - 2))

    def drag(self, x0, y0, x1, y1, steps, absolute=False):
        motions = []
        for i in range(1, steps + 1):
            motions += ["mousemove", str(round(x0 + (x1 - x0) * i / steps)),
                        str(round(y0 + (y1 - y0) * i / steps)), "sleep", "0.03"]
        self.xdotool("mousemove", str(x0), str(y0), "mousedown", "1", "sleep", "0.03",
                     *motions, "mouseup", "1")


class Openbox(X11Desktop):
    name = "openbox"
    compositor = False

    def start_window_manager(self, env):
        config = os.path.join(self.root, "config")
        os.makedirs(config, exist_ok=True)
        self.spawn(["openbox", "--sm-disable"], dict(env, XDG_CONFIG_HOME=config, HOME=self.root),
                   "openbox")
        if self.compositor:
            wait_until(lambda: run(["wmctrl", "-m"], env, check=False).returncode == 0, 15)
            self.spawn(["xcompmgr"], env, "xcompmgr")
            time.sleep(0.5)  # it has claimed the screen once it has painted it


class OpenboxComposited(Openbox):
    name = "openbox-xcompmgr"
    compositor = True


class Xfwm4(X11Desktop):
    name = "xfwm4"
    compositor = "off"

    def start_window_manager(self, env):
        # xfwm4 reads its settings through xfconf, which its own session bus starts.
        home = os.path.join(self.root, "home")
        os.makedirs(home, exist_ok=True)
        self.spawn(["dbus-run-session", "--", "xfwm4", f"--compositor={self.compositor}",
                    "--sm-client-disable"],
                   dict(env, HOME=home, XDG_CONFIG_HOME=os.path.join(home, ".config")), "xfwm4")


class Xfwm4Composited(Xfwm4):
    name = "xfwm4-compositor"
    compositor = "on"


# Wayland -------------------------------------------------------------------------------------

class WaylandDesktop(Desktop):
    """A Wayland compositor run as nobody in a runtime directory of its own; its socket is
    handed to clients by absolute path, so each client keeps a runtime directory of its own."""

    socket = "wayland-0"
    absolute_drags = True

    def wayland_display(self):
        return os.path.join(self.root, self.socket)

    def wait_for_socket(self, session, timeout=20):
        if not wait_until(lambda: os.path.exists(self.wayland_display()) or not session.alive(),
                          timeout) or not session.alive():
            raise Unavailable(f"{self.name} did not start:\n{session.output()[-2000:]}")

    def compositor_client_environment(self):
        """The environment of the harness's own clients of the compositor (as nobody)."""
        return dict(os.environ, WAYLAND_DISPLAY=self.wayland_display(), XDG_RUNTIME_DIR=self.root,
                    HOME=self.root)

    def user_window_environment(self):
        return dict(super().user_window_environment(), XDG_RUNTIME_DIR=self.root)

    def park_pointer(self):
        self.pointer("move", WIDTH - 2, HEIGHT - 2)

    def pointer(self, *arguments):
        """One virtual pointer for the desktop's whole run, fed a line a command: a pointer
        device that comes and goes makes the compositor look again at what lies under it (and
        sway 1.7 can crash doing that)."""
        if not os.access(virtual_pointer(), os.X_OK):
            raise Unavailable("virtual-pointer is not built (TARNIX_VIRTUAL_POINTER)")
        device = getattr(self, "device", None)
        if device is None or device.poll() is not None:
            device = self.device = subprocess.Popen(
                unprivileged([virtual_pointer(), "-"]), env=self.compositor_client_environment(),
                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        line = " ".join(a if isinstance(a, str) else str(round(a)) for a in arguments)
        device.stdin.write(line + "\n")
        device.stdin.flush()
        answer = device.stdout.readline().strip()
        if answer != "ok":
            raise AssertionError(f"{self.name}: virtual-pointer {line}: {answer or 'ended'}")

    def stop(self):
        device = getattr(self, "device", None)
        if device is not None:
            device.stdin.close()
            stop_process(device)
            device.stdout.close()
        super().stop()


class Sway(WaylandDesktop):
    """sway's headless backend with two outputs side by side; no input device but the
    virtual pointer."""

    name = "sway"
    outputs = 2

    def start(self):
        if not shutil.which("sway"):
            raise Unavailable("sway is not installed")
        config = os.path.join(self.root, "config")
        with open(config, "w") as f:
            f.write(f"output HEADLESS-1 resolution {WIDTH}x{HEIGHT} position 0 0\n"
                    f"output HEADLESS-2 resolution {WIDTH}x{HEIGHT} position {WIDTH} 0\n"
                    "default_border none\nxwayland disable\n"
                    'for_window [title="beside$"] floating enable\n')
        os.chmod(config, 0o644)
        env = dict(os.environ, XDG_RUNTIME_DIR=self.root, HOME=self.root,
                   WLR_BACKENDS="headless", WLR_HEADLESS_OUTPUTS="2",
                   WLR_LIBINPUT_NO_DEVICES="1", WLR_RENDERER="pixman")
        for key in ("DISPLAY", "WAYLAND_DISPLAY"):
            env.pop(key, None)
        session = self.spawn(unprivileged(["sway", "-c", config]), env, "sway")

        def socket():  # sway names its socket itself
            names = [n for n in os.listdir(self.root)
                     if n.startswith("wayland-") and not n.endswith(".lock")]
            return names[0] if names else not session.alive()

        found = wait_until(socket, 20)
        if not isinstance(found, str):
            raise Unavailable(f"sway did not start:\n{session.output()[-2000:]}")
        self.socket = found
        wait_until(lambda: glob.glob(os.path.join(self.root, "sway-ipc.*")), 10)

    def session_environment(self):
        return {"WAYLAND_DISPLAY": self.wayland_display()}

    def swaymsg(self, *arguments, check=True):
        sockets = glob.glob(os.path.join(self.root, "sway-ipc.*"))
        answer = run(["swaymsg", "-s", sockets[0], *arguments], check=check)
        return answer.stdout if check else answer.returncode

    def tree(self):
        return json.loads(self.swaymsg("-t", "get_tree", "-r"))

    def _views(self, node=None):
        node = node or self.tree()
        for child in node.get("nodes", []) + node.get("floating_nodes", []):
            if child.get("type") in ("con", "floating_con") and child.get("name") is not None \
                    and not child.get("nodes"):
                yield child
            yield from self._views(child)

    def move_window(self, title, x, y):
        # Once the window is floating (its rule applies as it maps).
        command = f'[title="^{title}$"] move absolute position {x} {y}'
        wait_until(lambda: self.swaymsg(command, check=False) == 0, 5)

    def frame_of(self, title):
        for view in self._views():
            if view["name"] == title:
                r = view["rect"]
                return [r["x"], r["y"], r["width"], r["height"]]
        return None

    def active_title(self):
        for view in self._views():
            if view.get("focused"):
                return view["name"]
        return ""

    def screenshot(self, path):
        run(["grim", path], env=self.compositor_client_environment(), timeout=60)


class KWin(WaylandDesktop):
    """KWin's virtual backend with Xwayland, as a Plasma session has it. Clicks through its
    fake input; windows asked about through KWin scripts over its D-Bus; screenshots through
    its ScreenShot2 interface."""

    name = "kwin"
    # The widgets go through KWin's Xwayland, where a click never activates them.
    x11_widgets = True

    def start(self):
        if not shutil.which("kwin_wayland"):
            raise Unavailable("kwin_wayland is not installed")
        # The packaged binary carries a file capability that a sandbox may refuse to execute;
        # a plain copy of it runs.
        binary = os.path.join(self.root, "kwin_wayland")
        shutil.copyfile(shutil.which("kwin_wayland"), binary)
        os.chmod(binary, 0o755)
        # KWin starts this once Xwayland is up: it tells the harness the session's display and
        # bus, and lets root (the host) in to an X server of nobody's.
        report = os.path.join(self.root, "report")
        self.session_file = os.path.join(self.root, "session-env")
        with open(report, "w") as f:
            f.write("#!/bin/sh\nxhost +si:localuser:root >/dev/null 2>&1\n"
                    f'env > "{self.session_file}.tmp" && mv "{self.session_file}.tmp" '
                    f'"{self.session_file}"\n')
        os.chmod(report, 0o755)
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.root,
               "XDG_RUNTIME_DIR": self.root, "KWIN_WAYLAND_NO_PERMISSION_CHECKS": "1",
               "KWIN_SCREENSHOT_NO_PERMISSION_CHECKS": "1", "LC_ALL": "C.UTF-8"}
        session = self.spawn(unprivileged(
            ["dbus-run-session", "--", binary, "--virtual", "--xwayland", "--width", str(WIDTH),
             "--height", str(HEIGHT), "--socket", self.socket, report]), env, "kwin")
        if not wait_until(lambda: os.path.exists(self.session_file) or not session.alive(), 30) \
                or not session.alive():
            raise Unavailable(f"kwin did not start:\n{session.output()[-2000:]}")
        with open(self.session_file) as f:
            found = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        self.display = found["DISPLAY"]
        self.bus = found["DBUS_SESSION_BUS_ADDRESS"]
        self.scripts = 0
        run(["wmctrl", "-n", "2"], self.x_environment(), check=False)

    def session_environment(self):
        return {"WAYLAND_DISPLAY": self.wayland_display(), "DISPLAY": self.display}

    def user_window_environment(self):
        return dict(super().user_window_environment(), GDK_BACKEND="wayland")

    def open_window(self, title, size):
        if size != "desktop":
            return super().open_window(title, size)
        # GTK on Wayland has no way to ask KWin for a desktop window (KWin takes it for a
        # normal one): the icons window goes through Xwayland, a DESKTOP-type window there.
        return super().open_window(
            title, size, dict(super().user_window_environment(), GDK_BACKEND="x11"))

    def x_environment(self):
        return dict(os.environ, DISPLAY=self.display)

    # The X11 side is asked as on any X server; frames, stacking and the active window are
    # KWin's own answers.
    wmctrl = X11Desktop.wmctrl
    workspace = X11Desktop.workspace
    viewable = X11Desktop.viewable
    window_ids = X11Desktop.window_ids
    xdotool = X11Desktop.xdotool

    def bus_environment(self):
        return dict(self.compositor_client_environment(), DBUS_SESSION_BUS_ADDRESS=self.bus)

    def script(self, body):
        """Runs a KWin script; answers what it printed as its answer (JSON)."""
        self.scripts += 1
        name = f"tarnix{self.scripts}"
        marker = f"TARNIX-ANSWER-{self.scripts}"
        path = os.path.join(self.root, name + ".js")
        with open(path, "w") as f:
            f.write(f"var answer = (function() {{ {body} }})();\n"
                    f'print("{marker} " + JSON.stringify(answer === undefined ? null : answer));\n')
        os.chmod(path, 0o644)
        env = self.bus_environment()
        gdbus = ["gdbus", "call", "--session", "--dest", "org.kde.KWin"]
        loaded = run(unprivileged(gdbus + ["--object-path", "/Scripting", "--method",
                                           "org.kde.kwin.Scripting.loadScript", path, name]), env)
        number = "".join(c for c in loaded.stdout if c.isdigit())
        run(unprivileged(gdbus + ["--object-path", f"/{number}", "--method",
                                  "org.kde.kwin.Script.run"]), env)
        prefix = f"js: {marker} "

        def answer():
            for line in self.sessions[0].output().splitlines():
                if line.startswith(prefix):
                    return line[len(prefix):]
            return None

        text = wait_until(answer, 5)
        run(unprivileged(gdbus + ["--object-path", "/Scripting", "--method",
                                  "org.kde.kwin.Scripting.unloadScript", name]), env, check=False)
        if text is None:
            raise AssertionError(f"kwin: the script gave no answer:\n{body}")
        return json.loads(text)

    WINDOWS = ("return workspace.clientList().map(function (w) { return {caption: w.caption, "
               "x: w.x, y: w.y, width: w.width, height: w.height, stack: w.stackingOrder, "
               "active: w.active}; });")

    def windows(self):
        return self.script(self.WINDOWS)

    def move_window(self, title, x, y):
        self.script("workspace.clientList().forEach(function (w) { if (w.caption == "
                    f"{json.dumps(title)}) w.frameGeometry = {{x: {x}, y: {y}, "
                    "width: w.width, height: w.height}; });")

    def frame_of(self, title):
        for w in self.windows():
            if w["caption"] == title:
                return [w["x"], w["y"], w["width"], w["height"]]
        return None

    def active_title(self):
        return self.script("var a = workspace.activeClient; return a ? a.caption : '';")

    def stacking(self):
        return [w["caption"] for w in sorted(self.windows(), key=lambda w: w["stack"])]

    def screenshot(self, path):
        raw = os.path.join(self.root, "screenshot.raw")
        run(unprivileged([PYTHON, os.path.join(TOOLS, "kwin_screenshot.py"), raw]),
            self.bus_environment(), timeout=60)
        with open(raw, "rb") as f:
            size = f.readline().split()
            pixels = f.read()
        os.remove(raw)
        subprocess.run([CONVERT, "-size", f"{int(size[0])}x{int(size[1])}", "-depth", "8",
                        "bgra:-", path], input=pixels, check=True, timeout=60,
                       capture_output=True)


class Mutter(WaylandDesktop):
    """mutter 43 headless with Xwayland, as a GNOME session runs it: its clients find both
    WAYLAND_DISPLAY and DISPLAY. The pointer is its remote-desktop interface; windows are
    asked about through Xwayland, where the X11 surfaces live."""

    name = "mutter"
    absolute_drags = False  # its remote desktop moves the pointer by relative motion only
    # GNOME offers no layer-shell: the widgets are X11 windows through Xwayland.
    x11_widgets = True

    def start(self):
        if not shutil.which("mutter"):
            raise Unavailable("mutter is not installed")
        self.bus_file = os.path.join(self.root, "bus")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.root,
               "XDG_RUNTIME_DIR": self.root, "LC_ALL": "C.UTF-8"}
        session = self.spawn(unprivileged(
            ["dbus-run-session", "--", "sh", "-c",
             f'echo "$DBUS_SESSION_BUS_ADDRESS" > "{self.bus_file}"; exec mutter --headless '
             f'--wayland --virtual-monitor {WIDTH}x{HEIGHT} --wayland-display {self.socket}']),
            env, "mutter")

        # mutter takes the first free X display and says which.
        def display():
            for line in session.output().splitlines():
                if "Using public X11 display" in line:
                    return line.split("display", 1)[1].split(",")[0].strip()
            return None if session.alive() else "gone"

        self.display = wait_until(display, 30)
        if self.display in (None, "gone") or not os.path.exists(self.wayland_display()):
            raise Unavailable(f"mutter did not start:\n{session.output()[-2000:]}")
        auth = glob.glob(os.path.join(self.root, ".mutter-Xwaylandauth.*"))
        self.xauthority = auth[0] if auth else ""
        with open(self.bus_file) as f:
            self.bus = f.read().strip()
        # Xwayland is ready once the window manager answers on it.
        wait_until(lambda: run(["wmctrl", "-m"], self.x_environment(), check=False).returncode
                   == 0, 15)
        run(["wmctrl", "-n", "2"], self.x_environment(), check=False)

    def session_environment(self):
        return {"WAYLAND_DISPLAY": self.wayland_display(), "DISPLAY": self.display,
                "XAUTHORITY": self.xauthority}

    def user_window_environment(self):
        # The user's window is an X11 one, so that its place and stacking can be asked about
        # on Xwayland beside the widgets'.
        return dict(super().user_window_environment(), GDK_BACKEND="x11")

    def x_environment(self):
        return dict(os.environ, DISPLAY=self.display, XAUTHORITY=self.xauthority)

    # Windows are asked about as on any X server.
    wmctrl = X11Desktop.wmctrl
    workspace = X11Desktop.workspace
    viewable = X11Desktop.viewable
    frame_of = X11Desktop.frame_of
    window_ids = X11Desktop.window_ids
    move_window = X11Desktop.move_window
    xdotool = X11Desktop.xdotool
    _name = X11Desktop._name
    active_title = X11Desktop.active_title
    stacking = X11Desktop.stacking

    def screenshot(self, path):
        raise Unavailable("mutter without gnome-shell gives no screenshot")

    def pointer(self, *arguments):
        run(unprivileged([PYTHON, os.path.join(TOOLS, "remote_pointer.py"),
                          *(a if isinstance(a, str) else str(round(a)) for a in arguments)]),
            dict(self.compositor_client_environment(), DBUS_SESSION_BUS_ADDRESS=self.bus))


DESKTOPS = {d.name: d for d in (Openbox, OpenboxComposited, Xfwm4, Xfwm4Composited, Mutter, KWin,
                                Sway)}
