#!/usr/bin/python3
"""The desktop host on the desktops people run, each headless under its real compositor or
window manager: one table of desktops (compositors.DESKTOPS) by behaviours (the tests below).
Run with a desktop's name; every behaviour runs on that desktop, or is skipped with the reason
the desktop cannot show it.

    desktops_test.py DESKTOP [unittest options]   (TARNIX_WIDGETS, TARNIX_SOURCE_DIR and
    TARNIX_VIRTUAL_POINTER as ctest sets them; TARNIX_DESKTOPS_ALL=1 also runs NOT_DONE's cells)"""

import json
import os
import signal
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compositors import DESKTOPS, USER_COLOUR, Unavailable, wait_until  # noqa: E402
from desktop_harness import Host, Scratch, difference, executable, rgb, tarnix  # noqa: E402

TODAY = "TarnixTodayStatsWidget"
ATTENTION = "TarnixNeedsAttentionWidget"
TITLES = {TODAY: "Tarnix Today", ATTENTION: "Tarnix Attention"}
# The today widget, small, and the attention widget, medium, whose rows are links.
PLACES = ["--place", f"{TODAY}:small@40,40", "--place", f"{ATTENTION}:medium@300,40"]
FRAMES = {TODAY: [40, 40, 170, 170], ATTENTION: [300, 40, 364, 170]}
FAMILIES = {TODAY: "small", ATTENTION: "medium"}

# Cells of the table whose behaviour the host does not have yet on that desktop: what was seen.
# A cell leaves this table as its behaviour comes.
NOT_DONE = {}

# Cells whose behaviour the desktop itself does not offer: why.
NOT_OFFERED = {
    # Of the window types openbox keeps on Show Desktop (desktop, dock, splash), it closes none.
    ("openbox", "test_closed_through_the_window_manager_is_removed_and_saved"):
        "openbox offers no close for a desktop window (wmctrl -c does nothing)",
    ("openbox-xcompmgr", "test_closed_through_the_window_manager_is_removed_and_saved"):
        "openbox offers no close for a desktop window (wmctrl -c does nothing)",
    # KWin reports a desktop window as not closeable, and closes none.
    ("kwin", "test_closed_through_the_window_manager_is_removed_and_saved"):
        "KWin offers no close for a desktop window (not closeable there; wmctrl -c does "
        "nothing)",
}

DESKTOP = None  # the desktop class this run is for, from the command line


def near(a, b, tolerance=40):
    return all(abs(x - y) <= tolerance for x, y in zip(a, b))


