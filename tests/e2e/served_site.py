"""A small site served from 127.0.0.1 for the navigation, script and frame
tests, and sessions made with extra capabilities."""

import http.server
import threading
import time

from selenium import webdriver
from selenium.webdriver.common.options import ArgOptions

from conftest import session_capabilities

PAGES = {
    "/one": "<title>One</title><p id='p'>one</p>",
    "/two": "<title>Two</title><p id='p'>two</p>",
    "/frames": "<title>Frames</title><iframe id='f1' name='first' src='/inner'></iframe>"
               "<iframe name='second' src='/two'></iframe>",
    "/inner": "<title>Inner</title><p id='inner'>inner</p><iframe name='deep' src='/one'></iframe>",
    # The image answers late, so the page's load event comes long after its
    # document is parsed.
    "/late-image": "<title>Late</title><img src='/stall'>",
}
STALL_SECONDS = 2


class _Site(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.path == "/stall":
            time.sleep(STALL_SECONDS)
            return self._answer(404, b"")
        if self.path == "/counter":
            self.server.counter += 1
            return self._answer(200, f"<title>{self.server.counter}</title>".encode())
        page = PAGES.get(self.path)
        self._answer(200 if page else 404, (page or "").encode())

    def _answer(self, code, body):
        self.send_response(code)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        try:
            self.wfile.write(body)
        except ConnectionError:
            pass  # The browser went before the stalled answer.

    def log_message(self, *args):
        pass


class Site:
    def __init__(self):
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), _Site)
        self.server.daemon_threads = True
        self.server.counter = 0
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def url(self, path):
        return f"http://127.0.0.1:{self.server.server_address[1]}{path}"

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def open_session_with(driver, **capabilities):
    """A W3C session through the generic options with further capabilities,
    such as "pageLoadStrategy" or "timeouts"."""
    options = ArgOptions()
    for key, value in {**session_capabilities(), **capabilities}.items():
        options.set_capability(key, value)
    return webdriver.Remote(command_executor=driver.url, options=options)
