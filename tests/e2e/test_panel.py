#!/usr/bin/python3
"""End-to-end tests of the slide-out panel: the real lumadeck binary on a
private X server (with openbox), the pointer driven by xdotool, the panel's
state read from the application's bus object and its pixels from
screenshots.

LUMADECK_APP names the binary (ctest sets it); by default the one in
build/ next to the source tree.
"""

import os
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Desktop, wait_until  # noqa: E402
from test_shell import APP, START_TIMEOUT, Lumadeck  # noqa: E402

OPEN_WIDTH = 270
MENU_HEIGHT = 44
# Without a music player the Controls page is the row of toggles (64), night
# mode's header (44), brightness (44), the music pane's transport and volume
# (87) and the empty file shelf (36).
PANEL_HEIGHT = MENU_HEIGHT + 64 + 44 + 44 + 87 + 36
# Show delay at the default show sensitivity 0.25: (1 - 0.25) x 0.8 s.
SHOW_DELAY = 0.6
# Light, the theme a first start selects: material "light" is drawn
# (240, 240, 240); the selected segment is white at alpha 0.6 over it and
# the other dark grey (85) at alpha 0.1.
MATERIAL_LIGHT = (240, 240, 240)
SELECTED_SEGMENT = (249, 249, 249)
UNSELECTED_SEGMENT = (224, 224, 224)
PANEL_TITLE = "^Lumadeck panel"


def display_id(output_name):
    """The id Lumadeck stores for a screen: FNV-1a of its output name."""
    value = 2166136261
    for byte in output_name.encode():
        value ^= byte
        value = (value * 16777619) & 0xFFFFFFFF
    return value or 1


def centred_y(screen_y, screen_height, height):
    # Python's round() rounds halves to even; the panel rounds them up.
    return screen_y + int((screen_height - height) / 2 + 0.5)


class Panel:
    """The panel of one running Lumadeck, seen through its bus object."""

    def __init__(self, app, process):
        self.app = app
        self.process = process

    def _get(self, name):
        return self.app.property(name)

    def shown(self):
        return bool(self._get("PanelShown"))

    def geometry(self):
        return [int(v) for v in self._get("PanelGeometry")]

    def animating(self):
        return bool(self._get("Animating"))

    def strip(self):
        return [int(v) for v in self._get("StripGeometry")]

    def strip_visible(self):
        return bool(self._get("StripVisible"))

    def tracking(self):
        return bool(self._get("PointerTracking"))

    def moves(self):
        return int(self._get("PointerMoves"))

    def describe(self):
        return (f"shown={self.shown()} geometry={self.geometry()} animating={self.animating()} "
                f"strip={self.strip()} strip_visible={self.strip_visible()} tracking={self.tracking()}\n"
                f"{self.process.describe()}")

    def wait_open(self, timeout=10):
        wait_until(lambda: self.shown() and not self.animating(), timeout,
                   message=lambda: f"the panel to open; {self.describe()}")

    def wait_closed(self, timeout=10):
        wait_until(lambda: not self.shown() and not self.animating(), timeout,
                   message=lambda: f"the panel to close; {self.describe()}")


class PanelTestCase(unittest.TestCase):
    desktop_setup = ()  # X clients run before Lumadeck starts

    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"no lumadeck binary at {APP} (set LUMADECK_APP)")
        self.desktop = Desktop(window_manager=True)
        self.addCleanup(self.desktop.stop)
        self.desktop.start()
        for argv in self.desktop_setup:
            self.desktop.x11(list(argv))
        # The pointer starts away from every edge.
        self.move(700, 300)

    def start(self, **settings):
        values = {"launched": True}
        values.update(settings)
        app = Lumadeck(self.desktop, settings=values)
        process = app.start()
        app.wait_serving(process)
        panel = Panel(app, process)
        # Placed and armed by the end of start-up; the pointer hook reports
        # to the tracker a second after that.
        wait_until(panel.strip_visible, START_TIMEOUT, message=lambda: f"the strip; {panel.describe()}")
        time.sleep(1.1)
        self.assertFalse(panel.shown(), panel.describe())
        self.assertFalse(panel.tracking(), "the pointer is polled while the panel is closed")
        return app, process, panel

    def move(self, x, y):
        self.desktop.x11(["xdotool", "mousemove", str(x), str(y)])

    def rest_at(self, panel, x, y):
        """Moves the pointer to (x, y); returns when the panel is open and the
        time that took."""
        started = time.monotonic()
        self.move(x, y)
        panel.wait_open()
        return time.monotonic() - started

    def close_by_moving_away(self, panel, points):
        """Moves through six points outside the keep-open rectangle: the
        first five leave the panel open, the sixth closes it."""
        self.assertEqual(len(points), 6)
        self.assertEqual(panel.moves(), 0, panel.describe())
        for i, (x, y) in enumerate(points[:5]):
            self.move(x, y)
            # Each move counted before the next, however busy the machine.
            wait_until(lambda: panel.moves() == i + 1, 10,
                       message=lambda: f"movement {i + 1} to be counted; {panel.describe()}")
            self.assertTrue(panel.shown(), f"closed after {i + 1} movements; {panel.describe()}")
        self.move(*points[5])
        panel.wait_closed(timeout=5)
        self.assertFalse(panel.tracking(), "the pointer is still polled after the panel closed")
        self.assertTrue(panel.strip_visible(), panel.describe())

    def screenshot(self):
        """The whole screen as (width, height, rgb bytes)."""
        width, height = (int(v) for v in self.desktop.screen.split("x")[:2])
        with tempfile.NamedTemporaryFile(suffix=".rgb") as f:
            self.desktop.x11(["import", "-window", "root", "-depth", "8", f"rgb:{f.name}"])
            rgb = f.read()
        self.assertEqual(len(rgb), width * height * 3, "screenshot size")
        return width, height, rgb

    def assert_pixel(self, shot, x, y, expected, what, tolerance=3):
        width, _height, rgb = shot
        offset = (y * width + x) * 3
        actual = tuple(rgb[offset:offset + 3])
        self.assertTrue(all(abs(a - e) <= tolerance for a, e in zip(actual, expected)),
                        f"{what} at ({x}, {y}): {actual}, expected {expected}")


