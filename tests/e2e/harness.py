"""A private desktop for driving real programs in tests and benchmarks.

Desktop starts, in a temporary folder of its own:
  - Xvfb on a free display (chosen by the server through -displayfd),
  - two private dbus-daemons, one standing in for the session bus and one
    for the system bus, with no service activation (nothing starts behind
    the test's back),
  - sni_watcher.py on the session bus, so Qt exports tray icons as
    StatusNotifierItems with a dbusmenu,
  - optionally openbox, for tests where window-manager behaviour matters.

Every process runs in a process group of its own; stop() ends the groups in
reverse order of start (SIGTERM, then SIGKILL after a grace period) and
removes the folder. stop() is safe to call after a partial start and more
than once.

Only Debian's /usr/bin/python3 is known to have the dbus and gi modules.
"""

import contextlib
import itertools
import json
import os
import select
import shutil
import signal
import subprocess
import tempfile
import threading
import time

import dbus

HERE = os.path.dirname(os.path.abspath(__file__))
WATCHER_SCRIPT = os.path.join(HERE, "sni_watcher.py")
SOURCE_DIR = os.path.dirname(os.path.dirname(HERE))
PYTHON = "/usr/bin/python3"
# The binary under test: LUMADECK_APP (ctest sets it), else the one in build/
# next to the source tree.
LUMADECK_APP = os.environ.get("LUMADECK_APP") or os.path.join(SOURCE_DIR, "build", "lumadeck")
A11Y_BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"

BUS_CONFIG = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>{type}</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""

# Lumadeck's object on the session bus. What the tests read about the app
# (MenuOpen, PanelShown, ...) lives on an interface of its own that the app
# exports only when LUMADECK_TEST_INTERFACE=1, which app_env() sets; read it
# with Desktop.lumadeck_property().
LUMADECK_BUS_NAME = "org.pelmora.Lumadeck"
LUMADECK_OBJECT_PATH = "/org/pelmora/Lumadeck"
LUMADECK_INTERFACE = "org.pelmora.Lumadeck"
LUMADECK_TESTING_INTERFACE = "org.pelmora.Lumadeck.Testing"
LUMADECK_TESTING_ENV = "LUMADECK_TEST_INTERFACE"

# Variables that would let a program under test reach the real desktop of
# whoever runs the tests.
_LEAKY_PREFIXES = ("DBUS_", "XDG_", "QT_", "WAYLAND_", "GNOME_", "KDE_", "GTK_", "AT_SPI")
_LEAKY_NAMES = {"DISPLAY", "XAUTHORITY", "DESKTOP_SESSION", "SESSION_MANAGER", "NO_AT_BRIDGE"}


class HarnessError(RuntimeError):
    pass


def wait_until(predicate, timeout, interval=0.02, message="condition"):
    """Polls predicate until it returns a true value, and returns that value.

    Raises AssertionError (so unittest reports a failure, not an error)
    when the deadline passes. message may be a callable, evaluated then.
    """
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            text = message() if callable(message) else message
            raise AssertionError(f"timed out after {timeout:g} s waiting for {text}")
        time.sleep(interval)


def _read_line(fd, timeout, what):
    """Reads one line from a pipe, or raises when it does not come in time."""
    data = b""
    deadline = time.monotonic() + timeout
    while b"\n" not in data:
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            raise HarnessError(f"{what}: no answer within {timeout:g} s")
        ready, _, _ = select.select([fd], [], [], remaining)
        if not ready:
            continue
        chunk = os.read(fd, 4096)
        if not chunk:
            raise HarnessError(f"{what}: exited before answering")
        data += chunk
    return data.split(b"\n", 1)[0].decode()


def _end_group(proc, grace=5.0):
    """Ends proc's process group: SIGTERM, then SIGKILL after grace seconds."""
    if proc is None:
        return
    for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, grace)):
        with contextlib.suppress(ProcessLookupError, PermissionError):
            os.killpg(proc.pid, sig)
        try:
            proc.wait(timeout=wait)
            break
        except subprocess.TimeoutExpired:
            continue
    # A group may outlive its leader (children that ignored SIGTERM).
    with contextlib.suppress(ProcessLookupError, PermissionError):
        os.killpg(proc.pid, signal.SIGKILL)


