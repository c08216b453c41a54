#!/usr/bin/python3
"""Idle cost of the statistics panes: Lumadeck running with its panel closed.

The panes sample from start-up whether the panel is shown or not (with the
panel closed only into their histories), so this is what the program costs a
user all day. The program runs on a private desktop (Xvfb, private buses,
the test tray watcher; see tests/e2e/harness.py) with a fresh home and the
default settings. The address lookup never reaches an outside service:

  --lookup http   (default) a local HTTP server started here answers it;
  --lookup https  a local TLS server with a self-signed certificate: the
                  program refuses the certificate, but loads its TLS backend
                  as it does for the default https service;
  --lookup off    the lookup turned off in the settings.

After a warm-up it measures over the given window:

  cpu   processor time used (utime + stime from /proc/<pid>/stat, all
        threads), scaled to CPU-seconds per minute;
  rss   VmRSS from /proc/<pid>/status at the end of the window;
  hwm   VmHWM (peak resident memory) at the end of the window.

--compare runs two other programs beside Lumadeck, all three measured over
the same windows, and reports Lumadeck's processor time as ratios to theirs:

  conky     conky (Debian's conky-cli) printing the same figures to its
            console every 2 s: processor load, memory use, download and
            upload rate of every interface but loopback, and the top four
            processes by processor share and by memory;
  minimal   bench_minimal_reader (bench/minimal_reader.c), the least C
            program that reads the same /proc files every 2 s, opening them
            anew each time, and prints the same figures.

Processor time is read in nanoseconds as well (the sum of
/proc/<pid>/task/*/schedstat over the threads, which keep running the whole
window), since clock ticks are too coarse for a program that sleeps nearly
all the time.

--accessibility starts an accessibility bus (at-spi-bus-launcher) on the
private desktop and keeps Qt's bridge to it on, as a desktop with a screen
reader or other assistive technology running does; label changes then cost
messages on that bus.

Run with Debian's python3 after building lumadeck (and bench_minimal_reader
for --compare):

  /usr/bin/python3 bench/stats_idle.py [--runs 3] [--duration 60] [--warmup 10]
      [--lookup http|https|off] [--lumadeck PATH] [--accessibility]
      [--set KEY=JSON ...]
      [--compare [--conky PATH] [--minimal PATH]]
"""

import argparse
import contextlib
import http.server
import json
import os
import ssl
import statistics
import subprocess
import sys
import tempfile
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE_DIR = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(SOURCE_DIR, "tests", "e2e"))

from harness import Desktop, HarnessError  # noqa: E402

TICKS = os.sysconf("SC_CLK_TCK")


class LookupHandler(http.server.BaseHTTPRequestHandler):
    requests = 0

    def do_GET(self):  # noqa: N802 (http.server's naming)
        LookupHandler.requests += 1
        body = json.dumps({"ip": "192.0.2.1", "city": "Bench", "country_name": "Nowhere"}).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    # After the name: state is field 3, utime 14 and stime 15 (1-based).
    return (int(fields[11]) + int(fields[12])) / TICKS


def cpu_split(pid):
    """(user, system) seconds, in clock ticks."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return int(fields[11]) / TICKS, int(fields[12]) / TICKS


def thread_cpu_ns(pid):
    """{thread id: nanoseconds on a processor} from each thread's schedstat."""
    result = {}
    for tid in os.listdir(f"/proc/{pid}/task"):
        with contextlib.suppress(FileNotFoundError, ProcessLookupError):
            with open(f"/proc/{pid}/task/{tid}/schedstat") as f:
                result[tid] = int(f.read().split()[0])
    return result


def interfaces():
    """Every interface but loopback, from /proc/net/dev."""
    with open("/proc/net/dev") as f:
        names = [line.split(":", 1)[0].strip() for line in f.readlines()[2:] if ":" in line]
    return [name for name in names if name != "lo"]


def conky_config(path):
    speeds = " ".join(f"${{downspeed {name}}} ${{upspeed {name}}}" for name in interfaces())
    tops = " ".join(f"${{top name {n}}} ${{top cpu {n}}}" for n in range(1, 5))
    mems = " ".join(f"${{top_mem name {n}}} ${{top_mem mem {n}}}" for n in range(1, 5))
    with open(path, "w") as f:
        f.write("conky.config = {\n"
                "    out_to_console = true,\n"
                "    background = false,\n"
                "    update_interval = 2,\n"
                "    total_run_times = 0,\n"
                "    cpu_avg_samples = 1,\n"
                "    net_avg_samples = 1,\n"
                "}\n"
                f"conky.text = [[\n${{cpu}}% ${{memperc}}% {speeds} | {tops} | {mems}\n]]\n")


def status_kib(pid, key):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith(key + ":"):
                return int(line.split()[1])
    raise HarnessError(f"no {key} for pid {pid}")


def lookup_server(kind, folder):
    """Starts the stand-in service; returns (server, settings for it)."""
    if kind == "off":
        return None, {"ipLookupEnabled": False}
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), LookupHandler)
    scheme = "http"
    if kind == "https":
        key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-keyout", key, "-out", cert],
                       check=True, capture_output=True)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        scheme = "https"
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server, {"ipLookupHost": f"{scheme}://127.0.0.1:{server.server_address[1]}"}


