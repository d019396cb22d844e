"""The DevTools pass-through, legacy typing and the legacy storage commands
against a real page."""

import pytest
from selenium.common.exceptions import WebDriverException

from page_server import serve_pages
from session_helpers import evaluate, legacy_session, navigate, open_session

PAGE = "<title>storage</title><input id='field'>"


def test_runtime_evaluate_passes_through_and_an_unknown_method_is_refused(session_driver):
    session = open_session(session_driver)
    try:
        answer = session.execute("sendCommandAndGetResult", {
            "cmd": "Runtime.evaluate", "params": {"expression": "6 * 7", "returnByValue": True}})["value"]
        assert answer["result"] == {"type": "number", "value": 42, "description": "42"}

        for command in ("sendCommand", "sendCommandAndGetResult"):
            with pytest.raises(WebDriverException, match="'No.suchMethod' wasn't found"):
                session.execute(command, {"cmd": "No.suchMethod", "params": {}})
        with pytest.raises(WebDriverException, match="params not passed"):
            session.execute("sendCommand", {"cmd": "Page.enable"})
    finally:
        session.quit()


def test_storage_commands_in_the_legacy_dialect(session_driver):
    with serve_pages({"/": PAGE}) as base, legacy_session(session_driver) as legacy:
        legacy.navigate(base + "/")
        for storage in ("local_storage", "session_storage"):
            assert legacy.value("GET", storage) == []
            # Quotes and script text stay data.
            legacy.value("POST", storage, {"key": "it's", "value": "'); throw 1; //"})
            legacy.value("POST", storage, {"key": "plain", "value": "v"})
            assert sorted(legacy.value("GET", storage)) == ["it's", "plain"]
            assert legacy.value("GET", f"{storage}/key/it%27s") == "'); throw 1; //"
            assert legacy.value("GET", f"{storage}/size") == 2
            legacy.value("DELETE", f"{storage}/key/plain")
            assert legacy.value("GET", f"{storage}/key/plain") is None
            assert legacy.value("GET", f"{storage}/size") == 1
            legacy.value("DELETE", storage)
            assert legacy.value("GET", f"{storage}/size") == 0

        # Each name reaches its own storage object.
        legacy.value("POST", "local_storage", {"key": "only", "value": "local"})
        assert legacy.value("GET", "session_storage") == []

        reply = legacy.command("POST", "local_storage", {"key": "k"})
        assert reply["status"] == 61
        assert "'value' must be a string" in reply["value"]["message"]


def test_legacy_keys_keep_a_modifier_for_the_next_command(session_driver):
    with serve_pages({"/": PAGE}) as base, legacy_session(session_driver) as legacy:
        legacy.navigate(base + "/")
        legacy.evaluate("document.getElementById('field').focus()")
        legacy.value("POST", "keys", {"value": ["\ue008"]})  # Shift
        legacy.value("POST", "keys", {"value": ["ab"]})
        assert legacy.evaluate("document.getElementById('field').value") == "AB"


def test_the_active_element_is_the_focused_one(session_driver):
    from selenium.webdriver.common.by import By

    session = open_session(session_driver)
    try:
        with serve_pages({"/": PAGE}) as base:
            navigate(session, base + "/")
            field = session.find_element(By.ID, "field")
            assert session.switch_to.active_element != field
            evaluate(session, "document.getElementById('field').focus()")
            assert session.switch_to.active_element == field
    finally:
        session.quit()
