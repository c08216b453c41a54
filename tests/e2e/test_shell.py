#!/usr/bin/python3
"""End-to-end tests of the application shell: the real lumadeck binary on a
private X server and private buses, driven the way a desktop drives it.

LUMADECK_APP names the binary (ctest sets it); by default the one in
build/ next to the source tree.
"""

import json
import os
import signal
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import LUMADECK_BUS_NAME, Desktop, tray_menu, wait_until  # noqa: E402

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
APP = os.environ.get("LUMADECK_APP") or os.path.join(SOURCE_DIR, "build", "lumadeck")

BUS_NAME = LUMADECK_BUS_NAME
WELCOME_TITLE = "^Welcome to Lumadeck$"

# Generous deadlines: these bound a wait for a condition, they are not
# performance limits.
START_TIMEOUT = 30
EXIT_TIMEOUT = 30

# What a first start writes, beside the theme store's "themes".
DEFAULTS = {
    "mouseActivation": True,
    "activationPoint": "Screen side",
    "mouseShowSensitivity": 0.25,
    "mouseHideSensitivity": 0.8,
    "location": "left",
    "animationDuration": 0.2,
    # Start at login was switched on, once.
    "bootOverride": True,
}
MENU = ["-", "About Lumadeck", "Preferences...", "Check for updates", "Quit"]


def same_json_value(a, b):
    """Equal values of the same JSON type (true is not 1, 1 equals 1.0)."""
    if isinstance(a, bool) or isinstance(b, bool):
        return type(a) is type(b) and a == b
    if isinstance(a, (int, float)) and isinstance(b, (int, float)):
        return a == b
    return type(a) is type(b) and a == b


class Lumadeck:
    """One user's Lumadeck: a home of its own and the instances started in it."""

    def __init__(self, desktop, settings=None):
        self.desktop = desktop
        self.home = desktop.new_home()
        config = self.home["XDG_CONFIG_HOME"]
        self.settings_path = os.path.join(config, "lumadeck", "defaults.json")
        self.autostart_path = os.path.join(config, "autostart", "lumadeck.desktop")
        if settings is not None:
            # Tests never reach the public address lookup service.
            settings = {"ipLookupEnabled": False, **settings}
            os.makedirs(os.path.dirname(self.settings_path), exist_ok=True)
            with open(self.settings_path, "w") as f:
                json.dump(settings, f)

    def start(self, *arguments, **env):
        # Each start logs to files of its own (lumadeck-<n>.stdout, ...).
        return self.desktop.spawn([APP, *arguments], self.desktop.app_env(self.home, **env))

    def property(self, name):
        return self.desktop.lumadeck_property(name)

    def wait_serving(self, process):
        """Waits until process owns the bus name and its main loop answers."""

        def serving():
            if not process.running():
                raise AssertionError(f"lumadeck exited at start\n{process.describe()}")
            if self.desktop.name_owner_pid(BUS_NAME) != process.pid:
                return False
            # A property read is answered on the main thread, so it also
            # proves the event loop runs.
            self.property("MenuOpen")
            return True

        wait_until(serving, START_TIMEOUT, interval=0.05,
                   message=lambda: f"lumadeck to serve {BUS_NAME}\n{process.describe()}")

    def menu(self, process):
        registration = self.desktop.watcher.wait_for_item(process.pid, START_TIMEOUT)
        return registration, tray_menu(self.desktop, registration)

    def settings(self):
        """The stored settings, or None while the file is missing or unreadable."""
        try:
            with open(self.settings_path) as f:
                return json.load(f)
        except (OSError, ValueError):
            return None

    def wait_settings(self, keys, process):
        """Waits until the stored settings hold every key in keys."""
        return wait_until(
            lambda: (s := self.settings()) is not None and set(keys) <= set(s) and s,
            START_TIMEOUT,
            interval=0.05,
            message=lambda: f"{self.settings_path} to hold {sorted(keys)}; "
            f"it has {self.settings()}\n{process.describe()}",
        )

    def welcome_windows(self):
        return self.desktop.visible_windows(WELCOME_TITLE)


