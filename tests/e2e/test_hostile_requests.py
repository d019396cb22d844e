"""Requests that once stopped or stalled the driver, sent to the built binary."""

import os
import resource
import socket
import time

import pytest

from conftest import Driver


def _connect(driver):
    return socket.create_connection(("127.0.0.1", driver.port), timeout=10)


def _read_to_end(sock):
    data = b""
    while chunk := sock.recv(65536):
        data += chunk
    return data


def _status_line(reply):
    return reply.split(b"\r\n", 1)[0].decode()


def _answers_status(driver):
    status, _, _ = driver.request("GET", "/status")
    return status == 200


def test_a_long_header_field_is_served_and_an_oversized_head_refused(driver):
    with _connect(driver) as sock:
        sock.sendall(b"GET /status HTTP/1.1\r\nCookie: " + b"c" * 80_000 + b"\r\nConnection: close\r\n\r\n")
        assert _status_line(_read_to_end(sock)) == "HTTP/1.1 200 OK"
    with _connect(driver) as sock:
        sock.sendall(b"GET /status HTTP/1.1\r\n")
        try:
            for _ in range(8):
                sock.sendall(b"X-Line: 0123456789abcdef\r\n" * 40_000)
        except OSError:
            pass
        assert _status_line(sock.recv(4096)) == "HTTP/1.1 431 Request Header Fields Too Large"
    assert _answers_status(driver)


@pytest.mark.parametrize("request_bytes", [
    b"GET /status HTTP/1.0\r\n\r\n",
    b"GET /status HTTP/1.1\r\n\r\n",
])
def test_a_request_then_a_half_close_or_http_1_0_is_answered_and_closed(driver, request_bytes):
    with _connect(driver) as sock:
        sock.sendall(request_bytes)
        if b"HTTP/1.1" in request_bytes:
            sock.shutdown(socket.SHUT_WR)
        # Reading to the end only returns because the driver closes.
        reply = _read_to_end(sock)
    assert _status_line(reply) == "HTTP/1.1 200 OK"
    assert b"\r\nConnection: close\r\n" in reply


def test_pipelined_requests_before_a_malformed_one_are_all_answered(driver):
    with _connect(driver) as sock:
        sock.sendall(b"GET /status HTTP/1.1\r\n\r\n" * 5 + b"BROKEN\r\n\r\n")
        reply = _read_to_end(sock)
    assert reply.count(b"HTTP/1.1 200 OK") == 5
    assert reply.rfind(b"HTTP/1.1 400 Bad Request") > reply.rfind(b"HTTP/1.1 200 OK")


def test_a_path_of_ten_megabytes_of_slashes_is_refused(driver):
    with _connect(driver) as sock:
        try:
            sock.sendall(b"GET /session/x" + b"/" * 10_000_000 + b" HTTP/1.1\r\n\r\n")
        except OSError:
            pass
        assert _status_line(sock.recv(4096)) == "HTTP/1.1 414 URI Too Long"
    assert _answers_status(driver)


def test_a_page_s_request_to_shutdown_is_refused(driver):
    status, _, _ = driver.request("GET", "/shutdown", headers={"Sec-Fetch-Site": "cross-site"})
    assert status == 500
    assert driver.process.poll() is None
    assert _answers_status(driver)


def _cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / 100  # utime + stime, in clock ticks


# Not for the sanitized driver: the undefined-behaviour checker tests whether
# a vtable is readable by opening a pipe, which at the descriptor limit fails
# with EMFILE; the checker then reports a sound object as having an invalid
# vptr and stops the driver. A "vptr_check" suppression does not silence it;
# building that driver with -fno-sanitize=vptr would.
@pytest.mark.skipif(os.environ.get("VELMORA_SANITIZED_DRIVER") == "1",
                    reason="the vptr check needs a free descriptor, so it misfires at the limit")
def test_out_of_descriptors_the_driver_idles_and_recovers(driver_binary):
    limit = 64
    running = Driver(driver_binary,
                     preexec_fn=lambda: resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit)))
    idle = []
    try:
        idle = [_connect(running) for _ in range(2 * limit)]
        time.sleep(0.5)  # the driver has met the limit
        before = _cpu_seconds(running.process.pid)
        time.sleep(1)
        # Spinning on accept would burn this whole second.
        assert _cpu_seconds(running.process.pid) - before < 0.5
        for sock in idle:
            sock.close()
        idle = []
        deadline = time.monotonic() + 10
        while not _answers_status(running):
            assert time.monotonic() < deadline
            time.sleep(0.1)
    finally:
        for sock in idle:
            sock.close()
        running.stop()
