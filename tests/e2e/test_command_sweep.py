"""Every command of the driver's table against the real browser, sent as its
users send it: through Selenium's calls where Selenium has one, as plain HTTP
otherwise, and in the legacy dialect for the commands that only it has.

Each table row is (command, request, answer). A request is a function of the
sweep's state; an answer is the value the command must give, a predicate on
it, or `Fails(...)` for the error it must give. The rows of a table share one
session and run in order, so a row may build on the rows before it."""

import base64
import io
import json
import zipfile

from selenium.common.exceptions import WebDriverException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.actions.action_builder import ActionBuilder
from selenium.webdriver.common.by import By
from selenium.webdriver.common.virtual_authenticator import Credential, VirtualAuthenticatorOptions
from selenium.webdriver.remote.command import Command

from conftest import Driver
from page_server import serve_pages
from session_helpers import LegacySession, open_session
from test_webauthn import p256_private_key
from waiting import eventually

PAGES = {
    "/sweep": """<!DOCTYPE html><title>Sweep</title>
<style>body { margin: 0; height: 3000px; touch-action: none; }</style>
<form id="form" action="/submitted">
  <input id="field" name="q" value="start" aria-label="Query" autofocus>
  <input id="box" type="checkbox" checked>
</form>
<button id="button" style="width: 80px; height: 30px" onclick="window.clicks = (window.clicks || 0) + 1">Go</button>
<p id="text" style="color: rgb(255, 0, 0)">Some <b>text</b></p>
<div id="parent"><span class="child">a</span><span class="child">b</span></div>
<iframe name="inner" src="/inner"></iframe>
<script>
  window.seen = [];
  for (const type of ["click", "dblclick", "touchstart", "touchmove", "touchend"])
    document.addEventListener(type, e => seen.push(type));
</script>""",
    "/inner": "<title>Inner</title><p id='inner'>inner</p>",
    "/two": "<title>Two</title>",
    "/submitted": "<title>Submitted</title>",
}
PNG = b"\x89PNG\r\n\x1a\n"


class Fails:
    """The error a command must give: its W3C error name (or legacy status
    number) and a part of its message."""

    def __init__(self, error, message=""):
        self.error, self.message = error, message

    def __repr__(self):
        return f"Fails({self.error!r}, {self.message!r})"


class CommandError(Exception):
    def __init__(self, error, message):
        super().__init__(f"{error}: {message}")
        self.error, self.message = error, message


def mismatch(answer, run):
    """Why running a row did not give `answer`, or None when it did."""
    try:
        value = run()
    except CommandError as refusal:
        if isinstance(answer, Fails) and refusal.error == answer.error and answer.message in refusal.message:
            return None
        return f"refused with {str(refusal).splitlines()[0]}"
    except WebDriverException as refusal:  # a Selenium call's; its text starts with the error's name
        if isinstance(answer, Fails) and refusal.msg.startswith(str(answer.error)) and answer.message in refusal.msg:
            return None
        return f"raised {type(refusal).__name__}: {refusal.msg.splitlines()[0]}"
    if isinstance(answer, Fails):
        return f"answered {value!r} instead of {answer}"
    if callable(answer):
        return None if answer(value) else f"answered {value!r}"
    return None if value == answer else f"answered {value!r}, not {answer!r}"


def failures(rows, state):
    """What went wrong in each row; a failing row does not stop the rest."""
    found = []
    for command, request, answer in rows:
        problem = mismatch(answer, lambda: request(state))
        if problem:
            found.append(f"{command}: {problem}")
    return found


def zipped(name, data):
    archive = io.BytesIO()
    with zipfile.ZipFile(archive, "w") as zip_file:
        zip_file.writestr(name, data)
    return base64.b64encode(archive.getvalue()).decode()


def is_png(text):
    return base64.b64decode(text).startswith(PNG)


def file_text(path):
    with open(path) as uploaded:
        return uploaded.read()


