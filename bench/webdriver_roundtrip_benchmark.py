"""WebDriver commands through the driver against the same work done over a
bare DevTools WebSocket, on one headless browser and one page, plus the cost
of a new session and the driver's resident memory.

Run with /usr/bin/python3 (see bench/README.md):
    /usr/bin/python3 bench/webdriver_roundtrip_benchmark.py --driver build/release/velmoradriver/velmoradriver

Both sides use the same minimal clients written here (one sendall, reads into
a buffer, one json.loads per answer), so the client's own cost is the same on
both sides of a ratio.
"""

import argparse
import base64
import contextlib
import json
import os
import re
import shutil
import socket
import statistics
import subprocess
import tempfile
import time

from bench_driver import Driver, browser_machine, noise_canvas, serve_pages, session_capabilities, status_mb

ELEMENT_KEY = "element-6066-11e4-a52e-4f735466cecf"
VIEWPORT = (1280, 800)

# A canvas of random pixels makes the screenshot incompressible: about 4 MB of
# base64 text, the large-message path of both sides.
PAGE = """<!DOCTYPE html>
<html><head><title>Benchmark page</title>
<style>body{margin:0} canvas{position:absolute;top:0;left:0;z-index:-1}
#target{position:absolute;top:100px;left:100px;width:200px;height:50px}</style></head>
<body>""" + noise_canvas(*VIEWPORT) + """
<button id="target" onclick="window.clicks=(window.clicks||0)+1">Click me</button>
</body></html>
"""


class BufferedSocket:
    """A loopback TCP connection with TCP_NODELAY and a read buffer."""

    def __init__(self, host, port):
        self.socket = socket.create_connection((host, port), timeout=60)
        self.socket.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.buffer = bytearray()

    def read_until(self, delimiter):
        start = 0
        while True:
            found = self.buffer.find(delimiter, start)
            if found >= 0:
                end = found + len(delimiter)
                data = bytes(self.buffer[:end])
                del self.buffer[:end]
                return data
            start = max(0, len(self.buffer) - len(delimiter) + 1)
            self._fill(65536)

    def read_exact(self, count):
        while len(self.buffer) < count:
            self._fill(max(65536, count - len(self.buffer)))
        data = bytes(self.buffer[:count])
        del self.buffer[:count]
        return data

    def _fill(self, size):
        chunk = self.socket.recv(size)
        if not chunk:
            raise ConnectionError("the peer closed the connection")
        self.buffer += chunk

    def close(self):
        self.socket.close()


class KeepAliveHttp:
    """HTTP/1.1 requests with JSON bodies on one kept-alive connection."""

    def __init__(self, port):
        self.host = f"127.0.0.1:{port}"
        self.connection = BufferedSocket("127.0.0.1", port)

    def request(self, method, path, body=None):
        data = json.dumps(body).encode() if body is not None else b""
        head = (f"{method} {path} HTTP/1.1\r\nHost: {self.host}\r\n"
                f"Content-Type: application/json; charset=utf-8\r\nContent-Length: {len(data)}\r\n\r\n")
        self.connection.socket.sendall(head.encode() + data)
        lines = self.connection.read_until(b"\r\n\r\n").decode("latin-1").split("\r\n")
        status = int(lines[0].split()[1])
        headers = {name.strip().lower(): value.strip()
                   for name, _, value in (line.partition(":") for line in lines[1:] if line)}
        if "content-length" not in headers:
            raise RuntimeError(f"an answer without Content-Length: {lines[0]}")
        return status, json.loads(self.connection.read_exact(int(headers["content-length"])))

    def close(self):
        self.connection.close()


