"""A browser that fails to start leaves nothing behind: neither its processes
nor the profile made for it."""

import http.client
import json
import os

import pytest

from conftest import session_capabilities

# Stand-ins for a broken browser. The one that never answers starts a helper
# that carries the profile on its command line, as a browser's helpers do.
BROKEN_BROWSERS = {
    "exits at once": ("#!/bin/sh\nexit 3\n", "failed to start: exited abnormally"),
    "never writes its port": (
        "#!/bin/sh\n/usr/bin/python3 -c 'import time; time.sleep(3600)' \"$@\" &\nwait\n",
        "DevToolsActivePort file doesn't exist"),
}


@pytest.mark.parametrize("case", BROKEN_BROWSERS, ids=list(BROKEN_BROWSERS))
def test_a_failed_start_leaves_no_process_and_no_profile(session_driver, machine, case):
    script, message = BROKEN_BROWSERS[case]
    binary = os.path.join(machine.bin_dir, "broken-velmora")
    with open(binary, "w") as stand_in:
        stand_in.write(script)
    os.chmod(binary, 0o755)

    # The driver waits a minute for the port of a browser that never writes it.
    connection = http.client.HTTPConnection("127.0.0.1", session_driver.port, timeout=90)
    body = {"capabilities": {"alwaysMatch": session_capabilities(binary=binary)}}
    connection.request("POST", "/session", json.dumps(body))
    response = connection.getresponse()
    status, reply = response.status, json.loads(response.read())
    connection.close()
    assert status == 500, reply
    assert message in reply["value"]["message"], reply
    assert machine.leftovers() == ([], [])
