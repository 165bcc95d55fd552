"""An X server of a test's own, on the first free display number, and what the tests that
start the viewer on it share: the viewer's environment there and a bounded wait."""

import os
import select
import subprocess
import time


def stop(process, wait):
    """Ends `process`, killing it if it has not ended within `wait` seconds."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(wait)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def start_xvfb(wait):
    """Starts Xvfb and returns it with its display name (":N"). Raises RuntimeError, with what
    the server said, when it names no display within `wait` seconds."""
    read_end, write_end = os.pipe()
    process = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + wait
    try:
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                stop(process, wait)
                said = process.stderr.read().decode(errors="replace")
                process.stderr.close()
                raise RuntimeError("Xvfb gave no display number: " + said)
            number += chunk
    finally:
        os.close(read_end)
    # Nobody reads the server's messages from now on; a full pipe must not stall it.
    process.stderr.close()
    return process, ":" + number.decode().strip()


class Xvfb:
    """Xvfb for one test, with a connection to it. A server that does not start fails the test
    (AssertionError) with what it said."""

    def __init__(self, wait):
        from Xlib import display  # here: not every user of this module talks X itself
        try:
            self.process, self.name = start_xvfb(wait)
        except RuntimeError as failure:
            raise AssertionError(str(failure))
        self.wait = wait
        self.display = display.Display(self.name)

    def stop(self):
        if getattr(self, "display", None):
            self.display.close()
            self.display = None
        stop(self.process, self.wait)


def viewer_environment(name, runtime):
    """The environment of a viewer on the server `name`: Qt's X platform, `runtime` as its
    runtime folder, no Wayland display, and no desktop or platform theme named, so Qt's own
    widget dialog comes up rather than one a desktop's theme would bring."""
    environment = dict(os.environ, DISPLAY=name, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime)
    for variable in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP",
                     "DESKTOP_SESSION"):
        environment.pop(variable, None)
    return environment


def wait_for(what, probe, timeout=10.0):
    """Polls probe until it returns something true; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if value:
            return value
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for " + what)
        time.sleep(0.05)