class EdgeActivationTest(PanelTestCase):
    def test_left_edge_opens_after_the_delay_and_moving_away_closes(self):
        _app, _process, panel = self.start(location="left")
        self.assertEqual(panel.strip(), [0, 108, 1, 864])
        y = centred_y(0, 1080, PANEL_HEIGHT)
        self.assertEqual(panel.geometry(), [0, y, 0, PANEL_HEIGHT])

        took = self.rest_at(panel, 0, 540)
        # Only a lower bound: a slow machine can only make it longer.
        self.assertGreaterEqual(took, SHOW_DELAY - 0.05, "opened without the delay")
        self.assertEqual(panel.geometry(), [0, y, OPEN_WIDTH, PANEL_HEIGHT])
        self.assertTrue(panel.tracking())
        self.assertFalse(panel.strip_visible(), "the strip stays mapped over the open panel")

        windows = self.desktop.visible_windows(PANEL_TITLE)
        self.assertEqual(len(windows), 1, windows)
        props = self.desktop.x11(["xprop", "-id", windows[0], "_NET_WM_WINDOW_TYPE", "_NET_WM_DESKTOP"])
        self.assertIn("_NET_WM_WINDOW_TYPE_DOCK", props)
        self.assertIn("_NET_WM_DESKTOP(CARDINAL) = 4294967295", props)
        geometry = self.desktop.x11(["xdotool", "getwindowgeometry", windows[0]])
        self.assertIn(f"Position: 0,{y}", geometry)
        self.assertIn(f"Geometry: {OPEN_WIDTH}x{PANEL_HEIGHT}", geometry)

        # Drawn: the material in the margin, the selected segment (left,
        # "Control") and the other one. Sampled beside the titles.
        time.sleep(0.3)
        shot = self.screenshot()
        self.assert_pixel(shot, 4, y + 4, MATERIAL_LIGHT, "panel background")
        self.assert_pixel(shot, 20, y + MENU_HEIGHT // 2, SELECTED_SEGMENT, "selected segment")
        self.assert_pixel(shot, OPEN_WIDTH - 20, y + MENU_HEIGHT // 2, UNSELECTED_SEGMENT, "other segment")

        self.close_by_moving_away(panel, [(700, 100 + 10 * i) for i in range(6)])
        self.assertEqual(panel.geometry(), [0, y, 0, PANEL_HEIGHT])
        self.assertEqual(self.desktop.visible_windows(PANEL_TITLE), [])

        # And again: the strip still works after a close.
        self.rest_at(panel, 0, 300)
        self.assertEqual(panel.geometry()[2], OPEN_WIDTH)

    def test_leaving_the_edge_before_the_delay_never_opens(self):
        _app, _process, panel = self.start(location="left")
        self.move(0, 540)
        time.sleep(SHOW_DELAY / 3)
        self.move(400, 540)
        deadline = time.monotonic() + SHOW_DELAY + 1.0
        while time.monotonic() < deadline:
            self.assertFalse(panel.shown(), panel.describe())
            self.assertFalse(panel.tracking(), panel.describe())
            time.sleep(0.05)

    def test_right_edge(self):
        _app, _process, panel = self.start(location="right")
        self.assertEqual(panel.strip(), [1919, 108, 1, 864])
        y = centred_y(0, 1080, PANEL_HEIGHT)
        self.assertEqual(panel.geometry(), [1920, y, 0, PANEL_HEIGHT])

        self.rest_at(panel, 1919, 700)
        self.assertEqual(panel.geometry(), [1920 - OPEN_WIDTH, y, OPEN_WIDTH, PANEL_HEIGHT])
        time.sleep(0.3)
        shot = self.screenshot()
        self.assert_pixel(shot, 1919 - 3, y + 4, MATERIAL_LIGHT, "panel background")
        self.assert_pixel(shot, 1920 - OPEN_WIDTH + 20, y + MENU_HEIGHT // 2, SELECTED_SEGMENT, "selected segment")

        self.close_by_moving_away(panel, [(1000, 900 - 10 * i) for i in range(6)])
        self.assertEqual(panel.geometry(), [1920, y, 0, PANEL_HEIGHT])


class SecondMonitorTest(PanelTestCase):
    # Two monitors side by side on the one Xvfb screen.
    desktop_setup = (
        ("xrandr", "--setmonitor", "L", "960/254x1080/286+0+0", "screen"),
        ("xrandr", "--setmonitor", "R", "960/254x1080/286+960+0", "none"),
    )

    def test_panel_on_the_chosen_monitor(self):
        _app, _process, panel = self.start(location="left", screen=display_id("R"))
        y = centred_y(0, 1080, PANEL_HEIGHT)
        self.assertEqual(panel.strip(), [960, 108, 1, 864])
        self.assertEqual(panel.geometry(), [960, y, 0, PANEL_HEIGHT])

        # The left edge of the first monitor is not the panel's edge.
        self.move(0, 540)
        time.sleep(SHOW_DELAY + 0.5)
        self.assertFalse(panel.shown(), panel.describe())

        self.rest_at(panel, 960, 540)
        self.assertEqual(panel.geometry(), [960, y, OPEN_WIDTH, PANEL_HEIGHT])
        time.sleep(0.3)
        self.assert_pixel(self.screenshot(), 964, y + 4, MATERIAL_LIGHT, "panel background")
        self.close_by_moving_away(panel, [(1700, 100 + 10 * i) for i in range(6)])


class LowerMonitorTest(PanelTestCase):
    # A monitor that starts half way down the screen: the panel is centred
    # on it, and the strip covers its own middle.
    desktop_setup = (
        ("xrandr", "--setmonitor", "T", "1920/508x540/143+0+0", "screen"),
        ("xrandr", "--setmonitor", "B", "1920/508x540/143+0+540", "none"),
    )

    def test_panel_centred_on_a_monitor_below_another(self):
        _app, _process, panel = self.start(location="right", screen=display_id("B"))
        y = centred_y(540, 540, PANEL_HEIGHT)
        self.assertEqual(panel.strip(), [1919, 540 + 54, 1, 432])
        self.assertEqual(panel.geometry(), [1920, y, 0, PANEL_HEIGHT])

        # Above the strip, at the upper monitor's right edge: nothing.
        self.move(1919, 300)
        time.sleep(SHOW_DELAY + 0.5)
        self.assertFalse(panel.shown(), panel.describe())

        self.rest_at(panel, 1919, 800)
        self.assertEqual(panel.geometry(), [1920 - OPEN_WIDTH, y, OPEN_WIDTH, PANEL_HEIGHT])
        time.sleep(0.3)
        self.assert_pixel(self.screenshot(), 1915, y + 4, MATERIAL_LIGHT, "panel background")


# Modes the tests switch the Xvfb screen to, as a user picks a resolution:
# name -> xrandr modeline timings.
MODES = {
    (1280, 720): "74.25 1280 1390 1430 1650 720 725 730 750",
    (640, 480): "25.175 640 656 752 800 480 490 492 525",
}


class ScreenChangeTest(PanelTestCase):
    """The panel's screen changes resolution while Lumadeck runs."""

    def setUp(self):
        super().setUp()
        for (width, height), timings in MODES.items():
            self.desktop.x11(["xrandr", "--newmode", f"{width}x{height}"] + timings.split())
            self.desktop.x11(["xrandr", "--addmode", "screen", f"{width}x{height}"])

    def resize(self, panel, width, height, expect):
        self.desktop.x11(["xrandr", "--output", "screen", "--mode", f"{width}x{height}"])
        self.desktop.screen = f"{width}x{height}x24"
        wait_until(lambda: expect(panel.geometry()), 10,
                   message=lambda: f"the panel to follow the screen to {width}x{height}; {panel.describe()}")

    def switch_to_stats(self, panel):
        x, y, width, _height = panel.geometry()
        self.move(x + width * 3 // 4, y + MENU_HEIGHT // 2)
        self.desktop.x11(["xdotool", "click", "1"])
        wait_until(lambda: int(panel._get("PanelPage")) == 1 and not panel.animating(), 10,
                   message=lambda: f"the Stats page; {panel.describe()}")

    def test_closed_panel_and_strip_follow_a_smaller_screen_on_the_right(self):
        _app, _process, panel = self.start(location="right")
        self.assertEqual(panel.strip(), [1919, 108, 1, 864])

        self.resize(panel, 1280, 720, lambda g: g[0] == 1280)
        self.assertEqual(panel.geometry(), [1280, centred_y(0, 720, PANEL_HEIGHT), 0, PANEL_HEIGHT])
        wait_until(lambda: panel.strip() == [1279, 72, 1, 576], 5, message=lambda: panel.describe())
        self.assertFalse(panel.shown(), panel.describe())

        # The new edge opens the panel.
        self.rest_at(panel, 1279, 360)
        self.assertEqual(panel.geometry(), [1280 - OPEN_WIDTH, centred_y(0, 720, PANEL_HEIGHT), OPEN_WIDTH,
                                            PANEL_HEIGHT])

    def test_open_panel_moves_with_the_screen_and_a_tall_page_fits(self):
        _app, _process, panel = self.start(location="right")
        self.rest_at(panel, 1919, 540)
        self.switch_to_stats(panel)
        _x, _y, _w, stats_height = panel.geometry()
        self.assertGreater(stats_height, 480, "the Stats page is taller than the smallest screen")

        # Open while the screen shrinks: it stays open at the new edge,
        # inside the screen, the page switch included.
        self.resize(panel, 640, 480, lambda g: g[0] == 640 - OPEN_WIDTH)
        self.assertTrue(panel.shown(), panel.describe())
        self.assertEqual(panel.geometry(), [640 - OPEN_WIDTH, 0, OPEN_WIDTH, 480])
        self.assertFalse(panel.animating(), panel.describe())
        # The strip follows the open panel's edge, ready for when it closes.
        wait_until(lambda: panel.strip() == [640 - OPEN_WIDTH - 1, 48, 1, 384], 5, message=lambda: panel.describe())
        time.sleep(0.3)
        # The page switch is on screen: its selected (right) segment is drawn.
        self.assert_pixel(self.screenshot(), 640 - 20, MENU_HEIGHT // 2, SELECTED_SEGMENT,
                          "selected segment")

        # Back to the full screen: the whole page shows again.
        self.resize(panel, 1920, 1080, lambda g: g[0] == 1920 - OPEN_WIDTH)
        self.assertEqual(panel.geometry(), [1920 - OPEN_WIDTH, centred_y(0, 1080, stats_height), OPEN_WIDTH,
                                            stats_height])

    def test_tall_page_on_the_left_of_a_small_screen_is_not_cut(self):
        _app, _process, panel = self.start(location="left")
        self.resize(panel, 640, 480, lambda g: g[1] == centred_y(0, 480, PANEL_HEIGHT))
        self.rest_at(panel, 0, 240)
        self.switch_to_stats(panel)
        self.assertEqual(panel.geometry(), [0, 0, OPEN_WIDTH, 480])


class TrayMenuTest(PanelTestCase):
    def test_menu_shows_the_panel_and_closing_hides_it(self):
        app, process, panel = self.start(location="left")
        _registration, menu = app.menu(process)

        for cycle in range(2):
            with self.subTest(cycle=cycle):
                menu.open()
                panel.wait_open()
                # Shown by the menu, not by the pointer: nothing polls.
                self.assertFalse(panel.tracking())
                closed_at = time.monotonic()
                menu.close()
                panel.wait_closed()
                # Lower bound only: the hide waits for the menu's close delay.
                self.assertGreaterEqual(time.monotonic() - closed_at, 0.15)

    def test_panel_stays_beside_the_preferences(self):
        app, process, panel = self.start(location="left")
        _registration, menu = app.menu(process)
        menu.open()
        panel.wait_open()
        menu.click("Preferences...")
        menu.close()
        wait_until(lambda: self.desktop.visible_windows("^Preferences$"), 10,
                   message=lambda: f"the preferences window\n{process.describe()}")
        wait_until(lambda: not app.property("MenuOpen"), 10, message="MenuOpen to turn false")
        time.sleep(0.5)
        self.assertTrue(panel.shown(), panel.describe())

        # Nor does moving away close it while the preferences are up.
        self.move(700, 100)
        for i in range(7):
            self.move(700, 110 + 10 * i)
            time.sleep(0.05)
        self.assertTrue(panel.shown(), panel.describe())


if __name__ == "__main__":
    unittest.main(verbosity=2)
