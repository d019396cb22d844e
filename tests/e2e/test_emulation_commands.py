"""Window geometry and states, geolocation, network conditions and
permissions, through Selenium against the real browser."""

import pytest
from selenium.common.exceptions import InvalidArgumentException
from selenium.webdriver.remote.command import Command

from page_server import serve_pages
from session_helpers import navigate, open_session

PAGE = "<!DOCTYPE html><title>emulation</title><p>emulation</p>"


@pytest.fixture
def base_url():
    with serve_pages({"/page.html": PAGE}) as base:
        yield base


@pytest.fixture
def session(session_driver, machine, base_url):
    """A session on a page of 127.0.0.1; quit, with nothing left, after."""
    browser = open_session(session_driver)
    navigate(browser, base_url + "/page.html")
    yield browser
    browser.quit()
    assert machine.leftovers() == ([], [])


def page_value(session, expression):
    """What `expression` gives in the page, a promise once it settles."""
    reply = session.execute("sendCommandAndGetResult", {
        "cmd": "Runtime.evaluate",
        "params": {"expression": expression, "awaitPromise": True, "returnByValue": True}})
    return reply["value"]["result"].get("value")


def vendor(driver, session, method, path, body=None):
    return driver.json(method, f"/session/{session.session_id}/{path}", body)


def window_state(session):
    reply = session.execute("sendCommandAndGetResult", {"cmd": "Browser.getWindowForTarget", "params": {}})
    return reply["value"]["bounds"]["windowState"]


def test_the_window_rect_is_set_and_read_as_the_browser_answers(session):
    answered = session.set_window_rect(x=30, y=40, width=620, height=510)
    assert answered == session.get_window_rect()
    assert (answered["width"], answered["height"]) == (620, 510)
    assert page_value(session, "[window.outerWidth, window.outerHeight]") == [620, 510]

    # Only complete pairs are sent: a lone width changes nothing.
    assert session.execute(Command.SET_WINDOW_RECT, {"width": 300})["value"] == answered

    # A size beyond what the browser allows comes back as the browser made it.
    huge = session.set_window_rect(width=100000, height=100000)
    assert huge == session.get_window_rect()
    assert page_value(session, "[window.outerWidth, window.outerHeight]") == [
        huge["width"], huge["height"]]

    for bad in ({"width": -1, "height": 100}, {"x": "10", "y": 0}, {"x": 2 ** 31, "y": 0}):
        with pytest.raises(InvalidArgumentException):
            session.execute(Command.SET_WINDOW_RECT, bad)


def test_maximise_minimise_and_fullscreen_leave_their_window_states(session):
    for command, state in ((Command.W3C_MAXIMIZE_WINDOW, "maximized"),
                           (Command.MINIMIZE_WINDOW, "minimized"),
                           (Command.FULLSCREEN_WINDOW, "fullscreen")):
        rect = session.execute(command)["value"]
        assert rect == session.get_window_rect(), command
        assert window_state(session) == state, command

    session.set_window_rect(width=500, height=400)
    assert window_state(session) == "normal"


def test_the_page_reads_the_overridden_geolocation(session_driver, session):
    status, reply = vendor(session_driver, session, "POST", "permissions",
                           {"descriptor": {"name": "geolocation"}, "state": "granted"})
    assert status == 200, reply
    status, reply = vendor(session_driver, session, "POST", "location",
                           {"location": {"latitude": 51.5, "longitude": -0.12, "accuracy": 7}})
    assert status == 200, reply
    position = page_value(session, """new Promise(done => navigator.geolocation.getCurrentPosition(
        p => done([p.coords.latitude, p.coords.longitude, p.coords.accuracy]),
        e => done("error " + e.code + " " + e.message)))""")
    assert position == [51.5, -0.12, 7]


def test_network_conditions_are_applied_read_back_and_removed(session_driver, session, base_url):
    fetch = f"fetch('{base_url}/page.html').then(r => r.status, e => 'failed')"

    status, reply = vendor(session_driver, session, "POST", "ostrel/network_conditions",
                           {"network_conditions": {"offline": True, "latency": 20, "throughput": 1000}})
    assert status == 200, reply
    status, reply = vendor(session_driver, session, "GET", "ostrel/network_conditions")
    assert reply["value"] == {"offline": True, "latency": 20, "download_throughput": 1000,
                              "upload_throughput": 1000}
    assert page_value(session, "navigator.onLine") is False
    assert page_value(session, fetch) == "failed"

    status, reply = vendor(session_driver, session, "POST", "ostrel/network_conditions",
                           {"network_conditions": {"latency": 5}})
    assert status == 400 and reply["value"]["error"] == "invalid argument"

    status, reply = vendor(session_driver, session, "DELETE", "ostrel/network_conditions")
    assert status == 200, reply
    assert page_value(session, fetch) == 200
    status, reply = vendor(session_driver, session, "GET", "ostrel/network_conditions")
    assert "network conditions must be set before it can be retrieved" in reply["value"]["message"]


def test_a_permission_set_is_what_the_page_queries(session_driver, session):
    query = "navigator.permissions.query({name: 'geolocation'}).then(p => p.state)"
    for state in ("granted", "denied", "prompt"):
        status, reply = vendor(session_driver, session, "POST", "permissions",
                               {"descriptor": {"name": "geolocation"}, "state": state})
        assert status == 200, reply
        assert page_value(session, query) == state

    status, reply = vendor(session_driver, session, "POST", "permissions",
                           {"descriptor": {"name": "geolocation"}, "state": "allowed"})
    assert status == 400
    assert reply["value"]["message"].startswith("invalid argument: unrecognized permission state")
    assert page_value(session, query) == "prompt"
