#!/usr/bin/python3
"""The desktop widgets as a screen reader reads them through AT-SPI, and as the keyboard uses
them: the desktop host on a private X server, with this session's bus (run under
dbus-run-session) and an accessibility bus of the test's own, read with Debian's pyatspi."""

import json
import os
import shutil
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import (IMPORT, XDOTOOL, Host, Scratch, Sway, Xvfb,  # noqa: E402
                             stop_process, tarnix)

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

# The three widgets of the bundled example, where the tests place them.
PLACES = {
    "TarnixActiveAgentsWidget": ("medium", (40, 40)),
    "TarnixTodayStatsWidget": ("medium", (40, 260)),
    "TarnixNeedsAttentionWidget": ("large", (440, 40)),
}
NAMES = {
    "TarnixActiveAgentsWidget": "Tarnix Agents",
    "TarnixTodayStatsWidget": "Tarnix Today",
    "TarnixNeedsAttentionWidget": "Tarnix Attention",
}
STATUS_WORDS = {"green": "done", "red": "needs review", "cyan": "running", "yellow": "other"}
ACCENT = (10, 132, 255)  # the dark appearance's accent colour, the focus ring's

pyatspi = None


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
        while time.monotonic() < deadline and self.process.poll() is None:
            answer = subprocess.run(
                ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                 "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                 "string:org.a11y.Bus"], capture_output=True, text=True, timeout=10)
            if answer.returncode == 0 and "boolean true" in answer.stdout:
                return
            time.sleep(0.1)
        self.stop()
        raise RuntimeError("the accessibility bus did not start")

    def stop(self):
        stop_process(self.process)


def setUpModule():
    global pyatspi, XSERVER, BUS
    XSERVER = Xvfb()
    try:
        BUS = AccessibilityBus(XSERVER.display)
    except Exception:
        XSERVER.stop()
        raise
    # pyatspi finds the accessibility bus as it is imported, so only once the bus is up.
    import pyatspi as module
    pyatspi = module


def tearDownModule():
    BUS.stop()
    XSERVER.stop()


def children(accessible):
    return [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]


def links_of(area):
    return [c for c in children(area) if c.getRole() == pyatspi.ROLE_LINK]


def extents(accessible, coords=None):
    box = accessible.queryComponent().getExtents(
        pyatspi.DESKTOP_COORDS if coords is None else coords)
    return (box.x, box.y, box.width, box.height)


def inside(inner, outer, slack=0.5):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack
            and inner[0] + inner[2] <= outer[0] + outer[2] + slack
            and inner[1] + inner[3] <= outer[1] + outer[3] + slack)


def rounded(value):
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


def screen_extents(frame, origin):
    """A frame in points from the widget's corner as the screen rectangle it covers."""
    x, y, w, h = frame
    left, top = rounded(origin[0] + x), rounded(origin[1] + y)
    return (left, top, rounded(origin[0] + x + w) - left, rounded(origin[1] + y + h) - top)


def pixels(display, x, y, width, height):
    """The screen's pixels in a rectangle, as rows of (red, green, blue)."""
    raw = subprocess.run([IMPORT, "-display", display, "-window", "root", "-crop",
                          f"{width}x{height}+{x}+{y}", "+repage", "-depth", "8", "rgb:-"],
                         capture_output=True, check=True, timeout=60).stdout
    return [[tuple(raw[(row * width + column) * 3:(row * width + column) * 3 + 3])
             for column in range(width)] for row in range(height)]


def xdotool(*arguments):
    return subprocess.run([XDOTOOL, *arguments], env=dict(os.environ, DISPLAY=XSERVER.display),
                          capture_output=True, text=True, check=True, timeout=30).stdout


