#!/usr/bin/python3
"""The desktop host on a real X server (Xvfb): its windows against `render`, taps through a
stand-in Tarnix application, the refresh, its settings file and its command line."""

import fcntl
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import termios
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from desktop_harness import (KINDS, XDOTOOL, Host, Scratch, Sway, Xvfb, click,  # noqa: E402
                             difference, executable, rgb, screenshot, stop_process, tarnix)

THREE = ["--place", "TarnixActiveAgentsWidget:medium@16,16",
         "--place", "TarnixTodayStatsWidget:small@400,16",
         "--place", "TarnixNeedsAttentionWidget:large@16,220"]
FAMILIES = {"TarnixActiveAgentsWidget": "medium", "TarnixTodayStatsWidget": "small",
            "TarnixNeedsAttentionWidget": "large"}


class DesktopCase(unittest.TestCase):
    """One X server for the class, a scratch user and a host for each test."""

    @classmethod
    def setUpClass(cls):
        cls.x = Xvfb()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def setUp(self):
        self.scratch = self.make_scratch()
        self.hosts = []

    def tearDown(self):
        for host in self.hosts:
            host.stop(signal.SIGKILL)
        self.scratch.remove()

    def make_scratch(self):
        return Scratch()

    def start(self, arguments=THREE, scale=1, ready=True, **kwargs):
        host = Host(self.scratch, self.x.display, arguments, scale, **kwargs)
        self.hosts.append(host)
        if ready:
            self.assertIsNotNone(host.wait_ready(), host.events)
        return host


class Windows(DesktopCase):
    def check_against_render(self, scale):
        host = self.start(scale=scale)
        frames = host.frames()
        self.assertEqual(frames["TarnixActiveAgentsWidget"], [16, 16, 364, 170])
        self.assertEqual(frames["TarnixTodayStatsWidget"], [400, 16, 170, 170])
        self.assertEqual(frames["TarnixNeedsAttentionWidget"], [16, 220, 364, 382])
        with tempfile.TemporaryDirectory() as out:
            shot = os.path.join(out, "screen.png")
            screenshot(self.x.display, shot)
            for kind, frame in frames.items():
                family = FAMILIES[kind]
                rendered = tarnix(self.scratch, "render", "--kind", kind, "--family", family,
                                  "--scale", str(scale), "--out", out)
                self.assertEqual(rendered.returncode, 0, rendered.stderr)
                expected = rgb(rendered.stdout.strip(), flatten=True)
                shown = rgb(shot, crop=[v * scale for v in frame])
                far, mean = difference(shown, expected)
                self.assertLess(far, 0.005, f"{kind} at scale {scale}: {far:.2%} of pixels differ")
                self.assertLess(mean, 2.0, f"{kind} at scale {scale}")

    def test_each_widget_looks_as_render_draws_it(self):
        self.check_against_render(1)

    def test_each_widget_looks_as_render_draws_it_at_scale_two(self):
        self.check_against_render(2)

    def test_windows_sit_below_on_every_workspace_out_of_taskbar_and_pager_unfocused(self):
        self.start(THREE[:2])
        env = dict(os.environ, DISPLAY=self.x.display)
        window = subprocess.run([XDOTOOL, "search", "--name", "^Tarnix Agents$"], env=env,
                                capture_output=True, text=True, timeout=30).stdout.split()
        self.assertEqual(len(window), 1)
        properties = subprocess.run(
            ["xprop", "-id", window[0], "_NET_WM_STATE", "WM_HINTS", "_MOTIF_WM_HINTS",
             "_NET_WM_DESKTOP"], env=env, capture_output=True, text=True, timeout=30).stdout
        for state in ["BELOW", "STICKY", "SKIP_TASKBAR", "SKIP_PAGER"]:
            self.assertIn("_NET_WM_STATE_" + state, properties)
        self.assertIn("accepts input or input focus: False", properties)
        self.assertIn("_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x2, 0x0", properties)  # undecorated
        self.assertIn("_NET_WM_DESKTOP(CARDINAL) = 4294967295", properties)  # every workspace

    def test_corners_show_what_lies_below_as_a_compositing_manager_starts_and_stops(self):
        if not shutil.which("xcompmgr") or not shutil.which("xsetroot"):
            self.skipTest("xcompmgr and xsetroot are not installed")
        env = dict(os.environ, DISPLAY=self.x.display)
        # A background no transparent pixel shows by itself: black is what X without a
        # compositing manager shows of one.
        subprocess.run(["xsetroot", "-solid", "#ff00ff"], env=env, check=True, timeout=30)
        self.addCleanup(subprocess.run, ["xsetroot", "-solid", "black"], env=env, timeout=30)
        self.start(["--place", "TarnixTodayStatsWidget:small@100,100"])

        def pixels():
            """The widget's corner, its middle and the screen beside it, once they settle."""
            with tempfile.TemporaryDirectory() as out:
                shot = os.path.join(out, "screen.png")
                screenshot(self.x.display, shot)
                return [tuple(rgb(shot, crop=[x, y, 1, 1])) for x, y in
                        [(100, 100), (268, 268), (185, 185), (50, 50)]]

        def settled():
            deadline = time.monotonic() + 10
            while True:
                corner, far_corner, middle, beside = shown = pixels()
                if (corner == far_corner == beside != middle) or time.monotonic() > deadline:
                    return shown
                time.sleep(0.1)

        corner, far_corner, middle, beside = settled()
        self.assertEqual((corner, far_corner), (beside, beside), "corners without a compositor")
        self.assertNotEqual(middle, beside)
        compositor = subprocess.Popen(["xcompmgr"], env=env, stderr=subprocess.DEVNULL)
        try:
            corner, far_corner, middle, beside = settled()
            self.assertEqual((corner, far_corner), (beside, beside), "corners under xcompmgr")
        finally:
            stop_process(compositor)
        corner, far_corner, middle, beside = settled()
        self.assertEqual((corner, far_corner), (beside, beside), "once xcompmgr stopped")

    def test_default_placement_stacks_one_medium_widget_of_each_kind(self):
        host = self.start([])
        self.assertEqual(host.frames(), {"TarnixActiveAgentsWidget": [16, 16, 364, 170],
                                         "TarnixTodayStatsWidget": [16, 202, 364, 170],
                                         "TarnixNeedsAttentionWidget": [16, 388, 364, 170]})


