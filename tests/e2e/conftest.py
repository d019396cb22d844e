"""Starts the driver binary for the end-to-end tests and stops it after."""

import http.client
import json
import os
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

    def __init__(self, binary, *args):
        self.port = _free_port()
        self.process = subprocess.Popen(
            [binary, f"--port={self.port}", *args],
            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            try:
                with socket.create_connection(("127.0.0.1", self.port), timeout=1):
                    return
            except OSError:
                if self.process.poll() is not None:
                    break
                time.sleep(0.05)
        self.stop()
        raise RuntimeError("the driver did not start listening")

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
def driver(request):
    running = Driver(os.path.abspath(request.config.getoption("--driver")))
    yield running
    running.stop()