class W3C:
    """A W3C session made through Selenium, and plain HTTP beside it."""

    def __init__(self, driver, base):
        self.driver, self.base = driver, base
        self.browser = open_session(driver)
        self.elements, self.handles = {}, {}

    def http(self, method, path, body=None):
        # Selenium sends every POST with a JSON body; so do the rows.
        if method == "POST" and body is None:
            body = {}
        status, _, text = self.driver.request(method, f"/session/{self.browser.session_id}/{path}",
                                              None if body is None else json.dumps(body))
        reply = json.loads(text)
        if status != 200:
            raise CommandError(reply["value"]["error"], reply["value"]["message"])
        return reply["value"]

    def script(self, text, *args):
        return self.browser.execute_script(text, *args)

    def find(self, name, element_id):
        self.elements[name] = self.browser.find_element(By.ID, element_id)
        return self.elements[name]

    def clicks_from(self, action):
        """How many clicks the button got from `action`."""
        before = self.script("return window.clicks || 0")
        action()
        return self.script("return window.clicks || 0") - before

    def element(self, name):
        return self.elements[name]

    def element_http(self, method, name, path):
        return self.http(method, f"element/{self.elements[name].id}/{path}")

    def open_prompt(self, kind="prompt"):
        self.script(f"setTimeout(() => window.answer = {kind}('name?'), 0)")
        return eventually(lambda: self.http("GET", "alert"))

    def page_value(self, expression):
        return self.browser.execute("sendCommandAndGetResult", {
            "cmd": "Runtime.evaluate", "params": {"expression": expression, "returnByValue": True}})["value"][
                "result"].get("value")


def authenticator_options():
    return VirtualAuthenticatorOptions(protocol="ctap2", transport="usb", has_resident_key=True,
                                       has_user_verification=True)


CREDENTIAL = Credential.create_non_resident_credential(b"sweep-credential", "localhost", p256_private_key(), 1)

LEGACY_ONLY = Fails("unknown command", "Cannot call non W3C standard command while in W3C mode")