class Behaviours(unittest.TestCase):
    """Every behaviour, on this run's desktop: one desktop for the class, a scratch user and a
    host for each test."""

    @classmethod
    def setUpClass(cls):
        cls.desktop = DESKTOP()
        try:
            cls.desktop.start()
        except Unavailable as why:
            cls.desktop.stop()
            # ctest reports the run as skipped from this line.
            print(f"desktop unavailable: {DESKTOP.name}: {why}", flush=True)
            raise unittest.SkipTest(f"{DESKTOP.name}: {why}")

    @classmethod
    def tearDownClass(cls):
        cls.desktop.stop()

    def setUp(self):
        reason = NOT_DONE.get((self.desktop.name, self._testMethodName))
        # TARNIX_DESKTOPS_ALL=1 runs those cells too, to see whether their behaviour came.
        if reason and not os.environ.get("TARNIX_DESKTOPS_ALL"):
            behaviour = self._testMethodName[5:].replace("_", " ")
            self.skipTest(f"{self.desktop.name}: {behaviour} not done yet: {reason}")
        if (self.desktop.name, self._testMethodName) in NOT_OFFERED:
            self.skipTest(f"{self.desktop.name}: "
                          f"{NOT_OFFERED[(self.desktop.name, self._testMethodName)]}")
        if not self.desktop.running():
            # It ended in an earlier test, which said so: the next tests get a new one.
            type(self).desktop.stop()
            type(self).desktop = DESKTOP()
            self.desktop.start()
        self.scratch = Scratch()
        self.hosts = []
        self.windows = []

    def tearDown(self):
        for window in self.windows:
            window.close()
        if self.desktop.running():
            # The pointer off the widgets before they go: sway 1.7 can crash when a layer
            # surface under the pointer is destroyed.
            self.desktop.park_pointer()
        for host in self.hosts:
            host.stop()
        self.scratch.remove()
        if not self.desktop.running():
            self.fail(f"{self.desktop.name} ended during this test:\n{self.desktop.state()}")

    def start(self, places=PLACES):
        host = Host(self.scratch, None, places, env=self.desktop.host_environment(self.scratch))
        self.hosts.append(host)
        ready = host.wait_ready()
        if ready is None:
            self.fail(f"{self.desktop.name}: the host did not start: {host.stop()}\n"
                      f"{self.desktop.state()}")
        return host

    def open_window(self, title, size):
        window = self.desktop.open_window(title, size)
        self.windows.append(window)
        return window

    def shot(self, out):
        """A screenshot of the desktop, or the test skipped where the desktop gives none."""
        path = os.path.join(out, "screen.png")
        try:
            self.desktop.screenshot(path)
        except Unavailable as why:
            self.skipTest(str(why))
        return path

    def require_x11(self):
        if not self.desktop.x11_widgets:
            self.skipTest(f"{self.desktop.name}: the widgets are no X11 windows here")

    def wait_frame(self, title, frame):
        """The compositor's idea of the window's frame, once it is `frame` (or after a while)."""
        return wait_until(lambda: self.desktop.frame_of(title) == frame and frame
                          or self.desktop.frame_of(title), 3)

    def settings(self):
        path = os.path.join(self.scratch.config, "tarnix-widgets", "desktop.ini")
        if not os.path.exists(path):
            return ""
        with open(path) as f:
            return f.read()

    def row(self, host):
        """The centre of the attention widget's first row on the screen, and its URL."""
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", ATTENTION, "--family",
                                   "medium").stdout)
        link = next(n for n in layout["nodes"]
                    if n["type"] == "link" and n["url"].startswith("tarnix:"))
        x, y, w, h = link["frame"]
        frame = host.frames()[ATTENTION]
        return (round(frame[0] + x + w / 2), round(frame[1] + y + h / 2)), link["url"]

    # Every desktop ---------------------------------------------------------------------------

    def test_placed_where_asked(self):
        host = self.start()
        self.assertEqual(host.frames(), FRAMES)
        for kind, frame in FRAMES.items():
            shown = self.wait_frame(TITLES[kind], frame)
            if shown is not None or self.desktop.x11_widgets:
                self.assertEqual(shown, frame, f"{self.desktop.name}: {kind} as the compositor "
                                 "has it")

    def test_looks_as_render_draws_it(self):
        host = self.start()
        with tempfile.TemporaryDirectory() as out:
            rendered = {kind: tarnix(self.scratch, "render", "--kind", kind, "--family",
                                     FAMILIES[kind], "--scale", "1", "--out", out).stdout.strip()
                        for kind in host.frames()}
            # A compositing manager repaints the screen in its own time, later still on a busy
            # machine: the screen is read again until it has settled, for some seconds at most.
            deadline = time.monotonic() + 10
            while True:
                time.sleep(0.3)
                shot = self.shot(out)
                # What lies below the transparent corners: the desktop beside the widgets.
                r, g, b = rgb(shot, crop=[WIDTH_BESIDE, 20, 1, 1])
                differences = {
                    kind: difference(rgb(shot, crop=frame),
                                     rgb(rendered[kind], flatten=True,
                                         background=f"rgb({r},{g},{b})"))
                    for kind, frame in host.frames().items()}
                if all(far < 0.005 and mean < 3.0 for far, mean in differences.values()) or \
                        time.monotonic() > deadline:
                    break
            for kind, (far, mean) in differences.items():
                self.assertLess(far, 0.005, f"{self.desktop.name}: {kind}: {far:.2%} of the "
                                "pixels differ from render's")
                self.assertLess(mean, 3.0, f"{self.desktop.name}: {kind}")

    def test_below_a_window_opened_over_it(self):
        self.start()
        window = self.open_window("User window", "maximized")
        stacking = wait_until(lambda: (lambda s: s if s is None or window.title in s else [])(
            self.desktop.stacking()), 3)
        if stacking is not None:
            self.assertIn(window.title, stacking)
            for kind in FRAMES:
                if TITLES[kind] in stacking or self.desktop.x11_widgets:
                    self.assertIn(TITLES[kind], stacking)
                    self.assertLess(stacking.index(TITLES[kind]), stacking.index(window.title),
                                    f"{self.desktop.name}: {kind} above the user's window")
        with tempfile.TemporaryDirectory() as out:
            path = os.path.join(out, "screen.png")

            def centres():
                self.desktop.screenshot(path)
                return {kind: tuple(rgb(path, crop=[x + w // 2, y + h // 2, 1, 1]))
                        for kind, (x, y, w, h) in FRAMES.items()}

            try:
                shown = wait_until(lambda: (lambda c: c if all(near(v, USER_COLOUR)
                                                               for v in c.values()) else
                                            None)(centres()), 3) or centres()
            except Unavailable:
                if stacking is None:
                    self.skipTest(f"{self.desktop.name} tells neither stacking nor pixels")
                return
            for kind, colour in shown.items():
                self.assertTrue(near(colour, USER_COLOUR), f"{self.desktop.name}: {kind} shows "
                                f"{colour} over the user's window")

    def user_active(self, window):
        """Whether the user's window is active: as the window manager says where it tells,
        else as the window itself knows (from its toplevel's state)."""
        active = self.desktop.active_title()
        return window.active() if active is None else active == window.title

    def test_the_users_window_stays_active_after_a_tap(self):
        host = self.start()
        window = self.open_window("User window beside", "400x300")
        self.desktop.move_window(window.title, 700, 400)
        self.assertTrue(wait_until(lambda: self.user_active(window), 5),
                        f"{self.desktop.name}: the user's window was never active")
        point, _ = self.row(host)
        start = len(host.events)
        self.desktop.click(*point)
        self.assertIsNotNone(host.wait_for(lambda e: e["event"] == "opened", 5, start),
                             f"{self.desktop.name}: the tap did not reach the widget")
        time.sleep(0.3)
        self.assertTrue(self.user_active(window), f"{self.desktop.name}: the tap took the "
                        f"focus; active now: {self.desktop.active_title()!r}")

    def test_focus_gives_a_widget_the_keyboard_and_escape_gives_it_back(self):
        self.require_x11()
        host = self.start()
        window = self.open_window("User window typing", "400x300")
        self.desktop.move_window(window.title, 700, 400)
        self.assertTrue(wait_until(lambda: self.user_active(window), 5),
                        f"{self.desktop.name}: the user's window was never active")
        focus = subprocess.run([executable(), "--containers", self.scratch.containers, "desktop",
                                "--focus", ATTENTION], capture_output=True, text=True,
                               env=self.desktop.host_environment(self.scratch), timeout=30)
        self.assertEqual((focus.returncode, focus.stderr), (0, ""))
        self.assertTrue(wait_until(lambda: self.desktop.active_title() == TITLES[ATTENTION], 5),
                        f"{self.desktop.name}: the widget never had the keyboard; active: "
                        f"{self.desktop.active_title()!r}")
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", ATTENTION, "--family",
                                   "medium").stdout)
        links = [n["url"] for n in layout["nodes"] if n["type"] == "link"]
        start = len(host.events)
        self.desktop.xdotool("key", "--delay", "50", "Tab", "Tab", "Return")
        self.assertEqual(host.wait_for(lambda e: e["event"] in ("opened", "refused"), 5, start),
                         {"event": "opened", "url": links[1], "via": "application"})
        self.desktop.xdotool("key", "Escape")
        self.assertTrue(wait_until(lambda: self.user_active(window), 5),
                        f"{self.desktop.name}: the keyboard was not given back; active: "
                        f"{self.desktop.active_title()!r}")
        # Where the keyboard is handed back by withdrawing the widget a moment, it is shown
        # again where it was, and kept below the user's window.
        self.assertEqual(self.wait_frame(TITLES[ATTENTION], FRAMES[ATTENTION]), FRAMES[ATTENTION])
        self.assertTrue(self.desktop.viewable(TITLES[ATTENTION]))
        stacking = self.desktop.stacking()
        self.assertLess(stacking.index(TITLES[ATTENTION]), stacking.index(window.title), stacking)

    def test_a_tap_opens_the_rows_url_in_the_application(self):
        host = self.start()
        point, url = self.row(host)
        start = len(host.events)
        self.desktop.click(*point)
        event = host.wait_for(lambda e: e["event"] in ("opened", "refused"), 5, start)
        self.assertEqual(event, {"event": "opened", "url": url, "via": "application"})
        self.assertEqual(wait_until(self.scratch.opened, 5), [url])

    def test_a_drag_moves_it_with_the_pointer_and_is_saved(self):
        host = self.start(["--place", f"{TODAY}:small@100,100"])
        start = len(host.events)
        self.desktop.drag(150, 150, 200, 150, 5)
        moved = [100 + 50, 100, 170, 170]
        placed = host.wait_for(lambda e: e["event"] == "placed" and e["frame"] == moved, 5, start)
        self.assertIsNotNone(placed, f"{self.desktop.name}: placed after the drag: "
                             f"{[e for e in host.events[start:] if e['event'] == 'placed']}")
        shown = self.wait_frame(TITLES[TODAY], moved)
        if shown is not None or self.desktop.x11_widgets:
            self.assertEqual(shown, moved, f"{self.desktop.name}: as the compositor has it")
        self.assertEqual([e for e in host.events if e["event"] == "opened"], [])
        self.assertTrue(wait_until(lambda: "Position=150;100;" in self.settings(), 5),
                        self.settings())

    def test_a_drag_of_absolute_motions_moves_it_with_the_pointer(self):
        # A tablet or a touchscreen moves the pointer to absolute positions, with no relative
        # motion; on X both kinds reach the client alike.
        if not self.desktop.absolute_drags:
            self.skipTest(f"{self.desktop.name}: its pointer has one kind of motion")
        host = self.start(["--place", f"{TODAY}:small@100,100"])
        start = len(host.events)
        self.desktop.drag(150, 150, 200, 150, 5, absolute=True)
        moved = [150, 100, 170, 170]
        placed = host.wait_for(lambda e: e["event"] == "placed" and e["frame"] == moved, 5, start)
        self.assertIsNotNone(placed, f"{self.desktop.name}: placed after the drag: "
                             f"{[e for e in host.events[start:] if e['event'] == 'placed']}")

    # On X11 ----------------------------------------------------------------------------------

    def test_corners_show_what_lies_below_and_let_clicks_through(self):
        self.require_x11()
        host = self.start()
        x, y, w, h = FRAMES[TODAY]
        with tempfile.TemporaryDirectory() as out:
            time.sleep(0.3)
            shot = self.shot(out)
            beside = tuple(rgb(shot, crop=[x - 4, y + 1, 1, 1]))
            for cx, cy in [(x + 1, y + 1), (x + w - 2, y + h - 2)]:
                corner = tuple(rgb(shot, crop=[cx, cy, 1, 1]))
                self.assertTrue(near(corner, beside), f"{self.desktop.name}: the corner at "
                                f"{cx},{cy} shows {corner}, beside it {beside}")
        start = len(host.events)
        if hasattr(self.desktop, "window_under"):  # an X server of its own, whose pointer it is
            self.assertEqual(self.desktop.window_under(x + 1, y + 1), self.desktop.root_id(),
                             f"{self.desktop.name}: a click in the corner goes to a window, "
                             "not to what lies below")
        self.desktop.click(x + 1, y + 1)
        self.assertIsNone(host.wait_for(lambda e: e["event"] in ("opened", "refused"), 1, start))

    def test_show_desktop_keeps_the_widgets(self):
        self.require_x11()
        self.start()
        self.desktop.wmctrl("-k", "on")
        try:
            time.sleep(0.5)
            for kind in FRAMES:
                self.assertTrue(self.desktop.viewable(TITLES[kind]),
                                f"{self.desktop.name}: {kind} hidden by Show Desktop")
        finally:
            self.desktop.wmctrl("-k", "off")

    def test_above_the_desktops_icons_window_also_once_it_is_clicked(self):
        self.require_x11()
        self.start()
        icons = self.open_window("Desktop icons", "desktop")

        def widgets_above_icons():
            stacking = self.desktop.stacking() or []
            return icons.title in stacking and all(
                TITLES[kind] in stacking
                and stacking.index(TITLES[kind]) > stacking.index(icons.title) for kind in FRAMES)

        self.assertTrue(wait_until(widgets_above_icons, 3),
                        f"{self.desktop.name}: {self.desktop.stacking()}")
        # Window managers raise a desktop window that is clicked; the widgets come back over it.
        self.desktop.click(900, 600)
        time.sleep(0.3)
        self.assertTrue(wait_until(widgets_above_icons, 3),
                        f"{self.desktop.name}: {self.desktop.stacking()}")

    def test_on_every_workspace(self):
        self.require_x11()
        self.start()
        self.desktop.wmctrl("-s", "1")
        try:
            if not wait_until(lambda: self.desktop.workspace() == 1, 3):
                self.skipTest(f"{self.desktop.name}: no second workspace to switch to")
            time.sleep(0.3)
            for kind in FRAMES:
                self.assertTrue(self.desktop.viewable(TITLES[kind]),
                                f"{self.desktop.name}: {kind} not on the second workspace")
        finally:
            self.desktop.wmctrl("-s", "0")

    def test_closed_through_the_window_manager_is_removed_and_saved(self):
        self.require_x11()
        host = self.start()
        wait_until(lambda: ATTENTION in self.settings(), 3)
        self.desktop.wmctrl("-c", TITLES[ATTENTION])
        self.assertTrue(wait_until(lambda: self.settings() and ATTENTION not in self.settings(),
                                   5), f"{self.desktop.name}: still saved:\n{self.settings()}")
        self.assertIn(TODAY, self.settings())
        # A change of the document redraws the widget that is left (the today widget shows the
        # changed count), and nothing of the other.
        start = len(host.events)
        with open(self.scratch.document) as f:
            document = json.load(f)
        document["todayStats"]["agentTasksCreated"] += 1
        self.scratch.replace_document(json.dumps(document))
        drawn = host.drawn_count(start, 1, timeout=5)
        self.assertEqual([e["kind"] for e in drawn], [TODAY])
        status, err = host.stop()
        self.assertEqual((status, err), (0, ""))

    # With two outputs ------------------------------------------------------------------------

    def test_a_drag_onto_the_second_output_moves_it_there(self):
        if self.desktop.outputs < 2:
            self.skipTest(f"{self.desktop.name}: one output")
        host = self.start(["--place", f"{TODAY}:small@100,100"])
        start = len(host.events)
        self.desktop.drag(150, 150, 1450, 150, 13)
        moved = [1400, 100, 170, 170]
        placed = host.wait_for(lambda e: e["event"] == "placed" and e["frame"] == moved, 5, start)
        self.assertIsNotNone(placed, f"{self.desktop.name}: placed after the drag: "
                             f"{[e for e in host.events[start:] if e['event'] == 'placed']}")
        self.assertTrue(wait_until(lambda: "Monitor=HEADLESS-2" in self.settings(), 5),
                        self.settings())
        with tempfile.TemporaryDirectory() as out:
            time.sleep(0.3)
            shot = self.shot(out)
            r, g, b = rgb(shot, crop=[WIDTH_BESIDE, 20, 1, 1])
            rendered = tarnix(self.scratch, "render", "--kind", TODAY, "--family", "small",
                              "--scale", "1", "--out", out).stdout.strip()
            far, _ = difference(rgb(shot, crop=moved),
                                rgb(rendered, flatten=True, background=f"rgb({r},{g},{b})"))
            self.assertLess(far, 0.005, f"{self.desktop.name}: not shown on the second output")


# A point of the desktop that no widget of these tests covers.
WIDTH_BESIDE = 1200


if __name__ == "__main__":
    if len(sys.argv) < 2 or sys.argv[1] not in DESKTOPS:
        sys.exit(f"usage: desktops_test.py {{{'|'.join(DESKTOPS)}}} [unittest options]")
    DESKTOP = DESKTOPS[sys.argv.pop(1)]
    unittest.main(verbosity=2)
