"""The alert commands of a real session."""

import pytest
from selenium.common.exceptions import NoAlertPresentException

from conftest import open_session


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
