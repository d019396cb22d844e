"""Instructions the driver process executes per WebDriver command, counted by
callgrind: ExecuteScript, GetTitle, FindElement and GetElementText on the
round-trip benchmark's page. Unlike wall time, the counts do not move with
the machine's load, and they leave the browser out.

Run with /usr/bin/python3 (see bench/README.md):
    /usr/bin/python3 bench/driver_instructions_benchmark.py --driver build/release/velmoradriver/velmoradriver

The profiles stay in --out-dir, one per command, for callgrind_annotate.
"""

import argparse
import contextlib
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import time

from webdriver_roundtrip_benchmark import ELEMENT_KEY, PAGE, KeepAliveHttp, Session, _benchmark_capabilities, _open_page

# The end-to-end tests' helpers, importable only once their directory is on
# the path (hence E402 below).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from conftest import BrowserMachine  # noqa: E402
from page_server import serve_pages  # noqa: E402


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def connect(port, deadline):
    while True:
        try:
            http = KeepAliveHttp(port)
            http.request("GET", "/status")
            return http
        except OSError:
            if time.monotonic() > deadline:
                raise
            time.sleep(0.1)


def total_instructions(profile):
    with open(profile) as lines:
        for line in lines:
            if line.startswith("totals:"):
                return int(line.split()[1])
    raise RuntimeError(f"no totals in {profile}")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="path of the velmoradriver binary")
    parser.add_argument("--calls", type=int, default=200, help="counted calls of each command (default 200)")
    parser.add_argument("--out-dir", default=".", help="where the callgrind profiles go (default .)")
    options = parser.parse_args()

    root = tempfile.mkdtemp(prefix="velmora-bench-")
    machine = BrowserMachine(root)
    # callgrind_control finds the process by files under TMPDIR; both see the same.
    environment = machine.environment()
    out = os.path.join(os.path.abspath(options.out_dir), "driver-instructions.callgrind")
    port = free_port()
    driver = subprocess.Popen(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}",
                               os.path.abspath(options.driver), f"--port={port}", "--disable-build-check", "--silent"],
                              env=environment, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    http = None
    try:
        http = connect(port, time.monotonic() + 60)
        session = Session(http, _benchmark_capabilities())

        def control(*arguments):
            # The driver takes the request only while it runs code, so it is
            # kept busy with a command that needs no browser until it has.
            request = subprocess.Popen(["callgrind_control", *arguments, str(driver.pid)], env=environment,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            while request.poll() is None:
                session.command("GET", "/timeouts")

        with serve_pages({"/page.html": PAGE}) as base:
            _open_page(session, base + "/page.html")
            element = session.command("POST", "/element", {"using": "css selector", "value": "#target"})[ELEMENT_KEY]
            commands = {
                "ExecuteScript": lambda: session.command("POST", "/execute/sync", {"script": "return 1", "args": []}),
                "GetTitle": lambda: session.command("GET", "/title"),
                "FindElement": lambda: session.command("POST", "/element",
                                                       {"using": "css selector", "value": "#target"}),
                "GetElementText": lambda: session.command("GET", f"/element/{element}/text"),
            }
            for number, (name, command) in enumerate(commands.items(), start=1):
                for _ in range(20):
                    command()
                control("--zero")
                for _ in range(options.calls):
                    command()
                control(f"--dump={name}")
                print(f"{name:<16} {total_instructions(f'{out}.{number}') / options.calls / 1e3:8.0f} k instructions"
                      f" per call  ({out}.{number})", flush=True)
        session.quit()
    finally:
        if http:
            http.close()
        driver.terminate()
        driver.wait(timeout=60)
        for pid in machine.browser_processes():
            with contextlib.suppress(OSError):
                os.kill(pid, 9)
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    main()
