"""A browser that fails to start leaves nothing behind: neither its processes
nor the profile made for it."""

import http.client
import json
import os

import pytest

from conftest import session_capabilities

# Stand-ins for a broken browser, each with the fragments of the failure it
# gives. The one that never writes its port starts a helper that carries the
# profile on its command line, as a browser's helpers do, and is then killed
# (as by the kernel's out-of-memory killer): the driver stops waiting for the
# port at once, and ends the helper before it removes the profile.
BROKEN_BROWSERS = {
    "exits at once": ("#!/bin/sh\nexit 3\n", ["failed to start: exited abnormally"]),
    "killed before it writes its port": (
        "#!/bin/sh\n/usr/bin/python3 -c 'import time; time.sleep(3600)' \"$@\" &\nsleep 1\nkill -KILL $$\n",
        ["failed to start: was killed", "DevToolsActivePort file doesn't exist"]),
}


@pytest.mark.parametrize("case", BROKEN_BROWSERS, ids=list(BROKEN_BROWSERS))
def test_a_failed_start_leaves_no_process_and_no_profile(session_driver, machine, case):
    script, fragments = BROKEN_BROWSERS[case]
    binary = os.path.join(machine.bin_dir, "broken-velmora")
    with open(binary, "w") as stand_in:
        stand_in.write(script)
    os.chmod(binary, 0o755)

    connection = http.client.HTTPConnection("127.0.0.1", session_driver.port, timeout=30)
    body = {"capabilities": {"alwaysMatch": session_capabilities(binary=binary)}}
    connection.request("POST", "/session", json.dumps(body))
    response = connection.getresponse()
    status, reply = response.status, json.loads(response.read())
    connection.close()
    assert status == 500, reply
    assert all(fragment in reply["value"]["message"] for fragment in fragments), reply
    assert machine.leftovers() == ([], [])
