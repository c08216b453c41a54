#!/usr/bin/python3
"""End-to-end tests of hiding the desktop icons: the real lumadeck binary on
a private desktop with openbox and pcmanfm drawing the desktop (its picture
and its icons). The covers' place among the windows is read from the window
manager's _NET_CLIENT_LIST_STACKING, what they show from screenshots.

LUMADECK_APP names the binary (ctest sets it); by default the one in build/
next to the source tree.
"""

import os
import subprocess
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from harness import wait_until  # noqa: E402
from test_coms import START_TIMEOUT, ControlsTestCase  # noqa: E402

COVER_TITLE = "Lumadeck desktop cover"
# The new picture shows within the controller's 3 s check.
PICTURE_CHANGE_SECONDS = 3.0
# pcmanfm puts the first icon at the top left of each monitor.
ICON_AREA = (8, 8, 90, 90)


class DesktopCoversTestCase(ControlsTestCase):
    desktop_setup = ()

    def setUp(self):
        super().setUp()
        for command in self.desktop_setup:
            self.desktop.x11(list(command))
        self.pictures = os.path.join(self.desktop.root, "pictures")
        os.makedirs(self.pictures)
        # Something on the desktop for pcmanfm to show an icon for.
        desktop_dir = os.path.join(self.home["HOME"], "Desktop")
        os.makedirs(desktop_dir)
        with open(os.path.join(desktop_dir, "notes.txt"), "w") as f:
            f.write("an icon on the desktop\n")

    def picture(self, colour):
        path = os.path.join(self.pictures, f"{colour}.png")
        subprocess.run(["convert", "-size", "64x48", f"xc:{colour}", path], check=True, timeout=30)
        return path

    def start_pcmanfm(self, *pictures):
        """pcmanfm drawing the desktop, one picture a monitor."""
        config = os.path.join(self.home["XDG_CONFIG_HOME"], "pcmanfm", "default")
        os.makedirs(config, exist_ok=True)
        for monitor, picture in enumerate(pictures):
            with open(os.path.join(config, f"desktop-items-{monitor}.conf"), "w") as f:
                f.write(f"[*]\nwallpaper_mode=crop\nwallpaper_common=1\nwallpaper={picture}\n"
                        "desktop_bg=#000000\ndesktop_fg=#ffffff\nshow_trash=0\nshow_mounts=0\n")
        env = self.desktop.base_env()
        env.update(self.home)
        process = self.desktop.spawn(["pcmanfm", "--desktop"], env, name="pcmanfm")
        wait_until(lambda: self.windows_of_type("_NET_WM_WINDOW_TYPE_DESKTOP"), START_TIMEOUT,
                   message=lambda: f"pcmanfm's desktop window\n{process.describe()}")
        return process

    # Windows

    def stacking(self):
        """(id, xprop text) of every managed window, bottom first."""
        out = self.desktop.x11(["xprop", "-root", "_NET_CLIENT_LIST_STACKING"], check=False)
        if "#" not in out:
            return []
        ids = [word for word in out.split("#", 1)[1].replace(",", " ").split() if word]
        return [(wid, self.desktop.x11(["xprop", "-id", wid, "_NET_WM_WINDOW_TYPE", "WM_NAME"], check=False))
                for wid in ids]

    def windows_of_type(self, window_type):
        return [wid for wid, info in self.stacking() if window_type in info]

    def covers(self):
        return [wid for wid, info in self.stacking() if f'"{COVER_TITLE}"' in info]

    def geometry(self, wid):
        out = self.desktop.x11(["xwininfo", "-id", wid])
        values = {}
        for line in out.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        return (int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"]),
                int(values["Width"]), int(values["Height"]))

    # Pixels

    def area(self, x, y, width, height):
        """The colours in an area of the screen: a set of "srgb(...)" names."""
        result = subprocess.run(
            ["import", "-silent", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             "-depth", "8", "-format", "%c", "histogram:info:-"],
            env=self.desktop.base_env(), capture_output=True, text=True, timeout=30)
        colours = set()
        for line in result.stdout.splitlines():
            # "      8100: (255,0,0) #FF0000 red"
            if "#" in line:
                colours.add(line.split("#", 1)[1].split()[0][:6].upper())
        return colours

    def shows_only(self, colour_hex, x=ICON_AREA[0], y=ICON_AREA[1]):
        return self.area(x, y, ICON_AREA[2], ICON_AREA[3]) == {colour_hex}

    def close_panel(self):
        def moved_away():
            for step in range(6):
                self.desktop.x11(["xdotool", "mousemove", str(1500 + 20 * step), str(700 + 20 * step)])
                time.sleep(0.1)
            return not self.panel("PanelShown")

        wait_until(moved_away, START_TIMEOUT, interval=0.1, message="the panel to close")


