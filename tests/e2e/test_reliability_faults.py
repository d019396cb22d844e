"""Faults a session survives: its browser killed from outside, hostile
WebSocket upgrades, clients that go away."""

import http.client
import json
import os
import signal
import socket
import time

import pytest
from selenium.common.exceptions import TimeoutException, WebDriverException

from served_site import site_server
from session_helpers import open_session


@pytest.fixture
def site():
    served = site_server()
    yield served
    served.stop()


def _processes_of(machine, profile):
    found = []
    for pid in machine.browser_processes():
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if profile.encode() in cmdline.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def test_a_browser_killed_from_outside_is_reported_gone_and_the_session_deleted(session_driver, machine):
    session = open_session(session_driver)
    assert session.current_window_handle
    for pid in _processes_of(machine, session.capabilities["velmora"]["userDataDir"]):
        os.kill(pid, signal.SIGKILL)

    started = time.monotonic()
    with pytest.raises(WebDriverException) as failure:
        session.window_handles
    assert time.monotonic() - started < 10
    assert "not reachable" in failure.value.msg
    session.quit()
    assert machine.leftovers() == ([], [])

    again = open_session(session_driver)
    assert again.current_window_handle
    again.quit()


def test_a_browser_killed_during_an_async_script_answers_an_error(session_driver, machine, site):
    session = open_session(session_driver)
    session.get(site.url("/one"))
    session.set_script_timeout(30)
    running = _start_request(session_driver, "POST", f"/session/{session.session_id}/execute/async",
                             {"script": "/* never calls back */", "args": []})
    time.sleep(0.5)
    for pid in _processes_of(machine, session.capabilities["velmora"]["userDataDir"]):
        os.kill(pid, signal.SIGKILL)

    reply = http.client.HTTPResponse(running)
    reply.begin()
    body = json.loads(reply.read())
    running.close()
    assert reply.status == 500, body
    assert "not reachable" in body["value"]["message"], body
    session.quit()
    assert machine.leftovers() == ([], [])


def _upgrade_on(client, driver, session_id, header_lines):
    """The status line and head of the answer to a WebSocket upgrade."""
    client.sendall((f"GET /session/{session_id} HTTP/1.1\r\nHost: 127.0.0.1:{driver.port}\r\n"
                    "Upgrade: websocket\r\nConnection: Upgrade\r\n" + header_lines + "\r\n").encode())
    head = b""
    while b"\r\n\r\n" not in head:
        chunk = client.recv(4096)
        if not chunk:
            break
        head += chunk
    return head.decode(errors="replace")


def _upgrade(driver, session_id, header_lines):
    with socket.create_connection(("127.0.0.1", driver.port), timeout=10) as client:
        return _upgrade_on(client, driver, session_id, header_lines)


GOOD_KEY = "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"


@pytest.mark.parametrize("header_lines", [
    "Sec-WebSocket-Version: 13\r\n",
    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: \r\n",
    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: not base64 at all!\r\n",
    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: c2hvcnQ=\r\n",
    "Sec-WebSocket-Version: 12\r\n" + GOOD_KEY,
    GOOD_KEY,
], ids=["no key", "empty key", "key not base64", "key of 5 bytes", "version 12", "no version"])
def test_a_bad_websocket_upgrade_is_refused_and_the_session_stays_usable(session_driver, machine, header_lines):
    session = open_session(session_driver, {"webSocketUrl": True})
    # The refused connection stays open: it must not hold the session's one
    # WebSocket.
    with socket.create_connection(("127.0.0.1", session_driver.port), timeout=10) as refused:
        head = _upgrade_on(refused, session_driver, session.session_id, header_lines)
        assert not head.startswith("HTTP/1.1 101"), head
        assert head.startswith("HTTP/1.1 "), head

        assert session.window_handles
        assert _upgrade(session_driver, session.session_id, "Sec-WebSocket-Version: 13\r\n" + GOOD_KEY).startswith(
            "HTTP/1.1 101")
    session.quit()


def _devtools(driver, session_id, method, params=None, timeout=30):
    connection = http.client.HTTPConnection("127.0.0.1", driver.port, timeout=timeout)
    try:
        connection.request("POST", f"/session/{session_id}/tesk/hvx/execute",
                           json.dumps({"cmd": method, "params": params or {}}))
        response = connection.getresponse()
        return response.status, json.loads(response.read())["value"]
    finally:
        connection.close()


def test_a_renderer_crash_answers_at_once_and_ends_the_session_and_its_browser(session_driver, machine, site):
    session = open_session(session_driver)
    session.get(site.url("/one"))
    session.switch_to.new_window("tab")
    session.get(site.url("/two"))

    started = time.monotonic()
    status, value = _devtools(session_driver, session.session_id, "Page.crash")
    assert time.monotonic() - started < 10
    assert status == 500
    assert value["message"].startswith("unknown error: session deleted because of page crash"), value
    assert "tab crashed" in value["message"]
    assert machine.leftovers() == ([], [])
    _, sessions = session_driver.json("GET", "/sessions")
    assert sessions["value"] == []

    again = open_session(session_driver)
    again.get(site.url("/one"))
    assert again.execute_script("return 6 * 7") == 42
    again.quit()


@pytest.mark.parametrize("script", [
    "while (true) {}",
    "setTimeout(() => { while (true) {} }, 0); return 1;",
])
def test_a_script_that_never_yields_times_out_and_the_session_can_be_deleted(session_driver, machine, site,
                                                                             script):
    session = open_session(session_driver)
    session.get(site.url("/one"))
    session.set_script_timeout(2)
    started = time.monotonic()
    with pytest.raises(TimeoutException):
        session.execute_script(script)
        session.execute_script("return 1")
    assert time.monotonic() - started < 15
    session.quit()
    assert machine.leftovers() == ([], [])


def _start_request(driver, method, path, body):
    """Sends a request and returns its socket without reading the answer."""
    client = socket.create_connection(("127.0.0.1", driver.port), timeout=30)
    data = json.dumps(body).encode()
    client.sendall(f"{method} {path} HTTP/1.1\r\nHost: 127.0.0.1:{driver.port}\r\n"
                   f"Content-Type: application/json\r\nContent-Length: {len(data)}\r\n\r\n".encode() + data)
    return client


LONG_SCRIPT = {"script": "setTimeout(arguments[0], 2000, 'late')", "args": []}


def test_a_client_gone_during_a_long_command_leaves_the_driver_healthy(session_driver, machine, site):
    session = open_session(session_driver)
    session.get(site.url("/one"))
    _start_request(session_driver, "POST", f"/session/{session.session_id}/execute/async", LONG_SCRIPT).close()

    status, reply = session_driver.json("GET", "/status")
    assert status == 200 and reply["value"]["ready"] is True
    assert session.execute_script("return 6 * 7") == 42
    session.quit()


def test_delete_during_a_long_command_quits_the_browser_once_the_command_ends(session_driver, machine, site):
    session = open_session(session_driver)
    session.get(site.url("/one"))
    running = _start_request(session_driver, "POST", f"/session/{session.session_id}/execute/async", LONG_SCRIPT)
    time.sleep(0.5)

    status, reply = session_driver.json("DELETE", f"/session/{session.session_id}")
    assert status == 200, reply
    assert b'"late"' in running.recv(65536)
    running.close()
    assert machine.leftovers() == ([], [])
