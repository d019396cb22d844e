"""The driver as its clients meet it: plain HTTP and Selenium's Python client."""

import asyncio
import json

import pytest
import websockets
from selenium.common.exceptions import InvalidSessionIdException, WebDriverException
from selenium.webdriver.remote.command import Command
from selenium.webdriver.remote.errorhandler import ErrorHandler
from selenium.webdriver.remote.remote_connection import RemoteConnection

from conftest import session_capabilities
from session_helpers import open_session


def test_status_is_answered_in_the_legacy_envelope(driver):
    status, reply = driver.json("GET", "/status")
    assert status == 200
    assert reply["status"] == 0
    assert reply["value"]["ready"] is True
    assert reply["value"]["build"]["version"].startswith("94.")


def test_an_unknown_path_is_refused_with_its_name(driver):
    status, headers, text = driver.request("GET", "/no/such/command")
    assert status == 404
    assert text == "unknown command: no/such/command"


def test_a_foreign_host_header_is_refused(driver):
    status, _, text = driver.request("GET", "/status", headers={"Host": "example.com"})
    assert status == 500
    assert text == "Host header or origin header is specified and is not whitelisted or localhost."


UNKNOWN_SESSION = "0123456789abcdef0123456789abcdef"


def test_an_unknown_session_answers_invalid_session_id_in_both_dialects(driver):
    for method, path in [("GET", f"/session/{UNKNOWN_SESSION}/url"), ("POST", f"/session/{UNKNOWN_SESSION}/url")]:
        status, headers, text = driver.request(method, path, body="{}")
        reply = json.loads(text)
        assert status == 404, (method, text)
        assert reply["sessionId"] == UNKNOWN_SESSION
        assert reply["status"] == 6
        assert (reply["error"], reply["message"]) == ("invalid session id", "invalid session id")
        assert reply["value"]["error"] == "invalid session id"
        assert reply["value"]["message"] == "invalid session id"
        assert "stacktrace" in reply["value"]
    # Deleting it is still a success.
    assert driver.json("DELETE", f"/session/{UNKNOWN_SESSION}") == (
        200, {"sessionId": UNKNOWN_SESSION, "status": 0, "value": None})


def test_selenium_reads_an_unknown_session_as_invalid_session_id(driver):
    connection = RemoteConnection(driver.url)
    response = connection.execute(Command.GET_TITLE, {"sessionId": UNKNOWN_SESSION})
    with pytest.raises(InvalidSessionIdException, match="invalid session id"):
        ErrorHandler().check_response(response)


def test_selenium_reads_the_refusal_of_a_new_session(driver):
    with pytest.raises(WebDriverException, match="no velmora binary at /nonexistent/velmora"):
        open_session(driver, vendor_options={"binary": "/nonexistent/velmora"})
    # The refused session left nothing behind.
    status, reply = driver.json("GET", "/sessions")
    assert reply["value"] == []


def test_shutdown_answers_then_the_driver_exits(driver):
    status, reply = driver.json("GET", "/shutdown")
    assert status == 200
    assert reply["status"] == 0
    assert driver.process.wait(10) == 0


def test_the_session_websocket_answers_each_message_as_an_unknown_command(session_driver):
    status, reply = session_driver.json("POST", "/session", {
        "capabilities": {"alwaysMatch": {**session_capabilities(), "webSocketUrl": True}}})
    assert status == 200, reply
    session_id = reply["value"]["sessionId"]
    url = reply["value"]["capabilities"]["webSocketUrl"]

    async def exchange():
        async with websockets.connect(url, open_timeout=5, close_timeout=1) as channel:
            answers = []
            for message in ['{"id": 1, "method": "session.subscribe", "params": {"events": []}}', "not json"]:
                await channel.send(message)
                answers.append(json.loads(await asyncio.wait_for(channel.recv(), timeout=1)))
            return answers

    try:
        first, second = asyncio.run(exchange())
    finally:
        session_driver.json("DELETE", f"/session/{session_id}")
    assert (first["type"], first["id"], first["error"]) == ("error", 1, "unknown command")
    assert "session.subscribe" in first["message"]
    assert (second["type"], second["id"], second["error"]) == ("error", None, "unknown command")
