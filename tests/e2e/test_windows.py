"""Window handles of a real session: listing, switching and closing."""

import pytest
from selenium.common.exceptions import WebDriverException

from session_helpers import open_session


@pytest.fixture
def session(session_driver):
    session = open_session(session_driver)
    yield session
    try:
        session.quit()
    except WebDriverException:  # the test ended it by closing its last window
        pass


def _switch(driver, session, handle):
    """Switches over plain HTTP: Selenium's client retries a failed switch by
    name with scripts of its own."""
    status, reply = driver.json("POST", f"/session/{session.session_id}/window", {"handle": handle})
    return status, reply["value"].get("error") if reply["value"] else None


def test_closing_the_only_window_ends_the_session(session_driver, session):
    only = session.current_window_handle
    assert session.window_handles == [only]
    assert _switch(session_driver, session, only + "-closed") == (404, "no such window")
    assert _switch(session_driver, session, "no-window-has-this-name") == (404, "no such window")
    assert _switch(session_driver, session, only) == (200, None)
    assert session.current_window_handle == only

    session.close()
    with pytest.raises(WebDriverException, match="invalid session id"):
        session.window_handles
