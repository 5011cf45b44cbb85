"""The desktop widgets as a screen reader reads them through AT-SPI, and as the keyboard uses
them, on a private X server with this session's accessibility bus. Run under dbus-run-session
with /usr/bin/python3 (pyatspi is Debian's); A11Y_HARNESS (or TARNIX_WIDGETS_DESKTOP, the
desktop host) is the program that opens the windows, TARNIX_WIDGETS the headless command."""

import json
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import atspi_support as support  # noqa: E402

SOURCE_DIR = os.environ.get("TARNIX_SOURCE_DIR",
                            os.path.join(os.path.dirname(__file__), "..", ".."))
TARNIX_WIDGETS = os.environ.get("TARNIX_WIDGETS")
COMMAND = [os.environ["A11Y_HARNESS"]] if "A11Y_HARNESS" in os.environ else None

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

pyatspi = None


def setUpModule():
    global pyatspi, XSERVER, BUS
    if COMMAND is None or TARNIX_WIDGETS is None:
        raise unittest.SkipTest("A11Y_HARNESS and TARNIX_WIDGETS name the programs under test")
    XSERVER = support.Xvfb()
    try:
        BUS = support.AccessibilityBus(XSERVER.display)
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


def extents(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return (box.x, box.y, box.width, box.height)


def inside(inner, outer, slack=0.5):
    return (inner[0] >= outer[0] - slack and inner[1] >= outer[1] - slack
            and inner[0] + inner[2] <= outer[0] + outer[2] + slack
            and inner[1] + inner[3] <= outer[1] + outer[3] + slack)


class WidgetTest(unittest.TestCase):
    SCALE = 1

    def setUp(self):
        self.scratch = support.Scratch(SOURCE_DIR)
        places = [f"{kind}:{family}@{x},{y}" for kind, (family, (x, y)) in PLACES.items()]
        self.widgets = support.Widgets(COMMAND, self.scratch, XSERVER.display, places,
                                       self.SCALE)
        self.assertIsNotNone(self.widgets.wait_for(lambda e: e["event"] == "ready"),
                             "the widgets were not drawn")

    def tearDown(self):
        status, err = self.widgets.stop()
        self.scratch.remove()
        self.assertEqual(status, 0, err)

    def frames(self, timeout=15):
        """The widgets' accessible frames by name, once all three are on the bus."""
        pid = self.widgets.process.pid
        deadline = time.monotonic() + timeout
        while True:
            desktop = pyatspi.Registry.getDesktop(0)
            found = {}
            for app in children(desktop):
                if app is None or app.get_process_id() != pid:
                    continue
                for frame in children(app):
                    found[frame.name] = frame
            if len(found) >= len(PLACES) or time.monotonic() > deadline:
                return found
            time.sleep(0.2)

    def area(self, kind):
        frame = self.frames()[NAMES[kind]]
        [area] = children(frame)
        return area

    def dump(self, kind):
        return support.layout_dump(TARNIX_WIDGETS, self.scratch, kind, PLACES[kind][0])

    def origin(self, kind):
        return self.widgets.frames()[kind][:2]


class TreeTest(WidgetTest):
    def test_windows_are_frames_named_by_display_name_described_by_title(self):
        frames = self.frames()
        self.assertEqual(sorted(frames), sorted(NAMES.values()))
        for kind, name in NAMES.items():
            frame = frames[name]
            dump = self.dump(kind)
            title = next(n["text"] for n in dump["nodes"] if n["type"] == "text" and n["text"])
            self.assertEqual(frame.getRole(), pyatspi.ROLE_FRAME)
            self.assertEqual(frame.description, title)
            x, y = self.origin(kind)
            self.assertEqual(extents(frame), (x, y, *dump["size"]))

    def test_every_link_is_named_by_its_texts_and_opens_its_url(self):
        for kind in ("TarnixActiveAgentsWidget", "TarnixNeedsAttentionWidget"):
            with self.subTest(kind=kind):
                nodes = self.dump(kind)["nodes"]
                origin = self.origin(kind)
                links = [c for c in children(self.area(kind))
                         if c.getRole() == pyatspi.ROLE_LINK]
                drawn = [i for i, n in enumerate(nodes) if n["type"] == "link"]
                self.assertGreater(len(drawn), 1)
                self.assertEqual(len(links), len(drawn))
                for link, at in zip(links, drawn):
                    node = nodes[at]
                    label = [n for n in nodes[at + 1:] if inside(n["frame"], node["frame"])]
                    texts = [n for n in label if n["type"] == "text" and n["text"]]
                    self.assertEqual(link.name, ", ".join(n["text"] for n in texts))
                    self.assertEqual(link.queryHyperlink().getURI(0), node["url"])
                    self.assertEqual(extents(link), support.screen_extents(node["frame"], origin))
                    box = link.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                    self.assertEqual((box.x, box.y, box.width, box.height),
                                     support.screen_extents(node["frame"], (0, 0)))
                    self.assertEqual(link.queryAction().getName(0), "click")
                    self.check_label(link, label, origin)

    def check_label(self, link, label, origin):
        """A link's children: its dot in words, then each text in full, at its frame."""
        parts = [n for n in label if n["type"] == "circle" or (n["type"] == "text" and n["text"])]
        shown = children(link)
        self.assertEqual(len(shown), len(parts))
        for child, node in zip(shown, parts):
            self.assertEqual(extents(child), support.screen_extents(node["frame"], origin))
            if node["type"] == "circle":
                self.assertEqual(child.getRole(), pyatspi.ROLE_IMAGE)
                self.assertEqual(child.name, STATUS_WORDS[node["color"]])
                self.assertEqual(link.description, child.name)
                continue
            self.assertEqual(child.getRole(), pyatspi.ROLE_LABEL)
            self.assertEqual(child.name, node["text"])
            cut = child.getState().contains(pyatspi.STATE_TRUNCATED)
            self.assertEqual(cut, node["truncated"], node["text"])
            self.assertEqual(child.description, "cut off" if node["truncated"] else "")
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
        stats = [c.name for c in children(self.area("TarnixTodayStatsWidget"))]
        self.assertEqual(stats, ["Today", "11 Agent tasks", "6 Completed", "23 Voice",
                                 "5 Needs review"])
        nodes = self.dump("TarnixTodayStatsWidget")["nodes"]
        texts = [n for n in nodes if n["type"] == "text"]
        counter = children(self.area("TarnixTodayStatsWidget"))[1]
        number, label = texts[1]["frame"], texts[2]["frame"]
        union = [min(number[0], label[0]), min(number[1], label[1])]
        union += [max(number[0] + number[2], label[0] + label[2]) - union[0],
                  max(number[1] + number[3], label[1] + label[3]) - union[1]]
        self.assertEqual(extents(counter),
                         support.screen_extents(union, self.origin("TarnixTodayStatsWidget")))

    def test_a_links_action_opens_its_url_as_a_tap_does(self):
        links = [c for c in children(self.area("TarnixNeedsAttentionWidget"))
                 if c.getRole() == pyatspi.ROLE_LINK]
        url = links[1].queryHyperlink().getURI(0)
        start = len(self.widgets.events)
        self.assertTrue(links[1].queryAction().doAction(0))
        opened = self.widgets.wait_for(lambda e: e["event"] in ("opened", "refused"), start=start)
        self.assertEqual(opened, {"event": "opened", "url": url, "via": "application"})

    def test_a_document_change_shows_the_new_texts_and_says_what_changed(self):
        from gi.repository import GLib
        said = []
        pid = self.widgets.process.pid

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
        try:
            # The widgets' toolkit learns of the listener through the registry.
            self.pump(GLib, 0.5)
            with open(self.scratch.document) as original:
                document = json.load(original)
            document["activeAgents"] = document["activeAgents"][:1]
            document["activeAgents"][0]["title"] = "Write the release notes"
            document["activeAgents"][0]["status"] = "Done"
            document["todayStats"]["agentTasksCreated"] = 12
            start = len(self.widgets.events)
            self.scratch.replace_document(json.dumps(document))
            self.assertIsNotNone(self.widgets.wait_for(
                lambda e: e["event"] == "drawn" and e["kind"] == "TarnixActiveAgentsWidget",
                start=start))
            renamed = "Write the release notes, Step 4 of 7: updating CSV writer tests"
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
        area = self.area("TarnixActiveAgentsWidget")
        self.assertEqual([(c.name, c.description) for c in children(area)][1:],
                         [(renamed, "done")])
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


class ScaleTest(WidgetTest):
    SCALE = 2

    def test_at_scale_two_extents_stay_in_the_frames_units(self):
        # GTK gives a window's extents in logical pixels at any scale; its contents follow.
        kind = "TarnixNeedsAttentionWidget"
        frame = self.frames()[NAMES[kind]]
        x, y, _, _ = extents(frame)
        nodes = self.dump(kind)["nodes"]
        links = [c for c in children(self.area(kind)) if c.getRole() == pyatspi.ROLE_LINK]
        drawn = [n for n in nodes if n["type"] == "link"]
        self.assertEqual([extents(link) for link in links],
                         [support.screen_extents(n["frame"], (x, y)) for n in drawn])


class KeyboardTest(WidgetTest):
    def test_tab_twice_and_enter_opens_the_second_link(self):
        kind = "TarnixNeedsAttentionWidget"
        window = support.window_id(XSERVER.display, NAMES[kind])
        self.assertIsNotNone(window)
        links = [c for c in children(self.area(kind)) if c.getRole() == pyatspi.ROLE_LINK]
        second = links[1].queryHyperlink().getURI(0)
        self.assertFalse(self.ringed(links[1]))
        support.key(XSERVER.display, window, "Tab", "Tab")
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
        start = len(self.widgets.events)
        support.key(XSERVER.display, window, "Return")
        opened = self.widgets.wait_for(lambda e: e["event"] in ("opened", "refused"), start=start)
        self.assertEqual(opened, {"event": "opened", "url": second, "via": "application"})
        # Shift+Tab back to the first, and Space opens that one.
        start = len(self.widgets.events)
        support.key(XSERVER.display, window, "shift+Tab", "space")
        opened = self.widgets.wait_for(lambda e: e["event"] in ("opened", "refused"), start=start)
        self.assertEqual(opened["url"], links[0].queryHyperlink().getURI(0))


    @staticmethod
    def ringed(link):
        """Whether the ring is drawn above the link: a few rows in the accent colour, a few
        points over its top edge, along the middle of the link."""
        x, y, width, _ = extents(link)
        rows = support.pixels(XSERVER.display, x + width // 4, y - 6, width // 2, 6)
        accent = (10, 132, 255)  # the dark appearance's accent colour

        def near(pixel):
            return max(abs(a - b) for a, b in zip(pixel, accent)) <= 24
        return any(all(near(pixel) for pixel in row) for row in rows)


if __name__ == "__main__":
    unittest.main(verbosity=2)