W3C_ROWS = [
    ("InitSession", lambda s: s.browser.capabilities["browserName"], "velmora"),
    ("Navigate", lambda s: s.browser.get(s.base + "/two"), None),
    ("Navigate", lambda s: s.browser.get(s.base + "/sweep"), None),
    ("GetUrl", lambda s: s.browser.current_url, lambda url: url.endswith("/sweep")),
    ("GetTitle", lambda s: s.browser.title, "Sweep"),
    ("GoBack", lambda s: (s.browser.back(), s.browser.title)[1], "Two"),
    ("GoForward", lambda s: (s.browser.forward(), s.browser.title)[1], "Sweep"),
    ("Refresh", lambda s: (s.script("window.mark = 1"), s.browser.refresh(), s.script("return window.mark"))[2],
     None),
    ("IsLoading", lambda s: s.http("GET", "is_loading"), False),
    ("GetSource", lambda s: s.browser.page_source, lambda source: 'id="parent"' in source),
    ("SetTimeouts", lambda s: s.browser.set_script_timeout(20), None),
    ("GetTimeouts", lambda s: (lambda t: (t.implicit_wait, t.page_load, t.script))(s.browser.timeouts), (0, 300, 20)),
    ("SetTimeouts", lambda s: s.http("POST", "timeouts", {"implicit": -1}),
     Fails("invalid argument", "value must be a non-negative integer")),
    ("ExecuteScript", lambda s: s.script("return arguments[0] + 1", 41), 42),
    ("ExecuteAsyncScript", lambda s: s.browser.execute_async_script("arguments[0](document.title)"), "Sweep"),
    # Finding, and the element's own state and geometry.
    ("GetActiveElement", lambda s: s.script("return arguments[0].id", s.browser.switch_to.active_element), "field"),
    ("FindElement", lambda s: s.find("field", "field").id, lambda id: isinstance(id, str) and id),
    ("FindElement", lambda s: s.browser.find_element(By.CSS_SELECTOR, "#none"),
     Fails("no such element", "Unable to locate element")),
    ("FindElements", lambda s: len(s.browser.find_elements(By.CSS_SELECTOR, ".child")), 2),
    ("FindChildElement", lambda s: s.find("parent", "parent").find_element(By.CSS_SELECTOR, ".child").text, "a"),
    ("FindChildElements", lambda s: len(s.element("parent").find_elements(By.CSS_SELECTOR, "span")), 2),
    ("IsElementSelected", lambda s: s.find("box", "box").is_selected(), True),
    ("GetElementAttribute", lambda s: s.element("field").get_dom_attribute("name"), "q"),
    # Selenium falls back to a script when this command fails: plain HTTP shows it.
    ("GetElementProperty", lambda s: s.element_http("GET", "field", "property/value"), "start"),
    ("GetElementCSSProperty", lambda s: s.find("text", "text").value_of_css_property("color"), "rgba(255, 0, 0, 1)"),
    ("GetElementText", lambda s: s.element("text").text, "Some text"),
    ("GetElementTagName", lambda s: s.element("text").tag_name, "p"),
    ("GetElementRect", lambda s: s.find("button", "button").rect,
     lambda rect: (rect["width"], rect["height"]) == (80, 30)),
    ("IsElementEnabled", lambda s: s.element("field").is_enabled(), True),
    ("IsElementDisplayed", lambda s: s.element_http("GET", "text", "displayed"), True),
    ("GetComputedLabel", lambda s: s.element("field").accessible_name, "Query"),
    ("GetComputedRole", lambda s: s.element("field").aria_role, "textbox"),
    ("ClickElement", lambda s: s.clicks_from(s.element("button").click), 1),
    ("ClearElement", lambda s: (s.element("field").clear(), s.element("field").get_property("value"))[1], ""),
    ("TypeElement", lambda s: (s.element("field").send_keys("abc"), s.element("field").get_property("value"))[1],
     "abc"),
    ("ElementScreenshot", lambda s: s.element("button").screenshot_as_png[:8], PNG),
    ("UploadFile", lambda s: file_text(s.browser.execute("uploadFile", {"file": zipped("a.txt", "sent")})["value"]),
     "sent"),
    ("UploadFile", lambda s: s.http("POST", "file", {"file": "not base64!"}),
     Fails("unknown error", "unable to decode 'file'")),
    # Input.
    ("PerformActions", lambda s: s.clicks_from(ActionChains(s.browser).move_to_element(s.element("button")).click()
                                               .perform), 1),
    ("ReleaseActions", lambda s: ActionBuilder(s.browser).clear_actions(), None),
    # The legacy mouse has a place of its own, not the actions' pointer.
    ("Click", lambda s: (s.script("window.seen = []"), s.http("POST", "click", {"button": 0}),
                         s.script("return window.seen"))[2], ["click"]),
    # Windows and frames.
    ("GetWindow", lambda s: s.handles.setdefault("first", s.browser.current_window_handle),
     lambda handle: handle.startswith("VQwindow-")),
    ("NewWindow", lambda s: s.handles.setdefault("second", s.browser.execute(Command.NEW_WINDOW, {"type": "tab"})[
        "value"]["handle"]), lambda handle: handle.startswith("VQwindow-")),
    ("GetWindows", lambda s: sorted(s.browser.window_handles), lambda h: len(h) == 2),
    ("SwitchToWindow", lambda s: (s.browser.switch_to.window(s.handles["second"]), s.browser.current_url)[1],
     "about:blank"),
    ("CloseWindow", lambda s: s.browser.execute(Command.CLOSE)["value"], lambda remaining: len(remaining) == 1),
    ("GetTitle", lambda s: s.browser.title, Fails("no such window")),
    ("SwitchToWindow", lambda s: (s.browser.switch_to.window(s.handles["first"]), s.browser.title)[1], "Sweep"),
    ("SwitchToFrame", lambda s: (s.browser.switch_to.frame("inner"), s.script("return document.title"))[1], "Inner"),
    ("SwitchToParentFrame", lambda s: (s.browser.switch_to.parent_frame(), s.script("return document.title"))[1],
     "Sweep"),
    ("SwitchToFrame", lambda s: s.browser.switch_to.frame(7), Fails("no such frame")),
    ("SetWindowRect", lambda s: s.browser.set_window_rect(width=700, height=500),
     lambda rect: (rect["width"], rect["height"]) == (700, 500)),
    ("GetWindowRect", lambda s: s.browser.get_window_rect(),
     lambda rect: (rect["width"], rect["height"]) == (700, 500)),
    ("MaximizeWindow", lambda s: s.browser.execute(Command.W3C_MAXIMIZE_WINDOW)["value"],
     lambda rect: rect["width"] >= 700),
    ("FullscreenWindow", lambda s: s.browser.execute(Command.FULLSCREEN_WINDOW)["value"],
     lambda rect: rect["width"] >= 700),
    ("MinimizeWindow", lambda s: s.browser.execute(Command.MINIMIZE_WINDOW)["value"],
     lambda rect: set(rect) == {"x", "y", "width", "height"}),
    ("SetWindowRect", lambda s: s.browser.set_window_rect(width=800, height=600), lambda rect: rect["width"] == 800),
    # Alerts.
    ("IsAlertOpen", lambda s: s.http("GET", "alert"), False),
    ("GetAlertMessage", lambda s: s.browser.switch_to.alert.text, Fails("no such alert")),
    ("GetAlertMessage", lambda s: s.open_prompt() and s.browser.switch_to.alert.text, "name?"),
    ("SetAlertPrompt", lambda s: s.browser.switch_to.alert.send_keys("Ada"), None),
    ("AcceptAlert", lambda s: (s.browser.switch_to.alert.accept(), s.script("return window.answer"))[1], "Ada"),
    ("DismissAlert", lambda s: s.open_prompt("confirm") and (s.browser.switch_to.alert.dismiss(),
                                                             s.script("return window.answer"))[1], False),
    # Capture.
    ("Screenshot", lambda s: s.browser.get_screenshot_as_png()[:8], PNG),
    ("FullPageScreenshot", lambda s: s.http("GET", "screenshot/full"), is_png),
    # This browser's headless mode names itself as the plain browser, so the
    # driver takes it for a headed one and refuses to print.
    ("Print", lambda s: s.browser.print_page(),
     Fails("unknown error", "PrintToPDF is only supported in headless mode")),
    # Cookies.
    ("AddCookie", lambda s: s.browser.add_cookie({"name": "flavour", "value": "oat"}), None),
    ("GetNamedCookie", lambda s: s.browser.get_cookie("flavour")["value"], "oat"),
    ("GetCookies", lambda s: [c["name"] for c in s.browser.get_cookies()], ["flavour"]),
    ("DeleteCookie", lambda s: (s.browser.delete_cookie("flavour"), s.browser.get_cookies())[1], []),
    ("DeleteAllCookies", lambda s: (s.browser.add_cookie({"name": "a", "value": "1"}), s.browser.delete_all_cookies(),
                                    s.browser.get_cookies())[2], []),
    ("GetNamedCookie", lambda s: s.http("GET", "cookie/a"), Fails("no such cookie")),
    # Emulation and page state.
    ("GetGeolocation", lambda s: s.http("GET", "location"),
     Fails("unknown error", "Location must be set before it can be retrieved")),
    ("SetGeolocation", lambda s: s.http("POST", "location", {"location": {"latitude": 52.5, "longitude": 13.4}}),
     None),
    ("GetGeolocation", lambda s: s.http("GET", "location"),
     {"latitude": 52.5, "longitude": 13.4, "accuracy": 100.0, "altitude": 0.0}),
    ("SetPermission", lambda s: (s.http("POST", "permissions", {"descriptor": {"name": "geolocation"},
                                                                "state": "granted"}),
                                 s.browser.execute_async_script("navigator.permissions.query({name: 'geolocation'})"
                                                                ".then(p => arguments[0](p.state))"))[1], "granted"),
    ("SetTimeZone", lambda s: (s.browser.execute("setTimeZone", {"time_zone": "Asia/Tokyo"}),
                               s.script("return Intl.DateTimeFormat().resolvedOptions().timeZone"))[1], "Asia/Tokyo"),
    ("GetNetworkConditions", lambda s: s.http("GET", "ostrel/network_conditions"),
     Fails("unknown error", "network conditions must be set before it can be retrieved")),
    ("SetNetworkConditions", lambda s: s.http("POST", "ostrel/network_conditions",
                                              {"network_conditions": {"latency": 5, "throughput": 500000}}), None),
    ("GetNetworkConditions", lambda s: s.http("GET", "ostrel/network_conditions"),
     {"offline": False, "latency": 5, "download_throughput": 500000, "upload_throughput": 500000}),
    ("DeleteNetworkConditions", lambda s: s.http("DELETE", "ostrel/network_conditions"), None),
    # Network-connection emulation is only for sessions that ask for it.
    ("GetNetworkConnection", lambda s: s.http("GET", "network_connection"),
     Fails("unknown error", "network connection must be enabled")),
    ("SetNetworkConnection", lambda s: s.http("POST", "network_connection", {"parameters": {"type": 2}}),
     Fails("unknown error", "network connection must be enabled")),
    ("GenerateTestReport", lambda s: s.http("POST", "reporting/generate_test_report", {"message": "m"}), {}),
    ("GenerateTestReport", lambda s: s.http("POST", "reporting/generate_test_report", {}),
     Fails("invalid argument", "missing parameter 'message'")),
    ("HeapSnapshot", lambda s: s.http("GET", "ostrel/heap_snapshot"), lambda snapshot: "nodes" in snapshot),
    ("Freeze", lambda s: s.http("POST", "tesk/page/freeze"), None),
    ("Resume", lambda s: (s.http("POST", "tesk/page/resume"), s.browser.title)[1], "Sweep"),
    # Logs.
    ("GetLogTypes", lambda s: s.browser.log_types, lambda types: "browser" in types and "driver" in types),
    ("GetLog", lambda s: (s.script("console.warn('swept')"), s.browser.get_log("browser"))[1],
     lambda entries: any("swept" in entry["message"] for entry in entries)),
    ("GetLog", lambda s: s.http("POST", "log", {"type": "driver"}), lambda entries: isinstance(entries, list)),
    ("GetLog", lambda s: s.http("POST", "log", {"type": "none"}),
     Fails("invalid argument", "log type 'none' not found")),
    # DevTools pass-through.
    ("SendCommand", lambda s: s.browser.execute("sendCommand", {"cmd": "Page.enable", "params": {}})["value"], None),
    ("SendCommandAndGetResult", lambda s: s.page_value("6 * 7"), 42),
    ("ExecuteHVX", lambda s: s.http("POST", "tesk/hvx/execute", {
        "cmd": "Runtime.evaluate", "params": {"expression": "6 * 7", "returnByValue": True}})["result"]["value"], 42),
    ("SendCommandFromWebSocket", lambda s: s.http("POST", "ostrel/send_command_from_websocket", {
        "method": "Runtime.evaluate", "params": {"expression": "window.fromSocket = 1"}, "id": -5}), None),
    ("SendCommandFromWebSocket", lambda s: s.http("POST", "ostrel/send_command_from_websocket", {
        "method": "Runtime.evaluate", "params": {}, "id": 5}),
     Fails("invalid argument", "command id must be negative")),
    # Virtual authenticators.
    ("AddVirtualAuthenticator", lambda s: s.browser.add_virtual_authenticator(authenticator_options()), None),
    ("AddCredential", lambda s: s.browser.add_credential(CREDENTIAL), None),
    ("GetCredentials", lambda s: [c.id for c in s.browser.get_credentials()], [CREDENTIAL.id]),
    ("SetUserVerified", lambda s: s.browser.set_user_verified(True), None),
    ("RemoveCredential", lambda s: (s.browser.remove_credential(CREDENTIAL.id), s.browser.get_credentials())[1], []),
    ("RemoveAllCredentials", lambda s: (s.browser.add_credential(CREDENTIAL), s.browser.remove_all_credentials(),
                                        s.browser.get_credentials())[2], []),
    ("RemoveVirtualAuthenticator", lambda s: s.browser.remove_virtual_authenticator(), None),
    # Cast needs a sink device, and there is none here: the browser's own
    # refusal comes back for the commands that need one.
    ("GetSinks", lambda s: s.http("GET", "tesk/cast/get_sinks"), []),
    ("GetIssueMessage", lambda s: s.http("GET", "tesk/cast/get_issue_message"), ""),
    ("SetSinkToUse", lambda s: s.http("POST", "tesk/cast/set_sink_to_use", {"sinkName": "none"}), None),
    ("SetSinkToUse", lambda s: s.http("POST", "tesk/cast/set_sink_to_use", {}),
     Fails("invalid argument", "Invalid parameters")),
    ("StartTabMirroring", lambda s: s.http("POST", "tesk/cast/start_tab_mirroring", {"sinkName": "none"}),
     Fails("unknown error", "Sink not found")),
    ("StopCasting", lambda s: s.http("POST", "tesk/cast/stop_casting", {"sinkName": "none"}),
     Fails("unknown error", "Sink not found")),
    # The legacy dialect's own commands are refused in a W3C session.
    ("GetWindow", lambda s: s.http("GET", "window_handle"), LEGACY_ONLY),
    ("SetImplicitWait", lambda s: s.http("POST", "timeouts/implicit_wait", {"ms": 0}), LEGACY_ONLY),
    ("IsElementEqual", lambda s: s.element_http("GET", "field", f"equals/{s.element('field').id}"), LEGACY_ONLY),
    # A new document leaves the old one's elements behind.
    ("GetElementText", lambda s: (s.browser.refresh(), s.element("text").text)[1], Fails("stale element reference")),
    ("Quit", lambda s: s.browser.quit(), None),
]


