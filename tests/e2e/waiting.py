"""Polling for what comes true a little later than the call that makes it."""

import time


def eventually(check, seconds=5):
    """Whether `check` comes true within `seconds`."""
    deadline = time.monotonic() + seconds
    while not check():
        if time.monotonic() > deadline:
            return False
        time.sleep(0.05)
    return True
