"""Ending the driver ends every browser it started: by "shutdown", SIGTERM or
SIGINT alike, and only a detached browser stays."""

import glob
import os
import shutil
import signal

import pytest

from session_helpers import DRIVER_ENDINGS, open_session


@pytest.mark.parametrize("end", DRIVER_ENDINGS)
def test_ending_the_driver_quits_every_session_s_browser(session_driver, machine, end):
    sessions = [open_session(session_driver) for _ in range(3)]
    assert all(session.current_window_handle for session in sessions)
    assert len(machine.browser_processes()) >= 3

    end(session_driver)
    assert session_driver.process.wait(30) == 0
    assert machine.leftovers() == ([], [])


def _command_line(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            return cmdline.read()
    except OSError:
        return b""


def test_a_detached_browser_outlives_the_driver_and_the_others_do_not(session_driver, machine):
    kept = open_session(session_driver, vendor_options={"detach": True})
    ended = open_session(session_driver)
    kept_profile = kept.capabilities["velmora"]["userDataDir"]
    ended_profile = ended.capabilities["velmora"]["userDataDir"]

    session_driver.process.send_signal(signal.SIGTERM)
    assert session_driver.process.wait(30) == 0
    assert not os.path.exists(ended_profile)
    processes = machine.browser_processes()
    assert processes
    assert all(kept_profile.encode() in _command_line(pid) for pid in processes)
    assert os.path.isdir(kept_profile)

    # The test ends the browser it asked to keep, and removes what it kept.
    for pid in processes:
        os.kill(pid, signal.SIGKILL)
    for pattern in (".Velmora.*", "org.chromium.Chromium.*"):
        for left in glob.glob(os.path.join(machine.tmp_dir, pattern)):
            shutil.rmtree(left)
