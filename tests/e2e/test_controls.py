#!/usr/bin/python3
"""End-to-end test of the Controls page: the real lumadeck binary on a
private desktop with mpv (and its MPRIS plugin) playing on the private
session bus, the page read and driven the way a screen reader does it
(AT-SPI, through atspi_controls.py).

LUMADECK_APP names the binary (ctest sets it); by default the one in build/
next to the source tree.
"""

import json
import os
import shutil
import subprocess
import sys
import unittest

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import LUMADECK_APP as APP  # noqa: E402
from harness import LUMADECK_BUS_NAME as BUS_NAME  # noqa: E402
from harness import Desktop, wait_until  # noqa: E402

MPRIS_PLUGIN = "/usr/lib/mpv-mpris/mpris.so"
PLAYER_INTERFACE = "org.mpris.MediaPlayer2.Player"

MENU_HEIGHT = 44
TOGGLE_ROW = 64
MUSIC_COLLAPSED = 87
MUSIC_EXPANDED = 282
# Night mode's header and brightness, 44 each, the empty file shelf and the
# shortcuts row (the communications strip stays closed without radios).
OTHER_PANES = 44 + 44 + 36 + 56
TOGGLES = ["Do Not Disturb", "Wi-Fi", "Bluetooth", "Hide desktop icons"]

# Bounds on waiting for a condition, not performance limits.
TIMEOUT = 30


