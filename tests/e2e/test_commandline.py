#!/usr/bin/python3
"""End-to-end tests of the command line and the control interface on the
bus: every command against a running Lumadeck, each one with none running,
the bus errors for names that do not exist, the interfaces the object
exports, and the start on a Wayland session.

LUMADECK_APP names the binary (ctest sets it); by default the one in
build/ next to the source tree.
"""

import os
import re
import sys
import unittest
import xml.etree.ElementTree as ElementTree

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import (  # noqa: E402
    LUMADECK_BUS_NAME,
    LUMADECK_INTERFACE,
    LUMADECK_OBJECT_PATH,
    LUMADECK_TESTING_ENV,
    LUMADECK_TESTING_INTERFACE,
    wait_until,
)
from test_shell import EXIT_TIMEOUT, START_TIMEOUT, Lumadeck, ShellTestCase  # noqa: E402

PAGES = ["controls", "stats"]
PANES = ["general", "display", "theme", "about"]
CONTROL_METHODS = {"Toggle", "Show", "Hide", "ShowPage", "ShowPreferences"}


class CommandLineTestCase(ShellTestCase):
    def command(self, app, *arguments, **env):
        """Runs lumadeck with arguments to its end; returns the process."""
        process = app.start(*arguments, **env)
        process.wait(EXIT_TIMEOUT)
        return process

    def assert_succeeds(self, process):
        self.assertEqual(process.returncode, 0, process.describe())

    def wait_panel(self, app, shown, page=None):
        def settled():
            if bool(app.property("PanelShown")) != shown or app.property("Animating"):
                return False
            return page is None or int(app.property("PanelPage")) == page

        wait_until(settled, 10, message=lambda: f"the panel {'open' if shown else 'closed'}"
                   + ("" if page is None else f" on page {page}"))

    def wait_pane(self, app, panes):
        wait_until(lambda: str(app.property("PreferencesPane")) in panes, 10,
                   message=lambda: f"the preferences on {panes}, not {app.property('PreferencesPane')!r}")

    def start_serving(self, app, *arguments, **env):
        process = app.start(*arguments, **env)
        app.wait_serving(process)
        return process


