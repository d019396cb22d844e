"""Timeouts, logs, file upload, time zone and network emulation of a real
session."""

import base64
import io
import json
import os
import zipfile

import pytest
from selenium.common.exceptions import WebDriverException

from page_server import serve_pages
from session_helpers import evaluate, legacy_session, navigate, open_session


def zip_of(files):
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as zipped:
        for name, contents in files.items():
            zipped.writestr(name, contents)
    return base64.b64encode(archive.getvalue()).decode()


def test_timeouts_are_set_and_read_back(session_driver):
    session = open_session(session_driver)
    try:
        session.implicitly_wait(1.5)
        session.set_script_timeout(4)
        session.set_page_load_timeout(60)
        assert session.execute("getTimeouts")["value"] == {"implicit": 1500, "script": 4000, "pageLoad": 60000}

        # A null script timeout means no limit.
        session.execute("setTimeouts", {"script": None})
        assert session.execute("getTimeouts")["value"]["script"] is None

        for refused in ({"implicit": -1}, {"pageLoad": 1.5}, {"implicit": None}):
            with pytest.raises(WebDriverException, match="invalid argument"):
                session.execute("setTimeouts", refused)
        assert session.execute("getTimeouts")["value"] == {"implicit": 1500, "script": None, "pageLoad": 60000}
    finally:
        session.quit()


def test_console_messages_reach_the_browser_log_with_their_levels(session_driver):
    session = open_session(session_driver, {"tesk:loggingPrefs": {"browser": "ALL"}})
    try:
        assert "browser" in session.log_types
        evaluate(session, "console.info('an info'); console.warn('a warning'); console.error('an error')")
        entries = session.get_log("browser")
        levels = {}
        for entry in entries:
            assert entry["source"] == "console-api"
            for text in ("an info", "a warning", "an error"):
                if text in entry["message"]:
                    levels[text] = entry["level"]
        assert levels == {"an info": "INFO", "a warning": "WARNING", "an error": "SEVERE"}
        # That batch was taken.
        assert session.get_log("browser") == []
    finally:
        session.quit()


def test_the_performance_log_shows_a_navigation(session_driver):
    session = open_session(session_driver, {"tesk:loggingPrefs": {"performance": "ALL"}})
    try:
        with serve_pages({"/page": "<title>perf</title><p>hello</p>"}) as base:
            navigate(session, base + "/page")
            session.execute("getTimeouts")  # waits for the load
            messages = [json.loads(entry["message"])["message"] for entry in session.get_log("performance")]
        requested = [message["params"]["request"]["url"] for message in messages
                     if message["method"] == "Network.requestWillBeSent"]
        assert base + "/page" in requested
        assert any(message["method"] == "Page.frameNavigated" for message in messages)
    finally:
        session.quit()


def test_an_uploaded_file_lands_in_the_sessions_temporary_directory(session_driver, machine):
    session = open_session(session_driver)
    try:
        path = session.execute("uploadFile", {"file": zip_of({"report.txt": "uploaded contents"})})["value"]
        assert os.path.basename(path) == "report.txt"
        assert os.path.realpath(path).startswith(os.path.realpath(machine.tmp_dir) + os.sep)
        with open(path) as uploaded:
            assert uploaded.read() == "uploaded contents"

        with pytest.raises(WebDriverException, match="unable to unzip 'file'"):
            session.execute("uploadFile", {"file": zip_of({"a.txt": "a", "b.txt": "b"})})
    finally:
        session.quit()
    # The session's temporary directory went with the session.
    assert not os.path.exists(path)


def test_a_time_zone_is_applied_to_the_page_and_an_unknown_one_refused(session_driver):
    session = open_session(session_driver)
    try:
        # Refused while no override is set: over an override the browser
        # ignores an unknown id.
        own_zone = evaluate(session, "Intl.DateTimeFormat().resolvedOptions().timeZone")
        with pytest.raises(WebDriverException, match="Invalid timezone id"):
            session.execute("setTimeZone", {"time_zone": "Mars/Olympus_Mons"})
        assert evaluate(session, "Intl.DateTimeFormat().resolvedOptions().timeZone") == own_zone

        session.execute("setTimeZone", {"time_zone": "Asia/Tokyo"})
        assert evaluate(session, "Intl.DateTimeFormat().resolvedOptions().timeZone") == "Asia/Tokyo"
        assert evaluate(session, "new Date(0).getTimezoneOffset()") == -540
    finally:
        session.quit()


def test_a_legacy_network_connection_sets_the_network_conditions(session_driver):
    # The emulation is offered beside mobile emulation.
    mobile = {"mobileEmulation": {"deviceMetrics": {"width": 360, "height": 640, "pixelRatio": 2}}}
    with legacy_session(session_driver, {"networkConnectionEnabled": True}, mobile) as legacy:
        assert legacy.value("GET", "network_connection") == 6
        assert legacy.value("POST", "network_connection", {"parameters": {"type": 6}}) == 6
        assert legacy.value("GET", "ostrel/network_conditions") == {
            "offline": False, "latency": 2, "download_throughput": 31457280, "upload_throughput": 31457280}
        # Bit 4 alone is none of the connection types: offline.
        legacy.value("POST", "network_connection", {"parameters": {"type": 4}})
        assert legacy.value("GET", "ostrel/network_conditions")["offline"] is True
        assert legacy.value("GET", "network_connection") == 4


def test_network_connection_needs_to_be_asked_for(session_driver):
    with legacy_session(session_driver) as legacy:
        reply = legacy.command("POST", "network_connection", {"parameters": {"type": 6}})
        assert reply["status"] == 13
        assert "network connection must be enabled" in reply["value"]["message"]
