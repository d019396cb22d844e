"""A small site for the navigation, script and frame tests."""

import time

from page_server import PageServer

STALL_SECONDS = 2


def _stall(_):
    time.sleep(STALL_SECONDS)
    return None


class _LoadCounter:
    """A page whose title says how often it was loaded."""

    def __init__(self):
        self.loads = 0

    def __call__(self, _):
        self.loads += 1
        return f"<title>{self.loads}</title>"


def site_server():
    """A `PageServer` with the site's pages; /counter names in its title how
    often it was loaded, and `counter.loads` says it to the test."""
    counter = _LoadCounter()
    server = PageServer({
        "/one": "<title>One</title><p id='p'>one</p>",
        "/two": "<title>Two</title><p id='p'>two</p>",
        "/frames": "<title>Frames</title><iframe id='f1' name='first' src='/inner'></iframe>"
                   "<iframe name='second' src='/two'></iframe>",
        "/inner": "<title>Inner</title><p id='inner'>inner</p><iframe name='deep' src='/one'></iframe>",
        # The image answers late, so the page's load event comes long after its
        # document is parsed.
        "/late-image": "<title>Late</title><img src='/stall'>",
        "/stall": _stall,
        "/counter": counter,
    })
    server.counter = counter
    return server
