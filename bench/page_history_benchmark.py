"""The cost of GetElementText as a page's history grows: the per-call time
at the 1st, 1,000th and last of N distinct elements of one page, through the
driver, beside the driver's own DevTools calls for the command replayed over a
bare WebSocket to a page of its own, with and without the debugger's domain
enabled on that socket, and the same calls repeated on one element.

Run with /usr/bin/python3 (see bench/README.md):
    /usr/bin/python3 bench/page_history_benchmark.py --driver build/release/velmoradriver/velmoradriver

Each figure is the minimum, median and maximum of the calls in a window
around the checkpoint (the first calls for the 1st).
"""

import argparse
import json
import os
import statistics
import time

from bench_driver import browser_machine, serve_pages
from webdriver_roundtrip_benchmark import (ELEMENT_KEY, BareWebSocket, Session, _benchmark_capabilities, _open_page,
                                           _page_websocket_url, _profile_of, _run_logged, _session_devtools_port,
                                           connected_driver)

WINDOW = 21


def page_of(elements):
    spans = "".join(f"<span>t{index}</span>" for index in range(elements))
    return f"<!DOCTYPE html><html><head><title>History</title></head><body>{spans}</body></html>"


def capture_calls(driver_binary, machine, page_url, log_dir):
    """The DevTools calls of FindElements and of GetElementText on its first
    element, from a driver that logs every DevTools message in full, and the
    element id they name."""

    def find_and_read_the_first(session):
        element = session.command("POST", "/elements", {"using": "css selector", "value": "span"})[0][ELEMENT_KEY]
        session.command("GET", f"/element/{element}/text")
        return element

    element, calls = _run_logged(driver_binary, machine, page_url, os.path.join(log_dir, "history-calls.log"),
                                 find_and_read_the_first)
    return calls["FindElements"], calls["GetElementText"], element


def checkpoints_of(times, count):
    """min / median / max in ms around the 1st, 1,000th and last call."""
    figures = {}
    for checkpoint in sorted({1, min(1000, count), count}):
        if checkpoint == 1:
            window = times[:WINDOW]
        else:
            window = times[max(0, checkpoint - WINDOW // 2 - 1):checkpoint + WINDOW // 2]
        figures[checkpoint] = (min(window) * 1e3, statistics.median(window) * 1e3, max(window) * 1e3)
    return figures


def timed(operation, arguments):
    times = []
    for argument in arguments:
        start = time.perf_counter()
        operation(argument)
        times.append(time.perf_counter() - start)
    return times


def driver_side(session, page_url):
    _open_page(session, page_url)
    elements = [found[ELEMENT_KEY] for found in
                session.command("POST", "/elements", {"using": "css selector", "value": "span"})]
    return timed(lambda element: session.command("GET", f"/element/{element}/text"), elements)


def bare_side(session, devtools_port, page_url, find_calls, text_calls, captured_element, debugger, one_element):
    """Replays the captured calls over a bare WebSocket to the page of a
    session of its own, on which the driver then stays idle."""
    _open_page(session, page_url)
    page = BareWebSocket(_page_websocket_url(devtools_port, page_url))
    try:
        if debugger:
            page.call("Debugger.enable")
        elements = []
        for method, params in find_calls:
            answer = page.call(method, json.loads(params))
            value = answer.get("result", {}).get("value")
            if isinstance(value, dict) and isinstance(value.get("value"), list):
                elements = [found[ELEMENT_KEY] for found in value["value"]]
        if not elements:
            raise RuntimeError("the replayed FindElements found nothing")
        if one_element:
            elements = [elements[0]] * len(elements)

        def replay(element):
            for method, params in text_calls:
                page.call(method, json.loads(params.replace(captured_element, element)))

        return timed(replay, elements)
    finally:
        page.close()


def measure(driver_binary, machine, root, elements):
    """The report's rows: each variant's name, checkpoints and time of all
    calls; `root` takes the driver's log."""
    with serve_pages({"/history.html": page_of(elements), "/small.html": page_of(2)}) as base:
        find_calls, text_calls, captured_element = capture_calls(driver_binary, machine, base + "/small.html", root)
        print("GetElementText: " + ", ".join(f"{method} ({len(params)} B)" for method, params in text_calls))
        with connected_driver(driver_binary, machine) as (_, http):
            rows = []
            variants = [("driver", None), ("bare replay", (False, False)),
                        ("bare replay, Debugger enabled", (True, False)), ("bare replay, one element", (False, True))]
            for name, bare in variants:
                known_profiles = {_profile_of(pid) for pid in machine.browser_processes()}
                session = Session(http, _benchmark_capabilities())
                try:
                    if bare is None:
                        times = driver_side(session, base + "/history.html")
                    else:
                        devtools_port, _ = _session_devtools_port(machine, known_profiles)
                        times = bare_side(session, devtools_port, base + "/history.html", find_calls, text_calls,
                                          captured_element, *bare)
                finally:
                    session.quit()
                rows.append((name, checkpoints_of(times, len(times)), sum(times)))
                print(f"{name}: {sum(times):.1f} s", flush=True)
    return rows


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="path of the velmoradriver binary")
    parser.add_argument("--elements", type=int, default=10000, help="distinct elements of the page (default 10000)")
    options = parser.parse_args()

    driver_binary = os.path.abspath(options.driver)
    with browser_machine() as (machine, root):
        rows = measure(driver_binary, machine, root, options.elements)

    checkpoints = list(rows[0][1])
    print(f"{'GetElementText per call, ms (min / median / max)':<32} " +
          " ".join(f"{'#' + str(c):>22}" for c in checkpoints) + f" {'last / first':>13} {'all calls':>10}")
    for name, figures, total in rows:
        cells = " ".join(f"{'%.2f / %.2f / %.2f' % figures[c]:>22}" for c in checkpoints)
        growth = figures[checkpoints[-1]][1] / figures[1][1]
        print(f"{name:<32} {cells} {growth:13.2f} {total:9.1f}s")
    print("goal: the last distinct element's median within 2x of the first's")


if __name__ == "__main__":
    main()
