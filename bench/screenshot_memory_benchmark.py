"""The driver's resident memory around full-page screenshots of a 6000x6000
page: idle, after each shot, after the session has quit, and its high-water
mark against the largest message.

Run with /usr/bin/python3 (see bench/README.md):
    /usr/bin/python3 bench/screenshot_memory_benchmark.py --driver build/release/velmoradriver/velmoradriver

Each round starts its own driver, so that every round begins from the idle
process; the figures are the minimum, median and maximum over the rounds.
"""

import argparse
import os
import statistics
import time

from bench_driver import browser_machine, noise_canvas, serve_pages, status_mb
from webdriver_roundtrip_benchmark import Session, _benchmark_capabilities, _open_page, connected_driver

# A 6000x6000 page whose top left 2500x2500 is random pixels: the PNG cannot
# be compressed much, so a shot is some 25 MB of base64 text.
PAGE = """<!DOCTYPE html>
<html><head><title>Big page</title>
<style>body{margin:0;width:6000px;height:6000px;background:linear-gradient(45deg,#fff,#48c)}</style></head>
<body>""" + noise_canvas(2500, 2500) + """</body></html>
"""


def settled_resident_mb(pid):
    """VmRSS once the driver's threads have finished with the last answer
    (the answer is written before its buffers are freed)."""
    time.sleep(0.5)
    return status_mb(pid, "VmRSS")


def one_round(driver_binary, machine, page_url, shots):
    with connected_driver(driver_binary, machine) as (driver, http):
        pid = driver.process.pid
        http.request("GET", "/status")
        figures = {"idle": settled_resident_mb(pid)}
        session = Session(http, _benchmark_capabilities())
        _open_page(session, page_url)
        largest = 0
        for shot in range(1, shots + 1):
            largest = max(largest, len(session.command("GET", "/screenshot/full")))
            figures[f"after shot {shot}"] = settled_resident_mb(pid)
        session.quit()
        figures["after quit"] = settled_resident_mb(pid)
        figures["message"] = largest / 1e6
        # The high-water mark over the idle process, in messages.
        figures["peak / message"] = (status_mb(pid, "VmHWM") - figures["idle"]) / figures["message"]
        return figures


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="path of the velmoradriver binary")
    parser.add_argument("--rounds", type=int, default=3, help="rounds, each with its own driver (default 3)")
    parser.add_argument("--shots", type=int, default=2, help="full-page screenshots per round (default 2)")
    options = parser.parse_args()

    with browser_machine() as (machine, _), serve_pages({"/big.html": PAGE}) as base:
        rounds = [one_round(os.path.abspath(options.driver), machine, base + "/big.html", options.shots)
                  for _ in range(options.rounds)]
    goals = {"after quit": "within 20 MB", "peak / message": "under 4"}
    print(f"{'figure':<16} {'min':>8} {'median':>8} {'max':>8}  goal")
    for name in rounds[0]:
        values = [figures[name] for figures in rounds]
        unit = "" if name == "peak / message" else " MB"
        print(f"{name:<16} {min(values):8.1f} {statistics.median(values):8.1f} {max(values):8.1f}{unit}"
              f"  {goals.get(name, '')}")


if __name__ == "__main__":
    main()
