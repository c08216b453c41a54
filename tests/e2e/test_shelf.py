#!/usr/bin/python3
"""End-to-end tests of the file shelf: the real lumadeck binary on a private
desktop, files dragged in and out by a GTK window through the X
drag-and-drop protocol as a file manager does it, the shelf read the way a
screen reader reads it (AT-SPI: a list named "Shelf", items named by file
name with the full path as description), opening through xdg-open and a
handler registered in mimeapps.list.

The panel sits on the left edge and opens at once when the pointer, or a
drag, reaches the edge.

LUMADECK_APP names the binary (ctest sets it); by default the one in build/
next to the source tree.
"""

import json
import os
import subprocess
import sys
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import LUMADECK_APP as APP  # noqa: E402
from harness import LUMADECK_BUS_NAME as BUS_NAME  # noqa: E402
from harness import PYTHON, Desktop, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
PEER = os.path.join(HERE, "dnd_peer.py")
ATSPI_SHELF = os.path.join(HERE, "atspi_shelf.py")
ATSPI_FIGURES = os.path.join(HERE, "atspi_figures.py")

# Bounds on waiting for a condition, not performance limits.
START_TIMEOUT = 30
TIMEOUT = 20

# Where the helper windows go: well away from the panel on the left.
SOURCE_AT = (900, 600)
TARGET_AT = (900, 200)
PEER_SIZE = (240, 160)

RECORDER = """import sys
with open({path!r}, "a") as f:
    f.write(sys.argv[1] + "\\n")
"""


def centre(extents):
    x, y, width, height = extents
    return x + width // 2, y + height // 2


def file_url(path):
    return "file://" + urllib.parse.quote(path)


