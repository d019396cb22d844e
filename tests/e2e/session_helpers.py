"""The driver's own commands for Selenium sessions, and legacy sessions over
plain HTTP."""

import contextlib
import signal

import pytest

from conftest import session_capabilities

# The driver's commands that Selenium's generic client does not name.
EXTRA_COMMANDS = {
    "sendCommand": ("POST", "/session/$sessionId/ostrel/send_command"),
    "sendCommandAndGetResult": ("POST", "/session/$sessionId/ostrel/send_command_and_get_result"),
    "uploadFile": ("POST", "/session/$sessionId/file"),
    "setTimeZone": ("POST", "/session/$sessionId/time_zone"),
}


def open_session(driver, capabilities=None, vendor_options=None):
    """A W3C session through Selenium's generic options, as a user makes one:
    the test's own capabilities with `capabilities` (such as "timeouts") and
    `vendor_options` (such as "detach") beside, and the driver's extra
    commands known."""
    from selenium import webdriver
    from selenium.webdriver.common.options import ArgOptions

    options = ArgOptions()
    for key, value in {**session_capabilities(**(vendor_options or {})), **(capabilities or {})}.items():
        options.set_capability(key, value)
    session = webdriver.Remote(command_executor=driver.url, options=options)
    session.command_executor._commands.update(EXTRA_COMMANDS)
    return session


def _evaluate_command(expression):
    return {"cmd": "Runtime.evaluate", "params": {"expression": expression, "returnByValue": True}}


def _navigate_command(url):
    return {"cmd": "Page.navigate", "params": {"url": url}}


def navigate(session, url):
    """Loads `url` through the DevTools pass-through; the next command waits
    for the load."""
    session.execute("sendCommandAndGetResult", _navigate_command(url))


def evaluate(session, expression):
    """The value of `expression` in the page, through the DevTools pass-through."""
    return session.execute("sendCommandAndGetResult", _evaluate_command(expression))["value"]["result"].get("value")


class LegacySession:
    """A session in the legacy dialect, driven with plain HTTP requests."""

    def __init__(self, driver, capabilities=None, vendor_options=None):
        self.driver = driver
        desired = {**session_capabilities(w3c=False, **(vendor_options or {})), **(capabilities or {})}
        status, reply = driver.json("POST", "/session", {"desiredCapabilities": desired})
        assert status == 200 and reply["status"] == 0, reply
        self.id = reply["sessionId"]

    def command(self, method, path, body=None):
        """The legacy reply ("status", "value") of a session command."""
        status, reply = self.driver.json(method, f"/session/{self.id}/{path}", body)
        assert status == 200, reply
        return reply

    def value(self, method, path, body=None):
        reply = self.command(method, path, body)
        assert reply["status"] == 0, reply
        return reply["value"]

    def navigate(self, url):
        self.value("POST", "ostrel/send_command_and_get_result", _navigate_command(url))

    def evaluate(self, expression):
        return self.value("POST", "ostrel/send_command_and_get_result", _evaluate_command(expression))["result"].get(
            "value")

    def quit(self):
        status, reply = self.driver.json("DELETE", f"/session/{self.id}")
        assert status == 200 and reply["status"] == 0, reply


@contextlib.contextmanager
def legacy_session(driver, capabilities=None, vendor_options=None):
    session = LegacySession(driver, capabilities, vendor_options)
    try:
        yield session
    finally:
        session.quit()


def _end_by_request(driver):
    status, _ = driver.json("GET", "/shutdown")
    assert status == 200


def _end_by_signal(number):
    return lambda driver: driver.process.send_signal(number)


# The ways a user ends a driver, each a call on the driver, for
# pytest.mark.parametrize.
DRIVER_ENDINGS = [pytest.param(_end_by_request, id="shutdown"),
                  pytest.param(_end_by_signal(signal.SIGTERM), id="SIGTERM"),
                  pytest.param(_end_by_signal(signal.SIGINT), id="SIGINT")]
