"""Reading elements through Selenium: text, attributes and properties, CSS
values, geometry, state and accessibility, and element screenshots."""

import base64
import struct

import pytest
from selenium.webdriver.common.by import By

from page_server import serve_pages
from session_helpers import open_session

PAGE = """<!DOCTYPE html>
<style>
  body { margin: 0; }
  #box { position: absolute; left: 30px; top: 40px; width: 120px; height: 50px; color: red; background: blue; }
  #tall { position: absolute; left: 0; top: 200px; width: 60px; height: 5000px; background: green; }
</style>
<div id="box">Hello <b>there</b><span style="display: none">hidden</span></div>
<input id="name" value="initial" disabled>
<input id="agree" type="checkbox" checked>
<button id="send" aria-label="Send it">S</button>
<div id="tall"></div>
<script>document.getElementById("name").value = "typed";</script>"""


@pytest.fixture
def page(session_driver):
    with serve_pages({"/page.html": PAGE}) as base:
        session = open_session(session_driver)
        try:
            session.get(base + "/page.html")
            yield session
        finally:
            session.quit()


def test_text_attributes_properties_and_state(page):
    box = page.find_element(By.ID, "box")
    assert box.text == "Hello there"
    assert box.tag_name == "div"
    name = page.find_element(By.ID, "name")
    # The attribute keeps the markup's value, the property what the page set.
    assert name.get_dom_attribute("value") == "initial"
    assert name.get_property("value") == "typed"
    assert name.get_dom_attribute("disabled") == "true"
    assert name.get_dom_attribute("missing") is None
    agree = page.find_element(By.ID, "agree")
    assert agree.get_dom_attribute("Checked") == "true"
    assert agree.get_dom_attribute("required") is None
    assert (name.is_enabled(), agree.is_enabled(), agree.is_selected()) == (False, True, True)
    send = page.find_element(By.ID, "send")
    assert (send.accessible_name, send.aria_role) == ("Send it", "button")
    assert box == page.find_element(By.CSS_SELECTOR, "#box")
    assert box != send


def test_css_values_and_rect(page):
    box = page.find_element(By.ID, "box")
    assert box.value_of_css_property("color") == "rgba(255, 0, 0, 1)"
    assert box.value_of_css_property("width") == "120px"
    assert box.value_of_css_property("not-a-property") == ""
    assert box.rect == {"x": 30, "y": 40, "width": 120, "height": 50}


def png_size(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    return struct.unpack(">II", data[16:24])


def test_an_element_screenshot_is_a_png_of_the_element(page):
    box = page.find_element(By.ID, "box")
    assert png_size(base64.b64decode(box.screenshot_as_base64)) == (120, 50)
    # A taller element than the window is cut where the window ends.
    tall = page.find_element(By.ID, "tall")
    viewport_height = page.execute_script("return document.documentElement.clientHeight")
    width, height = png_size(tall.screenshot_as_png)
    assert width == 60
    assert 0 < height <= viewport_height
