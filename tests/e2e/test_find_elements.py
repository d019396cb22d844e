"""Finding elements as Selenium's users do, on the session's first page: the
window searches, the implicit wait, and bad locators and selectors."""

import pytest
from selenium.common.exceptions import InvalidSelectorException, NoSuchElementException
from selenium.webdriver.common.by import By

from session_helpers import open_session


@pytest.fixture
def browser(session_driver):
    session = open_session(session_driver)
    try:
        yield session
    finally:
        session.quit()


def test_window_searches_answer_references_and_misses_after_the_implicit_wait(browser):
    bodies = browser.find_elements(By.TAG_NAME, "body")
    assert len(bodies) == 1
    assert browser.find_element(By.XPATH, "//body") == bodies[0]
    browser.implicitly_wait(0.3)
    with pytest.raises(NoSuchElementException,
                       match=r'Unable to locate element: \{"method":"css selector","selector":"#never"\}'):
        browser.find_element(By.CSS_SELECTOR, "#never")
    assert browser.find_elements(By.CSS_SELECTOR, "#never") == []


def test_bad_selectors_and_locators_are_refused(browser, session_driver):
    with pytest.raises(InvalidSelectorException):
        browser.find_element(By.CSS_SELECTOR, "p[[")
    with pytest.raises(InvalidSelectorException):
        browser.find_elements(By.XPATH, "//p[")
    # W3C sessions know five strategies; Selenium itself never sends "id".
    status, reply = session_driver.json("POST", f"/session/{browser.session_id}/element",
                                        {"using": "id", "value": "p1"})
    assert status == 400
    assert reply["value"]["error"] == "invalid argument"
    assert reply["value"]["message"].startswith("invalid argument: invalid locator\n")
