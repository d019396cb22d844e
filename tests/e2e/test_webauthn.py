"""Virtual authenticators and their credentials, through Selenium's API and
plain HTTP, against the real browser."""

import base64
import json
import subprocess
import threading
import urllib.request

import pytest
from selenium.common.exceptions import InvalidArgumentException
from selenium.webdriver.common.virtual_authenticator import Credential, VirtualAuthenticatorOptions
from selenium.webdriver.remote.command import Command

from conftest import Driver
from page_server import PageServer
from session_helpers import open_session
from waiting import eventually

RP_ID = "localhost"


def p256_private_key():
    """A new PKCS#8 (DER) P-256 private key, as credentials carry it."""
    sec1 = subprocess.run(
        ["openssl", "genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-outform", "DER"],
        capture_output=True, check=True).stdout
    return subprocess.run(["openssl", "pkcs8", "-topk8", "-nocrypt", "-inform", "DER", "-outform", "DER"],
                          input=sec1, capture_output=True, check=True).stdout


def key_texts(key):
    """Every way the key could be written in a log line."""
    return {base64.b64encode(key).decode(), base64.urlsafe_b64encode(key).decode().rstrip("="),
            base64.b64encode(key).decode().rstrip("=")}


@pytest.fixture
def webauthn_session(driver_binary, machine, tmp_path):
    """A W3C session whose driver logs everything to a file. After the test,
    no browser process and no temporary profile may be left."""
    log_path = tmp_path / "driver.log"
    driver = Driver(driver_binary, "--disable-build-check", f"--log-path={log_path}", "--verbose",
                    env=machine.environment())
    browser = open_session(driver)
    try:
        yield driver, browser, log_path
    finally:
        browser.quit()
        driver.stop()
        assert machine.leftovers() == ([], [])


def authenticator(protocol="ctap2", transport="usb", **options):
    return VirtualAuthenticatorOptions(protocol=protocol, transport=transport, **options)


@pytest.mark.parametrize("protocol", ["ctap2", "ctap2_1", "ctap1/u2f"])
def test_an_authenticator_of_each_protocol_and_transport_is_added_and_removed(webauthn_session, protocol):
    _, browser, _ = webauthn_session
    for transport in ["usb", "nfc", "ble", "internal"]:
        browser.add_virtual_authenticator(authenticator(protocol, transport))
        assert isinstance(browser.virtual_authenticator_id, str) and browser.virtual_authenticator_id
        browser.remove_virtual_authenticator()


def test_credentials_are_read_back_removed_and_kept_out_of_the_log(webauthn_session):
    _, browser, log_path = webauthn_session
    browser.add_virtual_authenticator(authenticator(has_resident_key=True, has_user_verification=True))
    resident_key, other_key = p256_private_key(), p256_private_key()
    # Ids whose base64url holds "-" and "_", which standard base64 writes otherwise.
    resident = Credential.create_resident_credential(b"\xfb\xff\xbfresident", RP_ID, b"user-1", resident_key, 3)
    other = Credential.create_non_resident_credential(b"\xfb\xefother", RP_ID, other_key, 7)
    browser.add_credential(resident)
    browser.add_credential(other)
    browser.set_user_verified(False)

    credentials = {credential.id: credential for credential in browser.get_credentials()}
    assert set(credentials) == {resident.id, other.id}
    assert credentials[resident.id].is_resident_credential
    assert credentials[resident.id].user_handle == resident.user_handle
    assert credentials[resident.id].sign_count == 3
    assert credentials[resident.id].private_key == resident.private_key
    assert not credentials[other.id].is_resident_credential
    assert credentials[other.id].sign_count == 7
    # The driver answers base64url without padding.
    raw = browser.execute(Command.GET_CREDENTIALS, {"authenticatorId": browser.virtual_authenticator_id})["value"]
    assert all("=" not in item["credentialId"] and "+" not in item["credentialId"] for item in raw)

    browser.remove_credential(other.id)
    assert [credential.id for credential in browser.get_credentials()] == [resident.id]
    browser.add_credential(other)
    browser.remove_all_credentials()
    assert browser.get_credentials() == []
    browser.remove_virtual_authenticator()

    log = log_path.read_text()
    assert "COMMAND AddCredential" in log
    assert "WebAuthn.addCredential" in log
    assert "WebAuthn.getCredentials" in log
    for text in key_texts(resident_key) | key_texts(other_key):
        assert text not in log


