#!/usr/bin/python3
"""Checks of the end-to-end harness itself, driven with the benchmark's
trivial tray program (TRIVIAL_TRAY_APP), so a fault in the harness is not
mistaken for a fault in Lumadeck."""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Desktop, tray_menu, wait_until  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
TRIVIAL = os.environ.get("TRIVIAL_TRAY_APP") or os.path.join(
    SOURCE_DIR, "build", "bench", "bench_trivial_tray_app")
BUS_NAME = "org.pelmora.LumadeckBench.Trivial"


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            # A zombie has finished; only its parent's wait is missing.
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except FileNotFoundError:
        return False


def registered_items(desktop):
    return [str(entry) for entry in desktop.get_property(
        "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
        "org.kde.StatusNotifierWatcher", "RegisteredStatusNotifierItems")]


class HarnessTest(unittest.TestCase):
    def setUp(self):
        if not os.access(TRIVIAL, os.X_OK):
            self.fail(f"no trivial tray program at {TRIVIAL} (set TRIVIAL_TRAY_APP)")

    def test_tray_item_over_watcher_and_dbusmenu(self):
        with Desktop(window_manager=True) as desktop:
            process = desktop.spawn([TRIVIAL, BUS_NAME], desktop.app_env(desktop.new_home()))
            # Qt registers only when the watcher's introspection shows a host;
            # otherwise it would fall back to XEmbed and never call.
            registration = desktop.watcher.wait_for_item(process.pid, 30)
            entry = registration["service"] + registration["path"]
            self.assertIn(entry, registered_items(desktop))

            menu = tray_menu(desktop, registration)
            self.assertEqual(menu.entries(),
                             ["-", "About", "Preferences...", "Check for updates", "Quit"])
            menu.open()
            menu.click("Quit")
            self.assertEqual(process.wait(30), 0, process.describe())

            # The watcher drops the item once its owner leaves the bus.
            desktop.watcher.wait_for(
                lambda e: e["event"] == "item-unregistered" and e["service"] == registration["service"],
                30, "the item to be unregistered")
            self.assertNotIn(entry, registered_items(desktop))

    def test_stop_ends_every_process_and_removes_the_folder(self):
        # Two desktops at once (as under ctest -j), each with programs that
        # make tear-down harder: one ignores SIGTERM, one leaves a child.
        desktops = [Desktop(), Desktop(window_manager=True)]
        try:
            for desktop in desktops:
                desktop.start()
            self.assertNotEqual(desktops[0].display, desktops[1].display)
            self.assertNotEqual(desktops[0].session_address, desktops[1].session_address)

            spawned = []
            for desktop in desktops:
                env = desktop.app_env(desktop.new_home())
                tray = desktop.spawn([TRIVIAL, BUS_NAME], env)
                desktop.watcher.wait_for_item(tray.pid, 30)
                stubborn = desktop.spawn(["sh", "-c", "trap '' TERM; while :; do sleep 1; done"], env)
                parent = desktop.spawn(["sh", "-c", "sleep 300 & echo $!; wait"], env)
                child = int(wait_until(lambda p=parent: p.stdout().strip(), 10, message="child pid"))
                spawned += desktop.pids() + [stubborn.pid, child]
            roots = [desktop.root for desktop in desktops]
        finally:
            for desktop in desktops:
                desktop.stop()

        self.assertEqual([pid for pid in spawned if alive(pid)], [])
        self.assertEqual([root for root in roots if os.path.exists(root)], [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