class Process:
    """A program started in its own process group, output kept in log files."""

    def __init__(self, argv, env, log_dir, name, cwd=None, extra_popen=None):
        self.name = name
        self.argv = list(argv)
        self.stdout_path = os.path.join(log_dir, f"{name}.stdout")
        self.stderr_path = os.path.join(log_dir, f"{name}.stderr")
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            self.spawn_ns = time.monotonic_ns()
            self.popen = subprocess.Popen(
                self.argv,
                env=env,
                cwd=cwd,
                stdin=subprocess.DEVNULL,
                stdout=out,
                stderr=err,
                start_new_session=True,
                **(extra_popen or {}),
            )
        self.pid = self.popen.pid

    @property
    def returncode(self):
        return self.popen.poll()

    def running(self):
        return self.popen.poll() is None

    def wait(self, timeout):
        """Waits for the exit; returns the exit code, or fails the test."""
        try:
            return self.popen.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(
                f"{self.name} still running after {timeout:g} s\n{self.describe()}"
            ) from None

    def send_signal(self, sig):
        self.popen.send_signal(sig)

    def stop(self, grace=5.0):
        _end_group(self.popen, grace)

    def stdout(self):
        with open(self.stdout_path, errors="replace") as f:
            return f.read()

    def stderr(self):
        with open(self.stderr_path, errors="replace") as f:
            return f.read()

    def describe(self, lines=40):
        """The end of the program's output, for failure messages."""
        state = "running" if self.running() else f"exited with {self.returncode}"

        def tail(text):
            return "\n".join(text.splitlines()[-lines:]) or "(empty)"

        return (
            f"--- {self.name} (pid {self.pid}, {state}) stdout:\n{tail(self.stdout())}\n"
            f"--- {self.name} stderr:\n{tail(self.stderr())}"
        )


class Watcher:
    """The sni_watcher.py process and the events it has reported."""

    def __init__(self, env, log_dir):
        self._events = []
        self._cond = threading.Condition()
        self._stderr = open(os.path.join(log_dir, "sni_watcher.stderr"), "wb")
        self.popen = subprocess.Popen(
            [PYTHON, WATCHER_SCRIPT],
            env=env,
            stdin=subprocess.DEVNULL,
            stdout=subprocess.PIPE,
            stderr=self._stderr,
            start_new_session=True,
        )
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for line in self.popen.stdout:
            try:
                event = json.loads(line)
            except ValueError:
                continue
            with self._cond:
                self._events.append(event)
                self._cond.notify_all()
        with self._cond:
            self._events.append({"event": "exited"})
            self._cond.notify_all()

    def events(self, kind=None):
        with self._cond:
            return [e for e in self._events if kind is None or e["event"] == kind]

    def wait_for(self, predicate, timeout, what):
        """Waits for an event that satisfies predicate and returns it."""
        deadline = time.monotonic() + timeout
        with self._cond:
            while True:
                for event in self._events:
                    if predicate(event):
                        return event
                if any(e["event"] == "exited" for e in self._events):
                    raise HarnessError("the StatusNotifierWatcher exited")
                remaining = deadline - time.monotonic()
                if remaining <= 0:
                    raise AssertionError(
                        f"timed out after {timeout:g} s waiting for {what}; "
                        f"watcher events: {self._events}"
                    )
                self._cond.wait(remaining)

    def wait_ready(self, timeout):
        self.wait_for(lambda e: e["event"] == "ready", timeout, "the watcher to start")

    def wait_for_item(self, pid, timeout):
        """The registration of the tray item of process pid."""
        return self.wait_for(
            lambda e: e["event"] == "item-registered" and e.get("pid") == pid,
            timeout,
            f"a StatusNotifierItem from pid {pid}",
        )

    def stop(self):
        _end_group(self.popen)
        self._reader.join(timeout=5)
        if self.popen.stdout:
            self.popen.stdout.close()
        self._stderr.close()