class ShelfDesktop:
    """One Lumadeck on a private desktop with an accessibility bus, a folder
    of files and a test handler for opening text files."""

    def __init__(self, test):
        self.test = test
        self.desktop = Desktop()
        test.addCleanup(self.desktop.stop)
        self.desktop.start()
        self.home = self.desktop.new_home()
        env = self.desktop.base_env()
        env.update(self.home)
        self.desktop.start_accessibility_bus(env, START_TIMEOUT)
        self.a11y_env = dict(env)
        self.folder = os.path.join(self.desktop.root, "files")
        os.mkdir(self.folder)
        self.opened_log = os.path.join(self.desktop.root, "opened.txt")
        self.register_opener()
        self.process = None

    # Set-up

    def register_opener(self):
        recorder = os.path.join(self.desktop.root, "record_open.py")
        with open(recorder, "w") as f:
            f.write(RECORDER.format(path=self.opened_log))
        applications = os.path.join(self.home["XDG_DATA_HOME"], "applications")
        os.makedirs(applications, exist_ok=True)
        with open(os.path.join(applications, "shelf-test-opener.desktop"), "w") as f:
            f.write("[Desktop Entry]\nType=Application\nName=Shelf test opener\nNoDisplay=true\n"
                    f"MimeType=text/plain;\nExec={PYTHON} {recorder} %u\n")
        with open(os.path.join(self.home["XDG_CONFIG_HOME"], "mimeapps.list"), "w") as f:
            f.write("[Default Applications]\ntext/plain=shelf-test-opener.desktop\n")

    def make_files(self, names):
        paths = []
        for name in names:
            path = os.path.join(self.folder, name)
            with open(path, "w") as f:
                f.write(f"the text of {name}\n")
            paths.append(path)
        return paths

    def start(self):
        config = os.path.join(self.home["XDG_CONFIG_HOME"], "lumadeck")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            json.dump({"launched": True, "location": "left", "mouseActivation": True,
                       "activationPoint": "Screen side", "mouseShowSensitivity": 1.0,
                       "ipLookupEnabled": False}, f)
        env = self.desktop.app_env(self.home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("NO_AT_BRIDGE", None)
        self.process = self.desktop.spawn([APP], env, name="lumadeck")
        wait_until(lambda: self.desktop.name_owner_pid(BUS_NAME) == self.process.pid, START_TIMEOUT,
                   message=lambda: f"lumadeck on the bus\n{self.process.describe()}")
        # Armed one second after start-up.
        wait_until(lambda: self.panel("StripVisible"), START_TIMEOUT, message="the activation strip")
        time.sleep(1.1)

    # The panel and the shelf

    def panel(self, name):
        return self.desktop.lumadeck_property(name)

    def wait_panel(self, shown):
        wait_until(lambda: bool(self.panel("PanelShown")) == shown and not self.panel("Animating"), TIMEOUT,
                   message=lambda: f"the panel to be {'open' if shown else 'closed'}\n{self.process.describe()}")

    def shelf(self, count=False):
        argv = [PYTHON, ATSPI_SHELF, str(self.process.pid)] + (["--count"] if count else [])
        result = subprocess.run(argv, env=self.a11y_env, capture_output=True, text=True, timeout=120)
        if result.returncode != 0:
            raise AssertionError(f"atspi_shelf.py failed: {result.stderr}")
        return json.loads(result.stdout)

    def shelf_names(self):
        return [item["name"] for item in self.shelf()["items"]]

    def wait_shelf(self, predicate, what):
        return wait_until(lambda: (s := self.shelf())["list"] and predicate(s) and s, TIMEOUT,
                          interval=0.2, message=lambda: f"{what}; the shelf has {self.shelf()}\n"
                          f"{self.process.describe()}")

    # The pointer

    def move(self, x, y):
        self.desktop.x11(["xdotool", "mousemove", str(x), str(y)])

    def glide(self, start, end, steps=8, pause=0.04):
        """Moves the pointer from start to end in steps, as a hand does: the
        drag protocol reports positions as they come."""
        for i in range(1, steps + 1):
            self.move(start[0] + (end[0] - start[0]) * i // steps, start[1] + (end[1] - start[1]) * i // steps)
            time.sleep(pause)

    def button(self, action):
        self.desktop.x11(["xdotool", action, "1"])

    def press_and_start_drag(self, at):
        self.move(*at)
        time.sleep(0.1)
        self.button("mousedown")
        # Past the drag threshold of either toolkit.
        self.glide(at, (at[0] + 40, at[1] + 10), steps=6)
        return (at[0] + 40, at[1] + 10)

    def close_panel(self):
        """Moves the pointer away from the panel until it closes."""
        for i in range(24):
            self.move(1500, 300 + 10 * i)
            time.sleep(0.05)
            if not self.panel("PanelShown"):
                break
        self.wait_panel(False)

    # The file-manager stand-ins

    def peer(self, mode, at, argument):
        process = self.desktop.spawn([PYTHON, PEER, mode, str(at[0]), str(at[1]), argument],
                                     self.desktop.app_env(self.home, GDK_BACKEND="x11"), name=f"peer-{mode}")
        self.peer_event(process, "ready")
        return process

    def peer_event(self, process, kind):
        def find():
            if not process.running():
                raise AssertionError(f"the {kind} peer exited\n{process.describe()}")
            for line in process.stdout().splitlines():
                event = json.loads(line)
                if event["event"] == kind:
                    return event
            return None

        return wait_until(find, TIMEOUT, message=lambda: f"{kind} from the GTK window\n{process.describe()}")

    def drag_to_shelf(self, uri_lines):
        """Drags a text/uri-list of the given lines from a GTK window to the
        screen edge, which opens the panel, and on to the middle of the
        shelf, where it stops with the button still down. Returns the GTK
        window's process."""
        list_file = os.path.join(self.desktop.root, f"list-{time.monotonic_ns()}.txt")
        with open(list_file, "wb") as f:
            f.write(b"".join(line.encode() + b"\r\n" for line in uri_lines))
        source = self.peer("source", SOURCE_AT, list_file)
        at = self.press_and_start_drag((SOURCE_AT[0] + PEER_SIZE[0] // 2, SOURCE_AT[1] + PEER_SIZE[1] // 2))
        self.glide(at, (0, 540), steps=12)
        self.wait_panel(True)
        shelf = self.shelf()["list"]
        self.test.assertIsNotNone(shelf, "no list named Shelf")
        self.glide((0, 540), centre(shelf))
        time.sleep(0.3)
        self.test.assertTrue(self.panel("PanelShown"), "the panel closed under a drag over the shelf")
        return source

    def drop_from_file_manager(self, uri_lines):
        """drag_to_shelf(), then the drop."""
        source = self.drag_to_shelf(uri_lines)
        self.button("mouseup")
        self.peer_event(source, "drag-end")
        source.stop()


class ShelfTestCase(unittest.TestCase):
    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"no lumadeck binary at {APP} (set LUMADECK_APP)")
        self.env = ShelfDesktop(self)

    def shelve(self, names, extra_lines=()):
        """Starts Lumadeck and drops the named files on its empty shelf, with
        the extra lines of the list first; returns their paths."""
        paths = self.env.make_files(names)
        self.env.start()
        self.env.drop_from_file_manager(list(extra_lines) + [file_url(p) for p in paths])
        return paths


class DropTest(ShelfTestCase):
    def test_a_file_managers_drop_adds_the_files_and_nothing_else(self):
        names = ["one.txt", "two words.txt", "été.txt"]
        paths = self.shelve(names, extra_lines=["# a comment line", "https://example.org/page.txt"])

        # All three went in at the same place, the first dropped ending last.
        shelf = self.env.wait_shelf(lambda s: len(s["items"]) == 3, "three files on the shelf")
        self.assertEqual([item["name"] for item in shelf["items"]], list(reversed(names)))
        self.assertEqual([item["description"] for item in shelf["items"]], list(reversed(paths)))

        # Dropped again with one new file: only the new one is added, where
        # it was dropped.
        self.env.close_panel()
        self.env.drop_from_file_manager([file_url(paths[1])] + [file_url(p) for p in self.env.make_files(["new.txt"])])
        self.env.wait_shelf(lambda s: len(s["items"]) == 4, "the new file on the shelf")
        names_now = self.env.shelf_names()
        self.assertEqual(sorted(names_now), sorted(names + ["new.txt"]), names_now)


class ReorderTest(ShelfTestCase):
    def test_dragging_the_first_file_past_the_last_puts_it_last(self):
        self.shelve(["a.txt", "b.txt", "c.txt"])
        shelf = self.env.wait_shelf(lambda s: len(s["items"]) == 3, "three files on the shelf")
        first, _, last = shelf["items"]
        self.assertEqual([first["name"], last["name"]], ["c.txt", "a.txt"])

        at = self.env.press_and_start_drag(centre(first["extents"]))
        x, y, width, _height = last["extents"]
        # Over the right half of the last cell: the drop goes after it.
        self.env.glide(at, (x + width * 3 // 4, y + 20), steps=10)
        time.sleep(0.3)
        self.env.button("mouseup")
        self.env.wait_shelf(lambda s: [i["name"] for i in s["items"]] == ["b.txt", "a.txt", "c.txt"],
                            "c.txt moved to the end")
        # A drop back onto the shelf moves nothing on disk and keeps every file.
        time.sleep(0.5)
        self.assertEqual(len(self.env.shelf()["items"]), 3)


class OpenTest(ShelfTestCase):
    def test_double_click_opens_with_the_default_application(self):
        paths = self.shelve(["first.txt", "second.txt"])
        shelf = self.env.wait_shelf(lambda s: len(s["items"]) == 2, "two files on the shelf")
        second, first = shelf["items"]
        self.assertEqual(first["name"], "first.txt")

        self.env.move(*centre(first["extents"]))
        time.sleep(0.2)
        self.env.desktop.x11(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        wait_until(lambda: os.path.exists(self.env.opened_log), TIMEOUT,
                   message=lambda: f"the handler to be run\n{self.env.process.describe()}")
        time.sleep(0.5)
        with open(self.env.opened_log) as f:
            opened = f.read().split()
        self.assertEqual(len(opened), 1, opened)
        self.assertIn(opened[0], (paths[0], file_url(paths[0])))

        # Deleted on disk: it stays, and opening it says what happened.
        os.remove(paths[1])
        self.env.move(*centre(second["extents"]))
        time.sleep(0.2)
        self.env.desktop.x11(["xdotool", "click", "--repeat", "2", "--delay", "80", "1"])
        wait_until(lambda: self.env.desktop.visible_windows("^Error$"), TIMEOUT,
                   message=lambda: f"an error message\n{self.env.process.describe()}")
        figures = subprocess.run([PYTHON, ATSPI_FIGURES, str(self.env.process.pid)], env=self.env.a11y_env,
                                 capture_output=True, text=True, timeout=120)
        messages = [text for text, name in json.loads(figures.stdout).items() if name == "Error"]
        self.assertTrue(any("second.txt" in m and self.env.folder in m for m in messages), messages)
        self.assertEqual(self.env.shelf_names(), ["second.txt", "first.txt"])
        with open(self.env.opened_log) as f:
            self.assertEqual(len(f.read().split()), 1, "the handler ran for a deleted file")


class DragOutTest(ShelfTestCase):
    def drag_out(self, action):
        paths = self.shelve(["keep.txt", "away.txt"])
        shelf = self.env.wait_shelf(lambda s: len(s["items"]) == 2, "two files on the shelf")
        away = shelf["items"][0]
        self.assertEqual(away["name"], "away.txt")
        target = self.env.peer("target", TARGET_AT, action)

        at = self.env.press_and_start_drag(centre(away["extents"]))
        drop_at = (TARGET_AT[0] + PEER_SIZE[0] // 2, TARGET_AT[1] + PEER_SIZE[1] // 2)
        self.env.glide(at, drop_at, steps=16)
        time.sleep(0.3)
        # Far outside the panel, yet the drag keeps it open.
        self.assertTrue(self.env.panel("PanelShown"), "the panel closed under a drag from the shelf")
        self.env.button("mouseup")
        drop = self.env.peer_event(target, "drop")
        return paths, drop

    def test_copied_out_it_stays(self):
        paths, drop = self.drag_out("copy")
        self.assertEqual(drop["action"], "copy")
        self.assertIn("text/uri-list", drop["offered"])
        self.assertEqual(drop["data"]["text/uri-list"].split(), [file_url(paths[1])])
        self.assertEqual(drop["data"]["x-special/gnome-copied-files"], f"copy\n{file_url(paths[1])}")
        self.assertEqual(drop["data"]["application/x-kde-cutselection"], "0")
        time.sleep(0.5)
        self.assertEqual(self.env.shelf_names(), ["away.txt", "keep.txt"])
        self.assertTrue(all(os.path.exists(p) for p in paths), "a file on disk was touched")

    def test_moved_out_it_leaves_the_shelf(self):
        paths, drop = self.drag_out("move")
        self.assertEqual(drop["action"], "move")
        self.assertEqual(drop["data"]["text/uri-list"].split(), [file_url(paths[1])])
        self.assertEqual(drop["data"]["x-special/gnome-copied-files"], f"cut\n{file_url(paths[1])}")
        self.assertEqual(drop["data"]["application/x-kde-cutselection"], "1")
        self.env.wait_shelf(lambda s: [i["name"] for i in s["items"]] == ["keep.txt"], "only keep.txt left")
        self.assertTrue(all(os.path.exists(p) for p in paths), "a file on disk was touched")


if __name__ == "__main__":
    unittest.main(verbosity=2)