class TapCase(DesktopCase):
    def point_on_screen(self, host, kind, point):
        frame = host.frames()[kind]
        return int(frame[0] + point[0]), int(frame[1] + point[1])

    def tap(self, host, kind, point):
        """Clicks at `point` of the widget; answers the URL `tap` gives for it, and the events
        and recorded URLs that follow within a moment."""
        family = FAMILIES[kind]
        expected = tarnix(self.scratch, "tap", "--kind", kind, "--family", family, "--at",
                          f"{point[0]},{point[1]}").stdout.strip()
        start = len(host.events)
        click(self.x.display, *self.point_on_screen(host, kind, point))
        return expected, host.wait_for(lambda e: e["event"] in ("opened", "refused"), 5, start)

    def recorded(self, count, timeout=10):
        deadline = time.monotonic() + timeout
        while len(self.scratch.opened()) < count and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.scratch.opened()


class Taps(TapCase):
    def test_rows_open_their_url_elsewhere_the_widget_url_corners_nothing(self):
        host = self.start()
        kind = "TarnixNeedsAttentionWidget"
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", kind, "--family",
                                   "large").stdout)
        links = [n for n in layout["nodes"] if n["type"] == "link"]
        tarnix_links = [n for n in links if n["url"].startswith("tarnix:")]
        # A row's centre, then a point below every row.
        cases = [(x + w / 2, y + h / 2) for x, y, w, h in (n["frame"] for n in tarnix_links[:2])]
        cases.append((182, 370))
        urls = []
        for point in cases:
            expected, event = self.tap(host, kind, point)
            self.assertEqual(event, {"event": "opened", "url": expected, "via": "application"})
            urls.append(expected)
        self.assertEqual(urls[0], tarnix_links[0]["url"])
        self.assertEqual(urls[2], layout["widgetURL"])
        self.assertEqual(self.recorded(3), urls)

        # The transparent corner is not the widget's: the click goes to what lies below.
        start = len(host.events)
        click(self.x.display, *self.point_on_screen(host, kind, (2, 2)))
        self.assertIsNone(host.wait_for(lambda e: e["event"] in ("opened", "refused"), 1, start))
        self.assertEqual(self.scratch.opened(), urls)

    def test_any_url_goes_to_the_application_whatever_its_scheme(self):
        host = self.start()
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", "TarnixNeedsAttentionWidget",
                                   "--family", "large").stdout)
        https = next(n for n in layout["nodes"] if n.get("url", "").startswith("https:"))
        f = https["frame"]
        expected, event = self.tap(host, "TarnixNeedsAttentionWidget",
                                   (f[0] + f[2] / 2, f[1] + f[3] / 2))
        self.assertEqual(event["url"], https["url"])
        self.assertEqual(event["via"], "application")
        self.assertEqual(self.recorded(1), [https["url"]])


class Links(TapCase):
    """Rows whose links are relative references, which the document format allows."""

    LINKS = ["--version", "relative/path", "file:///etc/passwd", "tarnix://agents"]

    def make_scratch(self):
        scratch = Scratch()
        with open(scratch.document) as f:
            document = json.load(f)
        items = document["needsAttention"][:len(self.LINKS)]
        for item, link in zip(items, self.LINKS):
            item["deepLink"] = link
        document["needsAttention"] = items
        scratch.replace_document(json.dumps(document))
        return scratch

    def test_only_absolute_urls_reach_the_application_exactly_as_written(self):
        host = self.start()
        kind = "TarnixNeedsAttentionWidget"
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", kind, "--family",
                                   "large").stdout)
        frames = {n["url"]: n["frame"] for n in layout["nodes"] if n["type"] == "link"}
        self.assertEqual(sorted(frames), sorted(self.LINKS))
        for url, answer in [("--version", "refused"), ("relative/path", "refused"),
                            ("file:///etc/passwd", "opened"), ("tarnix://agents", "opened")]:
            x, y, w, h = frames[url]
            _, event = self.tap(host, kind, (x + w / 2, y + h / 2))
            if answer == "refused":
                self.assertEqual(event, {"event": "refused", "url": url,
                                         "reason": "not an absolute URL"})
            else:
                self.assertEqual(event, {"event": "opened", "url": url, "via": "application"})
        self.assertEqual(self.recorded(2), ["file:///etc/passwd", "tarnix://agents"])


class Keyboard(TapCase):
    def xdotool(self, *arguments):
        return subprocess.run([XDOTOOL, *arguments], env=dict(os.environ, DISPLAY=self.x.display),
                              capture_output=True, text=True, timeout=30).stdout.strip()

    def focused(self, window, timeout=5):
        deadline = time.monotonic() + timeout
        while self.xdotool("getwindowfocus") != window and time.monotonic() < deadline:
            time.sleep(0.05)
        return self.xdotool("getwindowfocus")

    def test_focus_gives_the_keyboard_to_a_widget_and_escape_gives_it_back(self):
        host = self.start()
        window = self.xdotool("search", "--name", "^Tarnix Attention$")
        had = self.xdotool("getwindowfocus")
        self.assertNotEqual(had, window)
        answer = subprocess.run([executable(), "--containers", self.scratch.containers, "desktop",
                                 "--focus", "TarnixNeedsAttentionWidget"],
                                env=self.scratch.environment(self.x.display), capture_output=True,
                                text=True, timeout=30)
        self.assertEqual((answer.returncode, answer.stderr), (0, ""))
        self.assertEqual(self.focused(window), window)

        layout = json.loads(tarnix(self.scratch, "layout", "--kind", "TarnixNeedsAttentionWidget",
                                   "--family", "large").stdout)
        links = [n["url"] for n in layout["nodes"] if n["type"] == "link"]
        start = len(host.events)
        self.xdotool("key", "--delay", "50", "Tab", "Tab", "Return")
        opened = host.wait_for(lambda e: e["event"] in ("opened", "refused"), 5, start)
        self.assertEqual(opened, {"event": "opened", "url": links[1], "via": "application"})

        self.xdotool("key", "Escape")
        self.assertEqual(self.focused(had), had)
        hints = subprocess.run(["xprop", "-id", window, "WM_HINTS"],
                               env=dict(os.environ, DISPLAY=self.x.display), capture_output=True,
                               text=True, timeout=30).stdout
        self.assertIn("accepts input or input focus: False", hints)


class TapsWithoutTheApplication(TapCase):
    def make_scratch(self):
        return Scratch(application=False, scheme_handler=True)

    def test_tarnix_urls_go_to_the_scheme_handler_others_are_refused(self):
        host = self.start()
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", "TarnixNeedsAttentionWidget",
                                   "--family", "large").stdout)
        links = [n for n in layout["nodes"] if n["type"] == "link"]
        ours = next(n for n in links if n["url"].startswith("tarnix:"))
        other = next(n for n in links if n["url"].startswith("https:"))
        for node, answer in [(ours, {"event": "opened", "url": ours["url"],
                                     "via": "scheme-handler"}),
                             (other, None)]:
            f = node["frame"]
            _, event = self.tap(host, "TarnixNeedsAttentionWidget",
                                (f[0] + f[2] / 2, f[1] + f[3] / 2))
            if answer:
                self.assertEqual(event, answer)
            else:
                self.assertEqual(event["event"], "refused")
                self.assertEqual(event["url"], other["url"])
        self.assertEqual(self.recorded(1), [ours["url"]])
        status, err = host.stop()
        self.assertEqual(status, 0)
        self.assertEqual(err.count("not opening"), 1, err)