class WidgetCase(unittest.TestCase):
    """A scratch user and the host with the three widgets for each test."""
    SCALE = 1

    def setUp(self):
        self.scratch = Scratch()
        env = self.scratch.environment(XSERVER.display, self.SCALE)
        # This test's session and accessibility buses, which the harness otherwise keeps away.
        env.pop("NO_AT_BRIDGE", None)
        env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        places = []
        for kind, (family, (x, y)) in PLACES.items():
            places += ["--place", f"{kind}:{family}@{x},{y}"]
        self.host = Host(self.scratch, XSERVER.display, places, env=env)
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)

    def tearDown(self):
        status, err = self.host.stop()
        self.scratch.remove()
        self.assertEqual(status, 0, err)

    def frames(self, timeout=15):
        """The widgets' accessible frames by name, once all three are on the bus."""
        pid = self.host.process.pid
        deadline = time.monotonic() + timeout
        while True:
            found = {}
            for app in children(pyatspi.Registry.getDesktop(0)):
                if app is not None and app.get_process_id() == pid:
                    found.update({frame.name: frame for frame in children(app)})
            if len(found) >= len(PLACES) or time.monotonic() > deadline:
                return found
            time.sleep(0.2)

    def area(self, kind):
        [area] = children(self.frames()[NAMES[kind]])
        return area

    def dump(self, kind):
        answer = tarnix(self.scratch, "layout", "--kind", kind, "--family", PLACES[kind][0])
        self.assertEqual(answer.returncode, 0, answer.stderr)
        return json.loads(answer.stdout)

    def origin(self, kind):
        return self.host.frames()[kind][:2]

    def opened_through_the_application(self, start):
        """The URL a step opened: the host's event and the stand-in application's record."""
        event = self.host.wait_for(lambda e: e["event"] in ("opened", "refused"), start=start)
        self.assertIsNotNone(event, "nothing was opened")
        self.assertEqual(event["event"], "opened", event)
        self.assertEqual(event["via"], "application")
        deadline = time.monotonic() + 10
        while event["url"] not in self.scratch.opened() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertEqual(self.scratch.opened()[-1:], [event["url"]])
        return event["url"]


class Tree(WidgetCase):
    def test_windows_are_frames_named_by_display_name_described_by_title(self):
        frames = self.frames()
        self.assertEqual(sorted(frames), sorted(NAMES.values()))
        for kind, name in NAMES.items():
            dump = self.dump(kind)
            title = next(n["text"] for n in dump["nodes"] if n["type"] == "text" and n["text"])
            self.assertEqual(frames[name].getRole(), pyatspi.ROLE_FRAME)
            self.assertEqual(frames[name].description, title)
            self.assertEqual(extents(frames[name]), (*self.origin(kind), *dump["size"]))

    def test_every_link_is_named_by_its_texts_at_its_frame_with_its_url(self):
        for kind in ("TarnixActiveAgentsWidget", "TarnixNeedsAttentionWidget"):
            with self.subTest(kind=kind):
                nodes = self.dump(kind)["nodes"]
                origin = self.origin(kind)
                links = links_of(self.area(kind))
                drawn = [i for i, n in enumerate(nodes) if n["type"] == "link"]
                self.assertGreater(len(drawn), 1)
                self.assertEqual(len(links), len(drawn))
                for link, at in zip(links, drawn):
                    node = nodes[at]
                    label = [n for n in nodes[at + 1:] if inside(n["frame"], node["frame"])]
                    texts = [n for n in label if n["type"] == "text" and n["text"]]
                    self.assertEqual(link.name, ", ".join(n["text"] for n in texts))
                    self.assertEqual(link.queryHyperlink().getURI(0), node["url"])
                    self.assertEqual(extents(link), screen_extents(node["frame"], origin))
                    self.assertEqual(extents(link, pyatspi.WINDOW_COORDS),
                                     screen_extents(node["frame"], (0, 0)))
                    self.assertEqual(link.queryAction().getName(0), "click")
                    self.check_label(link, label, origin)

    def check_label(self, link, label, origin):
        """A link's children: its dot in words, then each text in full, at its frame."""
        parts = [n for n in label if n["type"] == "circle" or (n["type"] == "text" and n["text"])]
        shown = children(link)
        self.assertEqual(len(shown), len(parts))
        for child, node in zip(shown, parts):
            self.assertEqual(extents(child), screen_extents(node["frame"], origin))
            if node["type"] == "circle":
                self.assertEqual(child.getRole(), pyatspi.ROLE_IMAGE)
                self.assertEqual(child.name, STATUS_WORDS[node["color"]])
                self.assertEqual(link.description, child.name)
                continue
            self.assertEqual(child.getRole(), pyatspi.ROLE_LABEL)
            self.assertEqual(child.name, node["text"])
            cut = child.getState().contains(pyatspi.STATE_TRUNCATED)
            self.assertEqual(cut, node["truncated"], node["text"])
            self.assertEqual(child.description, "cut" if node["truncated"] else "")
            if node["truncated"]:
                self.assertEqual(child.getAttributes(), ["truncated:true"])

    def test_the_example_reads_as_a_screen_reader_should(self):
        # Read from the tree as a whole: rows with their status, a cut title given in full,
        # counters with their labels.
        agents = [(c.getRoleName(), c.name, c.description)
                  for c in children(self.area("TarnixActiveAgentsWidget"))]
        self.assertEqual(agents[0], ("label", "Active Agents", ""))
        self.assertEqual([a[2] for a in agents[1:]], ["running", "needs review", "done"])
        self.assertTrue(agents[2][1].startswith(
            "Summarise this week's customer interviews and draft the findings memo for the "
            "product review on Friday, Draft ready"), agents[2][1])
        kind = "TarnixTodayStatsWidget"
        stats = children(self.area(kind))
        self.assertEqual([c.name for c in stats],
                         ["Today", "11 Agent tasks", "6 Completed", "23 Voice", "5 Needs review"])
        texts = [n for n in self.dump(kind)["nodes"] if n["type"] == "text"]
        number, label = texts[1]["frame"], texts[2]["frame"]
        union = [min(number[0], label[0]), min(number[1], label[1])]
        union += [max(number[0] + number[2], label[0] + label[2]) - union[0],
                  max(number[1] + number[3], label[1] + label[3]) - union[1]]
        self.assertEqual(extents(stats[1]), screen_extents(union, self.origin(kind)))

    def test_a_links_action_opens_its_url_in_the_application_as_a_tap_does(self):
        link = links_of(self.area("TarnixNeedsAttentionWidget"))[1]
        url = link.queryHyperlink().getURI(0)
        start = len(self.host.events)
        self.assertTrue(link.queryAction().doAction(0))
        self.assertEqual(self.opened_through_the_application(start), url)

    def test_a_document_change_shows_the_new_texts_and_says_what_changed(self):
        from gi.repository import GLib
        said = []
        pid = self.host.process.pid

        def listener(event):
            # Read at once: an event of a program gone (an earlier test's) has no source left.
            try:
                if event.source.get_process_id() == pid:
                    said.append((event.type, event.source.name))
            except GLib.Error:
                pass

        events = ("object:children-changed", "object:property-change:accessible-name",
                  "object:property-change:accessible-description")
        pyatspi.Registry.registerEventListener(listener, *events)
        renamed = "Write the release notes, Step 4 of 7: updating CSV writer tests"
        try:
            # The widgets' toolkit learns of the listener through the registry.
            self.pump(GLib, 0.5)
            with open(self.scratch.document) as original:
                document = json.load(original)
            document["activeAgents"] = document["activeAgents"][:1]
            document["activeAgents"][0]["title"] = "Write the release notes"
            document["activeAgents"][0]["status"] = "Done"
            document["todayStats"]["agentTasksCreated"] = 12
            start = len(self.host.events)
            self.scratch.replace_document(json.dumps(document))
            self.assertIsNotNone(self.host.wait_for(
                lambda e: e["event"] == "drawn" and e["kind"] == "TarnixActiveAgentsWidget",
                start=start))
            deadline = time.monotonic() + 15
            while time.monotonic() < deadline:
                self.pump(GLib, 0.2)
                if (("object:property-change:accessible-name", renamed) in said
                        and ("object:children-changed:remove", "") in said):
                    break
        finally:
            pyatspi.Registry.deregisterEventListener(listener, *events)
        # The first row stays (the same agent), renamed and with its new status; the rows
        # of the agents gone are removed from the area.
        self.assertIn(("object:property-change:accessible-name", renamed), said)
        self.assertIn(("object:property-change:accessible-description", renamed), said)
        self.assertIn(("object:children-changed:remove", ""), said)
        rows = [(c.name, c.description) for c in children(self.area("TarnixActiveAgentsWidget"))]
        self.assertEqual(rows[1:], [(renamed, "done")])
        stats = self.area("TarnixTodayStatsWidget")
        self.assertIn("12 Agent tasks", [c.name for c in children(stats)])

    @staticmethod
    def pump(glib, seconds):
        """Runs the main loop that delivers AT-SPI events to this test for `seconds`."""
        context = glib.MainContext.default()
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if not context.iteration(False):
                time.sleep(0.02)


