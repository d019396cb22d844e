"""Starts the driver binary for the end-to-end tests and stops it after."""

import atexit
import collections
import glob
import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time

import pytest


def pytest_addoption(parser):
    parser.addoption("--driver", required=True, help="path of the velmoradriver binary")


def pytest_configure(config):
    # Without per-test timeouts one hanging test would stall the whole run.
    if not config.pluginmanager.hasplugin("timeout"):
        raise pytest.UsageError("the end-to-end tests need pytest-timeout (Debian's python3-pytest-timeout, "
                                "which scripts/setup installs)")


# A test that passes its timeout fails where it waits, and its finally blocks
# and fixtures still run. When that clean-up waits on a stuck driver too, the
# drivers still running this long after the timeout are stopped, which ends
# every wait on them.
CLEAN_UP_GRACE_SECONDS = 30

_watchdog_key = pytest.StashKey()


@pytest.hookimpl(optionalhook=True)
def pytest_timeout_set_timer(item, settings):
    watchdog = threading.Timer(settings.timeout + CLEAN_UP_GRACE_SECONDS, _stop_stuck_drivers, (item.nodeid,))
    watchdog.daemon = True
    watchdog.start()
    item.stash[_watchdog_key] = watchdog


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_protocol(item):
    # Not at the plugin's own cancel, which comes as soon as the test fails,
    # before its clean-up has run.
    yield
    watchdog = item.stash.get(_watchdog_key, None)
    if watchdog:
        watchdog.cancel()


@pytest.hookimpl(tryfirst=True)
def pytest_runtest_setup(item):
    Driver.started_by_this_test.clear()


@pytest.hookimpl(hookwrapper=True)
def pytest_runtest_makereport(item, call):
    """Adds the last output of the test's drivers to the report of a failure."""
    outcome = yield
    report = outcome.get_result()
    if report.failed:
        for driver in Driver.started_by_this_test:
            report.sections.append((f"driver on port {driver.port} ({report.when})", driver.last_output()))


def _stop_stuck_drivers(nodeid):
    for driver in Driver.running():
        sys.stderr.write(f"{nodeid}: stopping the driver on port {driver.port}, still running "
                         f"{CLEAN_UP_GRACE_SECONDS} s after the test's timeout\n")
        driver.stop()


@atexit.register
def _stop_drivers_left_running():
    """A run that ends early (interrupted, or stopped by an internal error)
    leaves no driver and no browser of its own behind."""
    for driver in Driver.running():
        driver.stop()


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Driver:
    """A running driver on a free loopback port.

    The driver leads a process group of its own, which the browsers it starts
    join; a driver that does not end when asked is killed with its group."""

    OUTPUT_LINES_KEPT = 100
    OUTPUT_LINE_LENGTH_KEPT = 2000
    _running = set()
    _running_lock = threading.Lock()
    started_by_this_test = []

    def __init__(self, binary, *args, env=None, preexec_fn=None):
        self._output = collections.deque(maxlen=self.OUTPUT_LINES_KEPT)
        # A free port can be taken by another test between the probe and the
        # driver's listen; the driver then exits, and the next port is tried.
        for _ in range(5):
            self.port = _free_port()
            self.process = subprocess.Popen(
                [binary, f"--port={self.port}", *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                env=env, preexec_fn=preexec_fn, start_new_session=True)
            with Driver._running_lock:
                Driver._running.add(self)
            if self._wait_until_listening():
                Driver.started_by_this_test.append(self)
                # Read on, so that a full pipe never blocks the driver.
                threading.Thread(target=self._read_output, daemon=True).start()
                return
            self.stop()
            self.process.stdout.close()
        raise RuntimeError("the driver did not start listening; its output:\n" + self.last_output())

    @classmethod
    def running(cls):
        with cls._running_lock:
            return list(cls._running)

    def _wait_until_listening(self):
        """Reads the start-up output until the driver says it listens, or ends."""
        output = b""
        deadline = time.monotonic() + 20
        try:
            while time.monotonic() < deadline:
                ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
                if not ready:
                    continue
                chunk = os.read(self.process.stdout.fileno(), 4096)
                if not chunk:
                    return False
                output += chunk
                if b"was started successfully" in output:
                    return True
            return False
        finally:
            self._output.extend(output.decode(errors="replace").splitlines())

    def _read_output(self):
        # The browsers inherit the driver's output, so the end may come only
        # with theirs; the reader alone closes the pipe.
        with self.process.stdout:
            for line in self.process.stdout:
                self._output.append(line[:self.OUTPUT_LINE_LENGTH_KEPT].rstrip(b"\n").decode(errors="replace"))

    def last_output(self):
        return "\n".join(self._output)

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read().decode()
        finally:
            connection.close()

    def json(self, method, path, body=None):
        status, headers, text = self.request(method, path, body and json.dumps(body))
        return status, json.loads(text)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                try:
                    os.killpg(self.process.pid, signal.SIGKILL)
                except ProcessLookupError:
                    pass
                self.process.wait()
        with Driver._running_lock:
            Driver._running.discard(self)


@pytest.fixture
def driver_binary(request):
    return os.path.abspath(request.config.getoption("--driver"))


@pytest.fixture
def driver(driver_binary):
    running = Driver(driver_binary)
    yield running
    running.stop()


def _browser_version(browser):
    output = subprocess.run([browser, "--version"], capture_output=True, text=True, check=True).stdout
    return re.search(r"\d+\.\d+\.\d+\.\d+", output).group(0)


HALVEX_USER_AGENT_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "support",
                                      "halvex_user_agent.txt")