class Legacy:
    """A session in the legacy dialect, over plain HTTP."""

    def __init__(self, driver, base, capabilities=None, vendor_options=None):
        self.session = LegacySession(driver, capabilities, vendor_options)
        self.base, self.elements = base, {}

    def http(self, method, path, body=None):
        """The value of a command; a refusal raises its legacy status, or its
        HTTP status when the driver answers in plain text."""
        status, _, text = self.session.driver.request(
            method, f"/session/{self.session.id}/{path}".rstrip("/"), None if body is None else json.dumps(body))
        if status != 200:
            raise CommandError(status, text)
        reply = json.loads(text)
        if reply["status"] != 0:
            raise CommandError(reply["status"], reply["value"]["message"])
        return reply["value"]

    def script(self, text, *args):
        return self.http("POST", "execute", {"script": text, "args": list(args)})

    def find(self, name, element_id):
        self.elements[name] = self.http("POST", "element", {"using": "id", "value": element_id})
        return self.elements[name]

    def element_id(self, name):
        return self.elements[name]["ELEMENT"]

    def element_http(self, method, name, path):
        return self.http(method, f"element/{self.element_id(name)}/{path}")

    def events(self):
        return self.script("const seen = window.seen; window.seen = []; return seen;")

    def open_prompt(self, kind="prompt"):
        self.script(f"setTimeout(() => window.answer = {kind}('name?'), 0)")
        return eventually(lambda: self.http("GET", "alert"))


