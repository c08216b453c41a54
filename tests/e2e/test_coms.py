#!/usr/bin/python3
"""End-to-end tests of the Controls page's switches and shortcuts: the real
lumadeck binary on a private desktop with python3-dbusmock's NetworkManager,
BlueZ and logind on the private system bus and a real dunst as the
notification server, the controls read and pressed the way a screen reader
does (AT-SPI).

A page joins the accessibility tree once it has been on screen, so each test
opens the panel once from the left edge.

LUMADECK_APP names the binary (ctest sets it); by default the one in build/
next to the source tree.
"""

import json
import os
import subprocess
import sys
import unittest

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import LUMADECK_APP as APP  # noqa: E402
from harness import LUMADECK_BUS_NAME as BUS_NAME  # noqa: E402
from harness import PYTHON, Desktop, wait_until  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))

NM = "org.freedesktop.NetworkManager"
NM_PATH = "/org/freedesktop/NetworkManager"
BLUEZ = "org.bluez"
ADAPTER = "/org/bluez/hci0"
LOGIN1 = "org.freedesktop.login1"
LOGIN1_PATH = "/org/freedesktop/login1"
NOTIFICATIONS = "org.freedesktop.Notifications"
NOTIFICATIONS_PATH = "/org/freedesktop/Notifications"
MOCK = "org.freedesktop.DBus.Mock"
PROPERTIES = "org.freedesktop.DBus.Properties"

# Bounds on waiting for a condition, not performance limits.
START_TIMEOUT = 30
STATE_TIMEOUT = 20


class Accessibility:
    """Reads and presses a program's controls through atspi_controls.py,
    run with the private desktop's environment."""

    SCRIPT = os.path.join(HERE, "atspi_controls.py")

    def __init__(self, env):
        self.env = dict(env)
        self.env.pop("NO_AT_BRIDGE", None)

    def _run(self, *args):
        result = subprocess.run([PYTHON, self.SCRIPT, *map(str, args)], env=self.env, capture_output=True,
                                text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"atspi_controls.py {args} failed: {result.stderr}")
        return result.stdout

    def controls(self, pid):
        """{name: {"checked", "enabled", "description", "actions"}} of the
        program's named nodes (the first of each name)."""
        found = {}
        for node in json.loads(self._run(pid, "dump")):
            if node["name"] and node["name"] not in found:
                found[node["name"]] = {"checked": "checked" in node["states"],
                                       "enabled": "enabled" in node["states"],
                                       "description": node["description"] or "",
                                       "actions": node["actions"]}
        return found

    def press(self, pid, name):
        """Runs the control's own action: Toggle for a switch, Press for a
        button."""
        control = self.controls(pid).get(name)
        if not control or not control["actions"]:
            raise AssertionError(f"{name!r} cannot be pressed: {control}")
        self._run(pid, "action", name, control["actions"][0])


