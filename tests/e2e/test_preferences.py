#!/usr/bin/python3
"""End-to-end tests of the preferences' effects on the running panel: the
global shortcut pressed with xdotool, and a monitor unplugged with xrandr.

LUMADECK_APP names the binary (ctest sets it); by default the one in
build/ next to the source tree.
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import test_panel  # noqa: E402
from harness import wait_until  # noqa: E402
from test_panel import PANEL_HEIGHT, OPEN_WIDTH, centred_y, display_id  # noqa: E402
from test_shell import START_TIMEOUT  # noqa: E402


class GlobalShortcutTest(test_panel.PanelTestCase):
    def press(self):
        self.desktop.x11(["xdotool", "key", "ctrl+alt+k"])

    def test_first_press_opens_the_closed_panel_and_the_next_closes_it(self):
        app, process, panel = self.start(location="left", GlobalShortcut="Ctrl+Alt+K")
        y = centred_y(0, 1080, PANEL_HEIGHT)
        self.assertEqual(panel.geometry(), [0, y, 0, PANEL_HEIGHT])

        self.press()
        panel.wait_open()
        self.assertEqual(panel.geometry(), [0, y, OPEN_WIDTH, PANEL_HEIGHT])
        self.press()
        panel.wait_closed()
        self.assertEqual(panel.geometry(), [0, y, 0, PANEL_HEIGHT])
        self.press()
        panel.wait_open()
        self.assertEqual(app.settings()["GlobalShortcut"], "Ctrl+Alt+K")
        self.assertNotIn("not bound", process.stderr())


class UnpluggedMonitorTest(test_panel.PanelTestCase):
    desktop_setup = (
        ("xrandr", "--setmonitor", "L", "960/254x1080/286+0+0", "screen"),
        ("xrandr", "--setmonitor", "R", "960/254x1080/286+960+0", "none"),
    )

    def test_panel_moves_closed_to_the_remaining_monitor(self):
        app, process, panel = self.start(location="left", screen=display_id("R"))
        y = centred_y(0, 1080, PANEL_HEIGHT)
        self.assertEqual(panel.geometry(), [960, y, 0, PANEL_HEIGHT])

        self.desktop.x11(["xrandr", "--delmonitor", "R"])
        wait_until(lambda: (s := app.settings()) and s.get("screen") == display_id("L"), START_TIMEOUT,
                   message=lambda: f"the first monitor to be stored; settings {app.settings()}\n"
                   f"{process.describe()}")
        wait_until(lambda: panel.geometry() == [0, y, 0, PANEL_HEIGHT], 10,
                   message=lambda: f"the panel to move to the left monitor; {panel.describe()}")
        wait_until(lambda: panel.strip() == [0, 108, 1, 864], 10,
                   message=lambda: f"the strip to follow; {panel.describe()}")
        self.assertFalse(panel.shown(), panel.describe())

        # The panel opens from its new edge.
        self.rest_at(panel, 0, 540)
        self.assertEqual(panel.geometry(), [0, y, OPEN_WIDTH, PANEL_HEIGHT])


if __name__ == "__main__":
    unittest.main(verbosity=2)