class RunningInstanceTest(CommandLineTestCase):
    def test_every_command_reaches_the_running_instance(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        instance = self.start_serving(app)

        panel_steps = (
            (["--show"], True, 0),
            (["--show"], True, 0),  # already open: stays open
            (["--hide"], False, 0),
            (["--hide"], False, 0),
            (["--toggle"], True, 0),
            (["--toggle"], False, 0),
            (["--page", "stats"], True, 1),
            (["--page", "stats"], True, 1),
            (["--page=controls"], True, 0),
            (["--hide"], False, 0),
            (["--page", "stats"], True, 1),  # a closed panel opens on the page
        )
        for arguments, shown, page in panel_steps:
            with self.subTest(arguments=arguments):
                self.assert_succeeds(self.command(app, *arguments))
                self.wait_panel(app, shown, page)

        pane_steps = (
            (["--preferences", "display"], {"display"}),
            (["--preferences", "about"], {"about"}),
            (["--preferences"], {"about"}),  # the pane last shown
            (["--preferences", "general"], {"general"}),
            (["--preferences", "theme"], {"theme"}),
        )
        for arguments, panes in pane_steps:
            with self.subTest(arguments=arguments):
                self.assert_succeeds(self.command(app, *arguments))
                self.wait_pane(app, panes)

        self.assertTrue(instance.running(), instance.describe())
        self.assertEqual(self.desktop.name_owner_pid(LUMADECK_BUS_NAME), instance.pid)

    def test_unknown_page_or_pane_is_a_bus_error_naming_those_that_exist(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        instance = self.start_serving(app)
        cases = (
            ("ShowPage", "charts", PAGES),
            ("ShowPage", "", PAGES),
            ("ShowPage", "Stats", PAGES),
            ("ShowPreferences", "colours", PANES),
        )
        for method, name, names in cases:
            with self.subTest(method=method, name=name):
                with self.assertRaises(dbus.DBusException) as caught:
                    self.desktop.bus.call_blocking(LUMADECK_BUS_NAME, LUMADECK_OBJECT_PATH, LUMADECK_INTERFACE,
                                                   method, "s", (name,), timeout=25)
                self.assertEqual(caught.exception.get_dbus_name(), "org.freedesktop.DBus.Error.InvalidArgs")
                message = caught.exception.get_dbus_message()
                self.assertIn(f'"{name}"', message)
                for known in names:
                    self.assertIn(known, message)
        # Nothing happened, and the instance still answers.
        self.assertIs(bool(app.property("PanelShown")), False)
        self.assertEqual(str(app.property("PreferencesPane")), "")
        self.desktop.bus.call_blocking(LUMADECK_BUS_NAME, LUMADECK_OBJECT_PATH, LUMADECK_INTERFACE,
                                       "ShowPage", "s", ("stats",), timeout=25)
        self.wait_panel(app, True, 1)
        self.assertTrue(instance.running(), instance.describe())


class NoInstanceTest(CommandLineTestCase):
    def test_commands_start_lumadeck_and_then_carry_out(self):
        cases = (
            (["--show"], lambda app: self.wait_panel(app, True, 0)),
            (["--toggle"], lambda app: self.wait_panel(app, True, 0)),
            (["--page", "stats"], lambda app: self.wait_panel(app, True, 1)),
            (["--preferences", "display"], lambda app: self.wait_pane(app, {"display"})),
        )
        for arguments, carried_out in cases:
            with self.subTest(arguments=arguments):
                app = Lumadeck(self.desktop, settings={"launched": True})
                process = self.start_serving(app, *arguments)
                try:
                    carried_out(app)
                    # It stays: this process is the instance now.
                    self.assertTrue(process.running(), process.describe())
                finally:
                    process.stop()
                wait_until(lambda: self.desktop.name_owner_pid(LUMADECK_BUS_NAME) is None, START_TIMEOUT,
                           message="the bus name to be released")

    def test_hide_starts_nothing(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        process = self.command(app, "--hide")
        self.assert_succeeds(process)
        self.assertIn("Lumadeck is not running", process.stdout())
        self.assertIsNone(self.desktop.name_owner_pid(LUMADECK_BUS_NAME))

    def test_help_version_and_usage_errors_start_nothing(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        cases = (
            (["--help"], 0, "stdout", r"--toggle[\s\S]*--show[\s\S]*--hide[\s\S]*--page <page>[\s\S]*--preferences"),
            (["--version"], 0, "stdout", r"^Lumadeck \d+\.\d+\.\d+\n$"),
            (["--bogus"], 2, "stderr", r"Unknown option 'bogus'[\s\S]*Usage:"),
            (["--page", "charts"], 2, "stderr", r"Unknown page \"charts\". Pages: controls, stats[\s\S]*Usage:"),
            (["--preferences", "colours"], 2, "stderr", r"Panes: general, display, theme, about[\s\S]*Usage:"),
            (["--show", "--hide"], 2, "stderr", r"one command at a time[\s\S]*Usage:"),
        )
        for arguments, code, stream, pattern in cases:
            with self.subTest(arguments=arguments):
                process = self.command(app, *arguments)
                self.assertEqual(process.returncode, code, process.describe())
                self.assertRegex(getattr(process, stream)(), re.compile(pattern))
        self.assertIsNone(self.desktop.name_owner_pid(LUMADECK_BUS_NAME))


class InterfaceTest(CommandLineTestCase):
    def interfaces(self):
        xml = self.desktop.bus.call_blocking(LUMADECK_BUS_NAME, LUMADECK_OBJECT_PATH,
                                             "org.freedesktop.DBus.Introspectable", "Introspect", "", (),
                                             timeout=25)
        result = {}
        for interface in ElementTree.fromstring(str(xml)).findall("interface"):
            result[interface.get("name")] = (
                {m.get("name") for m in interface.findall("method")},
                {p.get("name") for p in interface.findall("property")},
            )
        return result

    def test_testing_interface_only_on_request(self):
        for requested in (False, True):
            with self.subTest(requested=requested):
                app = Lumadeck(self.desktop, settings={"launched": True})
                process = app.start(**{LUMADECK_TESTING_ENV: "1" if requested else "0"})
                try:
                    self.desktop.watcher.wait_for_item(process.pid, START_TIMEOUT)
                    wait_until(lambda: self.desktop.name_owner_pid(LUMADECK_BUS_NAME) == process.pid,
                               START_TIMEOUT, message=lambda: f"lumadeck on the bus\n{process.describe()}")
                    interfaces = self.interfaces()
                    self.assertEqual(interfaces[LUMADECK_INTERFACE], (CONTROL_METHODS, set()))
                    self.assertEqual(LUMADECK_TESTING_INTERFACE in interfaces, requested)
                    if requested:
                        self.assertIn("PanelShown", interfaces[LUMADECK_TESTING_INTERFACE][1])
                finally:
                    process.stop()
                wait_until(lambda: self.desktop.name_owner_pid(LUMADECK_BUS_NAME) is None, START_TIMEOUT,
                           message="the bus name to be released")


class WaylandSessionTest(CommandLineTestCase):
    def test_wayland_session_runs_on_xwayland_and_says_so_once(self):
        # No compositor listens on this socket: only a start on xcb (the
        # private X server standing in for XWayland) comes up at all.
        wayland = {"WAYLAND_DISPLAY": "wayland-lumadeck-test", "QT_QPA_PLATFORM": ""}
        app = Lumadeck(self.desktop, settings={"launched": True})
        instance = app.start(**wayland)
        app.wait_serving(instance)
        self.desktop.watcher.wait_for_item(instance.pid, START_TIMEOUT)

        client = self.command(app, "--show", **wayland)
        self.assert_succeeds(client)
        self.wait_panel(app, True)
        notices = [line for line in instance.stderr().splitlines() if "XWayland" in line]
        self.assertEqual(len(notices), 1, instance.describe())
        self.assertNotIn("XWayland", client.stderr())
        instance.stop()

        # A platform the user chose is left alone, and nothing is said.
        wait_until(lambda: self.desktop.name_owner_pid(LUMADECK_BUS_NAME) is None, START_TIMEOUT,
                   message="the bus name to be released")
        chosen = self.start_serving(app, WAYLAND_DISPLAY="wayland-lumadeck-test", QT_QPA_PLATFORM="xcb")
        self.assertNotIn("XWayland", chosen.stderr())


if __name__ == "__main__":
    unittest.main(verbosity=2)