def document_with_counter(value):
    return document_with_agent_title(None, value)


def document_with_agent_title(title, counter):
    with open(os.environ["TARNIX_SOURCE_DIR"] +
              "/examples/group-containers/group.tarnix.shared/widget-snapshot.json") as f:
        document = json.load(f)
    document["todayStats"]["agentTasksCreated"] = counter
    if title is not None:
        document["activeAgents"][0]["title"] = title
    return json.dumps(document)


class Refresh(DesktopCase):
    def test_a_change_repaints_the_widgets_it_changes_and_no_other(self):
        host = self.start()
        # A counter is drawn by the today widget alone; an agent's title by the agents widget
        # alone; a rejected document gives all three the empty state at once.
        changes = [(self.scratch.replace_document, document_with_counter(100),
                    ["TarnixTodayStatsWidget"]),
                   (self.scratch.rewrite_document, document_with_counter(101),
                    ["TarnixTodayStatsWidget"]),
                   (self.scratch.replace_document, document_with_agent_title("Renamed", 101),
                    ["TarnixActiveAgentsWidget"]),
                   (self.scratch.replace_document, "{}", sorted(KINDS))]
        for write, text, kinds in changes:
            start = len(host.events)
            write(text)
            drawn = host.drawn_count(start, len(kinds), settle=0.5)
            self.assertEqual(sorted(e["kind"] for e in drawn), kinds, (write.__name__, drawn))
            self.assertTrue(all(e["reason"] == "document" for e in drawn), drawn)
        # The windows one change repaints are reported together, once the display has all of
        # them, not each after a round trip of its own: they share the date they reached it.
        self.assertEqual(len({e["at"] for e in drawn}), 1, drawn)
        start = len(host.events)
        self.scratch.replace_document(document_with_counter(101))
        self.assertEqual(len(host.drawn_count(start, 3)), 3)
        # The new counter is on the screen.
        counter = tarnix(self.scratch, "layout", "--kind", "TarnixTodayStatsWidget", "--family",
                         "small").stdout
        self.assertIn('"text":"101"', counter)
        with tempfile.TemporaryDirectory() as out:
            shot = os.path.join(out, "screen.png")
            screenshot(self.x.display, shot)
            rendered = tarnix(self.scratch, "render", "--kind", "TarnixTodayStatsWidget",
                              "--family", "small", "--scale", "1", "--out", out).stdout.strip()
            far, _ = difference(rgb(shot, crop=[400, 16, 170, 170]), rgb(rendered, flatten=True))
            self.assertLess(far, 0.005)

        for write in [self.scratch.replace_document, self.scratch.rewrite_document]:
            start = len(host.events)
            write(document_with_counter(101))
            self.assertEqual(host.drawn_since(start, 1.0), [], write.__name__)

    def test_a_document_replaced_while_the_host_starts_is_the_one_it_shows(self):
        # The first timelines are asked for while GTK opens the display. A large document makes
        # that first read last; whenever during the start it is replaced, from before the read
        # to after the first paint, the widget settles on the new one.
        document = json.loads(document_with_counter(300))
        agent = document["activeAgents"][0]
        document["activeAgents"] += [dict(agent, id=f"0000ABCD-0000-4000-8000-{n:012d}",
                                          title=f"Agent {n} " + "draft the findings memo " * 40)
                                     for n in range(6000)]
        large = json.dumps(document)
        for counter, delay in enumerate([0, 0.03, 0.04, 0.05, 0.06, 0.07, 0.09, 0.15, 0.3], 301):
            self.scratch.replace_document(large)
            host = self.start(THREE[2:4], ready=False)
            time.sleep(delay)
            self.scratch.replace_document(document_with_counter(counter))
            self.assertIsNotNone(host.wait_ready(), host.events)
            host.drawn_since(len(host.events), 0.5)
            with tempfile.TemporaryDirectory() as out:
                shot = os.path.join(out, "screen.png")
                screenshot(self.x.display, shot)
                rendered = tarnix(self.scratch, "render", "--kind", "TarnixTodayStatsWidget",
                                  "--family", "small", "--scale", "1", "--out", out).stdout
                far, _ = difference(rgb(shot, crop=[400, 16, 170, 170]),
                                    rgb(rendered.strip(), flatten=True))
                self.assertLess(far, 0.005, (counter, delay, host.events))
            self.assertEqual(host.stop()[0], 0)

    def test_a_burst_of_writes_is_taken_as_one_and_ends_on_the_last(self):
        host = self.start(THREE[2:4])  # the small today widget alone
        texts = [document_with_counter(counter) for counter in range(200, 220)]
        start = len(host.events)
        began = time.monotonic()
        for text in texts:
            self.scratch.replace_document(text)
        lasted = time.monotonic() - began
        drawn = host.drawn_count(start, 2, timeout=5, settle=0.5)
        # At once for the first change, then at most once in each 50 ms while they come, and
        # once after them.
        self.assertGreaterEqual(len(drawn), 1)
        self.assertLessEqual(len(drawn), 2 + int(lasted / 0.05), (lasted, drawn))
        # On the screen: the last document's counter, not the first's.
        with tempfile.TemporaryDirectory() as out:
            shot = os.path.join(out, "screen.png")
            screenshot(self.x.display, shot)
            shown = rgb(shot, crop=[400, 16, 170, 170])
            differences = []
            for counter in (219, 200):
                self.scratch.rewrite_document(document_with_counter(counter))
                rendered = tarnix(self.scratch, "render", "--kind", "TarnixTodayStatsWidget",
                                  "--family", "small", "--scale", "1", "--out",
                                  out).stdout.strip()
                differences.append(difference(shown, rgb(rendered, flatten=True))[1])
            self.assertLess(differences[0], 0.5)
            self.assertGreater(differences[1], differences[0] + 0.5)

    def test_document_removed_and_container_made_anew(self):
        host = self.start()
        start = len(host.events)
        os.remove(self.scratch.document)
        os.rmdir(self.scratch.container)
        self.assertEqual(len(host.drawn_count(start, 3)), 3)  # the empty snapshot
        start = len(host.events)
        os.makedirs(self.scratch.container)
        self.scratch.replace_document(document_with_counter(7))
        self.assertEqual(len(host.drawn_count(start, 3)), 3)

    def test_reload_date_is_honoured(self):
        # The document lives elsewhere, behind a link the container watch does not see through,
        # so only the reload date can bring its change in. With timers 1800 times as fast, the
        # 15 minutes to the reload date pass in half a second.
        elsewhere = os.path.join(self.scratch.root, "elsewhere.json")
        os.rename(self.scratch.document, elsewhere)
        os.symlink(elsewhere, self.scratch.document)
        host = self.start(THREE[:2] + ["--timer-rate", "1800"])
        start = len(host.events)
        temporary = elsewhere + ".tmp"
        with open(temporary, "w") as out:
            out.write(document_with_agent_title("Renamed", 55))
        os.rename(temporary, elsewhere)
        event = host.wait_for(lambda e: e["event"] == "drawn", 5, start)
        self.assertIsNotNone(event)
        self.assertEqual(event["reason"], "reload")