class ControlsTest(unittest.TestCase):
    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"{APP} is missing (build lumadeck)")
        for tool in ("mpv", "sox"):
            if shutil.which(tool) is None:
                self.fail(f"{tool} is missing (scripts/deps test installs it)")
        if not os.path.exists(MPRIS_PLUGIN):
            self.fail(f"{MPRIS_PLUGIN} is missing (scripts/deps test installs mpv-mpris)")
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.desktop.start()
        self.home = self.desktop.new_home()
        env = self.desktop.base_env()
        env.update(self.home)
        self.desktop.start_accessibility_bus(env, TIMEOUT)
        self.atspi_env = env

    # The program, seen and driven as a screen reader does.

    def atspi(self, *args, check=True):
        result = subprocess.run(["/usr/bin/python3", os.path.join(os.path.dirname(__file__), "atspi_controls.py"),
                                 str(self.app.pid), *args], env=self.atspi_env, capture_output=True, text=True,
                                timeout=60)
        if check and result.returncode != 0:
            raise AssertionError(f"atspi_controls.py {args} failed: {result.stderr}")
        return result

    def nodes(self):
        return json.loads(self.atspi("dump").stdout)

    def node(self, name=None, description=None):
        for node in self.nodes():
            if (name is None or node["name"] == name) and (description is None or node["description"] == description):
                return node
        return None

    def wait_node(self, what, predicate, **match):
        last = {}

        def check():
            if not self.app.running():
                raise AssertionError(f"lumadeck exited\n{self.app.describe()}")
            node = self.node(**match)
            last["node"] = node
            return node if node is not None and predicate(node) else None

        return wait_until(check, TIMEOUT, interval=0.3,
                          message=lambda: f"{what}; last seen {last.get('node')}\n{self.app.describe()}")

    # mpv on the desktop's session bus.

    def make_tone(self):
        path = os.path.join(self.desktop.root, "tone.ogg")
        subprocess.run(["sox", "-n", "--comment", "TITLE=Test Tone", "--add-comment", "ARTIST=Lumadeck Tester",
                        "--add-comment", "ALBUM=Fixtures", "-r", "8000", "-c", "1", path, "synth", "30", "sine",
                        "440", "vol", "0.1"], check=True, capture_output=True, timeout=60)
        return path

    def player(self, name):
        value = self.desktop.get_property("org.mpris.MediaPlayer2.mpv", "/org/mpris/MediaPlayer2",
                                          PLAYER_INTERFACE, name)
        return value

    def panel(self, name):
        return self.desktop.lumadeck_property(name)

    def panel_height(self):
        return int(self.panel("PanelGeometry")[3])

    def test_the_page_follows_and_drives_a_real_player(self):
        mpv = self.desktop.spawn(["mpv", "--no-config", f"--script={MPRIS_PLUGIN}", "--ao=null", "--vo=null",
                                  "--idle=yes", "--loop=inf", "--really-quiet", self.make_tone()],
                                 self.desktop.base_env(), name="mpv")
        wait_until(lambda: self.desktop.name_owner_pid("org.mpris.MediaPlayer2.mpv") == mpv.pid, TIMEOUT,
                   message=lambda: f"mpv on the bus\n{mpv.describe()}")

        config = os.path.join(self.home["XDG_CONFIG_HOME"], "lumadeck")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            json.dump({"launched": True, "location": "left", "mouseActivation": True,
                       "activationPoint": "Screen side", "mouseShowSensitivity": 1.0, "ipLookupEnabled": False}, f)
        env = self.desktop.app_env(self.home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("NO_AT_BRIDGE", None)
        self.app = self.desktop.spawn([APP], env, name="lumadeck")
        self.desktop.watcher.wait_for_item(self.app.pid, TIMEOUT)
        wait_until(lambda: self.desktop.name_owner_pid(BUS_NAME) == self.app.pid, TIMEOUT,
                   message=lambda: f"lumadeck on the bus\n{self.app.describe()}")

        # Open the panel from the left edge and keep the pointer on it.
        self.desktop.x11(["xdotool", "mousemove", "0", "540"])
        wait_until(lambda: self.panel("PanelShown") and not self.panel("Animating"), TIMEOUT,
                   message=lambda: f"the panel to open\n{self.app.describe()}")
        self.desktop.x11(["xdotool", "mousemove", "135", "540"])

        # The player's track, on the opened pane.
        self.wait_node("the track title", lambda n: n["name"] == "Test Tone", description="Track title")
        self.assertEqual(self.node(description="Track artist and album")["name"], "Lumadeck Tester \u2014 Fixtures")
        wait_until(lambda: self.panel_height() == MENU_HEIGHT + TOGGLE_ROW + MUSIC_EXPANDED + OTHER_PANES, TIMEOUT,
                   message=lambda: f"the music pane to open (height {self.panel_height()})")

        # The toggles: named check boxes, unchecked and disabled until their
        # services come (none runs here); the desktop covers only need the X
        # server.
        for name in TOGGLES:
            node = self.node(name=name)
            self.assertIsNotNone(node, name)
            self.assertEqual(node["role"], "check box", name)
            self.assertNotIn("checked", node["states"], name)
            if name == "Hide desktop icons":
                self.assertIn("enabled", node["states"], name)
                self.assertIn("Toggle", node["actions"], name)
                continue
            self.assertNotIn("enabled", node["states"], name)
            self.assertNotIn("sensitive", node["states"], name)
            # A disabled button offers no Toggle or Press.
            self.assertEqual(node["actions"], [], name)

        # Play/pause: mpv pauses, the button now offers to play.
        self.atspi("action", "Play or pause", "Press")
        wait_until(lambda: self.player("PlaybackStatus") == "Paused", TIMEOUT, message="mpv to pause")
        self.wait_node("the play button to offer play", lambda n: n["description"] == "Play", name="Play or pause")

        # Seeking and volume from the screen reader reach mpv.
        self.atspi("set-value", "Track position", "20")
        wait_until(lambda: abs(int(self.player("Position")) / 1e6 - 20) < 1, TIMEOUT, message="mpv to seek")
        self.atspi("set-value", "Volume", "40")
        wait_until(lambda: abs(float(self.player("Volume")) - 0.4) < 0.01, TIMEOUT, message="mpv's volume to follow")
        # And mpv's own volume comes back.
        self.desktop.bus.call_blocking("org.mpris.MediaPlayer2.mpv", "/org/mpris/MediaPlayer2",
                                       "org.freedesktop.DBus.Properties", "Set", "ssv",
                                       (PLAYER_INTERFACE, "Volume", dbus.Double(0.7)))
        self.wait_node("the volume slider to follow mpv", lambda n: n["value"] == 70, name="Volume")

        # mpv quits: the pane shrinks back to transport and volume.
        mpv.stop()
        wait_until(lambda: self.panel_height() == MENU_HEIGHT + TOGGLE_ROW + MUSIC_COLLAPSED + OTHER_PANES, TIMEOUT,
                   message=lambda: f"the music pane to close (height {self.panel_height()})\n{self.app.describe()}")
        self.assertTrue(self.app.running(), self.app.describe())


if __name__ == "__main__":
    unittest.main()
