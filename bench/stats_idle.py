#!/usr/bin/python3
"""Idle cost of the statistics panes: Lumadeck running with its panel closed.

All panes sample from start-up whether the panel is shown or not, so this is
what the program costs a user all day. The program runs on a private desktop
(Xvfb, private buses, the test tray watcher; see tests/e2e/harness.py) with
a fresh home. The address lookup never reaches an outside service:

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

Run with Debian's python3 after building lumadeck:

  /usr/bin/python3 bench/stats_idle.py [--runs 3] [--duration 60] [--warmup 10]
      [--lookup http|https|off] [--lumadeck PATH]
"""

import argparse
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


def run_once(desktop, app, lookup_settings, warmup, duration):
    home = desktop.new_home()
    config = os.path.join(home["XDG_CONFIG_HOME"], "lumadeck")
    os.makedirs(config, exist_ok=True)
    with open(os.path.join(config, "defaults.json"), "w") as f:
        # Not a first start: no welcome window.
        json.dump({"launched": True, **lookup_settings}, f)
    process = desktop.spawn([app], desktop.app_env(home), name="lumadeck")
    desktop.watcher.wait_for_item(process.pid, timeout=60)
    time.sleep(warmup)
    if not process.running():
        raise HarnessError(f"lumadeck exited\n{process.describe()}")
    start_cpu, start = cpu_seconds(process.pid), time.monotonic()
    time.sleep(duration)
    end_cpu, end = cpu_seconds(process.pid), time.monotonic()
    result = {
        "cpu": (end_cpu - start_cpu) * 60.0 / (end - start),
        "rss": status_kib(process.pid, "VmRSS") / 1024.0,
        "hwm": status_kib(process.pid, "VmHWM") / 1024.0,
    }
    process.stop()
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--duration", type=float, default=60.0)
    parser.add_argument("--warmup", type=float, default=10.0)
    parser.add_argument("--lookup", choices=("http", "https", "off"), default="http")
    parser.add_argument("--lumadeck", default=os.path.join(SOURCE_DIR, "build", "lumadeck"))
    args = parser.parse_args()

    results = []
    with tempfile.TemporaryDirectory() as folder, Desktop() as desktop:
        server, lookup_settings = lookup_server(args.lookup, folder)
        for i in range(args.runs):
            result = run_once(desktop, args.lumadeck, lookup_settings, args.warmup, args.duration)
            print(f"run {i + 1}: {result['cpu']:.4f} CPU-s/min, VmRSS {result['rss']:.1f} MiB, "
                  f"VmHWM {result['hwm']:.1f} MiB", flush=True)
            results.append(result)
        if server is not None:
            server.shutdown()

    print(f"\n{args.runs} runs of {args.duration:g} s after {args.warmup:g} s warm-up; "
          f"lookup {args.lookup}, answered: {LookupHandler.requests}")
    for key, unit, label in (("cpu", "CPU-s/min", "processor time"), ("rss", "MiB", "VmRSS"),
                             ("hwm", "MiB", "VmHWM")):
        values = [r[key] for r in results]
        print(f"{label:15} median {statistics.median(values):.4f} {unit} "
              f"(min {min(values):.4f}, max {max(values):.4f})")


if __name__ == "__main__":
    main()
