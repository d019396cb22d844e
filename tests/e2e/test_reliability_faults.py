"""Faults a session survives: its browser killed from outside, hostile
WebSocket upgrades, clients that go away."""

import os
import signal
import socket
import time

import pytest
from selenium.common.exceptions import WebDriverException

from conftest import open_session, session_capabilities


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


def _upgrade(driver, session_id, header_lines):
    """The status line and head of the answer to a WebSocket upgrade."""
    with socket.create_connection(("127.0.0.1", driver.port), timeout=10) as client:
        client.sendall((f"GET /session/{session_id} HTTP/1.1\r\nHost: 127.0.0.1:{driver.port}\r\n"
                        "Upgrade: websocket\r\nConnection: Upgrade\r\n" + header_lines + "\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = client.recv(4096)
            if not chunk:
                break
            head += chunk
        return head.decode(errors="replace")


def _open_session_with_websocket(driver):
    from selenium import webdriver
    from selenium.webdriver.common.options import ArgOptions

    options = ArgOptions()
    for key, value in session_capabilities().items():
        options.set_capability(key, value)
    options.set_capability("webSocketUrl", True)
    return webdriver.Remote(command_executor=driver.url, options=options)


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
    session = _open_session_with_websocket(session_driver)
    head = _upgrade(session_driver, session.session_id, header_lines)
    assert not head.startswith("HTTP/1.1 101"), head
    assert head.startswith("HTTP/1.1 "), head

    assert session.window_handles
    assert _upgrade(session_driver, session.session_id, "Sec-WebSocket-Version: 13\r\n" + GOOD_KEY).startswith(
        "HTTP/1.1 101")
    session.quit()
