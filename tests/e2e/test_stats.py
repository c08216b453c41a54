#!/usr/bin/python3
"""End-to-end tests of the Stats page: the real lumadeck binary on a private
desktop, its figures read the way a screen reader reads them (AT-SPI).

Every figure label carries an accessible description saying which figure it
is ("Download rate", "Top CPU process 1", ...); its text is its accessible
name. Each test opens the panel, switches to the Stats page and leaves the
pointer on the panel, so that it stays open: the panes keep their labels
current only while the panel is on screen.

The network tests need root (network namespaces); they are skipped otherwise.

LUMADECK_APP names the binary (ctest sets it); by default the one in build/
next to the source tree.
"""

import http.server
import json
import os
import re
import subprocess
import sys
import threading
import time
import unittest

import dbus

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import LUMADECK_APP as APP  # noqa: E402
from harness import LUMADECK_BUS_NAME as BUS_NAME  # noqa: E402
from harness import Desktop, wait_until  # noqa: E402

MENU_HEIGHT = 44  # the page switch above the page

# Bounds on waiting for a condition, not performance limits.
START_TIMEOUT = 30
FIGURE_TIMEOUT = 30

UNITS = {"byte": 1, "bytes": 1, "KB": 1024, "MB": 1024 ** 2, "GB": 1024 ** 3}


def rate_bytes(text):
    """"1.5 MB/s" -> bytes per second; None for other texts."""
    match = re.fullmatch(r"([0-9.]+) (bytes?|KB|MB|GB)/s", text or "")
    return float(match.group(1)) * UNITS[match.group(2)] if match else None


class Accessibility:
    """Reads a program's figures over AT-SPI through atspi_figures.py, run
    with the private desktop's environment."""

    SCRIPT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "atspi_figures.py")

    def __init__(self, env):
        self.env = dict(env)
        self.env.pop("NO_AT_BRIDGE", None)

    def figures(self, pid):
        """{description: name} of every labelled figure of the program."""
        result = subprocess.run(["/usr/bin/python3", self.SCRIPT, str(pid)], env=self.env, capture_output=True,
                                text=True, timeout=60)
        if result.returncode != 0:
            raise AssertionError(f"atspi_figures.py failed: {result.stderr}")
        return json.loads(result.stdout)


class LookupServer:
    """A local stand-in for the IP-geolocation service."""

    def __init__(self, reply):
        body = json.dumps(reply).encode()

        class Handler(http.server.BaseHTTPRequestHandler):
            def do_GET(self):  # noqa: N802 (http.server's naming)
                self.send_response(200 if self.path == "/json" else 404)
                self.send_header("Content-Type", "application/json")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

            def log_message(self, *args):
                pass

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        threading.Thread(target=self.server.serve_forever, daemon=True).start()
        self.url = f"http://127.0.0.1:{self.server.server_address[1]}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


