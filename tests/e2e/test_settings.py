#!/usr/bin/python3
"""End-to-end tests of the settings file: the real lumadeck binary started
over hostile things in the place of defaults.json.

Each start must come up within the usual deadline, move the hostile thing
aside untouched, say so once, and carry on from the last good copy, which
sits beside the file and keeps the address lookup off.
"""

import json
import os
import signal
import socket
import stat
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from test_shell import APP, DEFAULTS, Lumadeck, ShellTestCase, same_json_value  # noqa: E402

# The user's choices, as the last good copy holds them.
GOOD = {
    "launched": True,
    "location": "right",
    "mouseShowSensitivity": 0.5,
    "ipLookupEnabled": False,
    "someoneElsesKey": {"kept": [1, 2]},
}
BIG_BYTES = 50 * 1024 * 1024


def make_link_to_zero(path):
    os.symlink("/dev/zero", path)


def make_fifo(path):
    os.mkfifo(path)


def make_socket(path):
    with socket.socket(socket.AF_UNIX) as s:
        s.bind(path)


def make_dangling_link(path):
    os.symlink(path + ".nowhere", path)


def make_big_file(path):
    with open(path, "wb") as f:
        f.write(b'{"pad": "')
        f.write(b"x" * (BIG_BYTES - 11))
        f.write(b'"}')


def make_folder(path):
    os.mkdir(path)
    with open(os.path.join(path, "inside"), "w") as f:
        f.write("mine")


def make_garbage(path):
    with open(path, "wb") as f:
        f.write(b"\x00\xff not json")


def is_link_to_zero(st, path):
    return stat.S_ISLNK(st.st_mode) and os.readlink(path) == "/dev/zero"


def is_folder_with_its_file(st, path):
    return stat.S_ISDIR(st.st_mode) and os.listdir(path) == ["inside"]


# name, how to make it, how to recognise it once moved aside
HOSTILE = (
    ("symlink to /dev/zero", make_link_to_zero, is_link_to_zero),
    ("FIFO", make_fifo, lambda st, _p: stat.S_ISFIFO(st.st_mode)),
    ("socket", make_socket, lambda st, _p: stat.S_ISSOCK(st.st_mode)),
    ("dangling link", make_dangling_link, lambda st, _p: stat.S_ISLNK(st.st_mode)),
    ("50 MB file", make_big_file, lambda st, _p: stat.S_ISREG(st.st_mode) and st.st_size == BIG_BYTES),
    ("folder", make_folder, is_folder_with_its_file),
    ("garbage", make_garbage, lambda st, _p: stat.S_ISREG(st.st_mode)),
)


class HostileSettingsFileTest(ShellTestCase):
    def start_over(self, make):
        app = Lumadeck(self.desktop)
        folder = os.path.dirname(app.settings_path)
        os.makedirs(folder)
        with open(app.settings_path + ".last-good", "w") as f:
            json.dump(GOOD, f)
        make(app.settings_path)
        return app, folder, app.start()

    def test_hostile_files_are_set_aside_and_the_last_good_copy_used(self):
        for name, make, recognise in HOSTILE:
            with self.subTest(name):
                app, folder, process = self.start_over(make)
                try:
                    app.wait_serving(process)
                    stored = app.wait_settings(set(DEFAULTS) | set(GOOD), process)
                    self.assertTrue(process.running(), process.describe())
                finally:
                    process.send_signal(signal.SIGTERM)
                    code = process.wait(30)
                self.assertEqual(code, 0, process.describe())

                aside = [e for e in os.listdir(folder) if e.startswith("defaults.json.corrupt-")]
                self.assertEqual(len(aside), 1, os.listdir(folder))
                moved = os.path.join(folder, aside[0])
                self.assertTrue(recognise(os.lstat(moved), moved), f"{moved} is not what was put there")
                said = [line for line in process.stderr().splitlines() if "could not be read" in line]
                self.assertEqual(len(said), 1, process.describe())
                self.assertIn("the last good copy", said[0])

                # The user's choices are back, in a plain file, and a new
                # last good copy matches it.
                self.assertTrue(stat.S_ISREG(os.lstat(app.settings_path).st_mode))
                for key, value in GOOD.items():
                    self.assertTrue(same_json_value(stored[key], value), f"{key}: {stored[key]!r}")
                self.assertEqual(app.welcome_windows(), [])
                with open(app.settings_path + ".last-good") as f:
                    self.assertEqual(json.load(f), app.settings())

    def test_read_only_folder_is_read_and_left_alone(self):
        app = Lumadeck(self.desktop, settings={**GOOD, **DEFAULTS})
        folder = os.path.dirname(app.settings_path)
        with open(app.settings_path, "rb") as f:
            before = f.read()
        env = self.desktop.app_env(app.home)
        if os.geteuid() == 0:
            # Root writes through permissions: a read-only bind mount in a
            # mount namespace of the app's own.
            script = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" "$0" && exec "$1"'
            argv = ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, folder, APP]
        else:
            os.chmod(folder, 0o555)
            self.addCleanup(os.chmod, folder, 0o755)
            argv = [APP]
        process = self.desktop.spawn(argv, env, name="lumadeck")
        try:
            app.wait_serving(process)
            # The stored values were read: "launched" keeps the welcome
            # window, due a second after start, away.
            time.sleep(1.5)
            self.assertEqual(app.welcome_windows(), [])
        finally:
            process.send_signal(signal.SIGTERM)
            code = process.wait(30)
        self.assertEqual(code, 0, process.describe())
        self.assertEqual(sorted(os.listdir(folder)), ["defaults.json"])
        with open(app.settings_path, "rb") as f:
            self.assertEqual(f.read(), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