class ControlsTestCase(unittest.TestCase):
    """A private desktop with an accessibility bus and one Lumadeck."""

    window_manager = True
    screen = "1920x1080x24"

    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"no lumadeck binary at {APP} (set LUMADECK_APP)")
        self.desktop = Desktop(window_manager=self.window_manager, screen=self.screen)
        self.addCleanup(self.desktop.stop)
        self.desktop.start()
        self.home = self.desktop.new_home()
        env = self.desktop.base_env()
        env.update(self.home)
        self.desktop.start_accessibility_bus(env, START_TIMEOUT)
        self.a11y = Accessibility(env)
        self.system = dbus.bus.BusConnection(self.desktop.system_address)
        self.addCleanup(self.system.close)
        self.process = None

    # Services

    def mock(self, template, name, timeout=START_TIMEOUT):
        """python3-dbusmock's template on the private system bus."""
        process = self.desktop.spawn([PYTHON, "-m", "dbusmock", "--system", "--template", template],
                                     self.desktop.base_env(), name=f"mock-{template}")
        wait_until(lambda: self.system.name_has_owner(name), timeout,
                   message=lambda: f"{name} on the system bus\n{process.describe()}")
        return process

    def stop_service(self, process, bus, name):
        process.stop()
        wait_until(lambda: not bus.name_has_owner(name), START_TIMEOUT, message=f"{name} to leave the bus")

    def start_network_manager(self):
        process = self.mock("networkmanager", NM)
        self.system.call_blocking(NM, NM_PATH, MOCK, "AddWiFiDevice", "ssu", ("wlan0", "wlan0", 100))
        return process

    def start_bluez(self):
        process = self.mock("bluez5", BLUEZ)
        self.system.call_blocking(BLUEZ, "/", "org.bluez.Mock", "AddAdapter", "ss", ("hci0", "lumadeck-test"))
        return process

    def start_dunst(self):
        env = self.desktop.base_env()
        env.update(self.desktop.new_home("dunst"))
        process = self.desktop.spawn(["dunst"], env, name="dunst")
        wait_until(lambda: self.desktop.bus.name_has_owner(NOTIFICATIONS), START_TIMEOUT,
                   message=lambda: f"dunst on the session bus\n{process.describe()}")
        return process

    def system_property(self, service, path, interface, name):
        return self.system.call_blocking(service, path, PROPERTIES, "Get", "ss", (interface, name))

    # The application

    def write_settings(self, settings=None):
        config = os.path.join(self.home["XDG_CONFIG_HOME"], "lumadeck")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            # Not a first start; the panel on the left edge, opening at once;
            # never the public address lookup.
            json.dump({"launched": True, "location": "left", "mouseActivation": True,
                       "activationPoint": "Screen side", "mouseShowSensitivity": 1.0,
                       "ipLookupEnabled": False, **(settings or {})}, f)

    def start_app(self, **extra_env):
        self.write_settings()
        env = self.desktop.app_env(self.home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", **extra_env)
        env.pop("NO_AT_BRIDGE", None)
        env.pop("XDG_SESSION_ID", None)
        self.process = self.desktop.spawn([APP], env, name="lumadeck")
        self.desktop.watcher.wait_for_item(self.process.pid, START_TIMEOUT)
        wait_until(lambda: self.desktop.name_owner_pid(BUS_NAME) == self.process.pid, START_TIMEOUT,
                   message=lambda: f"lumadeck on the bus\n{self.process.describe()}")
        # Opened once, the Controls page joins the accessibility tree.
        self.desktop.x11(["xdotool", "mousemove", "0", "540"])
        wait_until(lambda: self.panel("PanelShown") and not self.panel("Animating"), START_TIMEOUT,
                   message=lambda: f"the panel to open\n{self.process.describe()}")
        wait_until(lambda: "Wi-Fi" in self.a11y.controls(self.process.pid), START_TIMEOUT,
                   message="the Controls page in the accessibility tree")
        return self.process

    def panel(self, name):
        return self.desktop.lumadeck_property(name)

    def control(self, name):
        if not self.process.running():
            raise AssertionError(f"lumadeck exited\n{self.process.describe()}")
        return self.a11y.controls(self.process.pid).get(name)

    def wait_control(self, name, what, **expected):
        """Waits until the control's state has every expected value."""
        last = {}

        def matches():
            last["state"] = self.control(name)
            state = last["state"] or {}
            return all(state.get(key) == value for key, value in expected.items())

        wait_until(matches, STATE_TIMEOUT, interval=0.3,
                   message=lambda: f"{name} {what}; it is {last.get('state')}\n{self.process.describe()}")
        return last["state"]

    def press(self, name):
        self.a11y.press(self.process.pid, name)


class TogglesTest(ControlsTestCase):
    def test_toggles_follow_their_services_as_they_come_and_go(self):
        network_manager = self.start_network_manager()
        bluez = self.start_bluez()
        dunst = self.start_dunst()
        self.start_app()

        self.wait_control("Wi-Fi", "on and enabled", checked=True, enabled=True)
        self.wait_control("Bluetooth", "on and enabled", checked=True, enabled=True)
        self.wait_control("Do Not Disturb", "off and enabled", checked=False, enabled=True)
        self.assertEqual(self.control("Hide desktop icons")["enabled"], True)
        # The strip under the toggles says which radios are on.
        self.wait_control("Wi-Fi and Bluetooth are on", "shown")

        self.press("Wi-Fi")
        wait_until(lambda: not self.system_property(NM, NM_PATH, NM, "WirelessEnabled"), STATE_TIMEOUT,
                   message="NetworkManager to switch Wi-Fi off")
        self.wait_control("Wi-Fi", "off", checked=False)
        self.press("Do Not Disturb")
        wait_until(lambda: self.desktop.bus.call_blocking(
            NOTIFICATIONS, NOTIFICATIONS_PATH, PROPERTIES, "Get", "ss", ("org.dunstproject.cmd0", "paused")),
            STATE_TIMEOUT, message="dunst to pause")
        self.wait_control("Do Not Disturb", "on", checked=True)

        # Each service leaves and comes back; the app follows and lives on.
        for process, bus, name, control, start in (
                (network_manager, self.system, NM, "Wi-Fi", self.start_network_manager),
                (bluez, self.system, BLUEZ, "Bluetooth", self.start_bluez),
                (dunst, self.desktop.bus, NOTIFICATIONS, "Do Not Disturb", self.start_dunst)):
            with self.subTest(service=name):
                self.stop_service(process, bus, name)
                state = self.wait_control(control, "disabled", enabled=False, checked=False)
                self.assertIn(":", state["description"], "the tooltip says why")
                start()
                self.wait_control(control, "enabled again", enabled=True)
        self.assertTrue(self.process.running(), self.process.describe())

    def test_refused_wifi_change_leaves_real_state(self):
        self.start_network_manager()
        # polkit says no.
        self.system.call_blocking(
            NM, NM_PATH, MOCK, "AddMethod", "sssss",
            (PROPERTIES, "Set", "ssv", "",
             "raise dbus.exceptions.DBusException('Not authorized', "
             "name='org.freedesktop.DBus.Error.AccessDenied')"))
        self.start_app()
        self.wait_control("Wi-Fi", "on and enabled", checked=True, enabled=True)

        self.press("Wi-Fi")
        wait_until(lambda: "Error while enabling WiFi" in self.process.stderr(), STATE_TIMEOUT,
                   message=lambda: f"the refusal in the log\n{self.process.describe()}")
        self.wait_control("Wi-Fi", "back on", checked=True, enabled=True)
        self.assertTrue(self.system_property(NM, NM_PATH, NM, "WirelessEnabled"))


class ShortcutsTest(ControlsTestCase):
    def calls(self):
        return [str(method) for _time, method, _args in
                self.system.call_blocking(LOGIN1, LOGIN1_PATH, MOCK, "GetCalls", "", ())]

    def test_shortcuts_go_through_logind(self):
        self.mock("logind", LOGIN1)
        self.start_app()
        for name, method in (("Restart", "Reboot"), ("Sleep", "Suspend"), ("Shut down", "PowerOff")):
            with self.subTest(button=name):
                self.press(name)
                wait_until(lambda m=method: m in self.calls(), STATE_TIMEOUT,
                           message=lambda: f"logind's {method}; calls: {self.calls()}")
        args = self.system.call_blocking(LOGIN1, LOGIN1_PATH, MOCK, "GetCalls", "", ())[0][2]
        self.assertEqual([bool(a) for a in args], [True], "interactive, so polkit may ask")

    def test_refused_restart_is_told_in_an_alert(self):
        self.mock("logind", LOGIN1)
        self.system.call_blocking(
            LOGIN1, LOGIN1_PATH, MOCK, "AddMethod", "sssss",
            ("org.freedesktop.login1.Manager", "Reboot", "b", "",
             "raise dbus.exceptions.DBusException('Interactive authentication required.', "
             "name='org.freedesktop.DBus.Error.InteractiveAuthorizationRequired')"))
        self.start_app()
        self.press("Restart")
        wait_until(lambda: self.desktop.visible_windows("could not be restarted"), STATE_TIMEOUT,
                   message=lambda: f"the alert\n{self.process.describe()}")


if __name__ == "__main__":
    unittest.main()