def start_lumadeck(desktop, app, lookup_settings, accessibility, extra_settings=None):
    home = desktop.new_home()
    config = os.path.join(home["XDG_CONFIG_HOME"], "lumadeck")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        # Not a first start: no welcome window.
        json.dump({"launched": True, **lookup_settings, **(extra_settings or {})}, f)
    env = desktop.app_env(home)
    if accessibility:
        env.pop("NO_AT_BRIDGE", None)
        env["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    process = desktop.spawn([app], env, name="lumadeck")
    desktop.watcher.wait_for_item(process.pid, timeout=60)
    return process


def run_once(desktop, programs, warmup, duration):
    """Starts every program ({name: start()}), waits warmup seconds, then
    measures all of them over the same window of duration seconds."""
    processes = {name: start() for name, start in programs.items()}
    time.sleep(warmup)
    for name, process in processes.items():
        if not process.running():
            raise HarnessError(f"{name} exited\n{process.describe()}")
    start = time.monotonic()
    before = {name: (cpu_seconds(p.pid), cpu_split(p.pid), thread_cpu_ns(p.pid)) for name, p in processes.items()}
    time.sleep(duration)
    after = {name: (cpu_seconds(p.pid), cpu_split(p.pid), thread_cpu_ns(p.pid)) for name, p in processes.items()}
    end = time.monotonic()
    scale = 60.0 / (end - start)
    results = {}
    for name, process in processes.items():
        (cpu0, (user0, system0), threads0), (cpu1, (user1, system1), threads1) = before[name], after[name]
        # Threads that came or went during the window are counted from 0 or
        # not at all; the ticks above count them.
        ns = sum(threads1[tid] - threads0.get(tid, 0) for tid in threads1)
        results[name] = {
            "cpu": (cpu1 - cpu0) * scale,
            "user": (user1 - user0) * scale,
            "system": (system1 - system0) * scale,
            "cpu_ns": ns / 1e9 * scale,
            "threads_changed": set(threads0) != set(threads1),
            "rss": status_kib(process.pid, "VmRSS") / 1024.0,
            "hwm": status_kib(process.pid, "VmHWM") / 1024.0,
        }
    for process in processes.values():
        process.stop()
    return results


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--duration", type=float, default=60.0)
    parser.add_argument("--warmup", type=float, default=10.0)
    parser.add_argument("--lookup", choices=("http", "https", "off"), default="http")
    parser.add_argument("--lumadeck", default=os.path.join(SOURCE_DIR, "build", "lumadeck"))
    parser.add_argument("--compare", action="store_true", help="also measure conky and the minimal reader")
    parser.add_argument("--accessibility", action="store_true",
                        help="run an accessibility bus and keep Qt's bridge to it on, as on a desktop with a "
                             "screen reader")
    parser.add_argument("--set", action="append", default=[], metavar="KEY=JSON",
                        help="one more stored setting for Lumadeck, its value in JSON "
                             "(nightModeEnabled=true); may be repeated")
    parser.add_argument("--conky", default="/usr/bin/conky")
    parser.add_argument("--minimal", default=os.path.join(SOURCE_DIR, "build", "bench", "bench_minimal_reader"))
    args = parser.parse_args()
    extra_settings = {}
    for item in args.set:
        key, separator, value = item.partition("=")
        if not separator or not key:
            parser.error(f"--set takes KEY=JSON, not {item!r}")
        try:
            extra_settings[key] = json.loads(value)
        except json.JSONDecodeError as error:
            parser.error(f"--set {key}: the value is not JSON ({error})")

    results = []
    with tempfile.TemporaryDirectory() as folder, Desktop() as desktop:
        server, lookup_settings = lookup_server(args.lookup, folder)
        if args.accessibility:
            desktop.start_accessibility_bus(desktop.base_env())
        programs = {"lumadeck": lambda: start_lumadeck(desktop, args.lumadeck, lookup_settings, args.accessibility,
                                                   extra_settings)}
        if args.compare:
            config = os.path.join(folder, "conky.conf")
            conky_config(config)
            programs["conky"] = lambda: desktop.spawn([args.conky, "-c", config], desktop.base_env(), name="conky")
            programs["minimal"] = lambda: desktop.spawn([args.minimal, "2"], desktop.base_env(), name="minimal")
        for i in range(args.runs):
            result = run_once(desktop, programs, args.warmup, args.duration)
            for name, r in result.items():
                note = " (threads changed)" if r["threads_changed"] else ""
                print(f"run {i + 1} {name:9}: {r['cpu']:.4f} CPU-s/min in ticks (user {r['user']:.4f}, "
                      f"system {r['system']:.4f}), {r['cpu_ns']:.5f} in ns{note}; VmRSS {r['rss']:.1f} MiB, "
                      f"VmHWM {r['hwm']:.1f} MiB", flush=True)
            results.append(result)
        if server is not None:
            server.shutdown()

    print(f"\n{args.runs} runs of {args.duration:g} s after {args.warmup:g} s warm-up; "
          f"lookup {args.lookup}, answered: {LookupHandler.requests}"
          f"{'; accessibility bus on' if args.accessibility else ''}"
          f"{''.join(f'; {key}={json.dumps(value)}' for key, value in extra_settings.items())}")
    for name in programs:
        print(name)
        for key, unit, label in (("cpu", "CPU-s/min", "processor time (ticks)"),
                                 ("cpu_ns", "CPU-s/min", "processor time (ns)"),
                                 ("rss", "MiB", "VmRSS"), ("hwm", "MiB", "VmHWM")):
            values = [r[name][key] for r in results]
            print(f"  {label:22} median {statistics.median(values):.5f} {unit} "
                  f"(min {min(values):.5f}, max {max(values):.5f})")
    if args.compare:
        print("ratios of processor time (ns), each run's and the median of the runs'")
        for other in ("conky", "minimal"):
            ratios = [r["lumadeck"]["cpu_ns"] / r[other]["cpu_ns"] for r in results]
            print(f"  lumadeck / {other:8} {', '.join(f'{x:.3f}' for x in ratios)}; "
                  f"median {statistics.median(ratios):.3f}")


if __name__ == "__main__":
    main()