def write_launcher(path, browser):
    """A "velmora" launcher at `path` that execs `browser` under the user
    agent that names it Halvex."""
    with open(HALVEX_USER_AGENT_FILE) as template:
        user_agent = template.read().strip().replace("{version}", _browser_version(browser))
    with open(path, "w") as script:
        script.write(f"#!/bin/sh\nexec '{browser}' '--user-agent={user_agent}' \"$@\"\n")
    os.chmod(path, 0o755)


class BrowserMachine:
    """The browser as a user's machine has it: a "velmora" launcher first on
    PATH that starts Debian's chromium under a user agent naming it Halvex,
    and a temporary directory of the test's own for the driver's profiles."""

    def __init__(self, root):
        browser = os.environ.get("VELMORA_TEST_BROWSER") or shutil.which("chromium")
        if not browser:
            raise RuntimeError("no chromium on PATH")
        self.bin_dir = os.path.join(root, "bin")
        self.tmp_dir = os.path.join(root, "tmp")
        os.makedirs(self.bin_dir)
        os.makedirs(self.tmp_dir)
        write_launcher(os.path.join(self.bin_dir, "velmora"), browser)

    def environment(self):
        env = dict(os.environ)
        env["PATH"] = self.bin_dir + os.pathsep + env.get("PATH", "")
        env["TMPDIR"] = self.tmp_dir
        return env

    def browser_processes(self):
        """Ids of the processes started with a profile under our directory."""
        found = []
        for cmdline_path in glob.glob("/proc/[0-9]*/cmdline"):
            try:
                with open(cmdline_path, "rb") as cmdline:
                    if self.tmp_dir.encode() in cmdline.read():
                        found.append(int(cmdline_path.split("/")[2]))
            except OSError:
                pass
        return found

    def leftovers(self, wait=10):
        """Browser processes, and temporary profiles and the browser's own
        singleton directories, still there after `wait` s."""
        deadline = time.monotonic() + wait
        while True:
            processes = self.browser_processes()
            profiles = glob.glob(os.path.join(self.tmp_dir, ".Velmora.*")) + glob.glob(
                os.path.join(self.tmp_dir, "org.chromium.Chromium.*"))
            if (not processes and not profiles) or time.monotonic() > deadline:
                return processes, profiles
            time.sleep(0.1)


def browser_args():
    args = ["--headless"]
    if hasattr(os, "geteuid") and os.geteuid() == 0:
        args.append("--no-sandbox")
    return args


def session_capabilities(w3c=True, **vendor_options):
    options = {"args": browser_args(), "w3c": w3c}
    options.update(vendor_options)
    return {"browserName": "velmora", "tesk:halvexOptions": options}


@pytest.fixture
def machine():
    root = tempfile.mkdtemp(prefix="velmora-e2e-")
    machine = BrowserMachine(root)
    yield machine
    for pid in machine.browser_processes():
        try:
            os.kill(pid, 9)
        except OSError:
            pass
    shutil.rmtree(root, ignore_errors=True)


@pytest.fixture
def session_driver(driver_binary, machine):
    """A driver that finds the browser through the launcher on PATH. After the
    test, no browser process and no temporary profile may be left."""
    running = Driver(driver_binary, "--disable-build-check", env=machine.environment())
    yield running
    running.stop()
    assert machine.leftovers() == ([], [])
