#!/usr/bin/python3
"""The desktop host on a real X server (Xvfb): its windows against `render`, taps through a
stand-in Tarnix application, the refresh, its settings file and its command line."""

import json
import os
import shutil
import signal
import subprocess
import sys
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
    with open(os.environ["TARNIX_SOURCE_DIR"] +
              "/examples/group-containers/group.tarnix.shared/widget-snapshot.json") as f:
        document = json.load(f)
    document["todayStats"]["agentTasksCreated"] = value
    return json.dumps(document)


class Refresh(DesktopCase):
    def test_replaced_and_rewritten_documents_repaint_unchanged_ones_do_not(self):
        host = self.start()
        for number, write in enumerate([self.scratch.replace_document,
                                        self.scratch.rewrite_document]):
            start = len(host.events)
            write(document_with_counter(100 + number))
            drawn = host.drawn_count(start, 3)
            self.assertEqual(sorted(e["kind"] for e in drawn), sorted(KINDS), write.__name__)
            self.assertTrue(all(e["reason"] == "document" for e in drawn), drawn)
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
            out.write(document_with_counter(55))
        os.rename(temporary, elsewhere)
        event = host.wait_for(lambda e: e["event"] == "drawn", 5, start)
        self.assertIsNotNone(event)
        self.assertEqual(event["reason"], "reload")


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
        # The menu: Small, Medium, Large, Add widget, Remove widget, Quit.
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

        self.menu(["Down"] * 6, at=(450, 60))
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
        for option in ["--place", "--events", "--autostart"]:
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

    def test_a_placement_names_its_monitor_by_index(self):
        self.sway.command("create_output")  # HEADLESS-2, right of the first
        time.sleep(0.5)
        self.host = Host(self.scratch, None, ["--place", "TarnixTodayStatsWidget:small@40,30@1"],
                         env=self.sway.environment(self.scratch))
        self.assertIsNotNone(self.host.wait_ready(), self.host.events)
        self.assertEqual(self.host.frames(), {"TarnixTodayStatsWidget": [1320, 30, 170, 170]})


if __name__ == "__main__":
    unittest.main()
