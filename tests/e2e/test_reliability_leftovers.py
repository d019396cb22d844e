"""Nothing of a session outlives it: not when a command is stuck while the
driver is told to end or the session is deleted, not when the client of a new
session leaves before its answer, and not, for its browser, when the driver is
killed outright."""

import glob
import json
import os
import shutil
import signal
import socket
import threading
import time

import pytest

from conftest import Driver, session_capabilities, write_launcher
from session_helpers import DRIVER_ENDINGS, open_session
from waiting import eventually

# Long enough that only the driver can end the wait within the test.
STUCK_SCRIPT_TIMEOUT = 120
# What "within a few seconds" allows, on a loaded machine.
PROMPT = 15


def _carries(pid, profile):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return f"--user-data-dir={profile}".encode() in cmdline.read().split(b"\0")
    except OSError:
        return False


def _processes_of(machine, profile):
    return [pid for pid in machine.browser_processes() if _carries(pid, profile)]


class StuckCommand:
    """An async script that never calls back, waiting out a long script
    timeout on a thread of its own."""

    def __init__(self, session):
        session.set_script_timeout(STUCK_SCRIPT_TIMEOUT)
        self.thread = threading.Thread(target=self._run, args=(session,), daemon=True)
        self.thread.start()
        time.sleep(1)  # the script is running in the page by then
        assert self.thread.is_alive()

    def _run(self, session):
        try:
            session.execute_async_script("/* never calls back */")
        except Exception:  # the browser it waited on is gone
            pass

    def join(self):
        self.thread.join(PROMPT)
        assert not self.thread.is_alive(), "the stuck command never answered"


@pytest.mark.parametrize("end", DRIVER_ENDINGS)
def test_the_driver_ends_promptly_while_a_command_is_stuck(session_driver, machine, end):
    session = open_session(session_driver)
    profile = session.capabilities["velmora"]["userDataDir"]
    stuck = StuckCommand(session)

    started = time.monotonic()
    end(session_driver)
    assert session_driver.process.wait(PROMPT) == 0
    assert time.monotonic() - started < PROMPT
    stuck.join()
    assert not os.path.exists(profile)
    assert _processes_of(machine, profile) == []


def test_deleting_a_session_whose_command_is_stuck_ends_it_promptly(session_driver, machine):
    session = open_session(session_driver)
    profile = session.capabilities["velmora"]["userDataDir"]
    stuck = StuckCommand(session)

    started = time.monotonic()
    status, reply = session_driver.json("DELETE", f"/session/{session.session_id}")
    assert status == 200, reply
    assert time.monotonic() - started < PROMPT
    # Gone by the time the DELETE is answered.
    assert _processes_of(machine, profile) == []
    assert not os.path.exists(profile)
    stuck.join()
    status, reply = session_driver.json("GET", "/sessions")
    assert status == 200 and reply["value"] == []


def test_an_abandoned_new_session_is_quit(session_driver, machine):
    body = json.dumps({"capabilities": {"alwaysMatch": session_capabilities()}}).encode()
    with socket.create_connection(("127.0.0.1", session_driver.port)) as client:
        client.sendall(b"POST /session HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                       b"Content-Length: " + str(len(body)).encode() + b"\r\n\r\n" + body)
    # The browser starts for the session, and goes once its answer finds no
    # one to take it.
    assert eventually(lambda: machine.browser_processes() != [], PROMPT), "no browser was started"
    assert eventually(lambda: machine.browser_processes() == [], PROMPT), "the browser stayed up"
    status, reply = session_driver.json("GET", "/sessions")
    assert status == 200 and reply["value"] == []


def _direct_launcher(machine):
    """A "velmora" launcher that execs the browser with nothing between: the
    browser ends with the driver only if the driver makes it."""
    browser = os.environ.get("VELMORA_TEST_BROWSER") or shutil.which("chromium")
    bin_dir = os.path.join(os.path.dirname(machine.tmp_dir), "direct-bin")
    os.makedirs(bin_dir)
    write_launcher(os.path.join(bin_dir, "velmora"), browser)
    env = machine.environment()
    env["PATH"] = bin_dir + os.pathsep + env["PATH"]
    return env


def test_a_killed_driver_takes_its_browsers_along_but_not_a_detached_one(driver_binary, machine):
    driver = Driver(driver_binary, "--disable-build-check", env=_direct_launcher(machine))
    try:
        ended = open_session(driver)
        kept = open_session(driver, vendor_options={"detach": True})
        ended_profile = ended.capabilities["velmora"]["userDataDir"]
        kept_profile = kept.capabilities["velmora"]["userDataDir"]
        assert _processes_of(machine, ended_profile) and _processes_of(machine, kept_profile)

        driver.process.send_signal(signal.SIGKILL)
        driver.process.wait(PROMPT)
        assert eventually(lambda: _processes_of(machine, ended_profile) == [], PROMPT)
        # Nothing is left to delete the profiles of a killed driver.
        assert os.path.isdir(ended_profile)
        time.sleep(1)
        assert _processes_of(machine, kept_profile)
    finally:
        driver.stop()
        # The test ends the browser it asked to keep, and removes what a
        # killed driver leaves.
        for pid in machine.browser_processes():
            os.kill(pid, signal.SIGKILL)
        eventually(lambda: machine.browser_processes() == [], PROMPT)
        for leftover in glob.glob(os.path.join(machine.tmp_dir, "*")):
            shutil.rmtree(leftover, ignore_errors=True)
