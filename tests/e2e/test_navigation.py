"""Navigating a window as Selenium's users do: loading pages, going through
the history, reloading, and reading the URL, title and source."""

import contextlib
import socket

import pytest
from selenium.common.exceptions import TimeoutException, WebDriverException
from selenium.webdriver.support.ui import WebDriverWait

from page_server import PageServer
from served_site import site_server
from session_helpers import open_session

# Asks to confirm leaving once the user has typed into it.
LEAVE_PROMPT_PAGE = """<!DOCTYPE html><title>Leave</title><input id="field">
<script>addEventListener("beforeunload", (event) => { event.preventDefault(); event.returnValue = ""; });</script>"""


@pytest.fixture
def site():
    served = site_server()
    yield served
    served.stop()


@pytest.fixture
def session(session_driver):
    browser = open_session(session_driver)
    yield browser
    browser.quit()


@contextlib.contextmanager
def _refused_url():
    """A loopback URL that refuses connections: its port is bound and never
    listened on, so no test running beside this one can take it meanwhile."""
    with socket.socket() as bound:
        bound.bind(("127.0.0.1", 0))
        yield f"http://127.0.0.1:{bound.getsockname()[1]}/"


@pytest.mark.parametrize("strategy", ["normal", "eager", "none"])
def test_history_and_reload_under_each_page_load_strategy(session_driver, site, strategy):
    browser = open_session(session_driver, {"pageLoadStrategy": strategy})
    try:
        # Without waiting for the load, the new document may come a little later.
        def arrives_at(path, *titles):
            seen = []

            def arrived(b):
                seen[:] = [b.current_url, b.title]
                return seen[0] == site.url(path) and seen[1] in titles

            try:
                WebDriverWait(browser, 10).until(arrived)
            except TimeoutException:
                pytest.fail(f"waited 10 s for {path} titled one of {titles}; last saw {seen}")

        browser.get(site.url("/one"))
        arrives_at("/one", "One")
        browser.get(site.url("/counter"))
        arrives_at("/counter", "1")
        browser.back()
        arrives_at("/one", "One")
        browser.forward()
        # The browser may bring the first document back from its page cache
        # rather than load it again.
        arrives_at("/counter", "1", "2")
        reloaded_title = str(site.counter.loads + 1)
        browser.refresh()
        arrives_at("/counter", reloaded_title)

        browser.get(site.url("/late-image"))
        state = browser.execute_script("return document.readyState")
        if strategy == "normal":
            assert state == "complete"
        elif strategy == "eager":
            # The late image holds the load event back.
            assert state == "interactive"
    finally:
        browser.quit()


def test_back_with_no_earlier_page_stays(session, site):
    session.get(site.url("/one"))
    session.back()
    first_page = session.current_url
    assert first_page != site.url("/one")
    session.back()
    assert session.current_url == first_page


def test_a_refused_connection_is_the_browsers_network_error_and_the_session_goes_on(session, site):
    with _refused_url() as url, pytest.raises(WebDriverException, match="net::ERR_CONNECTION_REFUSED"):
        session.get(url)
    session.get(site.url("/one"))
    assert session.title == "One"


def test_a_url_that_is_not_a_string_is_an_invalid_argument(session, session_driver):
    status, reply = session_driver.json("POST", f"/session/{session.session_id}/url", {"url": 5})
    assert status == 400
    assert reply["value"]["error"] == "invalid argument"
    assert "'url' must be a string" in reply["value"]["message"]


def test_a_url_the_browser_cannot_load_is_refused(session, site):
    session.get(site.url("/one"))
    with pytest.raises(WebDriverException):
        session.get("no scheme at all")
    assert session.current_url == site.url("/one")


def test_title_is_the_top_documents_and_source_the_current_frames(session, site):
    session.get(site.url("/frames"))
    assert session.title == "Frames"
    assert "<iframe id=\"f1\"" in session.page_source
    session.switch_to.frame(0)
    assert session.title == "Frames"
    assert "<p id=\"inner\">inner</p>" in session.page_source
    assert session.current_url == site.url("/frames")


def test_navigation_leaves_a_page_that_asks_to_confirm_leaving(session):
    pages = PageServer({"/leave.html": LEAVE_PROMPT_PAGE, "/one.html": "<title>One</title>"})
    try:
        def type_into_the_page():
            assert session.title == "Leave"
            session.find_element("id", "field").send_keys("unsaved")
            session.execute_script("window.before_leaving = true")

        def arrived_at(path, title):
            assert (session.current_url, session.title) == (pages.url(path), title)
            assert session.execute_script("return window.before_leaving === undefined")

        session.get(pages.url("/one.html"))
        session.get(pages.url("/leave.html"))
        type_into_the_page()
        session.back()
        arrived_at("/one.html", "One")
        session.forward()
        type_into_the_page()
        session.refresh()
        arrived_at("/leave.html", "Leave")
        type_into_the_page()
        session.get(pages.url("/one.html"))
        arrived_at("/one.html", "One")
        session.back()
        session.back()
        session.forward()
        type_into_the_page()
        session.forward()
        arrived_at("/one.html", "One")
    finally:
        pages.stop()