def storage_rows(storage, prefix, set_command):
    return [
        (set_command, lambda s: s.http("POST", storage, {"key": "k", "value": "v"}), None),
        (f"Get{prefix}Keys", lambda s: s.http("GET", storage), ["k"]),
        (f"Get{prefix}Item", lambda s: s.http("GET", f"{storage}/key/k"), "v"),
        (f"Get{prefix}Size", lambda s: s.http("GET", f"{storage}/size"), 1),
        (f"Remove{prefix}Item", lambda s: (s.http("DELETE", f"{storage}/key/k"), s.http("GET", f"{storage}/size"))[1],
         0),
        (f"Clear{prefix}", lambda s: (s.http("POST", storage, {"key": "k", "value": "v"}), s.http("DELETE", storage),
                                      s.http("GET", storage))[2], []),
    ]


LEGACY_ROWS = [
    ("GetSessionCapabilities", lambda s: s.http("GET", "")["browserName"], "velmora"),
    ("Navigate", lambda s: s.http("POST", "url", {"url": s.base + "/sweep"}), None),
    ("SetImplicitWait", lambda s: s.http("POST", "timeouts/implicit_wait", {"ms": 0}), None),
    ("SetImplicitWait", lambda s: s.http("POST", "timeouts/implicit_wait", {"ms": -1}),
     Fails(61, "'ms' must be a non-negative number")),
    ("SetScriptTimeout", lambda s: s.http("POST", "timeouts/async_script", {"ms": 5000}), None),
    ("SetTimeouts", lambda s: s.http("POST", "timeouts", {"type": "page load", "ms": 60000}), None),
    ("GetWindow", lambda s: s.http("GET", "window_handle"), lambda handle: isinstance(handle, str) and handle),
    ("GetWindows", lambda s: len(s.http("GET", "window_handles")), 1),
    ("ExecuteScript", lambda s: s.script("return arguments[0] * 2", 21), 42),
    ("ExecuteAsyncScript", lambda s: s.http("POST", "execute_async", {
        "script": "arguments[0](document.title)", "args": []}), "Sweep"),
    ("SetWindowSize", lambda s: s.http("POST", "window/current/size", {"width": 640, "height": 480}), None),
    ("GetWindowSize", lambda s: s.http("GET", "window/current/size"), {"width": 640, "height": 480}),
    ("SetWindowPosition", lambda s: s.http("POST", "window/current/position", {"x": 20, "y": 30}), None),
    ("GetWindowPosition", lambda s: s.http("GET", "window/current/position"), {"x": 20, "y": 30}),
    ("MaximizeWindow", lambda s: s.http("POST", "window/current/maximize"),
     lambda rect: set(rect) == {"x", "y", "width", "height"}),
    ("GetActiveElement", lambda s: s.script("return arguments[0].id", s.http("POST", "element/active")), "field"),
    ("FindElement", lambda s: [s.find(name, name) for name in ("field", "text", "button")],
     lambda elements: all(set(element) == {"ELEMENT"} for element in elements)),
    ("IsElementEqual", lambda s: s.element_http("GET", "field", f"equals/{s.element_id('field')}"), True),
    ("IsElementEqual", lambda s: s.element_http("GET", "field", f"equals/{s.element_id('text')}"), False),
    ("IsElementDisplayed", lambda s: s.element_http("GET", "text", "displayed"), True),
    ("GetElementLocation", lambda s: s.element_http("GET", "text", "location"), lambda p: set(p) == {"x", "y"}),
    ("GetElementLocationInView", lambda s: s.element_http("GET", "text", "location_in_view"),
     lambda p: set(p) == {"x", "y"}),
    ("GetElementSize", lambda s: s.element_http("GET", "button", "size"), {"width": 80, "height": 30}),
    ("GetElementValue", lambda s: s.element_http("GET", "field", "value"), "start"),
    ("Type", lambda s: (s.script("document.getElementById('field').select()"),
                        s.http("POST", "keys", {"value": ["typed"]}),
                        s.script("return document.getElementById('field').value"))[2], "typed"),
    ("GetLogTypes", lambda s: s.http("GET", "log/types"), lambda types: "driver" in types),
    *storage_rows("local_storage", "LocalStorage", "SetLocalStorageKeys"),
    *storage_rows("session_storage", "SessionStorage", "SetSessionStorageItem"),
    # The legacy mouse.
    ("MouseMove", lambda s: s.http("POST", "moveto", {"element": s.element_id("button")}), None),
    ("Click", lambda s: (s.events(), s.http("POST", "click", {"button": 0}), s.events())[2], ["click"]),
    ("MouseDown", lambda s: s.http("POST", "buttondown", {}), None),
    ("MouseUp", lambda s: (s.http("POST", "buttonup", {}), s.events())[1], ["click"]),
    ("DoubleClick", lambda s: (s.http("POST", "doubleclick", {}), s.events())[1], ["click", "click", "dblclick"]),
    # The legacy touch screen.
    ("TouchDown", lambda s: s.http("POST", "touch/down", {"x": 10, "y": 10}), None),
    ("TouchMove", lambda s: s.http("POST", "touch/move", {"x": 10, "y": 200}), None),
    ("TouchUp", lambda s: (s.http("POST", "touch/up", {"x": 10, "y": 200}), s.events())[1],
     ["touchstart", "touchmove", "touchend"]),
    ("TouchScroll", lambda s: (s.http("POST", "touch/scroll", {"xoffset": 0, "yoffset": 100}),
                               s.script("return window.scrollY"))[1], 100),
    # The browser makes the mouse events of a tap later, on its own time.
    ("Tap", lambda s: (s.events(), s.http("POST", "touch/click", {"element": s.element_id("button")}), s.events())[2],
     lambda seen: seen[:2] == ["touchstart", "touchend"]),
    ("TouchFlick", lambda s: (s.events(), s.http("POST", "touch/flick", {
        "element": s.element_id("button"), "xoffset": 0, "yoffset": 100, "speed": 600}), s.events())[2],
     lambda seen: seen[0] == "touchstart" and "touchmove" in seen and "touchend" in seen),
    ("TouchFlick", lambda s: s.http("POST", "touch/flick", {"element": s.element_id("button"), "xoffset": 0,
                                                            "yoffset": 1, "speed": 0}),
     Fails(61, "'speed' must be a positive integer")),
    # Gestures need a touch screen (see PHONE_ROWS); without one the
    # commands are unknown.
    ("TouchDoubleTap", lambda s: s.http("POST", "touch/doubleclick", {"element": s.element_id("button")}),
     Fails(501, "unimplemented command")),
    ("TouchLongPress", lambda s: s.http("POST", "touch/longclick", {"element": s.element_id("button")}),
     Fails(501, "unimplemented command")),
    # Alerts.
    ("GetAlertMessage", lambda s: s.http("GET", "alert_text"), Fails(27, "no such alert")),
    ("GetAlertMessage", lambda s: s.open_prompt() and s.http("GET", "alert_text"), "name?"),
    ("SetAlertPrompt", lambda s: s.http("POST", "alert_text", {"text": "Bea"}), None),
    ("AcceptAlert", lambda s: (s.http("POST", "accept_alert"), s.script("return window.answer"))[1], "Bea"),
    ("DismissAlert", lambda s: s.open_prompt("confirm") and (s.http("POST", "dismiss_alert"),
                                                             s.script("return window.answer"))[1], False),
    ("SubmitElement", lambda s: (s.element_http("POST", "field", "submit"),
                                 eventually(lambda: s.script("return location.pathname") == "/submitted"))[1], True),
]