def test_binary_fields_that_are_not_base64url_and_bad_options_are_refused(webauthn_session):
    driver, browser, _ = webauthn_session
    browser.add_virtual_authenticator(authenticator())
    path = f"/session/{browser.session_id}/webauthn/authenticator/{browser.virtual_authenticator_id}/credential"
    key = base64.urlsafe_b64encode(p256_private_key()).decode()
    for credential_id in ["ab+c", "ab/c", "a b"]:
        status, reply = driver.json("POST", path, {"credentialId": credential_id, "isResidentCredential": False,
                                                   "rpId": RP_ID, "privateKey": key, "signCount": 0})
        assert status == 400
        assert reply["value"]["error"] == "invalid argument"
        assert "credentialId must be a base64url encoded string" in reply["value"]["message"]
    with pytest.raises(InvalidArgumentException, match="privateKey must be a base64url encoded string"):
        browser.execute(Command.ADD_CREDENTIAL, {"authenticatorId": browser.virtual_authenticator_id,
                                                 "credentialId": "AQ", "rpId": RP_ID, "privateKey": "not/url"})
    assert browser.get_credentials() == []

    add_path = f"/session/{browser.session_id}/webauthn/authenticator"
    for options, error, message in [
            ({"protocol": "u2f"}, "unsupported operation", "u2f is not a recognized protocol version"),
            ({"extensions": ["largeBlob", "prf"]}, "unsupported operation", "prf is not a recognized extension"),
            ({"extensions": "largeBlob"}, "invalid argument", "extensions must be a list of strings")]:
        status, reply = driver.json("POST", add_path, {"protocol": "ctap2", "transport": "usb", **options})
        assert reply["value"]["error"] == error
        assert message in reply["value"]["message"]


SIGN_IN_PAGE = b"""<!DOCTYPE html>
<title>sign in</title>
<script>
// Once the test has set up the authenticator, asks for an assertion and
// reports it, or its failure.
async function signIn() {
  while (!(await (await fetch('/ready')).json())) await new Promise(resolve => setTimeout(resolve, 100));
  let report;
  try {
    const assertion = await navigator.credentials.get({publicKey: {
        challenge: new Uint8Array(32), rpId: '%(rp_id)s', userVerification: 'discouraged', timeout: 10000,
        allowCredentials: [{type: 'public-key', id: Uint8Array.from(atob('%(id)s'), c => c.charCodeAt(0))}]}});
    report = {id: assertion.id, type: assertion.type};
  } catch (e) {
    report = {error: String(e)};
  }
  await fetch('/result', {method: 'POST', body: JSON.stringify(report)});
}
signIn();
</script>
"""


class SignInSite:
    """Serves the sign-in page, tells it when to sign in and keeps what it
    reports."""

    def __init__(self, credential_id):
        page = SIGN_IN_PAGE % {b"id": base64.b64encode(credential_id), b"rp_id": RP_ID.encode()}
        self.ready = threading.Event()
        self.reports = []
        self.pages = PageServer({
            "/": page,
            "/ready": lambda _: json.dumps(self.ready.is_set()),
            "/result": lambda body: self.reports.append(json.loads(body)) or "",
        })
        self.url = self.pages.url("/", host=RP_ID)


def test_a_page_signs_in_with_an_added_credential(webauthn_session):
    _, browser, _ = webauthn_session
    credential_id = b"sign-in-credential"
    server = SignInSite(credential_id)
    try:
        # The page opens in a tab of its own through the browser's DevTools
        # endpoint, so no navigation command is needed, and becomes the
        # session's window.
        debugger = browser.capabilities["tesk:halvexOptions"]["debuggerAddress"]
        handles = set(browser.window_handles)
        urllib.request.urlopen(urllib.request.Request(f"http://{debugger}/json/new?{server.url}", method="PUT"))
        new_handles = set(browser.window_handles) - handles
        assert len(new_handles) == 1
        browser.switch_to.window(new_handles.pop())

        browser.add_virtual_authenticator(authenticator())
        browser.add_credential(Credential.create_non_resident_credential(credential_id, RP_ID, p256_private_key(), 0))
        server.ready.set()
        eventually(lambda: server.reports, 20)
        assert server.reports == [{
            "id": base64.urlsafe_b64encode(credential_id).decode().rstrip("="), "type": "public-key"}]
        assert [credential.sign_count for credential in browser.get_credentials()] == [1]
    finally:
        server.pages.stop()