class Desktop:
    """Xvfb, private session and system buses, a tray watcher, maybe openbox."""

    def __init__(self, window_manager=False, screen="1920x1080x24"):
        self.window_manager = window_manager
        self.screen = screen
        self.root = None
        self.display = None
        self.session_address = None
        self.system_address = None
        self.watcher = None
        self._daemons = []  # Popen objects, in start order
        self._processes = []  # Process objects started through spawn()
        self._bus = None
        self._counter = itertools.count(1)

    def __enter__(self):
        self.start()
        return self

    def __exit__(self, *exc):
        self.stop()
        return False

    # Start-up

    def start(self):
        self.root = tempfile.mkdtemp(prefix="lumadeck-e2e-")
        self.log_dir = os.path.join(self.root, "logs")
        os.mkdir(self.log_dir)
        try:
            self._start_xvfb()
            self.session_address = self._start_bus("session")
            self.system_address = self._start_bus("system")
            self.watcher = Watcher(self.base_env(), self.log_dir)
            self.watcher.wait_ready(timeout=30)
            if self.window_manager:
                self._start_openbox()
        except BaseException:
            self.stop()
            raise

    def _spawn_reporting_daemon(self, argv, log_name, what):
        """Starts a daemon that writes one line (its display or address) to
        the file descriptor in argv ("{fd}" stands for it); returns that line."""
        read_fd, write_fd = os.pipe()
        try:
            with open(os.path.join(self.log_dir, log_name), "wb") as log:
                proc = subprocess.Popen(
                    [arg.format(fd=write_fd) for arg in argv],
                    stdin=subprocess.DEVNULL,
                    stdout=log,
                    stderr=log,
                    pass_fds=(write_fd,),
                    start_new_session=True,
                )
            self._daemons.append(proc)
            os.close(write_fd)
            write_fd = None
            return _read_line(read_fd, 30, what).strip()
        finally:
            os.close(read_fd)
            if write_fd is not None:
                os.close(write_fd)

    def _start_xvfb(self):
        self.display = ":" + self._spawn_reporting_daemon(
            ["Xvfb", "-displayfd", "{fd}", "-screen", "0", self.screen, "-nolisten", "tcp", "-noreset"],
            "Xvfb.log", "Xvfb")

    def _start_bus(self, kind):
        config = os.path.join(self.root, f"{kind}-bus.conf")
        with open(config, "w") as f:
            f.write(BUS_CONFIG.format(type=kind, socket=os.path.join(self.root, f"{kind}-bus")))
        return self._spawn_reporting_daemon(
            ["dbus-daemon", f"--config-file={config}", "--nofork", "--nopidfile", "--print-address={fd}"],
            f"dbus-{kind}.log", f"dbus-daemon ({kind})")

    def _start_openbox(self):
        home = self.new_home("openbox")
        env = self.base_env()
        env.update(home)
        with open(os.path.join(self.log_dir, "openbox.log"), "wb") as log:
            proc = subprocess.Popen(
                ["openbox", "--sm-disable"],
                env=env,
                stdin=subprocess.DEVNULL,
                stdout=log,
                stderr=log,
                start_new_session=True,
            )
        self._daemons.append(proc)

        def managed():
            if proc.poll() is not None:
                raise HarnessError("openbox exited at start")
            out = self.x11(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False)
            return "window id" in out

        wait_until(managed, 30, interval=0.05, message="openbox to manage the screen")

    # Environment

    def base_env(self):
        """The calling environment, cut off from the real desktop and pointed
        at this one."""
        env = {
            k: v
            for k, v in os.environ.items()
            if not k.startswith(_LEAKY_PREFIXES) and k not in _LEAKY_NAMES
        }
        env.setdefault("LANG", "C.UTF-8")
        env.pop("LC_ALL", None)
        if self.display:
            env["DISPLAY"] = self.display
        if self.session_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.session_address
        if self.system_address:
            env["DBUS_SYSTEM_BUS_ADDRESS"] = self.system_address
        return env

    def new_home(self, name=None):
        """Fresh HOME, XDG_CONFIG_HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
        XDG_RUNTIME_DIR (mode 0700) for one program (or several sharing them)."""
        name = name or f"home{next(self._counter)}"
        base = os.path.join(self.root, name)
        dirs = {
            "HOME": base,
            "XDG_CONFIG_HOME": os.path.join(base, ".config"),
            "XDG_DATA_HOME": os.path.join(base, ".local", "share"),
            "XDG_CACHE_HOME": os.path.join(base, ".cache"),
            "XDG_RUNTIME_DIR": os.path.join(base, "runtime"),
        }
        for path in dirs.values():
            os.makedirs(path, exist_ok=True)
        os.chmod(dirs["XDG_RUNTIME_DIR"], 0o700)
        return dirs

    def app_env(self, home, **extra):
        """Environment for a Qt program on this desktop with the given home."""
        env = self.base_env()
        env.update(home)
        env["QT_QPA_PLATFORM"] = "xcb"
        # No accessibility bus exists here; don't let Qt go looking for one.
        env["NO_AT_BRIDGE"] = "1"
        env[LUMADECK_TESTING_ENV] = "1"
        env.update(extra)
        return env

    # Programs

    def spawn(self, argv, env, name=None):
        """Starts a program; it is ended by stop() if still running."""
        name = name or f"{os.path.basename(argv[0])}-{next(self._counter)}"
        process = Process(argv, env, self.log_dir, name)
        self._processes.append(process)
        return process

    def x11(self, argv, check=True):
        """Runs an X client (xdotool, xprop, ...) on this display; returns stdout."""
        env = self.base_env()
        result = subprocess.run(
            argv, env=env, stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30
        )
        if check and result.returncode != 0:
            raise HarnessError(f"{argv} failed ({result.returncode}): {result.stderr}")
        return result.stdout

    def visible_windows(self, name_regex):
        """Ids of the mapped windows whose title matches name_regex."""
        out = self.x11(
            ["xdotool", "search", "--onlyvisible", "--name", name_regex], check=False
        )
        return [line for line in out.split() if line.strip()]

    # Session bus access for the test itself

    @property
    def bus(self):
        if self._bus is None:
            self._bus = dbus.bus.BusConnection(self.session_address)
        return self._bus

    def ping(self, name, timeout=25.0):
        """True when name answers org.freedesktop.DBus.Peer.Ping."""
        try:
            self.bus.call_blocking(
                name, "/", "org.freedesktop.DBus.Peer", "Ping", "", (), timeout=timeout
            )
            return True
        except dbus.DBusException:
            return False

    def name_owner_pid(self, name):
        """The pid of the process owning name on the session bus, or None."""
        try:
            return int(
                self.bus.call_blocking(
                    "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                    "GetConnectionUnixProcessID", "s", (name,),
                )
            )
        except dbus.DBusException:
            return None

    def start_accessibility_bus(self, env, timeout=30.0):
        """Starts an accessibility bus for programs run with env (this
        desktop's environment and a home); they find it through org.a11y.Bus
        on the private session bus."""
        if not os.access(A11Y_BUS_LAUNCHER, os.X_OK):
            raise HarnessError(f"no {A11Y_BUS_LAUNCHER} (package at-spi2-core)")
        self.spawn([A11Y_BUS_LAUNCHER, "--launch-immediately"], env, name="at-spi-bus-launcher")
        wait_until(lambda: self.name_owner_pid("org.a11y.Bus"), timeout, message="the accessibility bus launcher")

    def get_property(self, service, path, interface, name, timeout=25.0):
        return self.bus.call_blocking(
            service, path, "org.freedesktop.DBus.Properties", "Get", "ss",
            (interface, name), timeout=timeout,
        )

    def lumadeck_property(self, name, timeout=25.0):
        """A property of Lumadeck's testing interface (see LUMADECK_TESTING_INTERFACE)."""
        return self.get_property(LUMADECK_BUS_NAME, LUMADECK_OBJECT_PATH, LUMADECK_TESTING_INTERFACE, name,
                                 timeout=timeout)

    # Tear-down

    def stop(self):
        for process in reversed(self._processes):
            process.stop()
        self._processes = []
        if self._bus is not None:
            with contextlib.suppress(Exception):
                self._bus.close()
            self._bus = None
        if self.watcher is not None:
            self.watcher.stop()
            self.watcher = None
        for proc in reversed(self._daemons):
            _end_group(proc)
        self._daemons = []
        if self.root is not None:
            shutil.rmtree(self.root, ignore_errors=True)
            self.root = None

    def pids(self):
        """Pids of every process this desktop started (for leak checks)."""
        pids = [p.pid for p in self._daemons] + [p.pid for p in self._processes]
        if self.watcher is not None:
            pids.append(self.watcher.popen.pid)
        return pids


