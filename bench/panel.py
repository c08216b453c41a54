#!/usr/bin/python3
"""Panel benchmarks on a private desktop (Xvfb, openbox, private buses; see
tests/e2e/harness.py).

  slide  runs bench_panel_slide: frames drawn during each slide of the panel
         and the longest gap between them;
  cpu    runs Lumadeck and reads its CPU time (utime + stime from
         /proc/<pid>/stat) and its context switches (/proc/<pid>/status)
         over a window with the panel closed, then over one with the panel
         open (opened at the screen edge) and the pointer resting on it.
         It also reads PointerTracking from the application's bus object
         in both phases: the pointer is polled only while the panel is open.

Run with Debian's python3, after `ninja -C build lumadeck bench_panel_slide`:

  /usr/bin/python3 bench/panel.py [slide] [cpu] [--slides 20] [--seconds 60]
"""

import argparse
import json
import os
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

from harness import Desktop, wait_until  # noqa: E402

BUILD = os.path.join(SOURCE_DIR, "build")
BUS_NAME = "org.pelmora.Lumadeck"
OBJECT_PATH = "/org/pelmora/Lumadeck"


def slide(desktop, program, slides, duration):
    home = desktop.new_home()
    process = desktop.spawn([program, "--slides", str(slides), "--duration", str(duration)],
                            desktop.app_env(home), name="bench_panel_slide")
    code = process.wait(120)
    if code != 0:
        raise SystemExit(f"bench_panel_slide failed\n{process.describe()}")
    lines = [json.loads(line) for line in process.stdout().splitlines() if line.startswith("{")]
    for line in lines:
        print(json.dumps(line))
    return lines[-1]


def cpu_ticks(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # utime and stime are fields 14 and 15; fields[0] here is field 3.
    return int(fields[11]) + int(fields[12])


def context_switches(pid):
    total = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")):
                total += int(line.split()[1])
    return total


def prop(desktop, name):
    return desktop.get_property(BUS_NAME, OBJECT_PATH, BUS_NAME, name)


def measure(desktop, pid, seconds, label):
    hz = os.sysconf("SC_CLK_TCK")
    ticks, switches, started = cpu_ticks(pid), context_switches(pid), time.monotonic()
    tracking = set()
    while time.monotonic() - started < seconds:
        time.sleep(min(5.0, seconds))
        tracking.add(bool(prop(desktop, "PointerTracking")))
    elapsed = time.monotonic() - started
    cpu_s = (cpu_ticks(pid) - ticks) / hz
    result = {
        "phase": label,
        "seconds": round(elapsed, 1),
        "cpu_s": round(cpu_s, 3),
        "cpu_percent": round(100 * cpu_s / elapsed, 3),
        "context_switches_per_s": round((context_switches(pid) - switches) / elapsed, 1),
        "pointer_tracking": sorted(tracking),
    }
    print(json.dumps(result))
    return result


def cpu(desktop, program, seconds):
    home = desktop.new_home()
    config = os.path.join(home["XDG_CONFIG_HOME"], "lumadeck")
    os.makedirs(config)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump({"launched": True, "location": "left", "ipLookupEnabled": False}, f)
    process = desktop.spawn([program], desktop.app_env(home), name="lumadeck")

    def serving():
        try:
            return bool(prop(desktop, "StripVisible"))
        except Exception:  # not on the bus yet
            return False

    wait_until(serving, 60, interval=0.1, message="lumadeck to start")
    desktop.x11(["xdotool", "mousemove", "700", "300"])
    time.sleep(3)  # start-up done, hook delegate set
    closed = measure(desktop, process.pid, seconds, "closed")

    desktop.x11(["xdotool", "mousemove", "0", "540"])
    wait_until(lambda: prop(desktop, "PanelShown") and not prop(desktop, "Animating"), 10,
               message="the panel to open")
    # Rest on the panel, inside the keep-open rectangle.
    desktop.x11(["xdotool", "mousemove", "100", "540"])
    time.sleep(1)
    opened = measure(desktop, process.pid, seconds, "open, pointer still")
    if not prop(desktop, "PanelShown"):
        raise SystemExit("the panel closed during the measurement")
    process.stop()
    return closed, opened


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("what", nargs="*", default=["slide", "cpu"], choices=["slide", "cpu"])
    parser.add_argument("--slides", type=int, default=20)
    parser.add_argument("--duration", type=float, default=0.2)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--lumadeck", default=os.path.join(BUILD, "lumadeck"))
    parser.add_argument("--slide-program", default=os.path.join(BUILD, "bench", "bench_panel_slide"))
    args = parser.parse_args()

    with Desktop(window_manager=True) as desktop:
        if "slide" in args.what:
            slide(desktop, args.slide_program, args.slides, args.duration)
        if "cpu" in args.what:
            cpu(desktop, args.lumadeck, args.seconds)


if __name__ == "__main__":
    main()
