"""Eight sessions at once under a steady stream of commands, while another
client asks for the status: every answer right, and afterwards the driver
holds no more threads or descriptors than before."""

import os
import threading
import time

from selenium.webdriver.common.by import By

from served_site import site_server
from session_helpers import open_session

SESSIONS = 8
ROUNDS = 60  # five commands a round


def _counts(pid):
    return len(os.listdir(f"/proc/{pid}/task")), len(os.listdir(f"/proc/{pid}/fd"))


def _settled_counts(pid, expected, wait=10):
    deadline = time.monotonic() + wait
    while True:
        counts = _counts(pid)
        if counts <= expected or time.monotonic() > deadline:
            return counts
        time.sleep(0.2)


def _carriers(profile):
    """Processes that still name `profile` as their profile."""
    argument = f"--user-data-dir={profile}".encode()
    found = []
    for pid in os.listdir("/proc"):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                if argument in cmdline.read().split(b"\0"):
                    found.append(int(pid))
        except (OSError, ValueError):
            pass
    return found


def _quit_leaving_nothing(session):
    """Quits; by the answer, nothing carries the profile and it is gone."""
    profile = session.capabilities["velmora"]["userDataDir"]
    session.quit()
    assert _carriers(profile) == [], f"processes carry {profile} after DELETE"
    assert not os.path.exists(profile), f"{profile} remains after DELETE"


def _drive(driver, site, failures):
    try:
        session = open_session(driver)
        try:
            for round_number in range(ROUNDS):
                page = "/one" if round_number % 2 == 0 else "/two"
                session.get(site.url(page))
                assert session.title == ("One" if page == "/one" else "Two")
                element = session.find_element(By.ID, "p")
                assert session.execute_script("return arguments[0].textContent", element) == page[1:]
                assert session.execute_script("return arguments[0] * 2", round_number) == round_number * 2
                assert session.current_url == site.url(page)
        finally:
            _quit_leaving_nothing(session)
    except Exception as error:  # every failure is reported, not only the first
        failures.append(f"{type(error).__name__}: {str(error)[:300]}")


def test_eight_busy_sessions_answer_right_and_leave_no_thread_or_descriptor(session_driver, machine):
    site = site_server()
    pid = session_driver.process.pid
    # One session first, so that what the driver starts once for good (the
    # first session's lazily made threads) is in the baseline.
    warm_up = open_session(session_driver)
    _quit_leaving_nothing(warm_up)
    before = _settled_counts(pid, (0, 0), wait=1)

    failures = []
    workers = [threading.Thread(target=_drive, args=(session_driver, site, failures)) for _ in range(SESSIONS)]
    for worker in workers:
        worker.start()
    statuses = 0
    while any(worker.is_alive() for worker in workers):
        status, reply = session_driver.json("GET", "/status")
        assert status == 200 and reply["value"]["ready"] is True
        statuses += 1
    for worker in workers:
        worker.join()
    site.stop()

    assert failures == []
    assert statuses > 0
    assert machine.leftovers() == ([], [])
    assert _settled_counts(pid, before) == before