class Scale(WidgetCase):
    SCALE = 2

    def test_at_scale_two_extents_stay_in_the_frames_units(self):
        # GTK gives a window's extents in logical pixels at any scale; its contents follow.
        kind = "TarnixNeedsAttentionWidget"
        x, y, _, _ = extents(self.frames()[NAMES[kind]])
        drawn = [n for n in self.dump(kind)["nodes"] if n["type"] == "link"]
        self.assertEqual([extents(link) for link in links_of(self.area(kind))],
                         [screen_extents(n["frame"], (x, y)) for n in drawn])


class Keyboard(WidgetCase):
    def test_tab_twice_and_enter_opens_the_second_link(self):
        kind = "TarnixNeedsAttentionWidget"
        [window] = xdotool("search", "--name", f"^{NAMES[kind]}$").split()
        links = links_of(self.area(kind))
        self.assertFalse(self.ringed(links[1]))
        # Focused as the desktop's keys for desktop windows focus it, then Tab twice.
        xdotool("windowfocus", "--sync", window)
        xdotool("key", "--delay", "50", "Tab", "Tab")
        deadline = time.monotonic() + 10
        while not links[1].getState().contains(pyatspi.STATE_FOCUSED):
            self.assertLess(time.monotonic(), deadline, "the second link never had the focus")
            time.sleep(0.1)
        self.assertFalse(links[0].getState().contains(pyatspi.STATE_FOCUSED))
        deadline = time.monotonic() + 10
        while not self.ringed(links[1]):
            self.assertLess(time.monotonic(), deadline, "no ring around the focused link")
            time.sleep(0.1)
        self.assertFalse(self.ringed(links[0]))
        start = len(self.host.events)
        xdotool("key", "Return")
        self.assertEqual(self.opened_through_the_application(start),
                         links[1].queryHyperlink().getURI(0))
        # Shift+Tab back to the first, and Space opens that one.
        start = len(self.host.events)
        xdotool("key", "--delay", "50", "shift+Tab", "space")
        self.assertEqual(self.opened_through_the_application(start),
                         links[0].queryHyperlink().getURI(0))

    def test_an_assistive_technologys_grab_focus_gives_the_widget_the_keyboard(self):
        kind = "TarnixNeedsAttentionWidget"

        def focused():  # xdotool fails where the keyboard follows the pointer (no window)
            return subprocess.run([XDOTOOL, "getwindowfocus"], capture_output=True, text=True,
                                  env=dict(os.environ, DISPLAY=XSERVER.display),
                                  timeout=30).stdout.strip()
        [window] = xdotool("search", "--name", f"^{NAMES[kind]}$").split()
        had = focused()
        self.assertNotEqual(had, window)
        self.assertTrue(self.frames()[NAMES[kind]].queryComponent().grabFocus())
        deadline = time.monotonic() + 10
        while focused() != window:
            self.assertLess(time.monotonic(), deadline, "the widget never had the keyboard")
            time.sleep(0.05)
        links = links_of(self.area(kind))
        xdotool("key", "Tab")
        deadline = time.monotonic() + 10
        while not links[0].getState().contains(pyatspi.STATE_FOCUSED):
            self.assertLess(time.monotonic(), deadline, "the first link never had the focus")
            time.sleep(0.1)
        xdotool("key", "Escape")
        deadline = time.monotonic() + 10
        while focused() != had:
            self.assertLess(time.monotonic(), deadline, "the keyboard was not given back")
            time.sleep(0.05)

    @staticmethod
    def ringed(link):
        """Whether the ring is drawn above the link: a row in the accent colour, a few points
        over its top edge, along the middle half of the link."""
        x, y, width, _ = extents(link)
        rows = pixels(XSERVER.display, x + width // 4, y - 6, width // 2, 6)

        def near(pixel):
            return max(abs(a - b) for a, b in zip(pixel, ACCENT)) <= 24
        return any(all(near(pixel) for pixel in row) for row in rows)


class OnALayerSurface(WidgetCase):
    """On sway's layer surfaces, which GDK places at 0,0: extents where the widgets are, the
    second output's origin included."""

    def setUp(self):
        if not shutil.which("sway"):
            self.skipTest("sway is not installed")
        self.sway = Sway()
        if self.sway.display is None:
            self.sway.stop()
            self.skipTest("sway's headless backend does not start here")
        self.sway.command("create_output")  # HEADLESS-2, right of the first
        time.sleep(0.5)
        self.scratch = Scratch()
        env = self.sway.environment(self.scratch)
        env.pop("NO_AT_BRIDGE", None)
        env["DBUS_SESSION_BUS_ADDRESS"] = os.environ["DBUS_SESSION_BUS_ADDRESS"]
        places = []
        for kind, (family, (x, y)) in PLACES.items():
            monitor = "@HEADLESS-2" if kind == "TarnixNeedsAttentionWidget" else ""
            places += ["--place", f"{kind}:{family}@{x},{y}{monitor}"]
        self.host = Host(self.scratch, None, places, env=env)
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)

    def tearDown(self):
        super().tearDown()
        self.sway.stop()

    def test_frames_areas_and_elements_in_screen_coordinates(self):
        self.assertEqual(self.origin("TarnixNeedsAttentionWidget"), [1280 + 440, 40])
        frames = self.frames()
        for kind, name in NAMES.items():
            with self.subTest(kind=kind):
                dump = self.dump(kind)
                origin = self.origin(kind)
                self.assertEqual(extents(frames[name]), (*origin, *dump["size"]))
                [area] = children(frames[name])
                self.assertEqual(extents(area), (*origin, *dump["size"]))
                self.assertEqual(extents(area, pyatspi.WINDOW_COORDS), (0, 0, *dump["size"]))
                first = children(area)[0]
                node = next(n for n in dump["nodes"] if n["type"] != "background")
                self.assertEqual(extents(first)[:2], screen_extents(node["frame"], origin)[:2])


if __name__ == "__main__":
    unittest.main(verbosity=2)
