#!/usr/bin/python3
"""Starts the installed Lumadeck the way a desktop does, on a private X
server and session bus with a tray watcher (tests/e2e/harness.py): from the
Exec line of its installed desktop entry. Checks that it registers its tray
item, that the command line reaches it, and that its start-at-login entry
is the installed desktop entry. Run by tests/package/fresh_install.sh in a
fresh Debian 12 system after `apt install ./lumadeck_*.deb`.
"""

import json
import os
import shlex
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "e2e"))

from harness import LUMADECK_BUS_NAME, Desktop, wait_until  # noqa: E402

ENTRY = "/usr/share/applications/org.pelmora.Lumadeck.desktop"
TIMEOUT = 60


def desktop_entry(path):
    with open(path) as f:
        return dict(line.rstrip("\n").split("=", 1) for line in f if "=" in line and not line.startswith("#"))


class InstalledLumadeckTest(unittest.TestCase):
    def test_starts_from_its_desktop_entry_and_takes_commands(self):
        with Desktop() as desktop:
            home = desktop.new_home()
            # Otherwise a fresh home, but the Stats page must not reach the
            # public address service from a test.
            config = os.path.join(home["XDG_CONFIG_HOME"], "lumadeck")
            os.makedirs(config, exist_ok=True)
            with open(os.path.join(config, "defaults.json"), "w") as f:
                json.dump({"ipLookupEnabled": False}, f)
            env = desktop.app_env(home)
            # A launcher runs the Exec line without its field codes.
            argv = [arg for arg in shlex.split(desktop_entry(ENTRY)["Exec"]) if not arg.startswith("%")]
            self.assertEqual(argv, ["lumadeck"])
            process = desktop.spawn(argv, env, name="lumadeck")

            registration = desktop.watcher.wait_for_item(process.pid, TIMEOUT)
            print(f"tray item registered: {registration['service']}{registration['path']}")
            wait_until(lambda: desktop.name_owner_pid(LUMADECK_BUS_NAME) == process.pid, TIMEOUT,
                       message=lambda: f"lumadeck on the bus\n{process.describe()}")

            client = subprocess.run(["lumadeck", "--page", "stats"], env=env, capture_output=True, text=True,
                                    timeout=TIMEOUT)
            self.assertEqual(client.returncode, 0, client.stderr)
            wait_until(lambda: desktop.lumadeck_property("PanelShown") and int(desktop.lumadeck_property("PanelPage")) == 1,
                       TIMEOUT, message=lambda: f"the Stats page on screen\n{process.describe()}")
            print("lumadeck --page stats opened the panel on the Stats page")

            # A first start switches start at login on, with the installed entry.
            autostart = os.path.join(home["XDG_CONFIG_HOME"], "autostart", "lumadeck.desktop")
            wait_until(lambda: os.path.isfile(autostart), TIMEOUT, message="the autostart entry")
            installed, started = desktop_entry(ENTRY), desktop_entry(autostart)
            for key in ("Exec", "Name", "Icon", "Type"):
                self.assertEqual(started.get(key), installed[key], key)
            self.assertNotIn("Hidden", started)
            print(f"autostart entry runs '{started['Exec']}' as the installed entry does")
            self.assertTrue(process.running(), process.describe())


if __name__ == "__main__":
    unittest.main(verbosity=2)
