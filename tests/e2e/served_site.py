"""A small site for the navigation, script and frame tests."""

import itertools
import time

from page_server import PageServer

STALL_SECONDS = 2


def _stall(_):
    time.sleep(STALL_SECONDS)
    return None


def site_server():
    """A `PageServer` with the site's pages; /counter names in its title how
    often it was loaded."""
    loads = itertools.count(1)
    return PageServer({
        "/one": "<title>One</title><p id='p'>one</p>",
        "/two": "<title>Two</title><p id='p'>two</p>",
        "/frames": "<title>Frames</title><iframe id='f1' name='first' src='/inner'></iframe>"
                   "<iframe name='second' src='/two'></iframe>",
        "/inner": "<title>Inner</title><p id='inner'>inner</p><iframe name='deep' src='/one'></iframe>",
        # The image answers late, so the page's load event comes long after its
        # document is parsed.
        "/late-image": "<title>Late</title><img src='/stall'>",
        "/stall": _stall,
        "/counter": lambda _: f"<title>{next(loads)}</title>",
    })