class ShellTestCase(unittest.TestCase):
    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"no lumadeck binary at {APP} (set LUMADECK_APP)")
        self.desktop = Desktop(window_manager=True)
        self.addCleanup(self.desktop.stop)
        self.desktop.start()

    def assert_exits_zero(self, process):
        code = process.wait(EXIT_TIMEOUT)
        self.assertEqual(code, 0, f"lumadeck exit code\n{process.describe()}")


class TrayMenuTest(ShellTestCase):
    def test_menu_entries_in_order(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        process = app.start()
        registration, menu = app.menu(process)

        # ToolTip is (icon name, icon pixmaps, title, text); hosts show the
        # title when the pointer rests on the icon.
        tooltip = self.desktop.get_property(
            registration["service"], registration["path"], "org.kde.StatusNotifierItem", "ToolTip"
        )
        self.assertEqual(str(tooltip[2]), "Lumadeck")
        self.assertEqual(menu.entries(), MENU, process.describe())
        for child in menu.layout()["children"]:
            if child["props"].get("type") != "separator":
                with self.subTest(item=child["props"].get("label")):
                    self.assertIsNot(child["props"].get("enabled", True), False)

    def test_opening_and_closing_menu_drives_menu_open(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        process = app.start()
        app.wait_serving(process)
        _registration, menu = app.menu(process)
        self.assertIs(bool(app.property("MenuOpen")), False)

        for cycle in range(2):
            with self.subTest(cycle=cycle):
                menu.open()
                wait_until(lambda: app.property("MenuOpen"), 10, message="MenuOpen to turn true")
                closed_at = time.monotonic()
                menu.close()
                wait_until(lambda: not app.property("MenuOpen"), 10,
                           message="MenuOpen to turn false after the menu closed")
                # It stays true for a moment after the menu closes. Only a
                # lower bound: a slow machine can only make this longer.
                self.assertGreaterEqual(time.monotonic() - closed_at, 0.15)

    def test_menu_reopened_right_after_closing_stays_open(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        process = app.start()
        app.wait_serving(process)
        _registration, menu = app.menu(process)

        # Opened again within the moment after closing: the pending end of
        # the first opening must not switch MenuOpen off under the open menu.
        menu.open()
        wait_until(lambda: app.property("MenuOpen"), 10, message="MenuOpen to turn true")
        menu.close()
        menu.open()
        time.sleep(0.6)
        self.assertIs(bool(app.property("MenuOpen")), True,
                      "MenuOpen went false while the menu was open again")
        menu.close()
        wait_until(lambda: not app.property("MenuOpen"), 10,
                   message="MenuOpen to turn false after the menu closed")


class TrayCommandsTest(ShellTestCase):
    """What the menu's commands and a click on the icon put on screen."""

    def start_with_menu(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        process = app.start()
        app.wait_serving(process)
        registration, menu = app.menu(process)
        return app, process, registration, menu

    def test_menu_commands_show_their_windows(self):
        cases = (
            ("About Lumadeck", "^About Lumadeck$"),
            ("Preferences...", "^Preferences$"),
            ("Check for updates", "^Check for updates$"),
        )
        app, process, _registration, menu = self.start_with_menu()
        for label, title in cases:
            with self.subTest(label):
                self.assertEqual(self.desktop.visible_windows(title), [])
                menu.open()
                menu.click(label)
                menu.close()
                wait_until(lambda: self.desktop.visible_windows(title), 10,
                           message=lambda: f"a window titled {title}\n{process.describe()}")
                wait_until(lambda: not app.property("MenuOpen"), 10,
                           message="MenuOpen to turn false after the menu closed")
        self.assertTrue(process.running(), process.describe())

    def test_click_on_the_icon_opens_the_menu(self):
        app, process, registration, _menu = self.start_with_menu()
        self.assertIs(bool(app.property("MenuOpen")), False)
        # A host calls Activate for a primary click on the icon.
        self.desktop.bus.call_blocking(
            registration["service"], registration["path"], "org.kde.StatusNotifierItem",
            "Activate", "ii", (100, 10), timeout=25,
        )
        wait_until(lambda: app.property("MenuOpen"), 10,
                   message=lambda: f"MenuOpen after a click on the icon\n{process.describe()}")


class FirstStartTest(ShellTestCase):
    def test_first_start_writes_defaults_enables_autostart_and_welcomes(self):
        app = Lumadeck(self.desktop)
        process = app.start()

        # The welcome window comes about a second after start. Only a lower
        # bound on that delay is checked: slowness can only lengthen it.
        wait_until(app.welcome_windows, START_TIMEOUT, interval=0.05,
                   message=lambda: f"the welcome window\n{process.describe()}")
        shown_after = (time.monotonic_ns() - process.spawn_ns) / 1e9
        self.assertGreaterEqual(shown_after, 0.8, "welcome window shown without the delay")
        self.assertIs(bool(app.property("WelcomeVisible")), True)

        stored = app.wait_settings(DEFAULTS, process)
        self.assertEqual(set(stored) - {"themes"}, set(DEFAULTS),
                         "first start must write exactly the defaults")
        for key, value in DEFAULTS.items():
            with self.subTest(key=key):
                self.assertTrue(same_json_value(stored[key], value),
                                f"{key}: stored {stored[key]!r}, expected {value!r}")
        if "themes" in stored:
            self.assertIsInstance(stored["themes"], list)
            for theme in stored["themes"]:
                self.assertIsInstance(theme, dict)

        # No switch was ever touched, so launch at login is on.
        self.assertTrue(os.path.isfile(app.autostart_path), "no autostart entry")
        with open(app.autostart_path) as f:
            lines = [line.strip() for line in f]
        self.assertIn("[Desktop Entry]", lines)
        self.assertTrue(any(line.startswith("Exec=") for line in lines), lines)
        self.assertNotIn("Hidden=true", lines)

    def test_no_welcome_once_launched(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        process = app.start()
        app.wait_serving(process)

        deadline = time.monotonic() + 3
        while time.monotonic() < deadline:
            self.assertEqual(app.welcome_windows(), [], "welcome window shown")
            self.assertIs(bool(app.property("WelcomeVisible")), False)
            time.sleep(0.1)
        self.assertTrue(process.running(), process.describe())

    def test_stored_user_values_survive_start_and_exit(self):
        user_values = {
            "launched": True,
            "mouseShowSensitivity": 0,
            "mouseActivation": False,
            "mouseHideSensitivity": 1,
            "location": "right",
            "animationDuration": 0.5,
            # Owned by a component outside the shell; still the user's.
            "nightModeEnabled": True,
        }
        app = Lumadeck(self.desktop, settings=user_values)
        process = app.start()
        app.wait_serving(process)
        stored = app.wait_settings(DEFAULTS, process)
        process.send_signal(signal.SIGTERM)
        self.assert_exits_zero(process)

        for moment, values in (("while running", stored), ("after exit", app.settings())):
            for key, value in user_values.items():
                with self.subTest(moment=moment, key=key):
                    self.assertIn(key, values)
                    self.assertTrue(same_json_value(values[key], value),
                                    f"{key}: stored {values[key]!r}, user had {value!r}")


class LifecycleTest(ShellTestCase):
    def test_second_instance_reports_and_exits(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        first = app.start()
        app.wait_serving(first)

        second = app.start()
        self.assert_exits_zero(second)
        self.assertIn("Lumadeck is already running", second.stdout())
        self.assertTrue(first.running(), first.describe())
        self.assertEqual(self.desktop.name_owner_pid(BUS_NAME), first.pid)

    def test_clean_exits(self):
        def quit_from_menu(app, process):
            _registration, menu = app.menu(process)
            menu.open()
            menu.click("Quit")

        def sigterm(_app, process):
            process.send_signal(signal.SIGTERM)

        for name, stop in (("Quit in the tray menu", quit_from_menu), ("SIGTERM", sigterm)):
            with self.subTest(name):
                app = Lumadeck(self.desktop, settings={"launched": True})
                process = app.start()
                try:
                    app.wait_serving(process)
                    app.wait_settings(DEFAULTS, process)
                    stop(app, process)
                    self.assert_exits_zero(process)
                finally:
                    process.stop()
                stored = app.settings()
                self.assertIsNotNone(stored, "settings file unreadable after exit")
                self.assertIs(stored.get("launched"), True)
                self.assertLessEqual(set(DEFAULTS), set(stored))


if __name__ == "__main__":
    unittest.main(verbosity=2)
