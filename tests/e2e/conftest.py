"""Starts the driver binary for the end-to-end tests and stops it after."""

import http.client
import json
import os
import select
import socket
import subprocess
import time

import pytest


def pytest_addoption(parser):
    parser.addoption("--driver", required=True, help="path of the velmoradriver binary")


def _free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


class Driver:
    """A running driver on a free loopback port."""

    def __init__(self, binary, *args, preexec_fn=None):
        # A free port can be taken by another test between the probe and the
        # driver's listen; the driver then exits, and the next port is tried.
        for _ in range(5):
            self.port = _free_port()
            self.process = subprocess.Popen(
                [binary, f"--port={self.port}", *args],
                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, preexec_fn=preexec_fn)
            if self._wait_until_listening():
                return
            self.stop()
        raise RuntimeError("the driver did not start listening")

    def _wait_until_listening(self):
        """Reads the start-up output until the driver says it listens, or ends."""
        output = b""
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            ready, _, _ = select.select([self.process.stdout], [], [], 0.1)
            if not ready:
                continue
            chunk = os.read(self.process.stdout.fileno(), 4096)
            if not chunk:
                return False
            output += chunk
            if b"was started successfully" in output:
                return True
        return False

    @property
    def url(self):
        return f"http://127.0.0.1:{self.port}"

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read().decode()
        finally:
            connection.close()

    def json(self, method, path, body=None):
        status, headers, text = self.request(method, path, body and json.dumps(body))
        return status, json.loads(text)

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        if self.process.stdout:
            self.process.stdout.close()


@pytest.fixture
def driver_binary(request):
    return os.path.abspath(request.config.getoption("--driver"))


@pytest.fixture
def driver(driver_binary):
    running = Driver(driver_binary)
    yield running
    running.stop()
