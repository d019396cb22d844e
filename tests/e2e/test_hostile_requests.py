"""Requests that once stopped or stalled the driver, sent to the built binary."""

import os
import resource
import socket
import time

import pytest

from conftest import Driver
from waiting import eventually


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
    # A half-close that arrives after the answer went out is seen only by
    # the next read, which closes the connection; the answer could not say so.
    if b"HTTP/1.0" in request_bytes:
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


def _read_responses(sock, count):
    """The status lines and bodies of the next `count` responses."""
    reader = sock.makefile("rb")
    responses = []
    for _ in range(count):
        status_line = reader.readline().decode().strip()
        length = 0
        while (line := reader.readline()) not in (b"\r\n", b""):
            name, _, value = line.decode().partition(":")
            if name.strip().lower() == "content-length":
                length = int(value)
        responses.append((status_line, reader.read(length)))
    return responses


def test_pipelined_answers_keep_the_order_of_their_requests(driver):
    with _connect(driver) as sock:
        sock.sendall(b"GET /status HTTP/1.1\r\n\r\n" * 2 + b"GET /status HTTP/1.1\r\nHost: example.com\r\n\r\n"
                     + b"GET /status HTTP/1.1\r\n\r\n")
        statuses = [status for status, _ in _read_responses(sock, 4)]
    assert statuses == ["HTTP/1.1 200 OK"] * 2 + ["HTTP/1.1 500 Internal Server Error", "HTTP/1.1 200 OK"]


@pytest.mark.parametrize("coding_fields", [
    b"Transfer-Encoding: gzip\r\n",
    b"Transfer-Encoding: identity\r\n",
    b"Transfer-Encoding: chunked, chunked\r\n",
    b"Content-Length: 26\r\nTransfer-Encoding: chunked\r\n",
], ids=["gzip", "identity", "chunked twice", "length and chunked"])
def test_a_body_the_transfer_coding_leaves_unframed_is_refused_not_run(driver, coding_fields):
    with _connect(driver) as sock:
        sock.sendall(b"POST /status HTTP/1.1\r\n" + coding_fields + b"\r\nGET /shutdown HTTP/1.1\r\n\r\n")
        reply = _read_to_end(sock)
    assert _status_line(reply) == "HTTP/1.1 400 Bad Request"
    assert reply.count(b"HTTP/1.1 ") == 1
    assert driver.process.poll() is None
    assert _answers_status(driver)


def test_a_method_longer_than_any_command_s_is_refused(driver):
    with _connect(driver) as sock:
        sock.sendall(b"G" * 1_000_000 + b" /status HTTP/1.1\r\n\r\n")
        assert _status_line(_read_to_end(sock)) == "HTTP/1.1 501 Not Implemented"
    assert _answers_status(driver)


def _connect_from(address, driver):
    return socket.create_connection(("127.0.0.1", driver.port), timeout=10, source_address=(address, 0))


def test_an_unlisted_peer_is_refused_before_its_body_and_logged_once(driver_binary):
    # 127.0.0.1 is always on a list; 127.0.0.2 is not on this one.
    listed = Driver(driver_binary, "--allowed-ips=192.0.2.1")
    try:
        with _connect_from("127.0.0.2", listed) as sock:
            # The body is announced and never sent: waiting for it would hang.
            sock.sendall(b"POST /session HTTP/1.1\r\nContent-Length: 104857599\r\n\r\n")
            reply = _read_to_end(sock)
        assert _status_line(reply) == "HTTP/1.1 401 Unauthorized"
        assert reply.endswith(b"\r\n\r\nUnauthorized access")
        with _connect_from("127.0.0.2", listed) as sock:
            sock.sendall(b"GET /status HTTP/1.1\r\n\r\n" * 50)
            assert _read_to_end(sock).count(b"HTTP/1.1 401 ") == 1
        assert _answers_status(listed)
        listed.stop()
        # The fixture's reader thread takes the output in, soon after the
        # driver has written it.
        assert eventually(lambda: listed.last_output().count("unauthorized access from 127.0.0.2:") == 2,
                          10), listed.last_output()
    finally:
        listed.stop()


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
        assert eventually(lambda: _answers_status(running), 10)
    finally:
        for sock in idle:
            sock.close()
        running.stop()
