#!/usr/bin/python3
"""Start-up benchmark: Lumadeck against a trivial Qt tray program.

Both programs run in turn, N times each, on one private desktop (Xvfb,
openbox, private session and system buses, the test tray watcher; see
tests/e2e/harness.py), each run with a fresh home and config folder. For
every run it measures, from the moment the process is spawned:

  tray      the watcher receiving RegisterStatusNotifierItem from it;
  name      its bus name answering org.freedesktop.DBus.Peer.Ping. QtDBus
            answers Ping on its own connection thread, so this is the moment
            the name is claimed, not a sign that the program is ready;
  loop      its main thread answering a call: Introspect on an object it
            exports (QtDBus delivers calls to an object on the object's
            thread, here the main thread's event loop);
  rss       VmRSS from /proc/<pid>/status one second after both "tray" and
            "loop".

Reports the median and the range of each. Run with Debian's python3:

  /usr/bin/python3 bench/startup.py [--runs 10] [--lumadeck PATH] [--trivial PATH]
"""

import argparse
import os
import signal
import statistics
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

import dbus  # noqa: E402

from harness import Desktop, HarnessError  # noqa: E402

TIMEOUT = 60
POLL_S = 0.001


class Program:
    def __init__(self, label, argv, bus_name, object_path):
        self.label = label
        self.argv = argv
        self.bus_name = bus_name
        self.object_path = object_path
        self.samples = {"tray": [], "name": [], "loop": [], "rss": []}


def vm_rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise HarnessError(f"no VmRSS for pid {pid}")


def wait_name_and_loop(desktop, process, program):
    """Returns (name answered, main loop answered), in ns since spawn."""
    deadline = time.monotonic() + TIMEOUT

    def poll(path, interface, method):
        while True:
            if not process.running():
                raise HarnessError(f"{process.name} exited at start\n{process.describe()}")
            try:
                desktop.bus.call_blocking(program.bus_name, path, interface, method, "", (),
                                          timeout=TIMEOUT)
                return time.monotonic_ns() - process.spawn_ns
            except dbus.DBusException:
                # Not on the bus yet, or the object not exported yet.
                if time.monotonic() > deadline:
                    raise HarnessError(f"no answer to {method} on {program.bus_name}{path}\n"
                                       f"{process.describe()}") from None
                time.sleep(POLL_S)

    name_ns = poll("/", "org.freedesktop.DBus.Peer", "Ping")
    loop_ns = poll(program.object_path, "org.freedesktop.DBus.Introspectable", "Introspect")
    return name_ns, loop_ns


def run_once(desktop, program, record):
    env = desktop.app_env(desktop.new_home())
    process = desktop.spawn(program.argv, env, name=program.label)
    try:
        name_ns, loop_ns = wait_name_and_loop(desktop, process, program)
        registration = desktop.watcher.wait_for_item(process.pid, TIMEOUT)
        tray_ns = registration["time_ns"] - process.spawn_ns
        time.sleep(1.0)
        if not process.running():
            raise HarnessError(f"{process.name} exited\n{process.describe()}")
        rss = vm_rss_kib(process.pid)
        process.send_signal(signal.SIGTERM)
        process.wait(TIMEOUT)
    finally:
        process.stop()
    # The next run must find the name free again.
    deadline = time.monotonic() + TIMEOUT
    while desktop.name_owner_pid(program.bus_name) is not None:
        if time.monotonic() > deadline:
            raise HarnessError(f"{program.bus_name} still owned after exit")
        time.sleep(0.01)
    if record:
        program.samples["tray"].append(tray_ns / 1e6)
        program.samples["name"].append(name_ns / 1e6)
        program.samples["loop"].append(loop_ns / 1e6)
        program.samples["rss"].append(rss / 1024)


def summary(values, unit):
    return (f"{statistics.median(values):.1f} {unit} "
            f"({min(values):.1f}–{max(values):.1f})")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=10, help="measured starts of each program")
    parser.add_argument("--warmup", type=int, default=1,
                        help="unmeasured starts of each program first (page cache)")
    parser.add_argument("--lumadeck", default=os.path.join(SOURCE_DIR, "build", "lumadeck"))
    parser.add_argument("--trivial", default=os.path.join(
        SOURCE_DIR, "build", "bench", "bench_trivial_tray_app"))
    args = parser.parse_args()

    trivial_name = "org.pelmora.LumadeckBench.Trivial"
    programs = [
        Program("lumadeck", [args.lumadeck], "org.pelmora.Lumadeck", "/org/pelmora/Lumadeck"),
        Program("trivial tray app", [args.trivial, trivial_name], trivial_name,
                "/org/pelmora/LumadeckBench"),
    ]
    for program in programs:
        if not os.access(program.argv[0], os.X_OK):
            parser.error(f"not an executable: {program.argv[0]}")

    with Desktop(window_manager=True) as desktop:
        # Interleaved, so that drift in the machine's load hits both alike.
        for i in range(args.warmup + args.runs):
            for program in programs:
                run_once(desktop, program, record=i >= args.warmup)
                print(f"run {i + 1 - args.warmup if i >= args.warmup else 'warm-up'} "
                      f"{program.label}: done", file=sys.stderr)

    rows = [
        ("tray item registered", "tray", "ms"),
        ("bus name answers Ping", "name", "ms"),
        ("main loop answers a call", "loop", "ms"),
        ("VmRSS 1 s after start-up", "rss", "MiB"),
    ]
    print(f"Start-up, {args.runs} runs each (median, min–max), from process spawn:\n")
    print("| measure | " + " | ".join(p.label for p in programs) + " |")
    print("|---|" + "---|" * len(programs))
    for title, key, unit in rows:
        cells = [summary(p.samples[key], unit) for p in programs]
        print(f"| {title} | " + " | ".join(cells) + " |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