class DBusMenu:
    """A com.canonical.dbusmenu menu, driven the way a tray host drives it."""

    IFACE = "com.canonical.dbusmenu"

    def __init__(self, bus, service, path):
        self.bus = bus
        self.service = service
        self.path = path

    def _call(self, method, signature, args):
        return self.bus.call_blocking(
            self.service, self.path, self.IFACE, method, signature, args, timeout=25
        )

    def layout(self):
        """The whole tree as nested dicts {"id", "props", "children"}."""
        _revision, root = self._call("GetLayout", "iias", (0, -1, dbus.Array([], signature="s")))
        return _plain_node(root)

    def entries(self):
        """The visible top-level entries: "-" for a separator, else the label."""
        result = []
        for child in self.layout()["children"]:
            props = child["props"]
            if props.get("visible", True) is False:
                continue
            result.append("-" if props.get("type") == "separator" else props.get("label", ""))
        return result

    def find(self, label):
        """The top-level item labelled label."""
        for child in self.layout()["children"]:
            if child["props"].get("label") == label:
                return child
        raise AssertionError(f"no menu item labelled {label!r} in {self.entries()}")

    def about_to_show(self, item_id=0):
        return bool(self._call("AboutToShow", "i", (item_id,)))

    def event(self, item_id, event_id):
        # Hosts send Event without asking for a reply (Qt declares it
        # no-reply). The bus keeps the order of one sender's messages to one
        # receiver, so later calls from this connection arrive after it.
        self.bus.call_async(
            self.service, self.path, self.IFACE, "Event", "isvu",
            (item_id, event_id, dbus.Int32(0), dbus.UInt32(int(time.time()) & 0xFFFFFFFF)),
            None, None,
        )
        self.bus.flush()

    def open(self):
        self.about_to_show(0)
        self.event(0, "opened")

    def close(self):
        self.event(0, "closed")

    def click(self, label):
        self.event(self.find(label)["id"], "clicked")


def _plain(value):
    if isinstance(value, dbus.Boolean):
        return bool(value)
    if isinstance(value, (dbus.Int16, dbus.Int32, dbus.Int64, dbus.UInt16, dbus.UInt32,
                          dbus.UInt64, dbus.Byte)):
        return int(value)
    if isinstance(value, dbus.Double):
        return float(value)
    if isinstance(value, (dbus.String, dbus.ObjectPath)):
        return str(value)
    if isinstance(value, dbus.Dictionary):
        return {_plain(k): _plain(v) for k, v in value.items()}
    if isinstance(value, (dbus.Array, dbus.Struct, list, tuple)):
        return [_plain(v) for v in value]
    return value


def _plain_node(node):
    item_id, props, children = node
    return {
        "id": int(item_id),
        "props": {str(k): _plain(v) for k, v in props.items()},
        "children": [_plain_node(child) for child in children],
    }


def tray_menu(desktop, registration):
    """The DBusMenu of a registered StatusNotifierItem (a watcher event)."""
    path = desktop.get_property(
        registration["service"], registration["path"], "org.kde.StatusNotifierItem", "Menu"
    )
    return DBusMenu(desktop.bus, registration["service"], str(path))
