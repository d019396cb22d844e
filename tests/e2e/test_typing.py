"""Typing into elements through Selenium: text controls and an editable region
with Shift and special keys, the key events the page sees, and file inputs."""

import pytest
from selenium.common.exceptions import ElementNotInteractableException, InvalidArgumentException
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.remote.file_detector import UselessFileDetector

from page_server import serve_pages
from session_helpers import open_session

# The carets of the text controls start at the front, where focusing them
# leaves them, so that typing shows the driver moving them to the end.
PAGE = """<!DOCTYPE html>
<input id="input" value="x">
<textarea id="area">first line</textarea>
<div id="region" contenteditable="true"><b id="child">one</b> two</div>
<input id="hidden" style="display: none">
<input id="file" type="file">
<input id="files" type="file" multiple>
<input id="hidden-file" type="file" style="display: none">
<script>
  for (const control of document.querySelectorAll("#input, #area")) control.setSelectionRange(0, 0);
  window.seen = [];
  for (const type of ["keydown", "keyup"])
    document.addEventListener(type, e => seen.push([type, e.key, e.shiftKey]));
</script>"""


@pytest.fixture
def base_url():
    with serve_pages({"/typing.html": PAGE}) as base:
        yield base


def open_typing_page(session_driver, base_url, **capabilities):
    session = open_session(session_driver, capabilities)
    # The driver runs beside the browser: paths go to it as they are, not
    # uploaded first.
    session.file_detector = UselessFileDetector()
    session.get(base_url + "/typing.html")
    return session


@pytest.fixture
def browser(session_driver, base_url):
    session = open_typing_page(session_driver, base_url)
    yield session
    session.quit()


def page_value(browser, expression):
    return browser.execute_script("return " + expression)


def test_an_input_takes_shifted_and_special_keys_after_its_text(browser):
    browser.find_element(By.ID, "input").send_keys("ab", Keys.SHIFT, "cd", Keys.SHIFT, "e", Keys.BACK_SPACE,
                                                   Keys.ARROW_LEFT, "!")
    assert page_value(browser, "document.getElementById('input').value") == "xabC!D"


def test_the_page_sees_each_key_go_down_and_up_and_shift_released_at_the_end(browser):
    browser.find_element(By.ID, "area").send_keys("a", Keys.SHIFT, "b", Keys.ENTER)
    assert page_value(browser, "window.seen") == [
        ["keydown", "a", False], ["keyup", "a", False],
        ["keydown", "Shift", True],
        ["keydown", "B", True], ["keyup", "B", True],
        ["keydown", "Enter", True], ["keyup", "Enter", True],
        ["keyup", "Shift", False],
    ]
    assert page_value(browser, "document.getElementById('area').value") == "first lineaB\n"
    # The Shift of one command does not hold into the next.
    browser.find_element(By.ID, "area").send_keys("c")
    assert page_value(browser, "document.getElementById('area').value") == "first lineaB\nc"


def test_an_editable_region_takes_the_keys_after_the_childs_contents(browser):
    browser.find_element(By.ID, "child").send_keys("X", Keys.SHIFT, "y")
    assert page_value(browser, "document.getElementById('region').textContent") == "oneXY two"
    assert page_value(browser, "document.activeElement.id") == "region"


def test_a_hidden_input_is_not_interactable(browser):
    with pytest.raises(ElementNotInteractableException):
        browser.find_element(By.ID, "hidden").send_keys("x")
    assert page_value(browser, "window.seen") == []


def file_names(browser, element_id):
    return page_value(browser, f"Array.from(document.getElementById('{element_id}').files, f => f.name)")


def test_files_are_set_one_or_several(browser, tmp_path):
    first, second = tmp_path / "first.txt", tmp_path / "second.txt"
    first.write_text("1")
    second.write_text("2")
    browser.find_element(By.ID, "file").send_keys(str(first))
    assert file_names(browser, "file") == ["first.txt"]
    browser.find_element(By.ID, "files").send_keys(f"{first}\n{second}")
    assert file_names(browser, "files") == ["first.txt", "second.txt"]
    with pytest.raises(InvalidArgumentException, match="the element can not hold multiple files"):
        browser.find_element(By.ID, "file").send_keys(f"{first}\n{second}")
    with pytest.raises(InvalidArgumentException, match="File not found : " + str(tmp_path / "missing")):
        browser.find_element(By.ID, "file").send_keys(str(tmp_path / "missing"))
    # Without strict interactability a hidden file input takes files too.
    browser.find_element(By.ID, "hidden-file").send_keys(str(first))
    assert file_names(browser, "hidden-file") == ["first.txt"]
    assert page_value(browser, "window.seen") == []


def test_strict_interactability_refuses_a_hidden_file_input(session_driver, base_url, tmp_path):
    upload = tmp_path / "upload.txt"
    upload.write_text("1")
    session = open_typing_page(session_driver, base_url, strictFileInteractability=True)
    try:
        with pytest.raises(ElementNotInteractableException):
            session.find_element(By.ID, "hidden-file").send_keys(str(upload))
        assert file_names(session, "hidden-file") == []
        session.find_element(By.ID, "file").send_keys(str(upload))
        assert file_names(session, "file") == ["upload.txt"]
    finally:
        session.quit()