class BareWebSocket:
    """A DevTools client over a WebSocket: one command at a time, answers
    matched by id, events passed over."""

    def __init__(self, url):
        assert url.startswith("ws://"), url
        address, _, path = url[len("ws://"):].partition("/")
        host, _, port = address.rpartition(":")
        self.connection = BufferedSocket(host, int(port))
        key = base64.b64encode(os.urandom(16)).decode()
        self.connection.socket.sendall(
            (f"GET /{path} HTTP/1.1\r\nHost: {address}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
             f"Sec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n").encode())
        answer = self.connection.read_until(b"\r\n\r\n")
        if b" 101 " not in answer.split(b"\r\n", 1)[0]:
            raise RuntimeError(f"no WebSocket upgrade: {answer[:200]!r}")
        self.next_id = 0

    def call(self, method, params=None):
        self.next_id += 1
        self._send(json.dumps({"id": self.next_id, "method": method, "params": params or {}}).encode())
        while True:
            message = json.loads(self._receive())
            if message.get("id") == self.next_id:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def _send(self, payload):
        length = len(payload)
        if length < 126:
            header = bytes([0x81, 0x80 | length])
        elif length < 65536:
            header = bytes([0x81, 0x80 | 126]) + length.to_bytes(2, "big")
        else:
            header = bytes([0x81, 0x80 | 127]) + length.to_bytes(8, "big")
        mask = os.urandom(4)
        repeated = (mask * (length // 4 + 1))[:length]
        masked = (int.from_bytes(payload, "big") ^ int.from_bytes(repeated, "big")).to_bytes(length, "big")
        self.connection.socket.sendall(header + mask + masked)

    def _receive(self):
        parts = []
        while True:
            first, second = self.connection.read_exact(2)
            length = second & 0x7F
            if length == 126:
                length = int.from_bytes(self.connection.read_exact(2), "big")
            elif length == 127:
                length = int.from_bytes(self.connection.read_exact(8), "big")
            parts.append(self.connection.read_exact(length))
            if first & 0x80:
                return b"".join(parts)

    def close(self):
        self.connection.close()


@contextlib.contextmanager
def connected_driver(driver_binary, machine, *switches):
    """A driver for the browsers of `machine`, with further `switches`, and a
    kept-alive connection to it; after, both are closed."""
    driver = Driver(driver_binary, "--disable-build-check", *switches, env=machine.environment())
    http = None
    try:
        http = KeepAliveHttp(driver.port)
        yield driver, http
    finally:
        if http:
            http.close()
        driver.stop()


def _profile_of(pid):
    """The --user-data-dir of the browser process `pid`, or None."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            arguments = cmdline.read().decode().split("\0")
    except OSError:
        return None
    for argument in arguments:
        if argument.startswith("--user-data-dir="):
            return argument.split("=", 1)[1]
    return None


def _page_websocket_url(devtools_port, page_url):
    """The WebSocket address of the page target showing `page_url`."""
    deadline = time.monotonic() + 10
    while True:
        http = KeepAliveHttp(devtools_port)
        try:
            _, targets = http.request("GET", "/json/list")
        finally:
            http.close()
        pages = [target for target in targets if target["type"] == "page" and target["url"].startswith(page_url)]
        if pages:
            return pages[0]["webSocketDebuggerUrl"]
        if time.monotonic() > deadline:
            raise RuntimeError(f"no page target for {page_url}: {targets}")
        time.sleep(0.01)


def _session_devtools_port(machine, known_profiles):
    """The DevTools port of the browser the driver started last."""
    profiles = {_profile_of(pid) for pid in machine.browser_processes()} - {None} - known_profiles
    if len(profiles) != 1:
        raise RuntimeError(f"expected one new browser profile, found {profiles}")
    profile = profiles.pop()
    with open(os.path.join(profile, "DevToolsActivePort")) as active_port:
        return int(active_port.readline()), profile


class Session:
    """A W3C session of the driver, driven over one kept-alive connection."""

    def __init__(self, http, capabilities):
        status, answer = http.request("POST", "/session", {"capabilities": {"alwaysMatch": capabilities}})
        if status != 200:
            raise RuntimeError(f"new session failed: {answer}")
        self.http = http
        self.id = answer["value"]["sessionId"]

    def command(self, method, path, body=None):
        status, answer = self.http.request(method, f"/session/{self.id}{path}", body)
        if status != 200:
            raise RuntimeError(f"{method} {path}: {status} {answer.get('value')}")
        return answer["value"]

    def devtools(self, method, params):
        return self.command("POST", "/ostrel/send_command_and_get_result", {"cmd": method, "params": params})

    def quit(self):
        self.http.request("DELETE", f"/session/{self.id}")


def _benchmark_capabilities():
    return session_capabilities()


def _time_calls(operation, iterations):
    times = []
    for _ in range(iterations):
        start = time.perf_counter()
        operation()
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def compare(name, goal, driver_side, raw_side, rounds, iterations):
    """Times both sides in alternating order, `rounds` times; each round's
    ratio is the median driver call over the median raw call."""
    for _ in range(max(3, iterations // 10)):
        driver_side()
        raw_side()
    ratios, driver_times, raw_times = [], [], []
    for round_index in range(rounds):
        sides = [(driver_side, driver_times), (raw_side, raw_times)]
        if round_index % 2:
            sides.reverse()
        for operation, times in sides:
            times.append(_time_calls(operation, iterations))
        ratios.append(driver_times[-1] / raw_times[-1])
    return {
        "pair": name,
        "goal": goal,
        "ratio_min": min(ratios),
        "ratio_median": statistics.median(ratios),
        "ratio_max": max(ratios),
        "driver_us": statistics.median(driver_times) * 1e6,
        "raw_us": statistics.median(raw_times) * 1e6,
        "met": goal is None or statistics.median(ratios) <= goal,
    }


def _skipped(name, goal, reason):
    return {"pair": name, "goal": goal, "skipped": reason}


def driver_commands(session):
    """The measured WebDriver commands by name, each a call of `session`."""
    element = session.command("POST", "/element", {"using": "css selector", "value": "#target"})[ELEMENT_KEY]
    return element, {
        "ExecuteScript": lambda: session.command("POST", "/execute/sync", {"script": "return 1", "args": []}),
        "GetTitle": lambda: session.command("GET", "/title"),
        "FindElement": lambda: session.command("POST", "/element", {"using": "css selector", "value": "#target"}),
        "GetElementText": lambda: session.command("GET", f"/element/{element}/text"),
        "ClickElement": lambda: session.command("POST", f"/element/{element}/click", {}),
        "Screenshot": lambda: session.command("GET", "/screenshot"),
    }


def command_pairs(session, page, rounds, iterations, replays):
    """The per-command pairs on one page, each side by side; with each
    command, the bare replay of the DevTools calls it makes (`replays`)."""
    results = []
    element, commands = driver_commands(session)

    def evaluate_raw(expression, **extra):
        return lambda: page.call("Runtime.evaluate", {"expression": expression, "returnByValue": True, **extra})

    # The driver over the floor of its own DevTools calls.
    replay_goals = {"ExecuteScript": 1.1, "GetTitle": 1.1, "FindElement": 1.1, "GetElementText": 1.1}

    def attempt(name, goal, driver_side, raw_side, count=iterations, replay_of=None):
        try:
            driver_side()
        except RuntimeError as error:
            results.append(_skipped(name, goal, str(error)[:160]))
            return
        results.append(compare(name, goal, driver_side, raw_side, rounds, count))
        calls = replays.get(replay_of)
        if calls:
            calls = [(method, json.loads(params.replace(replays["element"], element))) for method, params in calls]
            replay_name = f"  {replay_of} / bare replay of its {len(calls)} DevTools calls"
            results.append(compare(replay_name, replay_goals.get(replay_of), driver_side,
                                   lambda: [page.call(method, params) for method, params in calls], rounds, count))

    attempt("DevTools pass-through Runtime.evaluate \"1\" / Runtime.evaluate \"1\"", None,
            lambda: session.devtools("Runtime.evaluate", {"expression": "1", "returnByValue": True}),
            evaluate_raw("1"))
    # The driver's own share: a command that the session answers without the browser.
    attempt("GetTimeouts (no browser round trip) / Runtime.evaluate \"1\"", None,
            lambda: session.command("GET", "/timeouts"), evaluate_raw("1"))
    attempt("ExecuteScript \"return 1\" / Runtime.evaluate \"1\"", 1.5, commands["ExecuteScript"],
            evaluate_raw("1"), replay_of="ExecuteScript")
    attempt("GetTitle / Runtime.evaluate \"document.title\"", 1.5, commands["GetTitle"],
            evaluate_raw("document.title"), replay_of="GetTitle")

    def find_raw():
        page.call("Runtime.evaluate", {"expression": "document.querySelector('#target')", "objectGroup": "bench"})

    attempt("FindElement by CSS / Runtime.evaluate of querySelector", 2.0, commands["FindElement"], find_raw,
            replay_of="FindElement")
    page.call("Runtime.releaseObjectGroup", {"objectGroup": "bench"})
    attempt("GetElementText / Runtime.evaluate of the element's innerText", None, commands["GetElementText"],
            evaluate_raw("document.querySelector('#target').innerText"), replay_of="GetElementText")

    button = page.call("Runtime.evaluate", {"expression": "document.querySelector('#target')"})["result"]["objectId"]

    def click_raw():
        quad = page.call("DOM.getBoxModel", {"objectId": button})["model"]["content"]
        x, y = (quad[0] + quad[4]) / 2, (quad[1] + quad[5]) / 2
        page.call("Input.dispatchMouseEvent", {"type": "mouseMoved", "x": x, "y": y})
        for kind in ("mousePressed", "mouseReleased"):
            page.call("Input.dispatchMouseEvent", {"type": kind, "x": x, "y": y, "button": "left", "clickCount": 1})

    attempt("ElementClick / box model, mouse moved, pressed, released", 1.1, commands["ClickElement"], click_raw,
            replay_of="ClickElement")

    png = base64.b64decode(page.call("Page.captureScreenshot", {})["data"])
    print(f"screenshot {int.from_bytes(png[16:20], 'big')}x{int.from_bytes(png[20:24], 'big')}, "
          f"{len(png) * 4 / 3 / 1e6:.1f} MB of base64")
    attempt(f"TakeScreenshot {VIEWPORT[0]}x{VIEWPORT[1]} / Page.captureScreenshot", 1.1, commands["Screenshot"],
            lambda: page.call("Page.captureScreenshot", {}), count=max(5, iterations // 20), replay_of="Screenshot")
    return results


def _logged_devtools_calls(log_text):
    """The DevTools commands of each WebDriver command in a verbose,
    replayable driver log: name to [(method, params as JSON text)]."""
    calls, current = {}, None
    pattern = re.compile(r"\]:? (?:COMMAND (\w+)|RESPONSE (\w+)|DevTools WebSocket Command: (\S+) \(id=\d+\) \S+ "
                         r"(\{\}|\{\n.*?\n\}))", re.S)
    for command, response, method, params in pattern.findall(log_text):
        if command:
            current = calls[command] = []
        elif response:
            current = None
        elif current is not None:
            current.append((method, params))
    return calls


def _run_logged(driver_binary, machine, page_url, log_path, run):
    """Calls `run` with a session on `page_url` of a driver that logs every
    DevTools message in full to `log_path`; what `run` returned, and the
    DevTools calls the driver logged for each WebDriver command."""
    with connected_driver(driver_binary, machine, "--replayable", "--verbose", f"--log-path={log_path}") as (_, http):
        session = Session(http, _benchmark_capabilities())
        _open_page(session, page_url)
        result = run(session)
        session.quit()
    with open(log_path) as log:
        return result, _logged_devtools_calls(log.read())


def capture_driver_calls(driver_binary, machine, page_url, log_dir):
    """Runs each measured command once through a driver that logs every
    DevTools message in full, and returns the DevTools calls each made, with
    the element id they name under "element"."""

    def run_each_command(session):
        element, commands = driver_commands(session)
        for command in commands.values():
            with contextlib.suppress(RuntimeError):
                command()
        return element, commands

    (element, commands), calls = _run_logged(driver_binary, machine, page_url,
                                             os.path.join(log_dir, "driver-calls.log"), run_each_command)
    calls = {name: calls.get(name) for name in commands}
    for name, made in calls.items():
        if made:
            print(f"{name}: {', '.join(f'{method} ({len(params)} B)' for method, params in made)}")
    calls["element"] = element
    return calls


def _open_page(session, url):
    session.devtools("Page.navigate", {"url": url})
    while session.devtools("Runtime.evaluate", {"expression": "document.readyState",
                                                "returnByValue": True})["result"]["value"] != "complete":
        time.sleep(0.01)
    # The window's size includes the browser's own frame; the page's metrics
    # are set so that both screenshots are of the viewport.
    session.devtools("Emulation.setDeviceMetricsOverride",
                     {"width": VIEWPORT[0], "height": VIEWPORT[1], "deviceScaleFactor": 1, "mobile": False})


def _start_browser_directly(launcher, command_line, profile_root):
    """Starts the browser through the same launcher with the switches the
    driver's browser got, on a new profile, and answers "Runtime.evaluate" of
    "1" on its first page: how long until the answer. The switches that the
    launchers add are then given twice, which the browser takes as once."""
    profile = tempfile.mkdtemp(prefix="direct-", dir=profile_root)
    arguments = [launcher] + [argument for argument in command_line[1:]
                              if not argument.startswith(("--user-data-dir=", "--remote-debugging-port=",
                                                          "--user-agent="))]
    arguments += [f"--user-data-dir={profile}", "--remote-debugging-port=0"]
    start = time.perf_counter()
    browser = subprocess.Popen(arguments, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        for line in browser.stderr:
            if line.startswith(b"DevTools listening on ws://"):
                port = int(line.split(b"ws://", 1)[1].split(b"/")[0].rpartition(b":")[2])
                break
        else:
            raise RuntimeError("the browser ended before it listened")
        page = BareWebSocket(_page_websocket_url(port, ""))
        page.call("Runtime.evaluate", {"expression": "1", "returnByValue": True})
        elapsed = time.perf_counter() - start
        page.close()
        return elapsed
    finally:
        browser.kill()
        browser.wait()
        browser.stderr.close()
        shutil.rmtree(profile, ignore_errors=True)


def _new_session_until_first_answer(http):
    start = time.perf_counter()
    session = Session(http, _benchmark_capabilities())
    session.devtools("Runtime.evaluate", {"expression": "1", "returnByValue": True})
    elapsed = time.perf_counter() - start
    session.quit()
    return elapsed


def session_start_pair(http, launcher, command_line, profile_root, rounds):
    driver_times, raw_times, ratios = [], [], []
    for round_index in range(rounds):
        if round_index % 2:
            raw_times.append(_start_browser_directly(launcher, command_line, profile_root))
            driver_times.append(_new_session_until_first_answer(http))
        else:
            driver_times.append(_new_session_until_first_answer(http))
            raw_times.append(_start_browser_directly(launcher, command_line, profile_root))
        ratios.append(driver_times[-1] / raw_times[-1])
    return {
        "pair": "New session to the first answer / spawn the browser, connect, first answer",
        "goal": 1.2,
        "ratio_min": min(ratios),
        "ratio_median": statistics.median(ratios),
        "ratio_max": max(ratios),
        "driver_us": statistics.median(driver_times) * 1e6,
        "raw_us": statistics.median(raw_times) * 1e6,
        "met": statistics.median(ratios) <= 1.2,
    }


def memory_figures(driver, http):
    idle = status_mb(driver.process.pid, "VmRSS")
    sessions = [Session(http, _benchmark_capabilities())]
    one = status_mb(driver.process.pid, "VmRSS")
    sessions += [Session(http, _benchmark_capabilities()) for _ in range(7)]
    for session in sessions:
        session.command("GET", "/window")
    eight = status_mb(driver.process.pid, "VmRSS")
    for session in sessions:
        session.quit()
    return {"idle_mb": idle, "one_session_mb": one, "eight_sessions_mb": eight,
            "per_session_mb": (eight - idle) / 8, "met": idle <= 20 and one - idle <= 5 and (eight - idle) / 8 <= 5}


def print_report(results, memory):
    print(f"{'pair':<75} {'goal':>5} {'min':>6} {'median':>7} {'max':>6} {'driver':>11} {'raw':>11}")
    for row in results:
        goal = f"{row['goal']:.1f}" if row["goal"] else "-"
        if "skipped" in row:
            print(f"{row['pair']:<75} {goal:>5}  not measured: {row['skipped']}")
            continue
        verdict = "" if row["goal"] is None else ("  met" if row["met"] else "  MISSED")
        print(f"{row['pair']:<75} {goal:>5} {row['ratio_min']:6.2f} {row['ratio_median']:7.2f} "
              f"{row['ratio_max']:6.2f} {row['driver_us']:9.0f}us {row['raw_us']:9.0f}us{verdict}")
    if memory:
        print(f"driver resident memory: idle {memory['idle_mb']:.1f} MB, "
              f"one session {memory['one_session_mb']:.1f} MB, "
              f"eight sessions {memory['eight_sessions_mb']:.1f} MB ({memory['per_session_mb']:.2f} MB per session)"
              f"  {'met' if memory['met'] else 'MISSED'} (goal 20 MB idle, 5 MB per session)")


def measure(driver_binary, machine, root, options):
    """Every figure, printed, and written to --json if given; `root` takes the
    driver's log."""
    with connected_driver(driver_binary, machine) as (driver, http):
        http.request("GET", "/status")
        memory = memory_figures(driver, http)
        with serve_pages({"/page.html": PAGE}) as base:
            replays = capture_driver_calls(driver_binary, machine, base + "/page.html", root)
            earlier_profiles = {_profile_of(pid) for pid in machine.browser_processes()}
            session = Session(http, _benchmark_capabilities())
            devtools_port, profile = _session_devtools_port(machine, earlier_profiles)
            browser_pid = next(pid for pid in machine.browser_processes() if _profile_of(pid) == profile)
            with open(f"/proc/{browser_pid}/cmdline", "rb") as cmdline:
                command_line = cmdline.read().decode().rstrip("\0").split("\0")
            _open_page(session, base + "/page.html")
            page = BareWebSocket(_page_websocket_url(devtools_port, base + "/page.html"))
            viewport = page.call("Runtime.evaluate", {"expression": "[innerWidth, innerHeight]",
                                                      "returnByValue": True})["result"]["value"]
            print(f"page viewport {viewport[0]}x{viewport[1]}, browser {os.path.basename(command_line[0])}")
            results = command_pairs(session, page, options.rounds, options.iterations, replays)
            page.close()
            session.quit()
        results.append(session_start_pair(http, os.path.join(machine.bin_dir, "velmora"), command_line,
                                          machine.tmp_dir, options.session_rounds))
        print_report(results, memory)
        if options.json:
            with open(options.json, "w") as output:
                json.dump({"pairs": results, "memory": memory}, output, indent=2)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--driver", required=True, help="path of the velmoradriver binary")
    parser.add_argument("--rounds", type=int, default=9, help="rounds of each pair (default 9)")
    parser.add_argument("--iterations", type=int, default=200, help="calls per side and round (default 200)")
    parser.add_argument("--session-rounds", type=int, default=7, help="rounds of the session start pair")
    parser.add_argument("--json", help="also write the figures to this file")
    options = parser.parse_args()

    with browser_machine() as (machine, root):
        measure(os.path.abspath(options.driver), machine, root, options)


if __name__ == "__main__":
    main()
