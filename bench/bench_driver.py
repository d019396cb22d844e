"""What the benchmarks that drive a browser share: the end-to-end tests'
helpers, a browser machine that leaves nothing behind, a driver started under
another program, a page that no screenshot compresses, and the driver's
memory figures."""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# The end-to-end tests' helpers, importable only once their directory is on
# the path (hence E402 below).
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "e2e"))
from conftest import BrowserMachine, Driver, _free_port, session_capabilities  # noqa: E402
from page_server import serve_pages  # noqa: E402

__all__ = ["Driver", "browser_machine", "driver_under", "noise_canvas", "serve_pages", "session_capabilities",
           "status_mb"]

# How often a driver is started on a fresh port when the one probed was taken
# before the driver listened.
PORT_ATTEMPTS = 5


@contextlib.contextmanager
def browser_machine():
    """A BrowserMachine in a temporary directory, and that directory (for the
    benchmark's own files, outside the profiles' TMPDIR); after, every browser
    it started is killed and the directory is removed."""
    root = tempfile.mkdtemp(prefix="velmora-bench-")
    machine = None
    try:
        machine = BrowserMachine(root)
        yield machine, root
    finally:
        for pid in machine.browser_processes() if machine else []:
            with contextlib.suppress(OSError):
                os.kill(pid, signal.SIGKILL)
        shutil.rmtree(root, ignore_errors=True)


def driver_under(wrapper, binary, *args, env, output_path, wait=60):
    """Starts `binary` under the command `wrapper` (such as valgrind) on a free
    loopback port, with its output and its browsers' in `output_path`; the
    process and its port once it listens. A port probed free can be taken by
    another process before the driver listens: the driver then exits saying
    so, and the next attempt takes a fresh port."""
    for _ in range(PORT_ATTEMPTS):
        port = _free_port()
        with open(output_path, "wb") as output:
            process = subprocess.Popen([*wrapper, binary, f"--port={port}", *args], env=env, stdout=output,
                                       stderr=subprocess.STDOUT)
        deadline = time.monotonic() + wait
        while True:
            with open(output_path, "rb") as output:
                said = output.read()
            if b"was started successfully" in said:
                return process, port
            if process.poll() is not None:
                break
            if time.monotonic() > deadline:
                process.kill()
                process.wait()
                raise RuntimeError(f"the driver did not listen within {wait} s; its output:\n{said.decode()}")
            time.sleep(0.1)
        if b"port not available" not in said:
            raise RuntimeError(f"the driver exited with {process.returncode}; its output:\n{said.decode()}")
    raise RuntimeError(f"the driver found no free port in {PORT_ATTEMPTS} attempts")


def noise_canvas(width, height):
    """A canvas of random pixels, which keeps a PNG of it about as large as
    its pixels."""
    return f"""<canvas id="noise" width="{width}" height="{height}"></canvas>
<script>
const canvas = document.getElementById('noise');
const context = canvas.getContext('2d');
const image = context.createImageData(canvas.width, canvas.height);
for (let i = 0; i < image.data.length; i++) image.data[i] = (i % 4 == 3) ? 255 : Math.random() * 256;
context.putImageData(image, 0, 0);
</script>"""


def status_mb(pid, field):
    """A memory field of the process's /proc status ("VmRSS", "VmHWM"), in MB."""
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith(field + ":"):
                return int(line.split()[1]) / 1024
    raise RuntimeError(f"no {field}")
