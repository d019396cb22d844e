"""Clicking and clearing elements through Selenium, and the legacy touch
gestures on an element over plain HTTP, each checked by what the page saw."""

import pytest
from selenium.common.exceptions import (ElementClickInterceptedException, InvalidArgumentException,
                                        InvalidElementStateException)
from selenium.webdriver.common.by import By

from page_server import serve_pages
from session_helpers import legacy_session, open_session

CLICKS = """<!DOCTYPE html>
<style>
  body { margin: 0; height: 4000px; }
  #under { position: absolute; left: 10px; top: 10px; width: 100px; height: 30px; }
  #cover { position: absolute; left: 0; top: 0; width: 200px; height: 60px; background: white; }
  #far { position: absolute; left: 10px; top: 3000px; }
</style>
<button id="under" onclick="clicked.push('under')">under</button>
<div id="cover"></div>
<a id="link" href="/target.html">go</a>
<button id="far" onclick="clicked.push(['far', scrollY > 0])">far</button>
<button id="off" disabled onclick="clicked.push('off')">off</button>
<select id="one"><option>a</option><option id="one-b">b</option></select>
<select id="many" multiple><option id="many-a" selected>a</option><option id="many-b">b</option></select>
<input id="file" type="file">
<select id="barred"><option id="barred-a">a</option><option id="barred-b" disabled>b</option>
  <optgroup disabled><option id="barred-c">c</option></optgroup></select>
<select id="locked" disabled><option>a</option><option id="locked-b">b</option></select>
<button id="later" onclick="setTimeout(() => clicked.push('later'), 0)">later</button>
<button id="ask" onclick="alert('now')">ask</button>
<button id="ask-later" onclick="setTimeout(() => alert('later'), 0)">ask later</button>
<script>window.clicked = [];</script>"""

EDITABLES = """<!DOCTYPE html>
<input id="text" value="t"><input id="email" type="email" value="a@b.c"><input id="number" type="number" value="5">
<textarea id="area">words</textarea><div id="editable" contenteditable="true">rich <b>text</b></div>
<input id="checkbox" type="checkbox"><input id="fixed" value="f" readonly><div id="plain">plain</div>
<input id="month" type="month">
<iframe id="designed" srcdoc="<p id=words>designed words</p><script>document.designMode = 'on'</script>"></iframe>"""

PAGES = {"/clicks.html": CLICKS, "/target.html": "<title>target</title>", "/editables.html": EDITABLES}


@pytest.fixture
def site(session_driver):
    with serve_pages(PAGES) as base:
        session = open_session(session_driver)
        try:
            yield session, base
        finally:
            session.quit()


@pytest.fixture
def clicks(site):
    session, base = site
    session.get(base + "/clicks.html")
    return session


def test_a_click_on_a_link_navigates(clicks):
    clicks.find_element(By.ID, "link").click()
    assert clicks.title == "target"


def test_a_covered_element_is_not_clicked(clicks):
    with pytest.raises(ElementClickInterceptedException) as refused:
        clicks.find_element(By.ID, "under").click()
    assert "element click intercepted" in refused.value.msg
    assert "Other element would receive the click" in refused.value.msg
    assert clicks.execute_script("return clicked") == []


def test_clicks_scroll_select_options_and_pass_over_disabled_elements(clicks):
    clicks.find_element(By.ID, "far").click()
    clicks.find_element(By.ID, "off").click()
    assert clicks.execute_script("return clicked") == [["far", True]]
    clicks.find_element(By.ID, "one-b").click()
    clicks.find_element(By.ID, "many-a").click()
    clicks.find_element(By.ID, "many-b").click()
    assert clicks.execute_script(
        "return [one.value, [...many.selectedOptions].map(o => o.id)]") == ["b", ["many-b"]]


def test_a_disabled_option_or_one_in_a_disabled_select_or_group_is_not_selected(clicks):
    for id in ["barred-b", "barred-c", "locked-b"]:
        clicks.find_element(By.ID, id).click()
    assert clicks.execute_script("return [barred.value, locked.value]") == ["a", "a"]


def test_a_click_answers_after_the_timers_its_handlers_set(clicks):
    clicks.find_element(By.ID, "later").click()
    assert clicks.execute_script("return clicked") == ["later"]


@pytest.mark.parametrize("id, text", [("ask", "now"), ("ask-later", "later")])
def test_a_click_that_opens_a_dialog_succeeds_and_leaves_the_dialog_open(clicks, id, text):
    clicks.find_element(By.ID, id).click()
    alert = clicks.switch_to.alert
    assert alert.text == text
    alert.accept()


def test_a_file_input_is_refused(clicks):
    with pytest.raises(InvalidArgumentException):
        clicks.find_element(By.ID, "file").click()


def test_clear_empties_each_editable_kind_and_refuses_the_others(site):
    session, base = site
    session.get(base + "/editables.html")
    for id in ["text", "email", "number", "area"]:
        session.find_element(By.ID, id).clear()
        assert session.find_element(By.ID, id).get_property("value") == "", id
    session.find_element(By.ID, "editable").clear()
    assert session.find_element(By.ID, "editable").get_property("innerHTML") == ""
    for id in ["checkbox", "fixed", "plain"]:
        with pytest.raises(InvalidElementStateException):
            session.find_element(By.ID, id).clear()
    assert session.find_element(By.ID, "fixed").get_property("value") == "f"


