"""An X server of a test's own, on the first free display number."""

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
