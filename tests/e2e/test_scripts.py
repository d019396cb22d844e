"""Running the client's scripts: their values, element references, errors and
the script timeout."""

import time

import pytest
from selenium.common.exceptions import (JavascriptException, StaleElementReferenceException,
                                        TimeoutException)
from selenium.webdriver.remote.webelement import WebElement

from served_site import site_server
from session_helpers import open_session


@pytest.fixture
def site():
    served = site_server()
    yield served
    served.stop()


@pytest.fixture
def session(session_driver, site):
    browser = open_session(session_driver, {"timeouts": {"script": 500}})
    browser.get(site.url("/one"))
    yield browser
    browser.quit()


@pytest.mark.parametrize("script, value", [
    ("return null", None),
    ("return true", True),
    ("return 42", 42),
    ("return 1.5", 1.5),
    ("return 'text'", "text"),
    ("return [1, 'a', [null]]", [1, "a", [None]]),
    ("return {a: 1, b: {c: 'd'}}", {"a": 1, "b": {"c": "d"}}),
    ("return arguments[0] + arguments[1].n", 3),
    ("return 7 // a line comment at the end", 7),
])
def test_a_script_returns_each_kind_of_value(session, script, value):
    assert session.execute_script(script, 1, {"n": 2}) == value


def test_elements_go_to_and_from_scripts_and_go_stale_with_their_page(session, site):
    paragraph = session.execute_script("return document.getElementById('p')")
    assert isinstance(paragraph, WebElement)
    assert session.execute_script("return arguments[0].textContent", paragraph) == "one"
    session.get(site.url("/two"))
    with pytest.raises(StaleElementReferenceException):
        session.execute_script("return arguments[0].textContent", paragraph)


def test_a_thrown_error_reaches_the_client(session):
    with pytest.raises(JavascriptException, match="broken"):
        session.execute_script("throw new Error('broken')")
    with pytest.raises(JavascriptException, match="broken"):
        session.execute_async_script("throw new Error('broken')")


def test_an_async_script_answers_through_its_callback_or_times_out(session):
    assert session.execute_async_script(
        "const done = arguments[arguments.length - 1]; setTimeout(() => done(arguments[0] * 2), 50)", 21) == 42
    with pytest.raises(TimeoutException):
        session.execute_async_script("/* never calls back */")
    with pytest.raises(TimeoutException):
        session.execute_script("return new Promise(() => {})")
    # The window still answers after its scripts timed out.
    assert session.execute_script("return document.title") == "One"


@pytest.mark.parametrize("path, script", [
    ("/execute/async", "/* never calls back */"),
    ("/execute/sync", "return new Promise(() => {})"),
    ("/execute/sync", "while (true) {}"),
])
def test_a_script_past_the_script_timeout_answers_script_timeout(session_driver, session, path, script):
    session.set_script_timeout(1)
    started = time.monotonic()
    status, reply = session_driver.json("POST", f"/session/{session.session_id}{path}",
                                        {"script": script, "args": []})
    assert time.monotonic() - started < 5
    assert (status, reply["value"]["error"]) == (500, "script timeout"), reply
