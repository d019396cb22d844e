"""Instructions the driver process executes per WebDriver command, counted by
callgrind: ExecuteScript, GetTitle, FindElement and GetElementText on the
round-trip benchmark's page. Unlike wall time, the counts do not move with
the machine's load, and they leave the browser out.

Run with /usr/bin/python3 (see bench/README.md):
    /usr/bin/python3 bench/driver_instructions_benchmark.py --driver build/release/velmoradriver/velmoradriver

The profiles stay in --out-dir, one per command, for callgrind_annotate.
"""

import argparse
import os
import subprocess

from bench_driver import browser_machine, driver_under, serve_pages
from webdriver_roundtrip_benchmark import (PAGE, KeepAliveHttp, Session, _benchmark_capabilities, _open_page,
                                           driver_commands)

# The commands counted, of those the round-trip benchmark measures.
COUNTED = ("ExecuteScript", "GetTitle", "FindElement", "GetElementText")


def total_instructions(profile):
    with open(profile) as lines:
        for line in lines:
            if line.startswith("totals:"):
                return int(line.split()[1])
    raise RuntimeError(f"no totals in {profile}")


def count(driver_binary, machine, root, out, calls):
    """Prints the instructions per call of each counted command; the profiles
    go to `out`.N, the driver's output to `root`."""
    # callgrind_control finds the process by files under TMPDIR; both see the same.
    environment = machine.environment()
    driver, port = driver_under(["valgrind", "--tool=callgrind", f"--callgrind-out-file={out}"], driver_binary,
                                "--disable-build-check", "--silent", env=environment,
                                output_path=os.path.join(root, "driver-output.log"))
    http = None
    try:
        http = KeepAliveHttp(port)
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
            _, commands = driver_commands(session)
            for number, name in enumerate(COUNTED, start=1):
                command = commands[name]
                for _ in range(20):
                    command()
                control("--zero")
                for _ in range(calls):
                    command()
                control(f"--dump={name}")
                print(f"{name:<16} {total_instructions(f'{out}.{number}') / calls / 1e3:8.0f} k instructions"
                      f" per call  ({out}.{number})", flush=True)
        session.quit()
    finally:
        if http:
            http.close()
        driver.terminate()
        driver.wait(timeout=60)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="path of the velmoradriver binary")
    parser.add_argument("--calls", type=int, default=200, help="counted calls of each command (default 200)")
    parser.add_argument("--out-dir", default=".", help="where the callgrind profiles go (default .)")
    options = parser.parse_args()

    with browser_machine() as (machine, root):
        count(os.path.abspath(options.driver), machine, root,
              os.path.join(os.path.abspath(options.out_dir), "driver-instructions.callgrind"), options.calls)


if __name__ == "__main__":
    main()