class StatsTestCase(unittest.TestCase):
    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"no lumadeck binary at {APP} (set LUMADECK_APP)")
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.desktop.start()
        self.home = self.desktop.new_home()
        env = self.desktop.base_env()
        env.update(self.home)
        self.desktop.start_accessibility_bus(env, START_TIMEOUT)
        self.a11y = Accessibility(env)

    def app_env(self):
        env = self.desktop.app_env(self.home, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        env.pop("NO_AT_BRIDGE", None)
        return env

    def write_settings(self, settings):
        config = os.path.join(self.home["XDG_CONFIG_HOME"], "lumadeck")
        os.makedirs(config, exist_ok=True)
        with open(os.path.join(config, "defaults.json"), "w") as f:
            # Not a first start; the panel on the left edge, opening at once.
            json.dump({"launched": True, "location": "left", "mouseActivation": True,
                       "activationPoint": "Screen side", "mouseShowSensitivity": 1.0, **settings}, f)

    def panel(self, name):
        return self.desktop.lumadeck_property(name)

    def open_panel(self, process):
        """Opens the panel from the left edge and waits until it is open."""
        self.desktop.x11(["xdotool", "mousemove", "0", "540"])
        wait_until(lambda: self.panel("PanelShown") and not self.panel("Animating"), START_TIMEOUT,
                   message=lambda: f"the panel to open\n{process.describe()}")

    def open_stats_page(self, process):
        """Opens the panel and switches to the Stats page; the pointer stays
        on the panel, which keeps it open."""
        self.desktop.watcher.wait_for_item(process.pid, START_TIMEOUT)
        wait_until(lambda: self.desktop.name_owner_pid(BUS_NAME) == process.pid, START_TIMEOUT,
                   message=lambda: f"lumadeck on the bus\n{process.describe()}")
        self.open_panel(process)
        x, y, width, _height = (int(v) for v in self.panel("PanelGeometry"))
        self.desktop.x11(["xdotool", "mousemove", str(x + width * 3 // 4), str(y + MENU_HEIGHT // 2)])
        self.desktop.x11(["xdotool", "click", "1"])
        # Pointer movements during the switch's animation are not tested.
        wait_until(lambda: int(self.panel("PanelPage")) == 1 and not self.panel("Animating"), START_TIMEOUT,
                   message=lambda: f"the Stats page\n{process.describe()}")

    def close_panel(self, process):
        """Moves the pointer away until the panel closes."""
        # The panel tests every sixth pointer movement against its keep-open
        # area; each move here outlasts one poll of the pointer.
        def moved_away():
            for step in range(6):
                self.desktop.x11(["xdotool", "mousemove", str(1500 + 20 * step), str(500 + 20 * step)])
                time.sleep(0.1)
            return not self.panel("PanelShown")

        wait_until(moved_away, START_TIMEOUT, interval=0.1,
                   message=lambda: f"the panel to close\n{process.describe()}")
        wait_until(lambda: not self.panel("Animating"), START_TIMEOUT,
                   message=lambda: f"the panel's slide to end\n{process.describe()}")

    def wait_figure(self, process, description, predicate, what):
        """Waits until the figure labelled description satisfies predicate;
        returns its text."""
        last = {}

        def check():
            if not process.running():
                raise AssertionError(f"lumadeck exited\n{process.describe()}")
            last.update(self.a11y.figures(process.pid))
            text = last.get(description)
            return text if text is not None and predicate(text) else None

        return wait_until(check, FIGURE_TIMEOUT, interval=0.5,
                          message=lambda: f"{what}; figures: {last}\n{process.describe()}")


class ProcessListTest(StatsTestCase):
    BUSY_NAME = "lmdk-busy-loop"

    def start_busy_process(self):
        # A processor hog under a name of its own: the kernel's command name
        # is what the process list shows.
        code = (f"open('/proc/self/comm', 'w').write('{self.BUSY_NAME}')\n"
                "while True:\n    pass\n")
        return self.desktop.spawn(["/usr/bin/python3", "-c", code], self.desktop.base_env(), name="busy")

    def test_busy_process_leads_the_cpu_list_and_address_is_shown(self):
        lookup = LookupServer({"ip": "192.0.2.44", "city": "Testville", "country_name": "Examplestan"})
        self.addCleanup(lookup.stop)
        self.write_settings({"ipLookupHost": lookup.url})
        busy = self.start_busy_process()
        process = self.desktop.spawn([APP], self.app_env(), name="lumadeck")
        self.open_stats_page(process)

        # The machine running the tests may have other busy processes, so
        # the hog is looked for among the four, with a share that shows it
        # is measured, not only listed.
        def busy_row(figures):
            for n in range(1, 5):
                if figures.get(f"Top CPU process {n}") == self.BUSY_NAME:
                    return n
            return None

        def hog_listed(_text):
            figures = self.a11y.figures(process.pid)
            n = busy_row(figures)
            if n is None:
                return False
            share = re.fullmatch(r"([0-9.]+)%", figures.get(f"Top CPU process {n} share", ""))
            return share is not None and float(share.group(1)) >= 30.0

        self.wait_figure(process, "Top CPU process 1", hog_listed,
                         f"{self.BUSY_NAME} among the top CPU processes with a share of 30 % or more")

        figures = self.a11y.figures(process.pid)
        self.assertEqual(figures.get("Public IP address"), "192.0.2.44")
        self.assertEqual(figures.get("Location"), "Testville, Examplestan")
        # The shares need two samples of /proc/stat, 2 s apart from start-up.
        for description in ("CPU system share", "CPU user share"):
            self.wait_figure(process, description, lambda text: re.fullmatch(r"\d+%", text or "") is not None,
                             f"{description} as a whole percentage")

        busy.stop()
        self.wait_figure(process, "Top CPU process 1", lambda _t: busy_row(self.a11y.figures(process.pid)) is None,
                         f"{self.BUSY_NAME} to leave the list after it ended")


class NetworkNamespace:
    """Two network namespaces joined by a veth pair (needs root). The
    application's side may hold many other interfaces, made before the veth
    so that it comes last in /proc/net/dev."""

    FILLER_PREFIX = "lmdkf"

    def __init__(self, tag):
        self.app_ns = f"lmdk-app-{tag}"
        self.peer_ns = f"lmdk-peer-{tag}"
        # Interface names are at most 15 characters.
        self.app_link = f"lmdka{tag % 100000}"
        self.peer_link = f"lmdkb{tag % 100000}"
        self.app_address = "10.231.0.1"
        self.peer_address = "10.231.0.2"

    def ip(self, *args, stdin=None):
        subprocess.run(["ip", *args], check=True, capture_output=True, timeout=60, input=stdin, text=True)

    def create(self, fillers=0):
        self.ip("netns", "add", self.app_ns)
        self.ip("netns", "add", self.peer_ns)
        if fillers:
            self.add_fillers(fillers)
        self.ip("link", "add", self.app_link, "netns", self.app_ns, "type", "veth",
                "peer", "name", self.peer_link, "netns", self.peer_ns)
        for ns, dev, address in ((self.app_ns, self.app_link, self.app_address),
                                 (self.peer_ns, self.peer_link, self.peer_address)):
            self.ip("-n", ns, "addr", "add", f"{address}/24", "dev", dev)
            self.ip("-n", ns, "link", "set", dev, "up")
            self.ip("-n", ns, "link", "set", "lo", "up")

    def add_fillers(self, count):
        # Dummy interfaces where the kernel has the driver; bridges without
        # ports serve as well (both only add a line to /proc/net/dev).
        for kind in ("dummy", "bridge"):
            commands = "".join(f"link add {self.FILLER_PREFIX}{i} type {kind}\n" for i in range(count))
            try:
                self.ip("-n", self.app_ns, "-batch", "-", stdin=commands)
                return
            except subprocess.CalledProcessError:
                # Those made before the failure go; -force carries on past
                # the ones that were never made.
                subprocess.run(["ip", "-n", self.app_ns, "-force", "-batch", "-"], capture_output=True, text=True,
                               input="".join(f"link del {self.FILLER_PREFIX}{i}\n" for i in range(count)),
                               timeout=60)
        raise AssertionError("cannot make filler interfaces (neither dummy nor bridge)")

    def proc_net_dev(self):
        return subprocess.run(["ip", "netns", "exec", self.app_ns, "cat", "/proc/net/dev"], check=True,
                              capture_output=True, text=True, timeout=30).stdout

    def delete(self):
        for ns in (self.app_ns, self.peer_ns):
            subprocess.run(["ip", "netns", "del", ns], capture_output=True, timeout=30)


SINK = """
import socket, sys
server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind((sys.argv[1], int(sys.argv[2])))
server.listen(1)
print("ready", flush=True)
while True:
    conn, _ = server.accept()
    while conn.recv(1 << 16):
        pass
"""

# Sends rate bytes per second in tenth-of-a-second slices, for ever.
SOURCE = """
import socket, sys, time
conn = socket.create_connection((sys.argv[1], int(sys.argv[2])))
rate = int(sys.argv[3])
chunk = b"x" * (rate // 10)
start = time.monotonic()
sent = 0
while True:
    conn.sendall(chunk)
    sent += 1
    time.sleep(max(0.0, start + sent / 10 - time.monotonic()))
"""


class NetworkRateTest(StatsTestCase):
    RATE = 2 * 1024 * 1024  # bytes per second
    PORT = 47321
    # More interfaces than fit in one page of /proc/net/dev (about 33).
    FILLERS = 100
    PAGE = 4096

    def start_in_namespace(self):
        """The application and a sink in a namespace of their own, among
        FILLERS other interfaces and joined to a peer namespace by a veth
        pair that comes last in /proc/net/dev."""
        if os.geteuid() != 0:
            self.skipTest("network namespaces need root")
        self.namespaces = NetworkNamespace(os.getpid())
        self.namespaces.delete()
        self.addCleanup(self.namespaces.delete)
        self.namespaces.create(fillers=self.FILLERS)
        dev = self.namespaces.proc_net_dev()
        self.assertGreater(dev.index(f"{self.namespaces.app_link}:"), self.PAGE,
                           "the veth's line must be past the first page of /proc/net/dev")

        self.write_settings({"ipLookupEnabled": False})
        process = self.desktop.spawn(["ip", "netns", "exec", self.namespaces.app_ns, APP], self.app_env(),
                                     name="lumadeck")
        sink = self.desktop.spawn(["ip", "netns", "exec", self.namespaces.app_ns, "/usr/bin/python3", "-c", SINK,
                                   self.namespaces.app_address, str(self.PORT)], self.desktop.base_env(), name="sink")
        wait_until(lambda: "ready" in sink.stdout(), START_TIMEOUT, message=lambda: sink.describe())
        return process

    def start_traffic(self):
        self.desktop.spawn(["ip", "netns", "exec", self.namespaces.peer_ns, "/usr/bin/python3", "-c", SOURCE,
                            self.namespaces.app_address, str(self.PORT), str(self.RATE)],
                           self.desktop.base_env(), name="source")

    def near_rate(self, text):
        # TCP and IP headers add a few per cent; the rest must be the sent
        # data, measured over the sampling interval.
        rate = rate_bytes(text)
        return rate is not None and 0.9 * self.RATE <= rate <= 1.2 * self.RATE

    def wait_idle(self, process):
        """Nothing flows yet: the rate of an idle namespace is zero."""
        self.wait_figure(process, "Download rate", lambda t: (r := rate_bytes(t)) is not None and r < 4096,
                         "an idle download rate")

    def test_traffic_on_the_last_of_many_interfaces_shows_as_download(self):
        process = self.start_in_namespace()
        self.open_stats_page(process)
        self.wait_idle(process)
        figures = self.a11y.figures(process.pid)
        self.assertEqual(figures.get("Public IP address"), "Lookup off")

        self.start_traffic()
        text = self.wait_figure(process, "Download rate", self.near_rate, f"a download rate near {self.RATE} bytes/s")
        upload = rate_bytes(self.a11y.figures(process.pid).get("Upload rate"))
        self.assertIsNotNone(upload)
        # Only acknowledgements go back.
        self.assertLess(upload, 0.2 * self.RATE, f"download {text}")

    def test_closed_panel_keeps_its_figures_and_opening_brings_them_up_to_date(self):
        process = self.start_in_namespace()
        self.open_stats_page(process)
        self.wait_idle(process)
        self.close_panel(process)
        idle = self.a11y.figures(process.pid)

        # Three sampling intervals of traffic with nobody looking: the labels
        # stay as they were.
        self.start_traffic()
        time.sleep(6)
        closed = self.a11y.figures(process.pid)
        for description in ("Download rate", "Upload rate", "CPU user share", "Memory pressure"):
            self.assertEqual(closed.get(description), idle.get(description), description)

        # Opened again, the figures are current: the rate is the one sampled
        # while the panel was closed.
        self.open_panel(process)
        opened = self.a11y.figures(process.pid)
        self.assertTrue(self.near_rate(opened.get("Download rate")),
                        f"download rate {opened.get('Download rate')!r} on opening, near {self.RATE} bytes/s wanted")


class BatteryTest(StatsTestCase):
    """The battery pane against UPower (python3-dbusmock's template) on the
    desktop's private system bus."""

    def start_upower(self):
        upower = self.desktop.spawn(["/usr/bin/python3", "-m", "dbusmock", "--system", "--template", "upower"],
                                    self.desktop.base_env(), name="upower")
        system = dbus.bus.BusConnection(self.desktop.system_address)
        self.addCleanup(system.close)
        wait_until(lambda: system.name_has_owner("org.freedesktop.UPower"), START_TIMEOUT,
                   message=lambda: upower.describe())
        return system, system.get_object("org.freedesktop.UPower", "/org/freedesktop/UPower")

    def test_battery_pane_shows_the_battery(self):
        if os.path.isdir("/sys/class/power_supply") and os.listdir("/sys/class/power_supply"):
            self.skipTest("this machine has power supplies of its own")
        system, upower = self.start_upower()
        mock = dbus.Interface(upower, "org.freedesktop.DBus.Mock")
        path = mock.AddDischargingBattery("mock_BAT", "Mock battery", 42.7, 90 * 60)
        mock.UpdateProperties("org.freedesktop.UPower", {"OnBattery": dbus.Boolean(True)})
        # The template's battery has no design capacity of its own.
        dbus.Interface(system.get_object("org.freedesktop.UPower", path), "org.freedesktop.DBus.Mock").AddProperty(
            "org.freedesktop.UPower.Device", "EnergyFullDesign", dbus.Double(125.0))
        self.write_settings({"ipLookupEnabled": False})
        process = self.desktop.spawn([APP], self.app_env(), name="lumadeck")
        self.open_stats_page(process)

        self.wait_figure(process, "Battery charge", lambda t: t == "42%", "the battery charge")
        figures = self.a11y.figures(process.pid)
        self.assertEqual(figures.get("Time remaining"), "1 hour, 30 minutes")
        self.assertEqual(figures.get("Power mode"), "Discharging")
        self.assertEqual(figures.get("Battery capacity"), "80%")  # 100 of 125 Wh

    def test_no_battery_no_battery_pane(self):
        if os.path.isdir("/sys/class/power_supply") and os.listdir("/sys/class/power_supply"):
            self.skipTest("this machine has power supplies of its own")
        self.write_settings({"ipLookupEnabled": False})
        process = self.desktop.spawn([APP], self.app_env(), name="lumadeck")
        self.open_stats_page(process)
        self.wait_figure(process, "Memory pressure", lambda t: t.endswith("%"), "the memory pane")
        figures = self.a11y.figures(process.pid)
        self.assertIn("Power draw", figures)
        self.assertNotIn("Battery charge", figures)


if __name__ == "__main__":
    unittest.main()
