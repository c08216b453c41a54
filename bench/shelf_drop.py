#!/usr/bin/python3
"""How long Lumadeck's main loop is held up by a large drop on the file shelf.

Each run starts Lumadeck on a private desktop (tests/e2e/test_shelf.py's
set-up: Xvfb, private buses, an accessibility bus), makes N text files and
drags all of them at once from a GTK window, through the X drag-and-drop
protocol, to the screen edge (which opens the panel) and onto the empty
shelf. From the moment the button is released, the bench reads a property
of the application's bus object over and over for three seconds; the call
is answered on the main thread, so the longest of these reads is the
longest time the program could not react to anything (the drop itself:
reading the list, looking at N files, building their cells, laying out the
grid). Afterwards it checks over AT-SPI that the shelf lists N items.

Run with Debian's python3 after `ninja -C build lumadeck`:

  /usr/bin/python3 bench/shelf_drop.py [--files 50 500] [--runs 3]
"""

import argparse
import os
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "tests", "e2e"))

from harness import wait_until  # noqa: E402
from test_shelf import ShelfDesktop, file_url  # noqa: E402


class Run:
    """What ShelfDesktop expects of a test case."""

    def __init__(self):
        self.cleanups = []

    def addCleanup(self, function, *args):  # noqa: N802 (unittest's name)
        self.cleanups.append((function, args))

    def close(self):
        for function, args in reversed(self.cleanups):
            function(*args)

    def assertTrue(self, value, message=""):  # noqa: N802
        if not value:
            raise SystemExit(message)

    def assertIsNotNone(self, value, message=""):  # noqa: N802
        self.assertTrue(value is not None, message)


def one_drop(count):
    run = Run()
    try:
        env = ShelfDesktop(run)
        paths = env.make_files([f"file-{i:04d}.txt" for i in range(count)])
        env.start()
        source = env.drag_to_shelf([file_url(p) for p in paths])
        env.button("mouseup")
        start = time.monotonic()
        longest = 0.0
        reads = 0
        while time.monotonic() - start < 3.0:
            before = time.monotonic()
            env.panel("Animating")
            longest = max(longest, time.monotonic() - before)
            reads += 1
        env.peer_event(source, "drag-end")
        listed = wait_until(lambda: env.shelf(count=True)["items"] == count and count, 120, interval=0.5,
                            message=lambda: f"{count} items on the shelf; {env.shelf(count=True)}")
        return {"longest_read_ms": longest * 1000, "reads": reads, "listed": listed}
    finally:
        run.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", type=int, nargs="+", default=[50, 500])
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    rows = {}
    for count in args.files:
        results = [one_drop(count) for _ in range(args.runs)]
        for r in results:
            print(f"{count} files: longest read {r['longest_read_ms']:.1f} ms ({r['reads']} reads)", flush=True)
        rows[count] = [r["longest_read_ms"] for r in results]
    print("\n| files | longest main-loop stall, median (min–max) |\n|---|---|")
    for count, values in rows.items():
        print(f"| {count} | {statistics.median(values):.0f} ms ({min(values):.0f}–{max(values):.0f}) |")


if __name__ == "__main__":
    main()