# An emulated phone: a touch screen, and a network connection to emulate.
PHONE = {"mobileEmulation": {"deviceMetrics": {"width": 600, "height": 600, "pixelRatio": 1, "touch": True}}}

PHONE_ROWS = [
    ("GetNetworkConnection", lambda s: s.http("GET", "network_connection"), 6),
    # The first bit set, 8, picks its preset conditions.
    ("SetNetworkConnection", lambda s: s.http("POST", "network_connection", {"parameters": {"type": 12}}), 12),
    ("GetNetworkConditions", lambda s: s.http("GET", "ostrel/network_conditions"),
     {"offline": False, "latency": 20, "download_throughput": 4194304, "upload_throughput": 4194304}),
    ("SetNetworkConnection", lambda s: s.http("POST", "network_connection", {"parameters": {}}),
     Fails(61, "invalid connection_type")),
    ("Navigate", lambda s: s.http("POST", "url", {"url": s.base + "/sweep"}), None),
    ("FindElement", lambda s: s.find("button", "button"), lambda element: set(element) == {"ELEMENT"}),
    ("Tap", lambda s: (s.http("POST", "touch/click", {"element": s.element_id("button")}), s.events())[1],
     lambda seen: "touchstart" in seen),
    ("TouchDoubleTap", lambda s: (s.http("POST", "touch/doubleclick", {"element": s.element_id("button")}),
                                  s.events())[1], lambda seen: "touchstart" in seen),
    ("TouchLongPress", lambda s: (s.http("POST", "touch/longclick", {"element": s.element_id("button")}),
                                  s.events())[1], lambda seen: "touchstart" in seen),
]


