"""Viewport and full-page screenshots and PDF prints through Selenium."""

import base64
import re
import struct

import pytest
from selenium.common.exceptions import InvalidArgumentException, UnexpectedAlertPresentException, WebDriverException
from selenium.webdriver.common.print_page_options import PrintOptions
from selenium.webdriver.remote.command import Command

from page_server import PageServer
from session_helpers import open_session

TALL_PAGE = """<!DOCTYPE html><html><body style="margin:0">
<div style="width:1234px;height:3000px;background:linear-gradient(red,blue)"></div>
<p style="margin:0">end</p></body></html>"""

# Opens one alert at the first resize, as the full-page override makes one.
RESIZE_ALERT_PAGE = """<!DOCTYPE html><html><body style="margin:0">
<div style="height:3000px"></div>
<script>
addEventListener("resize", () => { if (!window.alerted) { window.alerted = true; alert("resized"); } });
</script></body></html>"""

PAGED_PAGE = """<!DOCTYPE html><html><body>
<p>one</p><p style="break-before:page">two</p><p style="break-before:page">three</p>
<p style="break-before:page">four</p></body></html>"""

FULL_PAGE_SCREENSHOT = "velmoraFullPageScreenshot"


@pytest.fixture
def pages():
    server = PageServer({"/tall.html": TALL_PAGE, "/resize-alert.html": RESIZE_ALERT_PAGE, "/paged.html": PAGED_PAGE})
    yield server
    server.stop()


@pytest.fixture
def session(session_driver):
    browser = open_session(session_driver)
    # The generic client knows no full-page screenshot command.
    browser.command_executor._commands[FULL_PAGE_SCREENSHOT] = ("GET", "/session/$sessionId/screenshot/full")
    yield browser
    browser.quit()


def png_size(base64_text):
    data = base64.b64decode(base64_text)
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    assert data[12:16] == b"IHDR"
    return struct.unpack(">II", data[16:24])


def viewport(browser):
    width, height, ratio = browser.execute_script("return [innerWidth, innerHeight, devicePixelRatio]")
    return width, height, ratio


def full_page_screenshot(browser):
    return browser.execute(FULL_PAGE_SCREENSHOT)["value"]


def test_a_screenshot_is_a_png_of_the_viewport(session, pages):
    session.get(pages.url("/tall.html"))
    width, height, ratio = viewport(session)
    assert png_size(session.get_screenshot_as_base64()) == (round(width * ratio), round(height * ratio))


def test_a_full_page_screenshot_has_the_page_s_size_and_leaves_the_viewport(session, pages):
    session.get(pages.url("/tall.html"))
    before = viewport(session)
    page_width, page_height = session.execute_script(
        "return [document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
    assert page_height > before[1]

    ratio = before[2]
    assert png_size(full_page_screenshot(session)) == (round(page_width * ratio), round(page_height * ratio))
    assert viewport(session) == before


@pytest.mark.parametrize("behavior", ["accept", "dismiss", "accept and notify", "dismiss and notify", "ignore"])
def test_a_full_page_screenshot_blocked_by_a_dialog_names_it_and_restores_the_viewport(session_driver, pages, behavior):
    browser = open_session(session_driver, {"unhandledPromptBehavior": behavior})
    browser.command_executor._commands[FULL_PAGE_SCREENSHOT] = ("GET", "/session/$sessionId/screenshot/full")
    try:
        browser.get(pages.url("/resize-alert.html"))
        before = viewport(browser)
        plain = png_size(browser.get_screenshot_as_base64())
        # The dialog may open while the override or the capture waits; repeat
        # to meet both.
        for _ in range(20):
            browser.get(pages.url("/resize-alert.html"))
            with pytest.raises(UnexpectedAlertPresentException) as blocked:
                full_page_screenshot(browser)
            assert blocked.value.alert_text == "resized"
            browser.switch_to.alert.dismiss()
            assert viewport(browser) == before
        assert png_size(browser.get_screenshot_as_base64()) == plain
    finally:
        browser.quit()


def pdf_page_count(base64_text):
    data = base64.b64decode(base64_text)
    assert data.startswith(b"%PDF-")
    return len(re.findall(rb"/Type\s*/Page\b(?!s)", data))


def test_print_honours_page_ranges_or_refuses_a_browser_that_is_not_headless(session, pages):
    session.get(pages.url("/paged.html"))
    headless = session.capabilities["browserName"].startswith("headless")
    params = {"pageRanges": [1, "3-4"], "orientation": "landscape", "background": True}
    if headless:
        assert pdf_page_count(session.execute(Command.PRINT_PAGE, params)["value"]) == 3
        options = PrintOptions()
        options.page_ranges = ["2"]
        assert pdf_page_count(session.print_page(options)) == 1
    else:
        with pytest.raises(WebDriverException, match="PrintToPDF is only supported in headless mode"):
            session.execute(Command.PRINT_PAGE, params)


def test_print_refuses_bad_parameters(session, pages):
    session.get(pages.url("/paged.html"))
    for params, message in [
        ({"scale": 2.5}, "'scale' must not be < 0.1 or > 2"),
        ({"orientation": "Landscape"}, "'orientation' must be 'portrait' or 'landscape'"),
        ({"page": {"width": -1}}, "'page.width' must not be less than 0"),
        ({"pageRanges": [1.5]}, "an entry in 'pageRanges' must be a Number or String"),
    ]:
        with pytest.raises(InvalidArgumentException, match=re.escape(message)):
            session.execute(Command.PRINT_PAGE, params)
