"""W3C input actions through Selenium's ActionChains and plain HTTP, checked by
the events the page saw."""

import json

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.actions.interaction import POINTER_PEN
from selenium.webdriver.common.actions.pointer_input import PointerInput
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.wait import WebDriverWait

from page_server import serve_pages
from session_helpers import open_session

# Records every input event the page sees, in order.
PAGE = """<!doctype html>
<style>body { margin: 0 } #target { width: 200px; height: 200px; background: #ccc }
#drop { position: absolute; left: 300px; top: 0; width: 100px; height: 100px; background: #99c }
#tall { height: 3000px }</style>
<div id=target></div><div id=drop></div><div id=tall></div>
<script>
window.seen = [];
const note = (e) => seen.push({type: e.type, button: e.button, buttons: e.buttons, key: e.key,
    x: e.clientX, y: e.clientY, pointerType: e.pointerType, pressure: e.pressure, tiltX: e.tiltX,
    touches: e.touches ? e.touches.length : undefined, shift: e.shiftKey});
for (const type of ["mousedown", "mouseup", "auxclick", "contextmenu", "pointerdown", "pointermove", "pointerup",
                    "keydown", "keyup", "touchstart", "touchend", "wheel"])
  window.addEventListener(type, note, {passive: false});
window.addEventListener("contextmenu", (e) => e.preventDefault());
</script>"""


def events(session, *types):
    return [e for e in session.execute_script("return window.seen") if e["type"] in types]


def fresh_page(session, base):
    session.get(base + "/")
    session.execute_script("window.seen = []")


def perform(session_driver, session, actions):
    status, reply = session_driver.json("POST", f"/session/{session.session_id}/actions", {"actions": actions})
    assert status == 200, reply
    return reply


def test_mouse_drag_and_buttons(session_driver):
    with serve_pages({"/": PAGE}) as base:
        session = open_session(session_driver)
        try:
            fresh_page(session, base)
            target = session.find_element(By.ID, "target")
            drop = session.find_element(By.ID, "drop")
            ActionChains(session).drag_and_drop(target, drop).perform()
            down, up = events(session, "mousedown")[0], events(session, "mouseup")[0]
            assert (down["x"], down["y"]) == (100, 100)
            assert (up["x"], up["y"]) == (350, 50)

            session.execute_script("window.seen = []")
            ActionChains(session).context_click(target).perform()
            assert [e["button"] for e in events(session, "mousedown", "mouseup")] == [2, 2]
            assert events(session, "contextmenu")

            # A middle button held across commands is still the middle button
            # on release.
            session.execute_script("window.seen = []")
            mouse = {"type": "pointer", "id": "mouse", "parameters": {"pointerType": "mouse"}}
            perform(session_driver, session, [dict(mouse, actions=[
                {"type": "pointerMove", "x": 20, "y": 20}, {"type": "pointerDown", "button": 1}])])
            perform(session_driver, session, [dict(mouse, actions=[
                {"type": "pointerMove", "x": 30, "y": 30}, {"type": "pointerUp", "button": 1}])])
            assert [(e["button"], e["buttons"]) for e in events(session, "mousedown", "mouseup")] == [(1, 4), (1, 0)]
            move = [e for e in events(session, "pointermove") if e["x"] == 30][0]
            assert move["buttons"] == 4
        finally:
            session.quit()


def test_key_chord_released_by_release_actions(session_driver):
    with serve_pages({"/": PAGE}) as base:
        session = open_session(session_driver)
        try:
            fresh_page(session, base)
            keys = {"type": "key", "id": "keys"}
            perform(session_driver, session, [dict(keys, actions=[
                {"type": "keyDown", "value": Keys.SHIFT}, {"type": "pause", "duration": 10},
                {"type": "keyDown", "value": Keys.RETURN}, {"type": "keyDown", "value": "a"}])])
            assert [e["key"] for e in events(session, "keydown")] == ["Shift", "Enter", "A"]
            assert events(session, "keyup") == []
            status, _ = session_driver.json("DELETE", f"/session/{session.session_id}/actions")
            assert status == 200
            # Newest first: "a", then Return (held as it was pressed), then Shift.
            assert [e["key"] for e in events(session, "keyup")] == ["A", "Enter", "Shift"]
            session_driver.json("DELETE", f"/session/{session.session_id}/actions")
            assert len(events(session, "keyup")) == 3
        finally:
            session.quit()


def test_touch_wheel_and_pen(session_driver):
    with serve_pages({"/": PAGE}) as base:
        session = open_session(session_driver)
        try:
            fresh_page(session, base)
            fingers = [{"type": "pointer", "id": f"finger{n}", "parameters": {"pointerType": "touch"},
                        "actions": [{"type": "pointerMove", "x": 20 + 40 * n, "y": 20},
                                    {"type": "pointerDown"}, {"type": "pointerUp"}]} for n in range(2)]
            perform(session_driver, session, fingers)
            starts = events(session, "touchstart")
            assert starts and starts[-1]["touches"] == 2

            session.execute_script("window.seen = []")
            ActionChains(session).scroll_by_amount(0, 200).perform()
            assert events(session, "wheel")
            # The page scrolls after it has handled the wheel event.
            WebDriverWait(session, 5).until(lambda s: s.execute_script("return window.scrollY") > 0)

            session.execute_script("window.scrollTo(0, 0); window.seen = []")
            builder = ActionBuilder(session, mouse=PointerInput(POINTER_PEN, "pen"))
            builder.pointer_action.move_to_location(50, 50)
            builder.pointer_action.pointer_down(pressure=0.75, tilt_x=30)
            builder.pointer_action.pointer_up()
            builder.perform()
            down = events(session, "pointerdown")[0]
            assert down["pointerType"] == "pen"
            assert abs(down["pressure"] - 0.75) < 0.01
            assert down["tiltX"] == 30
        finally:
            session.quit()


def test_refusals_name_their_parameter(session_driver):
    session = open_session(session_driver)
    try:
        cases = [
            ([{"type": "key", "id": "k", "actions": [{"type": "keyDown", "value": "ab"}]}],
             "'value' must be a single Unicode code point"),
            ([{"type": "pointer", "id": "p.x", "actions": [{"type": "pointerMove", "x": 1.5, "y": 0}]}],
             "'x' must be an int"),
            ([{"type": "pointer", "id": "p", "actions": [{"type": "pointerMove", "x": -1, "y": 0}]}],
             "move target out of bounds"),
        ]
        for actions, message in cases:
            status, reply = session_driver.json("POST", f"/session/{session.session_id}/actions",
                                                {"actions": actions})
            assert status in (400, 500), reply
            assert message in reply["value"]["message"], json.dumps(reply)
    finally:
        session.quit()


def test_pauses_longer_than_the_page_load_timeout_are_waited_out(session_driver):
    with serve_pages({"/": "<input id=field>"}) as base:
        session = open_session(session_driver)
        try:
            session.get(base + "/")
            session.find_element(By.ID, "field").click()
            session.set_page_load_timeout(1)
            keys = [{"type": "keyDown", "value": "a"}, {"type": "keyUp", "value": "a"},
                    {"type": "pause", "duration": 2000},
                    {"type": "keyDown", "value": "b"}, {"type": "keyUp", "value": "b"}]
            perform(session_driver, session, [{"type": "key", "id": "keyboard", "actions": keys}])
            assert session.find_element(By.ID, "field").get_attribute("value") == "ab"
        finally:
            session.quit()