class Events(DesktopCase):
    """A reader of --events that stalls or goes away: the host goes on drawing either way."""

    def changes(self, counters):
        for counter in counters:
            self.scratch.replace_document(document_with_counter(counter))
            time.sleep(0.06)

    def fill(self, fd, deadline=30):
        """Changes the document until the host's lines fill the pipe unread (a line written
        whole or not at all: the last one may not fit in what is left)."""
        counter = 1000
        end = time.monotonic() + deadline
        while int.from_bytes(fcntl.ioctl(fd, termios.FIONREAD, b"\0" * 4), "little") < 4096 - 200:
            self.assertLess(time.monotonic(), end, "the host's lines never filled the pipe")
            self.changes([counter])
            counter += 1

    def shows_counter(self, counter):
        """Whether the small today widget at 400,16 shows `counter`, as `render` draws it."""
        with tempfile.TemporaryDirectory() as out:
            shot = os.path.join(out, "screen.png")
            deadline = time.monotonic() + 5
            while True:
                screenshot(self.x.display, shot)
                rendered = tarnix(self.scratch, "render", "--kind", "TarnixTodayStatsWidget",
                                  "--family", "small", "--scale", "1", "--out", out).stdout.strip()
                far, _ = difference(rgb(shot, crop=[400, 16, 170, 170]),
                                    rgb(rendered, flatten=True))
                if far < 0.005 or time.monotonic() > deadline:
                    return far < 0.005
                time.sleep(0.2)

    def test_a_stalled_reader_loses_the_oldest_lines_and_never_holds_the_host(self):
        host = self.start(THREE + ["--events-capacity", "256"])
        # The smallest pipe the kernel gives, so that a few dozen lines fill it (a line a change:
        # only the today widget draws anything else); then changes enough to overflow the host's
        # buffer behind it.
        fd = host.process.stdout.fileno()
        fcntl.fcntl(fd, 1031, 4096)  # F_SETPIPE_SZ
        self.fill(fd)
        self.changes(range(300, 315))
        self.scratch.rewrite_document(document_with_counter(330))
        self.assertTrue(self.shows_counter(330), "the host stopped drawing")
        # Read again: every line whole, a count of those dropped, the newest kept.
        while True:
            before = (len(host.events), len(host._buffer))
            if not host.pump(1.0) or (len(host.events), len(host._buffer)) == before:
                break
        dropped = [e for e in host.events if e["event"] == "dropped"]
        self.assertEqual(len(dropped), 1, host.events)
        self.assertGreaterEqual(dropped[0]["count"], 3)
        after = host.events[host.events.index(dropped[0]) + 1:]
        self.assertTrue(after and all(e["event"] == "drawn" for e in after), after)

        # Stalled again, the host still ends at once on SIGTERM.
        self.fill(host.process.stdout.fileno())
        self.changes(range(400, 415))
        began = time.monotonic()
        host.process.send_signal(signal.SIGTERM)
        host.process.wait(10)
        # A host held by the pipe would wait here for as long as the reader stalls. Under the
        # sanitizers LeakSanitizer's scan of the heap at exit takes about a second more.
        limit = 3.0 if "ASAN_OPTIONS" in os.environ else 1.0
        self.assertLess(time.monotonic() - began, limit)
        self.assertEqual(host.process.returncode, 0)

    def test_a_reader_gone_ends_the_events_not_the_host(self):
        host = self.start(THREE)
        host.process.stdout.close()
        self.changes(range(500, 505))
        self.assertTrue(self.shows_counter(504), "the host stopped drawing")
        self.assertIsNone(host.process.poll())
        status, err = host.stop()
        self.assertEqual((status, err), (0, ""))


