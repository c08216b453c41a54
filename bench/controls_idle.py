#!/usr/bin/python3
"""Cost of the music pane: Lumadeck's processor time while mpv plays.

Four cases, measured in turn in every run on one private desktop (Xvfb,
private buses, the test tray watcher; see tests/e2e/harness.py), each with a
fresh home and the address lookup off:

  no player        Lumadeck alone, panel closed;
  mpv, closed      mpv (with its MPRIS plugin, no audio or video output)
                   playing a tagged 30 s tone in a loop, Lumadeck's panel
                   closed;
  no player, open  Lumadeck alone with the panel held open (the pointer
                   rests on it, so the panel also polls the pointer);
  mpv, open        mpv playing, the panel held open.

The track title is long enough to scroll, so the open case includes the
scrolling title (--title gives another; --cases picks cases). After a warm-up it measures over the given window:

  cpu   Lumadeck's processor time (utime + stime from /proc/<pid>/stat, all
        threads), scaled to CPU-seconds per minute; mpv's own time is not
        counted. The kernel gives these in clock ticks (10 ms), coarse next
        to an idle program's few tens of milliseconds a minute, so
  run   the time on a processor from /proc/<pid>/task/*/schedstat (in
        nanoseconds, threads that end during the window not counted) is
        given beside it, in the same unit;
  rss   VmRSS from /proc/<pid>/status at the end of the window.

Run with Debian's python3 after building lumadeck:

  /usr/bin/python3 bench/controls_idle.py [--runs 3] [--duration 60] [--warmup 10]
      [--lumadeck PATH]
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))
sys.path.insert(0, HERE)

from harness import Desktop, HarnessError, wait_until  # noqa: E402
from stats_idle import cpu_seconds, status_kib  # noqa: E402

MPRIS_PLUGIN = "/usr/lib/mpv-mpris/mpris.so"
BUS_NAME = "org.pelmora.Lumadeck"
OBJECT_PATH = "/org/pelmora/Lumadeck"
CASES = ("no player", "mpv, closed", "no player, open", "mpv, open")


LONG_TITLE = "A Rather Long Test Tone Title That Scrolls Along"


def make_tone(folder, title):
    path = os.path.join(folder, "tone.ogg")
    subprocess.run(["sox", "-n", "--comment", f"TITLE={title}",
                    "--add-comment", "ARTIST=Lumadeck Bench", "--add-comment", "ALBUM=Fixtures", "-r", "44100",
                    "-c", "2", path, "synth", "30", "sine", "440", "vol", "0.1"], check=True, capture_output=True)
    return path


def run_seconds(pid):
    """Nanosecond-exact processor time of the process's live threads."""
    total = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as f:
                total += int(f.read().split()[0])
        except (FileNotFoundError, ProcessLookupError):
            continue
    return total / 1e9


def panel_shown(desktop):
    return bool(desktop.get_property(BUS_NAME, OBJECT_PATH, BUS_NAME, "PanelShown"))


def run_once(desktop, app, tone, case, warmup, duration):
    mpv = None
    if case.startswith("mpv"):
        mpv = desktop.spawn(["mpv", "--no-config", f"--script={MPRIS_PLUGIN}", "--ao=null", "--vo=null",
                             "--idle=yes", "--loop=inf", "--really-quiet", tone], desktop.base_env(), name="mpv")
        wait_until(lambda: desktop.name_owner_pid("org.mpris.MediaPlayer2.mpv") == mpv.pid, 30,
                   message="mpv on the bus")
    home = desktop.new_home()
    config = os.path.join(home["XDG_CONFIG_HOME"], "lumadeck")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        json.dump({"launched": True, "ipLookupEnabled": False, "location": "left", "mouseActivation": True,
                   "activationPoint": "Screen side", "mouseShowSensitivity": 1.0}, f)
    process = desktop.spawn([app], desktop.app_env(home), name="lumadeck")
    desktop.watcher.wait_for_item(process.pid, timeout=60)
    wait_until(lambda: desktop.name_owner_pid(BUS_NAME) == process.pid, 30, message="lumadeck on the bus")
    opened = case.endswith("open")
    if opened:
        desktop.x11(["xdotool", "mousemove", "0", "540"])
        wait_until(lambda: panel_shown(desktop), 30, message="the panel to open")
        desktop.x11(["xdotool", "mousemove", "135", "540"])
    else:
        desktop.x11(["xdotool", "mousemove", "960", "540"])
    time.sleep(warmup)
    if not process.running():
        raise HarnessError(f"lumadeck exited\n{process.describe()}")
    start_cpu, start_run, start = cpu_seconds(process.pid), run_seconds(process.pid), time.monotonic()
    time.sleep(duration)
    end_cpu, end_run, end = cpu_seconds(process.pid), run_seconds(process.pid), time.monotonic()
    if panel_shown(desktop) != opened:
        raise HarnessError(f"{case}: the panel changed state during the measurement")
    result = {"cpu": (end_cpu - start_cpu) * 60.0 / (end - start), "run": (end_run - start_run) * 60.0 / (end - start),
              "rss": status_kib(process.pid, "VmRSS") / 1024.0}
    process.stop()
    if mpv is not None:
        mpv.stop()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--duration", type=float, default=60.0)
    parser.add_argument("--warmup", type=float, default=10.0)
    parser.add_argument("--lumadeck", default=os.path.join(SOURCE_DIR, "build", "lumadeck"))
    parser.add_argument("--title", default=LONG_TITLE, help="the track's title (a short one does not scroll)")
    parser.add_argument("--cases", nargs="+", choices=CASES, default=list(CASES))
    args = parser.parse_args()

    results = {case: [] for case in args.cases}
    with Desktop() as desktop:
        tone = make_tone(desktop.root, args.title)
        for i in range(args.runs):
            for case in args.cases:
                result = run_once(desktop, args.lumadeck, tone, case, args.warmup, args.duration)
                print(f"run {i + 1}, {case:16}: cpu {result['cpu']:.4f}, run {result['run']:.4f} CPU-s/min, "
                      f"VmRSS {result['rss']:.1f} MiB", flush=True)
                results[case].append(result)

    print(f"\n{args.runs} runs of {args.duration:g} s after {args.warmup:g} s warm-up; medians (min-max):")
    for case in args.cases:
        cpu = [r["cpu"] for r in results[case]]
        run = [r["run"] for r in results[case]]
        rss = [r["rss"] for r in results[case]]
        print(f"{case:16} cpu {statistics.median(cpu):.4f} ({min(cpu):.4f}-{max(cpu):.4f}), "
              f"run {statistics.median(run):.4f} ({min(run):.4f}-{max(run):.4f}) CPU-s/min, "
              f"VmRSS {statistics.median(rss):.1f} MiB")
    for key in ("cpu", "run") if "no player" in results and "mpv, closed" in results else ():
        base = statistics.median(r[key] for r in results["no player"])
        closed = statistics.median(r[key] for r in results["mpv, closed"])
        print(f"mpv playing, panel closed, {key}: {100.0 * (closed - base) / base:+.1f} % against no player")


if __name__ == "__main__":
    main()