def sessionless_rows(session_id):
    return [
        ("GetStatus", lambda d: d.json("GET", "/status"), lambda reply: reply[1]["value"]["ready"] is True),
        # Answers the server status, whatever the session id.
        ("GetStatus", lambda d: d.json("GET", "/session/no-such-session/application_cache/status"),
         lambda reply: reply[0] == 200 and reply[1]["value"]["ready"] is True),
        ("GetSessions", lambda d: d.json("GET", "/sessions"),
         lambda reply: [s["id"] for s in reply[1]["value"]] == [session_id]),
        # An unknown session is answered in the legacy form.
        ("Quit", lambda d: d.json("DELETE", "/session/no-such-session"),
         (200, {"sessionId": "no-such-session", "status": 0, "value": None})),
        ("GetTitle", lambda d: d.json("GET", "/session/no-such-session/title")[1]["status"], 6),
    ]


def test_every_w3c_command(session_driver):
    with serve_pages(PAGES) as base:
        state = W3C(session_driver, base)
        try:
            found = failures(sessionless_rows(state.browser.session_id), session_driver) + failures(W3C_ROWS, state)
        finally:
            state.browser.quit()
        assert not found, "\n".join(found)


def test_every_legacy_command(session_driver):
    with serve_pages(PAGES) as base:
        state = Legacy(session_driver, base)
        try:
            found = failures(LEGACY_ROWS, state)
        finally:
            state.session.quit()
        phone = Legacy(session_driver, base, {"networkConnectionEnabled": True}, PHONE)
        try:
            found += failures(PHONE_ROWS, phone)
        finally:
            phone.session.quit()
        assert not found, "\n".join(found)


def test_shutdown_quits_every_session(driver_binary, machine):
    for method in ("GET", "POST"):
        driver = Driver(driver_binary, "--disable-build-check", env=machine.environment())
        try:
            LegacySession(driver)
            status, _, _ = driver.request(method, "/shutdown")
            assert status == 200
            assert driver.process.wait(10) == 0
            assert machine.leftovers() == ([], [])
        finally:
            driver.stop()