def test_clear_empties_a_half_typed_month_and_a_document_in_design_mode(site):
    session, base = site
    session.get(base + "/editables.html")
    month = session.find_element(By.ID, "month")
    # A month without its year is no value yet, but the browser shows it.
    month.send_keys("03")
    assert session.execute_script("return [month.value, month.validity.badInput]") == ["", True]
    month.clear()
    assert session.execute_script("return month.validity.badInput") is False

    session.switch_to.frame(session.find_element(By.ID, "designed"))
    words = session.find_element(By.ID, "words")
    words.clear()
    assert words.get_property("innerHTML") == ""


TOUCHES = """<!DOCTYPE html>
<style>
  body { margin: 0; width: 3000px; height: 3000px; touch-action: none; }
  #pad { position: absolute; left: 0; top: 0; width: 100px; height: 100px; }
</style>
<div id="pad"></div>
<script>
  window.seen = [];
  for (const type of ["touchstart", "touchmove", "touchend"])
    document.addEventListener(type, e => {
      const touch = e.changedTouches[0];
      seen.push([type, Math.round(touch.pageX), Math.round(touch.pageY)]);
    });
</script>"""

TOUCH_SCREEN = {"mobileEmulation": {"deviceMetrics": {"width": 600, "height": 600, "pixelRatio": 1, "touch": True}}}


@pytest.fixture
def touch_pages(session_driver):
    with serve_pages({"/touch.html": TOUCHES}) as base:
        yield base + "/touch.html"


def seen(legacy):
    return legacy.evaluate("(() => { const s = seen; window.seen = []; return s; })()")


def pad(legacy):
    return legacy.value("POST", "element", {"using": "css selector", "value": "#pad"})["ELEMENT"]


def test_taps_reach_the_element_with_and_without_a_touch_screen(session_driver, touch_pages):
    with legacy_session(session_driver) as legacy:
        legacy.navigate(touch_pages)
        legacy.value("POST", "touch/click", {"element": pad(legacy)})
        assert seen(legacy) == [["touchstart", 50, 50], ["touchend", 50, 50]]
        # Without a touch screen these are unknown commands, whatever the
        # element: the legacy dialect answers those with 501.
        for path in ["touch/doubleclick", "touch/longclick"]:
            status, _, text = legacy.driver.request("POST", f"/session/{legacy.id}/{path}", '{"element": "no such"}')
            assert (status, text) == (501, f"unimplemented command: session/{legacy.id}/{path}")
    with legacy_session(session_driver, vendor_options=TOUCH_SCREEN) as legacy:
        legacy.navigate(touch_pages)
        element = pad(legacy)
        for path in ["touch/click", "touch/doubleclick", "touch/longclick"]:
            legacy.value("POST", path, {"element": element})
            assert ["touchstart", 50, 50] in seen(legacy), path


# The browser drops the moves within its touch slop of the start, and
# reports the end where the last move was.
@pytest.mark.parametrize("offset, speed, moves, last", [
    ((300, 400), 500, 30, [50 + 290, 50 + 386]),
    ((0, 0), 1, 0, [50, 50]),
    ((10, 0), 1000, 0, [50, 50]),
    # The squares of the offsets exceed 32 bits: 2 moves, the second at
    # half the way.
    ((46341, 46341), 900000, 2, [50 + 21213, 50 + 21213]),
])
def test_a_flick_moves_thirty_times_per_second_of_travel(session_driver, touch_pages, offset, speed, moves, last):
    with legacy_session(session_driver, vendor_options=TOUCH_SCREEN) as legacy:
        legacy.navigate(touch_pages)
        legacy.value("POST", "touch/flick",
                     {"element": pad(legacy), "xoffset": offset[0], "yoffset": offset[1], "speed": speed})
        events = seen(legacy)
        assert events[0] == ["touchstart", 50, 50]
        assert events[-1] == ["touchend", *last]
        assert len(events) - 2 <= moves
        if moves:
            assert events[-2] == ["touchmove", *last]


@pytest.mark.parametrize("body, message", [
    ({"xoffset": 1, "yoffset": 1, "speed": 0}, "'speed' must be a positive integer"),
    ({"xoffset": 1, "speed": 1}, "'yoffset' must be an integer"),
    ({"xoffset": 40000, "yoffset": 0, "speed": 1}, "a flick makes at most 1800 moves"),
])
def test_bad_flicks_are_refused_before_any_touch(session_driver, touch_pages, body, message):
    with legacy_session(session_driver, vendor_options=TOUCH_SCREEN) as legacy:
        legacy.navigate(touch_pages)
        reply = legacy.command("POST", "touch/flick", {"element": pad(legacy), **body})
        assert reply["status"] == 61
        assert message in reply["value"]["message"]
        assert seen(legacy) == []
