"""Commands on a page that cannot answer (its renderer loops) or whose load
never ends answer by their deadline, "timeout" when they needed the page, and
the session can then be deleted."""

import http.client
import http.server
import json
import threading
import time

import pytest

from conftest import session_capabilities

PAGE_LOAD_MS = 1000
SCRIPT_MS = 1000
# What a command may take past its deadline: a slow machine, the reply.
SLACK_SECONDS = 4
# A quit ends the browser's whole process group and removes its profile; on a
# loaded machine that alone can take seconds. Far less than a hung command.
QUIT_SECONDS = 15

FORM = "<title>Form</title><input id='field' value='text'><button id='button'>b</button>"
DRIP_INTERVAL_SECONDS = 5


class _Pages(http.server.BaseHTTPRequestHandler):
    """The form, and /drip: the form again, then one byte every few seconds
    for as long as the browser reads."""

    def do_GET(self):
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Cache-Control", "no-store")
        if self.path != "/drip":
            body = FORM.encode()
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return
        self.end_headers()
        try:
            self.wfile.write(FORM.encode())
            while not self.server.stopping.wait(DRIP_INTERVAL_SECONDS):
                self.wfile.write(b" ")
                self.wfile.flush()
        except ConnectionError:
            pass  # The browser went.

    def log_message(self, *args):
        pass


@pytest.fixture
def pages():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Pages)
    server.daemon_threads = True
    server.stopping = threading.Event()
    thread = threading.Thread(target=server.serve_forever, daemon=True)
    thread.start()
    yield f"http://127.0.0.1:{server.server_address[1]}"
    server.stopping.set()
    server.shutdown()
    server.server_close()


class RawSession:
    """A W3C session over plain HTTP, so that the error's name can be read."""

    def __init__(self, driver):
        self.driver = driver
        status, reply = self.call("POST", "/session", {"capabilities": {"alwaysMatch": session_capabilities()}},
                                  prefix="")
        assert status == 200, reply
        self.id = reply["value"]["sessionId"]

    def call(self, method, path, body=None, prefix=None, timeout=30):
        prefix = f"/session/{self.id}" if prefix is None else prefix
        connection = http.client.HTTPConnection("127.0.0.1", self.driver.port, timeout=timeout)
        try:
            connection.request(method, prefix + path, body=None if body is None else json.dumps(body),
                               headers={"Content-Type": "application/json"})
            response = connection.getresponse()
            return response.status, json.loads(response.read())
        finally:
            connection.close()

    def ok(self, method, path, body=None):
        status, reply = self.call(method, path, body)
        assert status == 200, (path, reply)
        return reply["value"]

    def element(self, css):
        found = self.ok("POST", "/element", {"using": "css selector", "value": css})
        return next(iter(found.values()))


def _loop_after_a_timed_out_script(session, base):
    status, reply = session.call("POST", "/execute/sync", {"script": "while (true) {}", "args": []})
    assert (status, reply["value"]["error"]) == (500, "script timeout"), reply


# The loops and the navigation start once the script's command has answered.
LOOP_DELAY_MS = 300


def _loop_in_a_timer(session, base):
    session.ok("POST", "/execute/sync", {"script": f"setTimeout(() => {{ while (true) {{}} }}, {LOOP_DELAY_MS})",
                                         "args": []})
    time.sleep(2 * LOOP_DELAY_MS / 1000)


def _loop_in_an_event_handler(session, base):
    session.ok("POST", "/execute/sync", {
        "script": "addEventListener('message', () => { while (true) {} });"
                  f"setTimeout(() => postMessage('go', '*'), {LOOP_DELAY_MS})", "args": []})
    time.sleep(2 * LOOP_DELAY_MS / 1000)


def _load_that_never_ends(session, base):
    session.ok("POST", "/execute/sync", {"script": f"setTimeout(() => location.href = '{base}/drip', {LOOP_DELAY_MS})",
                                         "args": []})
    time.sleep(2 * LOOP_DELAY_MS / 1000)


PAGE_STATES = {
    "loop after a timed-out script": _loop_after_a_timed_out_script,
    "loop in a timer": _loop_in_a_timer,
    "loop in an event handler": _loop_in_an_event_handler,
    "load that never ends": _load_that_never_ends,
}

KEY_ACTIONS = {"actions": [{"type": "key", "id": "keyboard", "actions": [
    {"type": "keyDown", "value": "a"}, {"type": "keyUp", "value": "a"}]}]}

# Each command: its method, its path (with {element} for the field) and body.
COMMANDS = {
    "get log": ("POST", "/se/log", {"type": "browser"}),
    "get log (legacy path)": ("POST", "/log", {"type": "browser"}),
    "is loading": ("GET", "/is_loading", None),
    "set time zone": ("POST", "/time_zone", {"time_zone": "Europe/Paris"}),
    "generate test report": ("POST", "/reporting/generate_test_report", {"message": "m", "group": "default"}),
    "click": ("POST", "/element/{element}/click", {}),
    "clear": ("POST", "/element/{element}/clear", {}),
    "send keys": ("POST", "/element/{element}/value", {"text": "abc"}),
    "perform actions": ("POST", "/actions", KEY_ACTIONS),
    "screenshot": ("GET", "/screenshot", None),
    "full-page screenshot": ("GET", "/screenshot/full", None),
}

# A page that is still loading but not busy answers these at once: they do not
# wait for the load.
ANSWERED_WHILE_LOADING = {"get log", "get log (legacy path)", "is loading", "set time zone", "generate test report"}


@pytest.mark.parametrize("command", COMMANDS)
@pytest.mark.parametrize("page_state", PAGE_STATES)
def test_a_command_on_a_page_that_cannot_answer_times_out_and_the_session_can_be_deleted(
        session_driver, pages, page_state, command):
    session = RawSession(session_driver)
    session.ok("POST", "/url", {"url": pages + "/form"})
    field = session.element("#field")
    # Small limits only now: the set-up runs within the defaults.
    session.ok("POST", "/timeouts", {"pageLoad": PAGE_LOAD_MS, "script": SCRIPT_MS})
    PAGE_STATES[page_state](session, pages)

    method, path, body = COMMANDS[command]
    started = time.monotonic()
    status, reply = session.call(method, path.format(element=field), body)
    took = time.monotonic() - started
    if page_state == "load that never ends" and command in ANSWERED_WHILE_LOADING:
        assert status == 200, reply
        assert command != "is loading" or reply["value"] is True
    else:
        assert (status, reply["value"].get("error")) == (500, "timeout"), reply
    assert took < PAGE_LOAD_MS / 1000 + SLACK_SECONDS

    started = time.monotonic()
    status, reply = session.call("DELETE", "")
    assert status == 200, reply
    assert time.monotonic() - started < QUIT_SECONDS