class Settings(DesktopCase):
    def settings(self):
        return os.path.join(self.scratch.config, "tarnix-widgets", "desktop.ini")

    def test_malformed_settings_give_the_defaults_and_stay_until_a_change(self):
        os.makedirs(os.path.dirname(self.settings()))
        for text in ["[Widget 1\nKind=", "[Widget 1]\nKind=TarnixWeatherWidget\nFamily=small\n",
                     "[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\nPosition=1;\n"]:
            with open(self.settings(), "w") as f:
                f.write(text)
            host = self.start([])
            self.assertEqual(len(host.frames()), 3)
            status, err = host.stop()
            self.assertEqual(status, 0)
            self.assertEqual(err.count("\n"), 1, err)
            self.assertIn("desktop.ini", err)
            with open(self.settings()) as f:
                self.assertEqual(f.read(), text)

    def test_a_bad_group_is_dropped_alone_and_far_positions_come_back(self):
        # Xvfb's screen is 1920x1440.
        os.makedirs(os.path.dirname(self.settings()))
        with open(self.settings(), "w") as f:
            f.write("[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\nPosition=5000;5000;\n"
                    "[Widget 2]\nKind=TarnixWeatherWidget\nFamily=small\n"
                    "[Widget 3]\nKind=TarnixActiveAgentsWidget\nFamily=small\nPosition=nan;0;\n"
                    "[Widget 4]\nKind=TarnixNeedsAttentionWidget\nFamily=small\n"
                    "Position=40000;1e30;\n")
        host = self.start([])
        self.assertEqual(host.frames(), {"TarnixTodayStatsWidget": [1750, 1270, 170, 170],
                                         "TarnixNeedsAttentionWidget": [1750, 1270, 170, 170]})
        self.assertTrue(all(e["event"] != "placed" or all(map(math.isfinite, e["frame"]))
                            for e in host.events))
        # The next save keeps what was kept, not the defaults.
        env = dict(os.environ, DISPLAY=self.x.display)
        start = len(host.events)
        subprocess.run([XDOTOOL, "mousemove", "1800", "1300", "mousedown", "1",
                        "mousemove", "1750", "1300", "mousemove", "1700", "1300",
                        "mouseup", "1"], env=env, check=True, timeout=30)
        self.assertIsNotNone(host.wait_for(lambda e: e["event"] == "placed", 5, start))
        status, err = host.stop()
        self.assertEqual(status, 0)
        lines = err.splitlines()
        self.assertEqual(len(lines), 4, err)
        self.assertIn("[Widget 2]: unknown kind", lines[0])
        self.assertIn("[Widget 3]: Position", lines[1])
        with open(self.settings()) as f:
            saved = f.read()
        self.assertEqual(saved.count("Kind="), 2, saved)
        self.assertNotIn("TarnixActiveAgentsWidget", saved)

    def test_a_settings_file_that_is_not_a_regular_file_is_not_waited_for(self):
        os.makedirs(os.path.dirname(self.settings()))
        os.mkfifo(self.settings())
        host = self.start([])
        self.assertEqual(len(host.frames()), 3)
        status, err = host.stop()
        self.assertEqual(status, 0)
        self.assertEqual(err, "tarnix-widgets: ignoring the saved placements: "
                              f"{self.settings()}: not a regular file\n")

    def write_settings(self, text, path=None):
        """Writes the settings as an editor does: a temporary file renamed into place."""
        path = path or self.settings()
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path + ".tmp", "w") as f:
            f.write(text)
        os.rename(path + ".tmp", path)

    def drag(self, start, end):
        subprocess.run([XDOTOOL, "mousemove", *map(str, start), "mousedown", "1",
                        "mousemove", str((start[0] + end[0]) // 2), str((start[1] + end[1]) // 2),
                        "mousemove", *map(str, end), "mouseup", "1"],
                       env=dict(os.environ, DISPLAY=self.x.display), check=True, timeout=30)

    def test_edits_are_applied_while_the_host_runs_bad_ones_reported_sighup_rereads(self):
        widget = "[Widget 1]\nKind=TarnixTodayStatsWidget\nFamily=small\nPosition={};\n"
        self.write_settings(widget.format("100;100"))
        host = self.start([])
        self.assertEqual(host.frames(), {"TarnixTodayStatsWidget": [100, 100, 170, 170]})
        cases = [
            ("moved", widget.format("300;100"), {"TarnixTodayStatsWidget": [300, 100, 170, 170]}),
            ("added", widget.format("300;100") + "[Widget 2]\nKind=TarnixActiveAgentsWidget\n"
             "Family=medium\nPosition=16;400;\n",
             {"TarnixTodayStatsWidget": [300, 100, 170, 170],
              "TarnixActiveAgentsWidget": [16, 400, 364, 170]}),
            ("an unknown kind", widget.format("300;100").replace("TodayStats", "Weather"), None),
            ("not a key file", "[Widget 1\nKind=", None),
        ]
        for name, text, frames in cases:
            start = len(host.events)
            self.write_settings(text)
            placed = host.wait_for(lambda e: e["event"] == "placed", 3 if frames else 1, start)
            if frames:
                self.assertIsNotNone(placed, name)
                host.wait_for(lambda e: False, 0.3)
                self.assertEqual({e["kind"]: e["frame"] for e in host.events[start:]
                                  if e["event"] == "placed"}, frames, name)
            else:
                self.assertIsNone(placed, name)

        # An edit the watch cannot see (the file a link to one elsewhere): SIGHUP reads it.
        elsewhere = os.path.join(self.scratch.root, "elsewhere.ini")
        self.write_settings(widget.format("500;100"), elsewhere)
        start = len(host.events)
        os.remove(self.settings())
        os.symlink(elsewhere, self.settings())  # seen: the link is made beside it
        self.assertEqual(host.wait_for(lambda e: e["event"] == "placed", 3, start)["frame"],
                         [500, 100, 170, 170])
        start = len(host.events)
        self.write_settings(widget.format("600;100"), elsewhere)
        self.assertIsNone(host.wait_for(lambda e: e["event"] == "placed", 1, start))
        host.process.send_signal(signal.SIGHUP)
        placed = host.wait_for(lambda e: e["event"] == "placed", 3, start)
        self.assertEqual(placed and placed["frame"], [600, 100, 170, 170])
        status, err = host.stop()
        self.assertEqual(status, 0)
        self.assertEqual(err.count("not applying the edited settings"), 2, err)
        self.assertEqual(err.count("\n"), 2, err)

    def test_lock_positions_saved_then_a_press_never_drags(self):
        host = self.start(["--place", "TarnixTodayStatsWidget:small@100,100"])
        # The host's own save is not taken for an edit: a drag places the widget once.
        start = len(host.events)
        self.drag((150, 150), (250, 190))
        self.assertEqual(host.wait_for(lambda e: e["event"] == "placed", 5, start)["frame"],
                         [200, 140, 170, 170])
        host.wait_for(lambda e: False, 0.5)
        self.assertEqual(len([e for e in host.events[start:] if e["event"] == "placed"]), 1)

        self.menu(["Down"] * 6, at=(250, 190))  # Lock positions
        deadline = time.monotonic() + 5
        while "LockPositions=true" not in self.saved() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertIn("LockPositions=true", self.saved())
        host.stop()
        for run in ("this run", "the next run"):
            host = self.start([])
            self.assertEqual(host.frames(), {"TarnixTodayStatsWidget": [200, 140, 170, 170]})
            start = len(host.events)
            self.drag((250, 190), (350, 250))
            self.assertIsNone(host.wait_for(lambda e: e["event"] == "placed", 1, start), run)
            host.stop()
        self.assertIn("Position=200;140;", self.saved())

    def test_a_dragged_widget_is_saved_and_placed_there_next_time(self):
        host = self.start(["--place", "TarnixTodayStatsWidget:small@100,100"])
        env = dict(os.environ, DISPLAY=self.x.display)
        start = len(host.events)
        subprocess.run([XDOTOOL, "mousemove", "150", "150", "mousedown", "1",
                        "mousemove", "200", "170", "mousemove", "250", "190",
                        "mouseup", "1"], env=env, check=True, timeout=30)
        placed = host.wait_for(lambda e: e["event"] == "placed", 5, start)
        self.assertEqual(placed["frame"], [200, 140, 170, 170])
        self.assertEqual([e for e in host.events if e["event"] == "opened"], [])
        host.stop()
        again = self.start([])
        self.assertEqual(again.frames(), {"TarnixTodayStatsWidget": [200, 140, 170, 170]})


    def test_a_widget_whose_window_is_destroyed_is_removed_saved_and_never_used_again(self):
        host = self.start(THREE[:4])
        env = dict(os.environ, DISPLAY=self.x.display)
        window = subprocess.run([XDOTOOL, "search", "--name", "^Tarnix Agents$"], env=env,
                                capture_output=True, text=True, timeout=30).stdout.split()
        self.assertEqual(len(window), 1)
        subprocess.run([XDOTOOL, "windowclose", window[0]], env=env, check=True, timeout=30)
        deadline = time.monotonic() + 5
        while (not os.path.exists(self.settings())
               or "TarnixActiveAgentsWidget" in self.saved()) and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertNotIn("TarnixActiveAgentsWidget", self.saved())
        self.assertIn("TarnixTodayStatsWidget", self.saved())
        # A document change and the end of the host touch only the widget that is left.
        start = len(host.events)
        self.scratch.replace_document(document_with_counter(7))
        drawn = host.drawn_count(start, 1)
        self.assertEqual([e["kind"] for e in drawn], ["TarnixTodayStatsWidget"])
        status, err = host.stop()
        self.assertEqual(status, 0)
        # GDK's own line for a window destroyed from outside, and nothing more.
        lines = [line for line in err.splitlines() if line.strip()]
        self.assertLessEqual(len(lines), 1, err)
        self.assertTrue(all("unexpectedly destroyed" in line for line in lines), err)

    def menu(self, keys, at=(60, 60)):
        """Opens the menu of the widget at `at` and picks an item with the keyboard."""
        env = dict(os.environ, DISPLAY=self.x.display)

        def windows():
            return len(subprocess.run(
                [XDOTOOL, "search", "--onlyvisible", "--classname", "tarnix-widgets-desktop"],
                env=env, capture_output=True, text=True, timeout=30).stdout.split())

        before = windows()
        subprocess.run([XDOTOOL, "mousemove", str(at[0]), str(at[1]), "click", "3"], env=env,
                       check=True, timeout=30)
        deadline = time.monotonic() + 10
        while windows() <= before and time.monotonic() < deadline:
            time.sleep(0.05)
        subprocess.run([XDOTOOL, "key", "--delay", "50", *keys, "Return"], env=env,
                       check=True, timeout=30)

    def saved(self):
        with open(self.settings()) as f:
            return f.read()

    def test_the_menu_resizes_adds_removes_and_quits(self):
        host = self.start(["--place", "TarnixTodayStatsWidget:small@16,16"])
        # The menu: Small, Medium, Large, Add widget, Remove widget, Lock positions, Quit.
        start = len(host.events)
        self.menu(["Down"] * 3)
        self.assertEqual(host.wait_for(lambda e: e["event"] == "drawn", 5, start)["reason"], "size")
        self.assertEqual(host.frames(), {"TarnixTodayStatsWidget": [16, 16, 364, 382]})
        self.assertIn("Family=large", self.saved())

        start = len(host.events)
        self.menu(["Down"] * 4 + ["Right", "Return"])  # the first widget of the catalogue
        placed = host.wait_for(lambda e: e["event"] == "placed", 5, start)
        self.assertEqual(placed, {"event": "placed", "kind": "TarnixActiveAgentsWidget",
                                  "family": "medium", "frame": [396, 16, 364, 170]})
        self.assertIn("Kind=TarnixActiveAgentsWidget", self.saved())

        self.menu(["Down"] * 5)
        deadline = time.monotonic() + 5
        while "TarnixTodayStatsWidget" in self.saved() and time.monotonic() < deadline:
            time.sleep(0.05)
        self.assertNotIn("TarnixTodayStatsWidget", self.saved())

        self.menu(["Down"] * 7, at=(450, 60))
        status, err = host.stop(sig=0, timeout=5)
        self.assertEqual(status, 0, err)


class CommandLine(DesktopCase):
    def test_usage_errors_and_no_display_exit_two_with_one_line(self):
        cases = [(["--place", "TarnixWeatherWidget:small"], {}),
                 (["--place", "TarnixTodayStatsWidget:huge"], {}),
                 (["--place", "TarnixTodayStatsWidget:small@10"], {}),
                 (["--frobnicate"], {}),
                 ([], {"DISPLAY": ":9999"})]
        for arguments, env in cases:
            host = self.start(arguments, ready=False, extra_env=env)
            status, err = host.stop(sig=0, timeout=20)
            self.assertEqual(status, 2, (arguments, err))
            self.assertEqual(err.count("\n"), 1, (arguments, err))

    def test_monitors_by_connector_name_unknown_ones_give_the_primary(self):
        # Xvfb's one output is called "screen".
        for monitor, said in [("screen", ""), ("0", ""), ("DP-7", "no monitor DP-7")]:
            host = self.start(["--place", f"TarnixTodayStatsWidget:small@40,30@{monitor}"])
            self.assertEqual(host.frames(), {"TarnixTodayStatsWidget": [40, 30, 170, 170]})
            status, err = host.stop()
            self.assertEqual(status, 0)
            self.assertEqual(err.count("\n"), 1 if said else 0, err)
            self.assertIn(said, err)

    def test_help_needs_no_display_and_the_headless_command_no_gtk(self):
        env = self.scratch.environment(":none")
        shown = subprocess.run([executable(), "desktop", "--help"], env=env, capture_output=True,
                               text=True, timeout=30)
        self.assertEqual(shown.returncode, 0, shown.stderr)
        for option in ["--place", "--events", "--autostart", "--quit", "--focus"]:
            self.assertIn(option, shown.stdout)
        linked = subprocess.run(["ldd", executable()], capture_output=True, text=True,
                                timeout=30).stdout
        self.assertNotIn("libgtk", linked)

    def test_signals_end_the_host_with_status_zero(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            host = self.start()
            status, err = host.stop(sig)
            self.assertEqual(status, 0, err)

    def test_losing_the_display_exits_two_with_one_line(self):
        x = Xvfb()
        try:
            host = Host(self.scratch, x.display, THREE[:2])
            self.hosts.append(host)
            self.assertIsNotNone(host.wait_ready())
        finally:
            x.stop()
        status, err = host.stop(sig=0, timeout=10)
        self.assertEqual(status, 2, err)
        self.assertEqual(err.count("\n"), 1, err)

    def test_autostart_entry_written_and_removed(self):
        entry = os.path.join(self.scratch.config, "autostart", "tarnix-widgets-desktop.desktop")
        env = self.scratch.environment(":none")
        on = subprocess.run([executable(), "desktop", "--autostart", "on"], env=env,
                            capture_output=True, text=True, timeout=30)
        self.assertEqual(on.returncode, 0, on.stderr)
        with open(entry) as f:
            text = f.read()
        self.assertIn(f'Exec="{executable()}" desktop\n', text)
        off = subprocess.run([executable(), "desktop", "--autostart", "off"], env=env,
                             timeout=30)
        self.assertEqual(off.returncode, 0)
        self.assertFalse(os.path.exists(entry))

        # A relative root is stored absolute; one the entry cannot hold is a usage error.
        relative = subprocess.run([executable(), "--containers", "rel", "desktop", "--autostart",
                                   "on"], env=env, cwd=self.scratch.root, capture_output=True,
                                  text=True, timeout=30)
        self.assertEqual(relative.returncode, 0, relative.stderr)
        with open(entry) as f:
            self.assertIn(f'--containers "{self.scratch.root}/rel" desktop\n', f.read())
        os.remove(entry)
        broken = subprocess.run([executable(), "--containers", "new\nline", "desktop",
                                 "--autostart", "on"], env=env, capture_output=True, text=True,
                                timeout=30)
        self.assertEqual(broken.returncode, 2)
        self.assertEqual(broken.stderr.count("\n"), 1, broken.stderr)
        self.assertFalse(os.path.exists(entry))


class SessionBus:
    """A session bus of the test's own, ended with it."""

    def __init__(self):
        self.process = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()

    def stop(self):
        stop_process(self.process)
        self.process.stdout.close()


class Session(DesktopCase):
    """One host per session: a second start hands its command line to the running host."""

    def second(self, arguments, env):
        return subprocess.run([executable(), "--containers", self.scratch.containers, "desktop",
                               *arguments], env=env, capture_output=True, text=True, timeout=30)

    def check_one_host(self, first_env, second_env):
        host = self.start(THREE[:2], extra_env=first_env)
        env = dict(self.scratch.environment(self.x.display), **second_env)
        cases = [
            ([], 0, "already on the desktop", ""),
            (["--events"], 0, "already on the desktop", "--events"),
            (["--place", "TarnixNeedsAttentionWidget:small@600,16"], 0, "", ""),
            # Usage errors are the second start's own: the running host never hears of them.
            (["--place", "TarnixWeatherWidget:small"], 2, "", "TarnixWeatherWidget"),
            (["--focus", "TarnixWeatherWidget"], 2, "", "TarnixWeatherWidget"),
            (["--quit", "--place", "TarnixTodayStatsWidget:small"], 2, "", "excludes"),
        ]
        for arguments, status, out, err in cases:
            start = len(host.events)
            answer = self.second(arguments, env)
            self.assertEqual(answer.returncode, status, (arguments, answer.stderr))
            self.assertIn(out, answer.stdout, arguments)
            self.assertIn(err, answer.stderr, arguments)
            self.assertEqual(answer.stderr.count("\n"), 1 if err else 0, (arguments, answer.stderr))
            placed = host.wait_for(lambda e: e["event"] == "placed", 1 if not out else 0.5, start)
            if arguments[:1] == ["--place"] and status == 0:
                self.assertEqual(placed, {"event": "placed", "kind": "TarnixNeedsAttentionWidget",
                                          "family": "small", "frame": [600, 16, 170, 170]})
            else:
                self.assertIsNone(placed, arguments)
        # The added widget is saved with the others.
        with open(os.path.join(self.scratch.config, "tarnix-widgets", "desktop.ini")) as f:
            self.assertEqual(f.read().count("Kind="), 2)

        answer = self.second(["--quit"], env)
        self.assertEqual((answer.returncode, answer.stdout, answer.stderr), (0, "", ""))
        self.assertEqual(host.stop(sig=0, timeout=10), (0, ""))
        answer = self.second(["--quit"], env)
        self.assertEqual((answer.returncode, answer.stderr),
                         (1, "tarnix-widgets: no desktop host is running in this session\n"))

        # A host killed leaves nothing that stops the next one.
        killed = self.start(THREE[:2], extra_env=first_env)
        killed.stop(signal.SIGKILL)
        again = self.start(THREE[:2], extra_env=first_env)
        answer = self.second([], env)
        self.assertEqual(answer.returncode, 0, answer.stderr)
        self.assertEqual(again.stop(), (0, ""))

    def test_without_a_session_bus_the_runtime_folder_holds_the_claim(self):
        self.check_one_host({}, {})

    def test_with_a_session_bus_the_bus_holds_the_claim(self):
        bus = SessionBus()
        try:
            # A runtime folder of its own for the second start: only the bus can tell it.
            elsewhere = tempfile.mkdtemp(prefix="tarnix-runtime-")
            try:
                self.check_one_host({"DBUS_SESSION_BUS_ADDRESS": bus.address},
                                    {"DBUS_SESSION_BUS_ADDRESS": bus.address,
                                     "XDG_RUNTIME_DIR": elsewhere})
            finally:
                shutil.rmtree(elsewhere, ignore_errors=True)
        finally:
            bus.stop()


class LayerShell(unittest.TestCase):
    """The layer-shell surface, on sway's headless backend, pictured with grim."""

    def setUp(self):
        if not shutil.which("sway") or not shutil.which("grim"):
            self.skipTest("sway and grim are not installed")
        self.sway = Sway()
        if self.sway.display is None:
            self.sway.stop()
            self.skipTest("sway's headless backend does not start here")
        self.scratch = Scratch()

    def tearDown(self):
        self.host.stop(signal.SIGKILL)
        self.sway.stop()
        self.scratch.remove()

    def check_against_render(self, scale):
        with tempfile.TemporaryDirectory() as out:
            shot = os.path.join(out, "screen.png")
            self.sway.screenshot(shot)
            # The compositor blends the transparent corners over its background.
            r, g, b = rgb(shot, crop=[5, 790, 1, 1])
            for kind, frame in self.host.frames().items():
                rendered = tarnix(self.scratch, "render", "--kind", kind, "--family",
                                  FAMILIES[kind], "--scale", str(scale), "--out",
                                  out).stdout.strip()
                expected = rgb(rendered, flatten=True, background=f"rgb({r},{g},{b})")
                far, _ = difference(rgb(shot, crop=[v * scale for v in frame]), expected)
                self.assertLess(far, 0.005, f"{kind} at scale {scale}")

    def test_widgets_are_layer_surfaces_drawn_as_render_draws_them_at_each_scale(self):
        self.host = Host(self.scratch, None, THREE[:4], env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        self.check_against_render(1)

        start = len(self.host.events)
        self.sway.command("output", "HEADLESS-1", "scale", "2")
        drawn = self.host.drawn_count(start, 2)
        self.assertEqual(sorted(e["kind"] for e in drawn), sorted(KINDS[:2]), drawn)
        self.assertTrue(all(e["reason"] == "scale" for e in drawn), drawn)
        self.check_against_render(2)

        status, err = self.host.stop()
        self.assertEqual(status, 0)
        self.assertEqual(err, "")

    def test_losing_the_compositor_exits_two_with_one_line(self):
        self.host = Host(self.scratch, None, THREE[:2], env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        self.sway.stop()
        status, err = self.host.stop(sig=0, timeout=10)
        self.assertEqual((status, err), (2, "tarnix-widgets: lost the connection to the display\n"))

    def test_focus_gives_a_layer_surface_the_keyboard(self):
        if not shutil.which("wtype"):
            self.skipTest("wtype (a virtual keyboard) is not installed")
        env = self.sway.environment(self.scratch)
        self.host = Host(self.scratch, None, THREE[4:6], env=env)
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        focus = subprocess.run([executable(), "--containers", self.scratch.containers, "desktop",
                                "--focus"], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual((focus.returncode, focus.stderr), (0, ""))
        layout = json.loads(tarnix(self.scratch, "layout", "--kind", "TarnixNeedsAttentionWidget",
                                   "--family", "large").stdout)
        links = [n["url"] for n in layout["nodes"] if n["type"] == "link"]
        keys = dict(os.environ, WAYLAND_DISPLAY=self.sway.display,
                    XDG_RUNTIME_DIR=self.sway.runtime)

        def press(*names):
            # A new virtual keyboard each time: the compositor hands its keymap round first.
            command = ["wtype", "-s", "200"]
            for name in names:
                command += ["-k", name, "-s", "50"]
            subprocess.run(command, env=keys, check=True, timeout=30, capture_output=True)

        # The answer says the host asked for the keyboard; the compositor gives it at its next
        # frame.
        time.sleep(0.5)
        start = len(self.host.events)
        press("Tab", "Tab", "Return")
        self.assertEqual(self.host.wait_for(lambda e: e["event"] in ("opened", "refused"), 5,
                                            start),
                         {"event": "opened", "url": links[1], "via": "application"})
        # Escape gives the keyboard back (with no other window here, sway may keep it on the
        # surface, so only the host's going on is checked), and --focus takes it again.
        press("Escape")
        self.assertIsNone(self.host.process.poll())
        focus = subprocess.run([executable(), "--containers", self.scratch.containers, "desktop",
                                "--focus"], env=env, capture_output=True, text=True, timeout=30)
        self.assertEqual(focus.returncode, 0, focus.stderr)
        time.sleep(0.5)
        start = len(self.host.events)
        press("Return")
        self.assertEqual(self.host.wait_for(lambda e: e["event"] == "opened", 5, start)["url"],
                         links[1])

    def test_a_placement_names_its_monitor_by_index(self):
        self.sway.command("create_output")  # HEADLESS-2, right of the first
        time.sleep(0.5)
        self.host = Host(self.scratch, None, ["--place", "TarnixTodayStatsWidget:small@40,30@1"],
                         env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        self.assertEqual(self.host.frames(), {"TarnixTodayStatsWidget": [1320, 30, 170, 170]})

    def saved(self, expected):
        """The settings file, once it holds `expected` (it is written right after the event
        that says the widget moved), or as it is after a while."""
        path = os.path.join(self.scratch.config, "tarnix-widgets", "desktop.ini")
        deadline = time.monotonic() + 5
        while True:
            text = open(path).read() if os.path.exists(path) else ""
            if all(e in text for e in expected) or time.monotonic() > deadline:
                return text
            time.sleep(0.05)

    def test_a_drag_follows_the_pointer_and_onto_the_second_output(self):
        self.sway.command("create_output")  # HEADLESS-2, right of the first
        time.sleep(0.5)
        self.host = Host(self.scratch, None, ["--place", "TarnixTodayStatsWidget:small@40,30"],
                         env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        # 50 px in 5 motions, from a point inside the widget.
        start = len(self.host.events)
        self.sway.pointer("drag", 100, 100, 150, 120, 5)
        moved = self.host.wait_for(lambda e: e["event"] == "placed", start=start)
        self.assertEqual(moved and moved["frame"], [90, 50, 170, 170], self.host.events)
        self.assertIn("Position=90;50;", self.saved(["Position=90;50;"]))
        # Dropped mostly over the second output: whole on it, bound to it, saved so.
        start = len(self.host.events)
        self.sway.pointer("drag", 150, 120, 1350, 200, 10)
        moved = self.host.wait_for(lambda e: e["event"] == "placed", start=start)
        self.assertEqual(moved and moved["frame"], [1290, 130, 170, 170], self.host.events)
        saved = self.saved(["Monitor=HEADLESS-2", "Position=10;130;"])
        self.assertIn("Monitor=HEADLESS-2", saved)
        self.assertIn("Position=10;130;", saved)
        # There it still takes a tap: it is on that output, not hidden on the first.
        start = len(self.host.events)
        self.sway.pointer("drag", 1350, 200, 1400, 200, 5)
        moved = self.host.wait_for(lambda e: e["event"] == "placed", start=start)
        self.assertEqual(moved and moved["frame"], [1340, 130, 170, 170], self.host.events)
        status, err = self.host.stop()
        self.assertEqual((status, err), (0, ""))

    def test_an_output_made_smaller_keeps_its_widgets_whole(self):
        self.host = Host(self.scratch, None, ["--place", "TarnixTodayStatsWidget:small@1000,600",
                                              "--place", "TarnixActiveAgentsWidget:medium@16,16"],
                         env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        start = len(self.host.events)
        self.sway.command("output", "HEADLESS-1", "resolution", "1024x768")
        moved = self.host.wait_for(lambda e: e["event"] == "placed", start=start)
        self.assertEqual(moved and moved["frame"], [854, 598, 170, 170], self.host.events)
        time.sleep(0.3)
        self.host.pump(0.2)
        self.assertEqual(len([e for e in self.host.events[start:] if e["event"] == "placed"]), 1)
        status, err = self.host.stop()
        self.assertEqual(status, 0)
        self.assertEqual(err, "tarnix-widgets: TarnixTodayStatsWidget was off every monitor: "
                              "brought back to 854,598 on monitor HEADLESS-1\n")

    def test_positions_off_every_output_come_back_with_one_line(self):
        self.host = Host(self.scratch, None,
                         ["--place", "TarnixTodayStatsWidget:small@5000,5000",
                          "--place", "TarnixActiveAgentsWidget:medium@40000,1e30@HEADLESS-1"],
                         env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        self.assertEqual(self.host.frames(), {"TarnixTodayStatsWidget": [1110, 630, 170, 170],
                                              "TarnixActiveAgentsWidget": [916, 630, 364, 170]})
        status, err = self.host.stop()
        self.assertEqual(status, 0)
        self.assertEqual(err.count("\n"), 2, err)
        self.assertIn("TarnixTodayStatsWidget was off every monitor", err)


if __name__ == "__main__":
    unittest.main()
