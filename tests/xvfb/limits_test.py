#!/usr/bin/python3
"""The real viewer in a real X server when the system gives it little: tables of descriptor
and process limits, and the clipboard read by another program while memory is short.

Usage: limits_test.py IniviewBinary [unittest arguments, e.g. DescriptorLimits]

Each test starts its own Xvfb. Every viewer runs with an alarm set before it starts, so one
that hangs ends by the signal, and every wait is bounded.
"""

import os
import resource
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import unittest

from Xlib import X, Xatom, display

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xserver  # noqa: E402
from xserver import wait_for  # noqa: E402

BINARY = ""
WAIT = 10.0  # seconds for anything to appear, change or end
ALARM = 90  # seconds a viewer may live at all
NOBODY = 65534
BUTTON = (90, 20)  # window-relative
FIRST_ROW = (60, 48)


class LimitedViewerTest(unittest.TestCase):
    """A private X server, and viewers started on it under limits of the test's choosing."""

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="iniview-limits-")
        self.addCleanup(shutil.rmtree, self.folder, True)
        server = xserver.Xvfb(WAIT)
        self.addCleanup(server.stop)
        self.name, self.display = server.name, server.display
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        # A leak check at exit needs a thread of its own, which a process limit may forbid.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        self.env = dict(xserver.viewer_environment(self.name, runtime), ASAN_OPTIONS=asan)

    def start(self, limits=(), as_nobody=False):
        """Starts the viewer with each (resource, value) of `limits` set, and the alarm; as the
        user nobody when `as_nobody`."""
        def in_child():
            for which, value in limits:
                resource.setrlimit(which, (value, value))
            if as_nobody:
                os.setgroups([])
                os.setgid(NOBODY)
                os.setuid(NOBODY)
            signal.alarm(ALARM)
        env = self.env
        if as_nobody:  # the runtime folder is root's
            env = {k: v for k, v in env.items() if k != "XDG_RUNTIME_DIR"}
        viewer = subprocess.Popen([BINARY], env=env, cwd=self.folder, preexec_fn=in_child,
                                  stdout=subprocess.PIPE, stderr=subprocess.PIPE)

        def end():
            if viewer.poll() is None:
                viewer.kill()
            viewer.communicate()
        self.addCleanup(end)
        return viewer

    def write(self, name, data):
        path = os.path.join(self.folder, name)
        with open(path, "wb") as file:
            file.write(data)
        return path

    # --- the X server's view -------------------------------------------------------------

    def windows(self):
        """The viewable top-level windows with their names; listed again when one goes while
        they are listed."""
        root = self.display.screen().root
        for _ in range(20):
            try:
                return [(window, window.get_wm_name()) for window in root.query_tree().children
                        if window.get_attributes().map_state == X.IsViewable]
            except Exception:
                time.sleep(0.02)
        raise AssertionError("the top-level windows could not be listed")

    def named(self, name):
        return next((window for window, title in self.windows() if title == name), None)

    def xdotool(self, *arguments, check=True):
        subprocess.run(["xdotool", *arguments], check=check, timeout=WAIT,
                       env=dict(os.environ, DISPLAY=self.name), stderr=subprocess.DEVNULL)

    def click(self, window, x, y):
        self.xdotool("mousemove", "--window", str(window.id), str(x), str(y))
        self.xdotool("click", "1")

    def key(self, *keys):
        """Keys pressed as a user does, into the window with the focus."""
        self.xdotool("key", *keys)

    def close(self, window):
        from Xlib import protocol
        message = protocol.event.ClientMessage(
            window=window, client_type=self.display.intern_atom("WM_PROTOCOLS"),
            data=(32, [self.display.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        self.display.flush()

    def ended(self, viewer):
        """The viewer's status and standard error once it has ended, within WAIT."""
        try:
            _, err = viewer.communicate(timeout=WAIT)
        except subprocess.TimeoutExpired:
            self.fail("the viewer did not end")
        return viewer.returncode, err.decode(errors="replace")

    def over(self, owner):
        """The window transient for `owner` (the file dialog or a box over the main window)."""
        for window, _ in self.windows():
            try:
                hint = window.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
            except Exception:
                continue
            if hint and hint.value[0] == owner.id:
                return window
        return None

    def open_file(self, main, path):
        """Presses the button, types `path` into the file dialog and presses Return."""
        self.click(main, *BUTTON)
        dialog = wait_for("the file dialog", lambda: self.over(main))
        wait_for("the dialog to take the focus",
                 lambda: self.display.get_input_focus().focus == dialog)
        self.key("ctrl+a")  # the name offered goes, wherever the caret was
        self.xdotool("type", "--delay", "5", path)
        # The name completer's list comes up a moment after the typing; a Return racing it
        # would go to the list.
        time.sleep(0.5)
        self.key("Return")
        wait_for("the dialog to close", lambda: dialog not in [w for w, _ in self.windows()])


class LimitTable(LimitedViewerTest):
    """Runs the viewer under each limit of a table: it either works through a whole session or
    ends with status 1 and the system's text, on standard error alone where it cannot show a
    box, else in the "Application Error" box too. It never hangs and never crashes, and a
    higher limit never makes it do worse."""

    ORDER = ["text", "box", "runs"]

    def start_limited(self, limit):
        raise NotImplementedError

    def outcome(self, limit, failure):
        """What the viewer does under `limit`: "text", "box" or "runs", each checked to its
        end; a failure must end with `failure`."""
        viewer = self.start_limited(limit)
        seen = wait_for("the viewer to end or show a window", lambda: (
            "ended" if viewer.poll() is not None
            else "box" if self.named("Application Error")
            else "runs" if self.named("Form1") else None))
        if seen == "ended":
            status, err = self.ended(viewer)
            self.assertEqual(status, 1, err)
            self.assertTrue(err.endswith(failure), err)
            return "text"
        if seen == "box":
            self.assertIsNone(self.named("Form1"), "the main window came up with the box")
            time.sleep(0.3)
            self.key("Return")
            status, err = self.ended(viewer)
            self.assertEqual(status, 1, err)
            self.assertTrue(err.endswith(failure), err)
            return "box"
        self.session(viewer, self.named("Form1"))
        return "runs"

    def session(self, viewer, main):
        """A file opened, searched and copied, a pipe refused, the window closed."""
        time.sleep(0.5)
        self.open_file(main, self.small)
        self.click(main, *FIRST_ROW)
        self.key("ctrl+f")
        self.xdotool("type", "--delay", "20", "ke")
        self.key("Escape")
        self.key("ctrl+c")
        self.open_file(main, self.pipe)  # refused with a "Cannot open file" box
        box = wait_for("the failure box", lambda: self.named("iniview"))
        time.sleep(0.3)
        self.key("Return")
        wait_for("the box to close", lambda: self.named("iniview") is None)
        self.assertIsNone(viewer.poll(), "the viewer ended during the session")
        self.close(main)
        status, err = self.ended(viewer)
        self.assertEqual(status, 0, err)

    def outcomes(self, limits, failure):
        """The outcome under each of `limits`, in order, checked to be in order."""
        os.chmod(self.folder, 0o755)  # for a viewer run as another user
        self.small = self.write("small.ini", b"[s]\nk=v\nkey=value\n")
        self.pipe = os.path.join(self.folder, "pipe.ini")
        os.mkfifo(self.pipe)
        outcomes = []
        for limit in limits:
            with self.subTest(limit=limit):
                outcomes.append(self.outcome(limit, failure))
        self.assertEqual(len(outcomes), len(limits), "a limit failed its own checks")
        ranks = [self.ORDER.index(outcome) for outcome in outcomes]
        self.assertEqual(ranks, sorted(ranks), list(zip(limits, outcomes)))
        self.assertEqual(outcomes[0], "text")
        self.assertEqual(outcomes[-1], "runs")
        return outcomes


class DescriptorLimits(LimitTable):
    """Descriptor limits: "Too many open files", with the box where there is room for it."""

    def start_limited(self, limit):
        return self.start([(resource.RLIMIT_NOFILE, limit)])

    def test_every_limit_works_or_fails_with_the_message(self):
        limits = [6, 8, 10, 12, 13, 14, 15, 16, 17, 18, 20, 24, 28, 32, 40, 48, 64, 128, 1024]
        self.assertIn("box", self.outcomes(limits, "Too many open files.\r\n"))


class ProcessLimits(LimitTable):
    """Limits on the processes of the user (threads count): where Qt's own threads, which it
    waits for, cannot start, start-up fails with the system's text; past that, the paint and
    the dialog never wait for a thread that did not start."""

    def start_limited(self, limit):
        return self.start([(resource.RLIMIT_NPROC, limit)], as_nobody=True)

    def test_every_limit_works_or_fails_with_the_message(self):
        if os.geteuid() != 0:
            self.skipTest("root is not held to a process limit; this needs root to run the "
                          "viewer as nobody")
        self.outcomes([1, 2, 3, 4, 5, 6, 8, 12], "Resource temporarily unavailable.\r\n")


class ClipboardUnderMemoryLimit(LimitedViewerTest):
    """A copy of a 64 MiB line read by another program: as UTF-8 it is always served; as
    Latin-1, which Qt makes at some three times the size, it is refused with the "Out of
    memory." box (once) while the room is not there, and served once it is; the viewer runs
    on throughout."""

    LINE = b"k=" + b"v" * (64 << 20)

    def read(self, target):
        """The clipboard as `target`, as another program reads it: the bytes, or None when
        the owner refuses."""
        d = display.Display(self.name)
        try:
            window = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent,
                                                   event_mask=X.PropertyChangeMask)
            prop = d.intern_atom("LIMITS_TEST")
            window.convert_selection(d.intern_atom("CLIPBOARD"), d.intern_atom(target), prop,
                                     X.CurrentTime)
            d.flush()
            deadline = time.monotonic() + WAIT

            def event():
                while time.monotonic() < deadline:
                    if d.pending_events():
                        return d.next_event()
                    time.sleep(0.005)
                raise AssertionError("no answer to the request for " + target)
            while (answer := event()).type != X.SelectionNotify:
                pass
            value = window.get_full_property(prop, X.AnyPropertyType, sizehint=1 << 27)
            if answer.property == X.NONE or value is None:
                return None
            window.delete_property(prop)
            d.flush()
            if value.property_type != d.intern_atom("INCR"):
                return bytes(value.value)
            data = bytearray()
            while True:  # the INCR protocol: chunks until an empty one
                notice = event()
                if notice.type == X.PropertyNotify and notice.state == X.PropertyNewValue:
                    chunk = window.get_full_property(prop, X.AnyPropertyType, sizehint=1 << 27)
                    window.delete_property(prop)
                    d.flush()
                    if not chunk.value:
                        return bytes(data)
                    data += bytes(chunk.value)
        finally:
            d.close()

    def address_space(self, viewer):
        with open("/proc/%d/status" % viewer.pid) as status:
            for line in status:
                if line.startswith("VmSize:"):
                    return int(line.split()[1]) << 10
        raise AssertionError("no VmSize")

    def boxes(self):
        return [window for window, title in self.windows() if title == "iniview"]

    def test_reads_as_utf8_always_and_as_latin1_when_there_is_room(self):
        path = self.write("long.ini", b"[s]\n" + self.LINE + b"\nafter=2\n")
        viewer = self.start()
        main = wait_for('the window "Form1"', lambda: self.named("Form1"))
        time.sleep(0.5)
        self.open_file(main, path)

        def copied():
            """The long item copied, from the file item: the keys again until the outline,
            still being filled at first, has taken them."""
            self.click(main, *FIRST_ROW)
            self.key("KP_Multiply")
            self.key("Down", "Down")
            self.key("ctrl+c")
            return self.read("UTF8_STRING") == self.LINE
        wait_for("the copy", copied, timeout=2 * WAIT)

        # Room for the copy's own use, none for a Latin-1 form three times its size.
        room = self.address_space(viewer) + len(self.LINE)
        resource.prlimit(viewer.pid, resource.RLIMIT_AS, (room, resource.RLIM_INFINITY))
        cases = [
            ("UTF-8 while memory is short", "UTF8_STRING", self.LINE, 0),
            ("Latin-1 while memory is short", "STRING", None, 1),
            ("UTF-8 with the box up", "UTF8_STRING", self.LINE, 1),
            ("TEXT while memory is short, the box shown once", "TEXT", None, 1),
        ]
        for name, target, expected, boxes in cases:
            with self.subTest(name):
                self.assertEqual(self.read(target), expected)
                if boxes:
                    wait_for("the failure box", self.boxes)
                time.sleep(0.3)
                self.assertEqual(len(self.boxes()), boxes)
                self.assertIsNone(viewer.poll(), "the viewer ended")

        self.key("Return")
        wait_for("the box to close", lambda: not self.boxes())
        resource.prlimit(viewer.pid, resource.RLIMIT_AS,
                         (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
        self.assertEqual(self.read("STRING"), self.LINE)
        self.assertEqual(self.boxes(), [])
        self.close(main)
        status, err = self.ended(viewer)
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = os.path.abspath(sys.argv[1])
    unittest.main(argv=[sys.argv[0]] + sys.argv[2:], verbosity=2)
