"""New sessions as clients make them: a real browser behind each one."""

import os

from conftest import session_capabilities
from session_helpers import open_session


def test_a_selenium_session_gets_a_browser_and_quits_it(session_driver, machine):
    session = open_session(session_driver)
    caps = session.capabilities
    assert caps["browserName"] == "velmora"
    assert caps["platformName"] == "linux"
    assert caps["browserVersion"].count(".") == 3
    assert caps["unhandledPromptBehavior"] == "dismiss and notify"
    assert caps["timeouts"] == {"implicit": 0, "pageLoad": 300000, "script": 30000}
    assert caps["proxy"] == {}
    assert caps["setWindowRect"] is True
    assert caps["velmora"]["velmoradriverVersion"].startswith("94.")
    assert caps["tesk:halvexOptions"]["debuggerAddress"].startswith("localhost:")
    user_data_dir = caps["velmora"]["userDataDir"]
    assert user_data_dir.startswith(os.path.join(machine.tmp_dir, ".Velmora."))
    assert os.path.isdir(user_data_dir)
    assert machine.browser_processes()
    _, sessions = session_driver.json("GET", "/sessions")
    assert [entry["id"] for entry in sessions["value"]] == [session.session_id]

    session.quit()
    assert machine.leftovers() == ([], [])
    _, sessions = session_driver.json("GET", "/sessions")
    assert sessions["value"] == []


def test_a_legacy_session_answers_in_the_legacy_envelope(session_driver, machine):
    status, reply = session_driver.json(
        "POST", "/session", {"desiredCapabilities": session_capabilities(w3c=False)})
    assert status == 200
    assert reply["status"] == 0
    session_id = reply["sessionId"]
    caps = reply["value"]
    assert caps["platform"] == "Linux"
    assert caps["unexpectedAlertBehaviour"] == "ignore"
    assert caps["javascriptEnabled"] is True and caps["rotatable"] is False
    assert "browserVersion" not in caps and caps["version"].count(".") == 3

    status, reply = session_driver.json("GET", f"/session/{session_id}")
    assert reply["status"] == 0 and reply["value"]["browserName"] == "velmora"
    status, reply = session_driver.json("DELETE", f"/session/{session_id}")
    assert reply["status"] == 0
    assert machine.leftovers() == ([], [])


def test_a_timeout_of_null_is_returned_as_null(session_driver):
    caps = session_capabilities()
    caps["timeouts"] = {"script": None, "implicit": 250}
    status, reply = session_driver.json("POST", "/session", {"capabilities": {"alwaysMatch": caps}})
    assert status == 200, reply
    value = reply["value"]
    assert value["capabilities"]["timeouts"] == {"implicit": 250, "pageLoad": 300000, "script": None}
    session_driver.json("DELETE", "/session/" + value["sessionId"])


def test_refused_starts_answer_session_not_created_and_leave_no_session(session_driver):
    cases = [
        ({"capabilities": {"alwaysMatch": session_capabilities(binary="/nonexistent/velmora")}},
         "no velmora binary at /nonexistent/velmora"),
        ({"capabilities": {"firstMatch": [{"browserName": "other",
                                           "tesk:halvexOptions": {"w3c": True}}]}},
         "No matching capabilities found"),
        ({"capabilities": {"alwaysMatch": dict(session_capabilities(), acceptInsecureCerts="yes")}},
         "cannot parse capability: acceptInsecureCerts"),
    ]
    for request, message in cases:
        status, reply = session_driver.json("POST", "/session", request)
        assert status in (400, 500), reply
        assert message in reply["value"]["message"], reply
        _, sessions = session_driver.json("GET", "/sessions")
        assert sessions["value"] == []
