#!/usr/bin/python3
"""End-to-end tests of the screen colours: the real lumadeck binary on a
private X server, the CRTC's gamma ramps read back from the server with
gamma_probe while the program runs (Xvfb keeps a client's ramps only while
that client stays connected).

LUMADECK_APP and GAMMA_PROBE name the binaries (ctest sets them).
"""

import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import Desktop, wait_until  # noqa: E402
from test_shell import APP, SOURCE_DIR, START_TIMEOUT, Lumadeck  # noqa: E402

PROBE = os.environ.get("GAMMA_PROBE") or os.path.join(SOURCE_DIR, "build", "tests", "platform", "gamma_probe")


def ramps_text(size, red, green, blue):
    """Ramps rising linearly to the given maxima (0..1), as saved."""
    def channel(top):
        return " ".join(str(round(65535 * top * i / (size - 1))) for i in range(size))
    return f"{size}\n{channel(red)}\n{channel(green)}\n{channel(blue)}\n"


class GammaTest(unittest.TestCase):
    def setUp(self):
        if not os.access(APP, os.X_OK):
            self.fail(f"no lumadeck binary at {APP} (set LUMADECK_APP)")
        self.desktop = Desktop()
        self.addCleanup(self.desktop.stop)
        self.desktop.start()

    def probe(self):
        return self.desktop.x11([PROBE])

    def test_a_tint_left_by_a_killed_run_is_given_back_at_start(self):
        size = int(self.probe().split("\n", 1)[0])
        # What a run that was killed while tinted leaves in the runtime
        # folder: the ramps the screen had before it.
        before = ramps_text(size, 0.9, 0.7, 0.5)
        app = Lumadeck(self.desktop, settings={"launched": True})
        saved = os.path.join(app.home["XDG_RUNTIME_DIR"], "lumadeck", "gamma-screen")
        os.makedirs(os.path.dirname(saved))
        with open(saved, "w") as f:
            f.write(before)

        process = app.start()
        app.wait_serving(process)
        self.assertEqual(self.probe(), before)
        self.assertFalse(os.path.exists(saved), "the saved ramps are kept after they were given back")

        # A clean exit changes nothing that was not changed.
        process.send_signal(15)
        self.assertEqual(process.wait(START_TIMEOUT), 0, process.describe())

    def ramp_tops(self):
        _size, red, green, blue = self.probe().strip().split("\n")
        return tuple(int(channel.split()[-1]) for channel in (red, green, blue))

    def test_night_mode_tints_and_every_way_out_gives_the_screen_back(self):
        # 3000 K: red full, green 177.20 / 255, blue 109.90 / 255.
        tinted = (65535, round(177.1966 / 255 * 65535), round(109.9043 / 255 * 65535))
        for how in (15, 2, 1, 9):  # SIGTERM, SIGINT, SIGHUP, and SIGKILL last
            with self.subTest(signal=how):
                app = Lumadeck(self.desktop, settings={"launched": True, "nightModeEnabled": True,
                                                       "nightModeTemp": 3000})
                saved = os.path.join(app.home["XDG_RUNTIME_DIR"], "lumadeck", "gamma-screen")
                process = app.start()
                app.wait_serving(process)
                wait_until(lambda: all(abs(a - b) < 600 for a, b in zip(self.ramp_tops(), tinted)), START_TIMEOUT,
                           message=lambda: f"the 3000 K tint; ramps end at {self.ramp_tops()}")
                with open(saved) as f:
                    before = f.read()
                process.send_signal(how)
                if how == 9:
                    process.wait(START_TIMEOUT)
                    # Killed: the way back stays on disk, and the next start
                    # takes it before it tints again.
                    self.assertTrue(os.path.exists(saved))
                    process = app.start()
                    wait_until(lambda: "gave back" in process.stderr().lower() or not process.running(),
                               START_TIMEOUT, message=lambda: process.describe())
                    self.assertIn("Gave back the screen colours", process.stderr())
                    process.send_signal(15)
                self.assertEqual(process.wait(START_TIMEOUT), 0, process.describe())
                self.assertFalse(os.path.exists(saved), f"{saved} left behind:\n{before[:80]}")

    def test_unreadable_saved_ramps_are_ignored(self):
        app = Lumadeck(self.desktop, settings={"launched": True})
        saved = os.path.join(app.home["XDG_RUNTIME_DIR"], "lumadeck", "gamma-screen")
        os.makedirs(os.path.dirname(saved))
        with open(saved, "w") as f:
            f.write("256\n1 2 3\n")
        process = app.start()
        app.wait_serving(process)
        wait_until(lambda: not os.path.exists(saved), START_TIMEOUT, message="the unusable file to be removed")
        self.assertTrue(process.running(), process.describe())
        self.assertIn("unusable saved screen colours", process.stderr())


if __name__ == "__main__":
    unittest.main()
