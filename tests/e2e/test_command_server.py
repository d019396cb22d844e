"""The driver as its clients meet it: plain HTTP and Selenium's Python client."""

import pytest
from selenium import webdriver
from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.options import ArgOptions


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


def test_an_unknown_session_answers_invalid_session_id(driver):
    status, reply = driver.json("GET", "/session/0123456789abcdef0123456789abcdef/url")
    assert status == 200
    assert reply["status"] == 6


def test_selenium_reads_the_refusal_of_a_new_session(driver):
    options = ArgOptions()
    options.set_capability("browserName", "velmora")
    options.set_capability("tesk:halvexOptions", {"w3c": True, "binary": "/nonexistent/velmora"})
    with pytest.raises(WebDriverException, match="no velmora binary at /nonexistent/velmora"):
        webdriver.Remote(command_executor=driver.url, options=options)
    # The refused session left nothing behind.
    status, reply = driver.json("GET", "/sessions")
    assert reply["value"] == []


def test_shutdown_answers_then_the_driver_exits(driver):
    status, reply = driver.json("GET", "/shutdown")
    assert status == 200
    assert reply["status"] == 0
    assert driver.process.wait(10) == 0
