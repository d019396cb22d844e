"""The alert commands of a real session."""

import pytest
from selenium.common.exceptions import NoAlertPresentException, UnexpectedAlertPresentException
from selenium.webdriver.support.ui import WebDriverWait

from page_server import PageServer
from session_helpers import open_session

# Opens an alert a little after it loads, by then maybe on its way out.
LATE_ALERT_PAGE = """<!DOCTYPE html><title>Late</title>
<script>setTimeout(() => alert("late"), Number(location.search.slice(1)));</script>"""


@pytest.fixture
def session(session_driver):
    session = open_session(session_driver)
    yield session
    session.quit()


def test_no_alert_open(session_driver, session):
    status, reply = session_driver.json("GET", f"/session/{session.session_id}/alert")
    assert (status, reply["value"]) == (200, False)
    with pytest.raises(NoAlertPresentException):
        session.switch_to.alert.text
    with pytest.raises(NoAlertPresentException):
        session.switch_to.alert.accept()


def _arrives(browser, url, title):
    """Navigates to `url`; true once its page is there. A report of the late
    alert counts as not there yet."""
    try:
        browser.get(url)
        return browser.title == title
    except UnexpectedAlertPresentException as reported:
        assert reported.alert_text == "late"
        return False


@pytest.mark.parametrize("behavior", ["accept", "dismiss and notify"])
def test_an_alert_left_behind_by_a_navigation_does_not_outlive_its_page(session_driver, behavior):
    pages = PageServer({"/late.html": LATE_ALERT_PAGE, "/next.html": "<title>Next</title>"})
    browser = open_session(session_driver, {"unhandledPromptBehavior": behavior, "timeouts": {"pageLoad": 5000}})
    # Elsewhere: the next page is of another site than the late one.
    next_page = pages.url("/next.html", host="localhost")
    try:
        for delay in range(0, 100, 10):
            browser.get(pages.url(f"/late.html?{delay}"))
            # The alert may be reported on its way out (as the navigation
            # wait meets it, and as the behaviour answers it); it is never
            # anything but this one, and the client then gets where it goes.
            WebDriverWait(browser, 5).until(lambda b: _arrives(b, next_page, "Next"))
        assert browser.execute_script("return document.title") == "Next"
        browser.switch_to.new_window("tab")
        browser.close()
        browser.switch_to.window(browser.window_handles[0])
        with pytest.raises(NoAlertPresentException):
            browser.switch_to.alert.dismiss()
        browser.get(next_page + "?again")
        assert browser.title == "Next"
    finally:
        browser.quit()
        pages.stop()
