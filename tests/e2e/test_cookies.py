"""Cookies read, added and deleted through Selenium."""

import time

import pytest
from selenium.common.exceptions import InvalidCookieDomainException

from page_server import PageServer
from session_helpers import open_session

PAGE = "<!DOCTYPE html><html><body><p>cookies</p></body></html>"


@pytest.fixture
def pages():
    server = PageServer({"/page.html": PAGE})
    yield server
    server.stop()


@pytest.fixture
def session(session_driver):
    browser = open_session(session_driver)
    yield browser
    browser.quit()


def names(browser):
    return sorted(cookie["name"] for cookie in browser.get_cookies())


def test_a_cookie_with_every_field_is_read_back(session, pages):
    session.get(pages.url("/page.html", host="localhost"))
    expiry = int(time.time()) + 3600
    session.add_cookie({"name": "full", "value": "v1", "path": "/", "domain": "localhost", "secure": True,
                        "httpOnly": True, "expiry": expiry, "sameSite": "Strict"})
    session.add_cookie({"name": "plain", "value": "v2"})

    # A host without a registrable domain keeps its cookies host-only.
    assert session.get_cookie("full") == {"name": "full", "value": "v1", "path": "/", "domain": "localhost",
                                          "secure": True, "httpOnly": True, "expiry": expiry, "sameSite": "Strict"}
    plain = session.get_cookie("plain")
    assert plain["domain"] == "localhost" and plain["path"] == "/"
    assert "expiry" not in plain, "a session cookie has no expiry"
    assert not plain["httpOnly"] and not plain["secure"]
    # The page sees the cookies it may read.
    assert session.execute_script("return document.cookie") == "plain=v2"
    # The client answers None for the driver's "no such cookie".
    assert session.get_cookie("FULL") is None


def test_domain_rules(session, pages):
    session.get(pages.url("/page.html", host="localhost"))
    session.add_cookie({"name": "dotted", "value": "1", "domain": ".localhost"})
    assert session.get_cookie("dotted")["domain"] == "localhost"
    with pytest.raises(InvalidCookieDomainException, match="Cookie 'domain' mismatch"):
        session.add_cookie({"name": "foreign", "value": "1", "domain": "example.com"})
    with pytest.raises(InvalidCookieDomainException, match="Cookie 'domain' mismatch"):
        session.add_cookie({"name": "suffix", "value": "1", "domain": "calhost"})
    with pytest.raises(InvalidCookieDomainException, match="invalid 'domain'"):
        session.add_cookie({"name": "dot", "value": "1", "domain": "."})
    assert names(session) == ["dotted"]

    # An address is taken as it is, without a leading dot.
    session.get(pages.url("/page.html"))
    session.add_cookie({"name": "address", "value": "1", "domain": "127.0.0.1"})
    assert session.get_cookie("address")["domain"] == "127.0.0.1"


def test_delete_one_then_all(session, pages):
    session.get(pages.url("/page.html"))
    for name in ("a", "b", "c"):
        session.add_cookie({"name": name, "value": name})
    session.add_cookie({"name": "a", "value": "deeper", "path": "/page.html"})
    assert names(session) == ["a", "a", "b", "c"]

    session.delete_cookie("a")
    assert names(session) == ["b", "c"]
    session.delete_cookie("nothing")
    session.delete_all_cookies()
    assert session.get_cookies() == []
    session.delete_all_cookies()


@pytest.mark.parametrize("url", ["about:blank", "data:text/html,<p>no host</p>"])
def test_a_page_without_a_host_takes_no_cookie(session, url):
    session.get(url)
    with pytest.raises(InvalidCookieDomainException):
        session.add_cookie({"name": "n", "value": "v"})
