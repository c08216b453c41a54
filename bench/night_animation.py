#!/usr/bin/python3
"""CPU cost of night mode's walk from 6500 K to 1900 K: the walk's own
process (bench_night_animation) and the X server (a private Xvfb) together.

Usage: bench/night_animation.py [--runs N] [--bench PATH]
"""

import argparse
import os
import statistics
import subprocess
import sys

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
TICK = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def one_run(bench):
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1920x1080x24", "-nolisten", "tcp"],
                            pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    try:
        display = b""
        while not display.endswith(b"\n"):
            chunk = os.read(read_fd, 64)
            if not chunk:
                raise RuntimeError("Xvfb did not start")
            display += chunk
        display = display.decode().strip()
        os.close(read_fd)
        before = cpu_seconds(xvfb.pid)
        result = subprocess.run([bench], env={**os.environ, "DISPLAY": f":{display}", "QT_QPA_PLATFORM": "offscreen"},
                                capture_output=True, text=True)
        if result.returncode != 0:
            raise RuntimeError(f"{bench} failed: {result.stderr}")
        server = cpu_seconds(xvfb.pid) - before
    finally:
        xvfb.terminate()
        xvfb.wait()
    # libddcutil says a word on standard output when it loads; the figures
    # are the lines of two words.
    values = dict(fields for fields in (line.split() for line in result.stdout.splitlines()) if len(fields) == 2)
    return int(values["steps"]), float(values["client_cpu_seconds"]), server


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=5)
    parser.add_argument("--bench", default=os.path.join(SOURCE_DIR, "build", "bench", "bench_night_animation"))
    args = parser.parse_args()
    runs = [one_run(args.bench) for _ in range(args.runs)]
    steps = runs[0][0]
    client = [r[1] for r in runs]
    server = [r[2] for r in runs]
    total = [c + s for c, s in zip(client, server)]
    print(f"{args.runs} runs of the 6500 K -> 1900 K walk ({steps} steps of 20 ms), median (min-max):")
    for name, values in (("walk process", client), ("X server", server), ("together", total)):
        print(f"  {name:13s} {statistics.median(values):.3f} CPU-s ({min(values):.3f}-{max(values):.3f})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
