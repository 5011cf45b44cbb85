"""An install as a packager stages it (DESTDIR, another prefix): the programs find each other and
their translations from where they were put, the entries name the installed command, no build
path is left in the programs, and every file carrying the version carries the project's one.

Usage: install_test.py SOURCE_DIR BUILD_DIR VERSION RELEASE_DATE [plain]; "plain" for a build
without debug information or sanitizers, which name their sources in the programs."""

import email.utils
import gzip
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

SOURCE, BUILD, VERSION, RELEASE_DATE = sys.argv[1:5]
PLAIN = sys.argv[5:] == ["plain"]
PREFIX = "/opt/tarnix-install-test"
# The internal programs that the command runs.
HOSTS = ["tarnix-widgets-headless", "tarnix-widgets-desktop"]


class Versions(unittest.TestCase):
    def test_the_changelog_and_the_metainfo_carry_the_projects_version_and_date(self):
        with open(os.path.join(SOURCE, "debian", "changelog")) as f:
            changelog = f.read()
        self.assertEqual(re.match(r"tarnix-widgets \(([^)]+)\)", changelog).group(1), VERSION)
        signed = re.search(r"^ -- .+?  (.+)$", changelog, re.M).group(1)
        self.assertEqual(email.utils.parsedate_to_datetime(signed).date().isoformat(),
                         RELEASE_DATE)
        metainfo = ElementTree.parse(
            os.path.join(BUILD, "data", "org.example.tarnix.widgets.metainfo.xml"))
        release = metainfo.find("releases/release")
        self.assertEqual((release.get("version"), release.get("date")), (VERSION, RELEASE_DATE))


class StagedInstall(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = tempfile.mkdtemp(prefix="tarnix-install-")
        cls.stage = os.path.join(cls.root, "stage")
        subprocess.run(["cmake", "--install", BUILD, "--prefix", PREFIX], check=True,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, DESTDIR=cls.stage))
        cls.prefix = cls.stage + PREFIX
        cls.command = os.path.join(cls.prefix, "bin", "tarnix-widgets")

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def run_command(self, *arguments, **env):
        return subprocess.run([self.command, *arguments], capture_output=True, text=True,
                              timeout=60, env=dict(os.environ, **env))

    def test_the_command_finds_its_translations_and_the_desktop_host(self):
        version = self.run_command("--version")
        self.assertEqual(version.stdout, f"tarnix-widgets {VERSION}\n")
        gallery = self.run_command("--containers", os.path.join(SOURCE, "examples",
                                                                "group-containers"),
                                   "gallery", LANGUAGE="de", LANG="C.UTF-8")
        self.assertEqual(gallery.returncode, 0, gallery.stderr)
        self.assertIn("name: Tarnix-Agenten", gallery.stdout)
        for host in HOSTS:
            self.assertTrue(os.path.exists(os.path.join(self.prefix, "libexec", "tarnix-widgets",
                                                        host)), host)
            self.assertFalse(os.path.exists(os.path.join(self.prefix, "bin", host)), host)
        shown = self.run_command("desktop", "--help")
        self.assertEqual(shown.returncode, 0, shown.stderr)
        self.assertIn("--place", shown.stdout)

    def test_entries_run_the_installed_command_by_its_path(self):
        config = os.path.join(self.root, "config")
        on = self.run_command("desktop", "--autostart", "on", XDG_CONFIG_HOME=config)
        self.assertEqual(on.returncode, 0, on.stderr)
        with open(os.path.join(config, "autostart", "tarnix-widgets-desktop.desktop")) as f:
            self.assertIn(f'\nExec="{self.command}" desktop\n', f.read())
        installed = {
            "share/applications/tarnix-widgets-desktop.desktop": "Exec=",
            "lib/systemd/user/tarnix-widgets-desktop.service": "ExecStart=",
        }
        for path, key in installed.items():
            with open(os.path.join(self.prefix, path)) as f:
                self.assertIn(f"\n{key}{PREFIX}/bin/tarnix-widgets desktop\n", f.read(), path)

    def test_the_manual_page_carries_the_version_and_the_programs_no_build_path(self):
        with gzip.open(os.path.join(self.prefix, "share", "man", "man1",
                                    "tarnix-widgets.1.gz"), "rt") as f:
            self.assertIn(f'"tarnix-widgets {VERSION}"', f.read())
        if not PLAIN:
            self.skipTest("debug information and sanitizers name the sources in the programs")
        for program in [self.command] + [os.path.join(self.prefix, "libexec", "tarnix-widgets",
                                                      host) for host in HOSTS]:
            with open(program, "rb") as f:
                contents = f.read()
            for folder in {os.path.realpath(BUILD), os.path.realpath(SOURCE)}:
                self.assertNotIn(folder.encode(), contents, program)

    def test_the_command_loads_nothing_but_the_c_library(self):
        # Every library the command loads is paid again by each start of the desktop host.
        if not PLAIN:
            self.skipTest("sanitizers add their own runtime libraries")
        dynamic = subprocess.run(["readelf", "-d", self.command], capture_output=True, text=True,
                                 check=True).stdout
        self.assertEqual(re.findall(r"\(NEEDED\)\s+Shared library: \[(.+)\]", dynamic),
                         ["libc.so.6"])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1])