class CoverTest(DesktopCoversTestCase):
    def test_cover_hides_icons_between_desktop_and_windows_and_follows_the_picture(self):
        self.start_pcmanfm(self.picture("red"))
        note = self.desktop.spawn(["xmessage", "-geometry", "300x120+900+500", "a normal window"],
                                  self.desktop.base_env(), name="xmessage")
        wait_until(lambda: any('"xmessage"' in info for _wid, info in self.stacking()), START_TIMEOUT,
                   message=lambda: f"the normal window\n{note.describe()}")
        self.start_app()
        self.close_panel()
        # The icon shows: the check below can tell a covered desktop.
        wait_until(lambda: len(self.area(*ICON_AREA)) > 1 and "FF0000" in self.area(*ICON_AREA), START_TIMEOUT,
                   message=lambda: f"pcmanfm's icon on red; colours {self.area(*ICON_AREA)}")

        self.press("Hide desktop icons")
        wait_until(lambda: len(self.covers()) == 1 and self.shows_only("FF0000"), START_TIMEOUT,
                   message=lambda: f"a cover showing red; stacking {self.stacking()}, "
                                   f"colours {self.area(*ICON_AREA)}\n{self.process.describe()}")
        self.assertEqual(self.geometry(self.covers()[0]), (0, 0, 1920, 1080))

        order = [info for _wid, info in self.stacking()]
        desktop = next(i for i, info in enumerate(order) if "_NET_WM_WINDOW_TYPE_DESKTOP" in info)
        cover = next(i for i, info in enumerate(order) if f'"{COVER_TITLE}"' in info)
        normal = next(i for i, info in enumerate(order) if '"xmessage"' in info)
        self.assertLess(desktop, cover, "the cover is above the desktop")
        self.assertLess(cover, normal, "the cover is below the normal window")

        # A click on the cover leaves the keyboard where it was, and a normal
        # window raised, clicked or newly mapped stays above the cover.
        active = self.desktop.x11(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
        self.desktop.x11(["xdotool", "mousemove", "400", "300", "click", "1"])
        time.sleep(0.3)
        self.assertEqual(self.desktop.x11(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False), active)
        self.assertNotIn(self.covers()[0], active)
        late = self.desktop.spawn(["xmessage", "-geometry", "200x100+300+700", "a later window"],
                                  self.desktop.base_env(), name="xmessage-late")
        wait_until(lambda: sum('"xmessage"' in info for _wid, info in self.stacking()) == 2, START_TIMEOUT,
                   message=lambda: f"the later window\n{late.describe()}")
        order = [info for _wid, info in self.stacking()]
        cover = next(i for i, info in enumerate(order) if f'"{COVER_TITLE}"' in info)
        self.assertTrue(all(i > cover for i, info in enumerate(order) if '"xmessage"' in info), order)

        # A new picture, set the way pcmanfm's own settings set it.
        green = self.picture("green")
        env = self.desktop.base_env()
        env.update(self.home)
        subprocess.run(["pcmanfm", f"--set-wallpaper={green}", "--wallpaper-mode=crop"], env=env, timeout=30,
                       check=True, capture_output=True)
        wait_until(lambda: self.shows_only("008000"), PICTURE_CHANGE_SECONDS, interval=0.1,
                   message=lambda: f"the cover to show green; colours {self.area(*ICON_AREA)}")
        # The cover made for the old picture goes once the new one is in.
        wait_until(lambda: len(self.covers()) == 1, START_TIMEOUT, message=lambda: f"one cover; {self.stacking()}")

        self.press("Hide desktop icons")
        wait_until(lambda: not self.covers(), START_TIMEOUT, message="the cover to go")
        wait_until(lambda: len(self.area(*ICON_AREA)) > 1, START_TIMEOUT, message="the icon to show again")
        self.assertTrue(self.process.running(), self.process.describe())


class TwoScreensTest(DesktopCoversTestCase):
    # Two monitors side by side on the one Xvfb screen.
    desktop_setup = (
        ("xrandr", "--setmonitor", "L", "960/254x1080/286+0+0", "screen"),
        ("xrandr", "--setmonitor", "R", "960/254x1080/286+960+0", "none"),
    )

    def test_two_screens_give_two_covers(self):
        self.start_pcmanfm(self.picture("red"), self.picture("blue"))
        self.start_app()
        self.close_panel()
        self.press("Hide desktop icons")
        wait_until(lambda: len(self.covers()) == 2, START_TIMEOUT,
                   message=lambda: f"two covers; stacking {self.stacking()}\n{self.process.describe()}")
        self.assertEqual(sorted(self.geometry(wid) for wid in self.covers()),
                         [(0, 0, 960, 1080), (960, 0, 960, 1080)])
        for x, colour in ((ICON_AREA[0], "FF0000"), (960 + ICON_AREA[0], "0000FF")):
            wait_until(lambda x=x, c=colour: self.shows_only(c, x=x), START_TIMEOUT,
                       message=lambda x=x, c=colour: f"{c} at x={x}; colours {self.area(x, *ICON_AREA[1:])}")


if __name__ == "__main__":
    unittest.main()
