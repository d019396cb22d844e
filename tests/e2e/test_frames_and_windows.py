"""Switching frames and opening windows and tabs."""

import pytest
from selenium.common.exceptions import NoSuchFrameException
from selenium.webdriver.common.by import By

from served_site import site_server
from session_helpers import open_session


@pytest.fixture
def site():
    served = site_server()
    yield served
    served.stop()


@pytest.fixture
def session(session_driver, site):
    browser = open_session(session_driver)
    browser.get(site.url("/frames"))
    yield browser
    browser.quit()


def _document_title(browser):
    return browser.execute_script("return document.title")


def test_frames_by_index_name_and_element_and_back_up(session):
    session.switch_to.frame(1)
    assert _document_title(session) == "Two"
    session.switch_to.default_content()

    session.switch_to.frame("first")
    assert _document_title(session) == "Inner"
    session.switch_to.frame(session.find_element(By.TAG_NAME, "iframe"))
    assert _document_title(session) == "One"
    session.switch_to.parent_frame()
    assert _document_title(session) == "Inner"
    session.switch_to.parent_frame()
    assert _document_title(session) == "Frames"
    # At the top, the parent is the top.
    session.switch_to.parent_frame()
    assert _document_title(session) == "Frames"

    session.switch_to.frame(0)
    session.switch_to.frame(0)
    session.switch_to.default_content()
    assert _document_title(session) == "Frames"


def test_a_frame_that_is_not_there_leaves_the_current_one(session):
    session.switch_to.frame(0)
    with pytest.raises(NoSuchFrameException):
        session.switch_to.frame(5)
    with pytest.raises(NoSuchFrameException):
        session.switch_to.frame(session.find_element(By.ID, "inner"))
    assert _document_title(session) == "Inner"


def test_a_navigation_leaves_the_frame(session, site):
    session.switch_to.frame(0)
    session.get(site.url("/one"))
    assert _document_title(session) == "One"


@pytest.mark.parametrize("kind", ["tab", "window"])
def test_a_new_window_or_tab_opens_beside_the_current_one(session, kind):
    first = session.current_window_handle
    opened = session.execute("newWindow", {"type": kind})["value"]
    assert opened["type"] == kind
    assert opened["handle"] != first
    assert set(session.window_handles) == {first, opened["handle"]}
    assert session.current_window_handle == first
    session.switch_to.window(opened["handle"])
    assert session.current_url == "about:blank"
