#!/usr/bin/python3
"""Checks of the Debian package that need no fresh system: CPack packs the
build tree named by LUMADECK_BUILD_DIR (ctest sets it) into a scratch folder,
and the package's file list, control fields, desktop entry, AppStream
metainfo, icons and manual page are checked, and lintian must report no
error. scripts/package-check installs the package into a fresh Debian 12
system and starts it there.
"""

import glob
import gzip
import os
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
BUILD_DIR = os.path.abspath(os.environ.get("LUMADECK_BUILD_DIR") or os.path.join(SOURCE_DIR, "build"))
APP_ID = "org.pelmora.Lumadeck"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

EXPECTED_FILES = {
    "usr/bin/lumadeck",
    f"usr/share/applications/{APP_ID}.desktop",
    f"usr/share/metainfo/{APP_ID}.metainfo.xml",
    f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg",
    "usr/share/man/man1/lumadeck.1.gz",
    "usr/share/doc/lumadeck/copyright",
    "usr/share/doc/lumadeck/changelog.gz",
} | {f"usr/share/icons/hicolor/{n}x{n}/apps/{APP_ID}.png" for n in ICON_SIZES}

# Libraries the program links (found by dpkg-shlibdeps) and the plugins Qt
# loads at run time (named by the package).
EXPECTED_DEPENDS = ("libc6", "libstdc++6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libqt6dbus6",
                    "libqt6network6", "libxcb1", "qt6-qpa-plugins", "libqt6svg6")


def run(argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, timeout=300, **kwargs)


def project_version():
    with open(os.path.join(BUILD_DIR, "CMakeCache.txt")) as f:
        match = re.search(r"^CMAKE_PROJECT_VERSION:STATIC=(.+)$", f.read(), re.M)
    return match.group(1)


def png_size(path):
    with open(path, "rb") as f:
        header = f.read(24)
    if header[:8] != b"\x89PNG\r\n\x1a\n" or header[12:16] != b"IHDR":
        return None
    return struct.unpack(">II", header[16:24])


class PackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        config = os.path.join(BUILD_DIR, "CPackConfig.cmake")
        if not os.path.isfile(config):
            raise unittest.SkipTest(f"no CPack configuration in {BUILD_DIR}")
        cls.scratch = tempfile.mkdtemp(prefix="lumadeck-package-")
        packed = run(["cpack", "--config", config, "-B", cls.scratch], cwd=BUILD_DIR)
        if packed.returncode != 0:
            shutil.rmtree(cls.scratch, ignore_errors=True)
            raise AssertionError(f"cpack failed:\n{packed.stdout}\n{packed.stderr}")
        cls.deb = glob.glob(os.path.join(cls.scratch, "lumadeck_*.deb"))[0]
        cls.root = os.path.join(cls.scratch, "root")
        subprocess.run(["dpkg-deb", "-x", cls.deb, cls.root], check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.scratch, ignore_errors=True)

    def field(self, name):
        return run(["dpkg-deb", "-f", self.deb, name]).stdout.strip()

    def test_file_list_and_modes(self):
        listing = run(["dpkg-deb", "-c", self.deb]).stdout.splitlines()
        files = {}
        for line in listing:
            mode, owner, _size, _date, _time, path = line.split(None, 5)
            if not mode.startswith("d"):
                files[path.removeprefix("./")] = (mode, owner)
            else:
                self.assertEqual(mode, "drwxr-xr-x", path)
        self.assertEqual(set(files), EXPECTED_FILES)
        for path, (mode, owner) in files.items():
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                self.assertEqual(mode, "-rwxr-xr-x" if path.startswith("usr/bin/") else "-rw-r--r--")

    def test_control_fields(self):
        self.assertEqual(self.field("Package"), "lumadeck")
        self.assertEqual(self.field("Version"), project_version())
        self.assertEqual(self.field("Architecture"), run(["dpkg", "--print-architecture"]).stdout.strip())
        self.assertRegex(self.field("Maintainer"), r"^[^<>]+ <[^@\s]+@[^@\s]+>$")
        self.assertEqual(self.field("Section"), "utils")
        self.assertEqual(self.field("Priority"), "optional")
        description = self.field("Description").splitlines()
        self.assertGreater(len(description), 2, "no long description")
        self.assertLessEqual(max(len(line) for line in description), 80)

        depends = {}
        for entry in self.field("Depends").split(","):
            name, _, version = entry.strip().partition(" ")
            depends[name] = version
        for name in EXPECTED_DEPENDS:
            with self.subTest(depends=name):
                self.assertIn(name, depends)
        # dpkg-shlibdeps gives the libraries their least versions.
        self.assertRegex(depends["libqt6widgets6"], r"^\(>= 6\.")

    def test_desktop_entry_is_valid_and_names_what_the_package_installs(self):
        entry = os.path.join(self.root, f"usr/share/applications/{APP_ID}.desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        # Hints are advice; errors and warnings are not allowed.
        self.assertNotRegex(result.stdout + result.stderr, r"\b(error|warning):")
        with open(entry) as f:
            keys = dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line)
        self.assertEqual(keys["Exec"].split()[0], "lumadeck")
        self.assertTrue(os.access(os.path.join(self.root, "usr/bin", keys["Exec"].split()[0]), os.X_OK))
        self.assertEqual(keys["Icon"], APP_ID)

    def test_metainfo_is_valid(self):
        metainfo = os.path.join(self.root, f"usr/share/metainfo/{APP_ID}.metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", "--explain", metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(metainfo) as f:
            text = f.read()
        self.assertIn(f"<launchable type=\"desktop-id\">{APP_ID}.desktop</launchable>", text)
        self.assertIn(f"<release version=\"{project_version()}\"", text)

    def test_icons_are_rendered_at_their_sizes(self):
        with open(os.path.join(SOURCE_DIR, "data/icons/lumadeck.svg"), "rb") as f:
            source = f.read()
        with open(os.path.join(self.root, f"usr/share/icons/hicolor/scalable/apps/{APP_ID}.svg"), "rb") as f:
            self.assertEqual(f.read(), source)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                path = os.path.join(self.root, f"usr/share/icons/hicolor/{size}x{size}/apps/{APP_ID}.png")
                self.assertEqual(png_size(path), (size, size))

    def test_manual_page_documents_every_option(self):
        with gzip.open(os.path.join(self.root, "usr/share/man/man1/lumadeck.1.gz"), "rt") as f:
            page = f.read()
        self.assertRegex(page, r'(?m)^\.TH "?lumadeck"? "?1"?')
        help_text = run([os.path.join(self.root, "usr/bin/lumadeck"), "--help"]).stdout
        options = set(re.findall(r"--[a-z]+", help_text))
        self.assertGreaterEqual(len(options), 7, help_text)
        for option in options:
            with self.subTest(option=option):
                # roff writes a dash in an option as \- or -.
                self.assertRegex(page, r"(\\-|-)(\\-|-)" + option[2:] + r"\b")

    def test_lintian_reports_no_error(self):
        result = run(["lintian", "--fail-on", "error", self.deb])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^E: ")


if __name__ == "__main__":
    unittest.main(verbosity=2)
