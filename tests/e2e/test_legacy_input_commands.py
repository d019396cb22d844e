"""The legacy dialect's mouse and touch commands over plain HTTP, checked by
the events the page saw."""

import pytest

from page_server import serve_pages
from session_helpers import legacy_session

# A page larger than the window, with a box to point at, that records the
# mouse and touch events it receives.
PAGE = """<!DOCTYPE html>
<style>
  /* Touches are only recorded: a drag must not scroll the page. */
  body { margin: 0; width: 3000px; height: 3000px; touch-action: none; }
  #box { position: absolute; left: 100px; top: 60px; width: 80px; height: 40px; }
</style>
<div id="box"></div>
<script>
  window.seen = [];
  for (const type of ["mousemove", "mousedown", "mouseup", "click", "dblclick", "auxclick"])
    document.addEventListener(type, e => seen.push(
        [type, e.clientX, e.clientY, e.button, e.buttons, e.detail, e.shiftKey, e.target.id]));
  for (const type of ["touchstart", "touchmove", "touchend"])
    document.addEventListener(type, e => {
      const touch = e.changedTouches[0];
      seen.push([type, Math.round(touch.clientX), Math.round(touch.clientY),
                 Math.round(touch.pageX), Math.round(touch.pageY)]);
    });
</script>"""


@pytest.fixture
def legacy(session_driver, machine):
    with serve_pages({"/input.html": PAGE}) as base:
        with legacy_session(session_driver) as session:
            session.navigate(base + "/input.html")
            yield session
    assert machine.leftovers() == ([], [])


def ok(legacy, path, body=None):
    """The value of a command that must succeed."""
    return legacy.value("POST", path, body or {})


def refused(legacy, path, body):
    """The status and the first line of the message of a refused command."""
    reply = legacy.command("POST", path, body)
    return reply["status"], reply["value"]["message"].split("\n")[0]


def events(legacy):
    """The events the page saw since the last call."""
    return legacy.evaluate("(() => { const s = seen; window.seen = []; return s; })()")


def test_the_mouse_moves_presses_and_clicks_where_the_session_left_it(legacy):
    box = ok(legacy, "element", {"using": "css selector", "value": "#box"})["ELEMENT"]
    ok(legacy, "moveto", {"element": box})
    ok(legacy, "buttondown")
    ok(legacy, "moveto", {"xoffset": 10, "yoffset": 5})
    ok(legacy, "buttonup")
    assert events(legacy) == [
        ["mousemove", 140, 80, 0, 0, 0, False, "box"],
        ["mousedown", 140, 80, 0, 1, 1, False, "box"],
        ["mousemove", 150, 85, 0, 1, 0, False, "box"],
        ["mouseup", 150, 85, 0, 0, 1, False, "box"],
        ["click", 150, 85, 0, 0, 1, False, "box"],
    ]

    # A lone offset is no offset: the element's middle.
    ok(legacy, "moveto", {"element": box, "xoffset": 2})
    assert events(legacy) == [["mousemove", 140, 80, 0, 0, 0, False, "box"]]
    # An element with an offset is pointed at from its top-left corner.
    ok(legacy, "moveto", {"element": box, "xoffset": 2, "yoffset": 3})
    ok(legacy, "click", {"button": 1})
    ok(legacy, "doubleclick")
    seen = events(legacy)
    assert seen[0] == ["mousemove", 102, 63, 0, 0, 0, False, "box"]
    assert ["auxclick", 102, 63, 1, 0, 1, False, "box"] in seen
    assert [e[0] for e in seen if e[3] == 0 and e[0] != "mousemove"] == [
        "mousedown", "mouseup", "click", "mousedown", "mouseup", "click", "dblclick"]
    assert seen[-1] == ["dblclick", 102, 63, 0, 0, 2, False, "box"]


def test_bad_mouse_parameters_are_refused(legacy):
    assert refused(legacy, "click", {"button": 3}) == (61, "invalid argument: invalid button: 3")
    assert refused(legacy, "moveto", {"xoffset": 10}) == (
        61, "invalid argument: at least an element or offset should be set")
    assert events(legacy) == []


def test_touches_land_in_the_page_after_scrolling_their_point_into_view(legacy):
    ok(legacy, "touch/down", {"x": 50, "y": 20})
    ok(legacy, "touch/move", {"x": 60, "y": 2000})
    ok(legacy, "touch/up", {"x": 60, "y": 2000})
    start, move, end = events(legacy)
    assert start == ["touchstart", 50, 20, 50, 20]
    # The far point is scrolled into the viewport; the page still sees it
    # where it lies in the document.
    assert move[0] == "touchmove" and move[3:] == [60, 2000] and move[2] < 2000
    assert end == ["touchend", *move[1:]]

    assert refused(legacy, "touch/down", {"x": "50", "y": 20}) == (61, "invalid argument: 'x' must be an integer")


def test_a_touch_scroll_scrolls_the_page_from_the_pointer(legacy):
    ok(legacy, "moveto", {"xoffset": 200, "yoffset": 200})
    ok(legacy, "touch/scroll", {"xoffset": 0, "yoffset": 300})
    assert legacy.evaluate("window.scrollY") == 300
