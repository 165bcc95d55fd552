#!/usr/bin/python3
"""The outline window as a screen reader sees it: the frame, the tree, its items' names,
levels, states and actions read through AT-SPI, how they change when keys are pressed or an
item's action is done, and the changes of the expanded state a listener hears.

Usage: screen_reader_test.py OutlineWindowBinary

Starts its own Xvfb, then runs itself again inside its own D-Bus session (dbus-run-session)
with its own accessibility bus (at-spi-bus-launcher). Every wait is bounded and every process
started here is stopped before the end.
"""

import os
import select
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xserver  # noqa: E402

WAIT = 15.0  # seconds for anything to appear or change
PROGRAM = ""


def wait_for(what, probe, timeout=WAIT):
    """Polls probe until it returns something true; fails with `what` at the deadline."""
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = probe()
            if value:
                return value
            last = value
        except Exception as error:  # the bus or the object may not be there yet
            last = error
        if time.monotonic() > deadline:
            raise AssertionError("timed out waiting for %s (last: %r)" % (what, last))
        time.sleep(0.1)


def stop(process):
    xserver.stop(process, WAIT)


def start_xvfb():
    try:
        return xserver.start_xvfb(WAIT)
    except RuntimeError as failure:
        raise SystemExit(str(failure))


def outer(program):
    """Xvfb, then this script again in a D-Bus session of its own."""
    xvfb, name = start_xvfb()
    env = dict(os.environ, DISPLAY=name)
    env.pop("DBUS_SESSION_BUS_ADDRESS", None)
    env.pop("AT_SPI_BUS_ADDRESS", None)
    try:
        inner = subprocess.Popen(
            ["dbus-run-session", "--", sys.executable, os.path.abspath(__file__), "--inner",
             program], env=env, start_new_session=True)
        try:
            return inner.wait(100)
        except subprocess.TimeoutExpired:
            os.killpg(inner.pid, 9)
            inner.wait()
            print("the test inside the D-Bus session did not end in time", file=sys.stderr)
            return 1
    finally:
        stop(xvfb)


def describe(item):
    """An item as a screen reader would read it out."""
    import pyatspi
    states = item.getState()
    words = [name for state, name in [
        (pyatspi.STATE_EXPANDABLE, "expandable"), (pyatspi.STATE_EXPANDED, "expanded"),
        (pyatspi.STATE_COLLAPSED, "collapsed"), (pyatspi.STATE_SELECTED, "selected"),
        (pyatspi.STATE_FOCUSED, "focused")] if states.contains(state)]
    return "%s | %s | %s" % (item.name, item.description, " ".join(words))


class ScreenReader(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.processes = []
        launcher = subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        cls.processes.append(launcher)
        wait_for("the accessibility bus", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
             "org.a11y.Bus.GetAddress"], capture_output=True, timeout=5).returncode == 0)
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
        # What Qt's bridge says goes to a file of the test's: it complains there of every
        # request for an object it cannot resolve.
        cls.errors = tempfile.TemporaryFile()
        cls.window = subprocess.Popen([PROGRAM], env=env, stdout=subprocess.PIPE,
                                      stderr=cls.errors)
        cls.processes.append(cls.window)
        ready, _, _ = select.select([cls.window.stdout], [], [], WAIT)
        if not ready or cls.window.stdout.readline() != b"ready\n":
            cls.tearDownClass()
            raise AssertionError("the outline window did not start")
        import pyatspi
        cls.pyatspi = pyatspi
        name = os.path.basename(PROGRAM)

        def application():
            desktop = pyatspi.Registry.getDesktop(0)
            return next((app for app in desktop if app and app.name == name), None)
        cls.app = wait_for("the application on the bus", application)

        # A reader reads the object each focus change names, as Orca does.
        def reader(event):
            try:
                event.source.name
            except Exception:
                pass  # the bridge's complaint, if any, is in its standard error
        cls.reader = reader
        pyatspi.Registry.registerEventListener(reader, "object:state-changed:focused")

    @classmethod
    def tearDownClass(cls):
        for process in reversed(cls.processes):
            stop(process)
        if cls.window.stdout:
            cls.window.stdout.close()
        cls.errors.close()

    def assert_all_resolved(self):
        """No request of a client reached an object the bridge could not resolve, once the
        reader has read what it was told of."""
        from gi.repository import GLib
        deadline = time.monotonic() + 1.0
        while time.monotonic() < deadline:
            while GLib.MainContext.default().iteration(False):
                pass
            time.sleep(0.05)
        self.errors.seek(0)
        said = self.errors.read().decode(errors="replace").splitlines()
        self.assertEqual([], [line for line in said if "Accessible invalid" in line
                              or "Could not find accessible" in line])

    def find(self, role):
        found = self.pyatspi.findDescendant(self.app, lambda node: node and node.getRole() == role)
        self.assertIsNotNone(found, "no %s in the application" % role)
        return found

    def rows(self):
        tree = self.find(self.pyatspi.ROLE_TREE)
        return [describe(tree.getChildAtIndex(i)) for i in range(tree.childCount)]

    def press(self, key, expected):
        subprocess.run(["xdotool", "key", key], check=True, timeout=10)
        try:
            return wait_for("the rows after " + key, lambda: self.rows() == expected and expected)
        except AssertionError:
            self.assertEqual(expected, self.rows())  # shows what there is instead

    def row(self, name):
        tree = self.find(self.pyatspi.ROLE_TREE)
        found = [tree.getChildAtIndex(i) for i in range(tree.childCount)]
        found = [item for item in found if item.name == name]
        self.assertEqual(1, len(found), "rows named %s" % name)
        return found[0]

    def actions(self, item):
        """The actions an item offers, as (name, description)."""
        try:
            action = item.queryAction()
        except NotImplementedError:
            return []
        return [(action.getName(i), action.getDescription(i)) for i in range(action.nActions)]

    def test_actions_toggle_items_and_each_toggle_is_heard(self):
        # Runs first (tests run in the order of their names): all collapsed, the top item current.
        from gi.repository import GLib
        heard = []

        def listener(event):
            heard.append((event.source.name, event.detail1))
        self.pyatspi.Registry.registerEventListener(listener, "object:state-changed:expanded")
        self.addCleanup(self.pyatspi.Registry.deregisterEventListener, listener,
                        "object:state-changed:expanded")

        def hear(what, expected):
            def probe():
                while GLib.MainContext.default().iteration(False):
                    pass
                return expected in heard
            try:
                wait_for(what, probe)
            except AssertionError:
                self.assertEqual([expected], heard)  # shows what was heard instead
            heard.remove(expected)

        # Read first, as a reader reads the item it lands on: a change is told of an item only
        # once a client has asked for it.
        self.assertEqual(["sample.ini | уровень 1 | expandable collapsed selected focused"],
                         wait_for("the first row", lambda: self.rows()))
        toggle = [("Toggle", "Развернуть или свернуть элемент")]
        steps = [
            ("plus expands the top", "plus", None, ("sample.ini", 1), [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable collapsed",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("the action expands a section", None, "[Общие]", ("[Общие]", 1), [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable expanded",
                "name=value | уровень 3 | ",
                "key=2 | уровень 3 | ",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("the action collapses it again", None, "[Общие]", ("[Общие]", 0), [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable collapsed",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("the action expands it again", None, "[Общие]", ("[Общие]", 1), [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable expanded",
                "name=value | уровень 3 | ",
                "key=2 | уровень 3 | ",
                "[Путь] | уровень 2 | expandable collapsed"]),
            # The section is collapsed with the top, out of sight: only the top's change is
            # told, as a reader could not read the section's.
            ("minus collapses the top and the section below it", "minus", None,
             ("sample.ini", 0), [
                 "sample.ini | уровень 1 | expandable collapsed selected focused"]),
            ("plus shows the section collapsed", "plus", None, ("sample.ini", 1), [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable collapsed",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("the action collapses the top", None, "sample.ini", ("sample.ini", 0), [
                "sample.ini | уровень 1 | expandable collapsed selected focused"]),
        ]
        for what, key, target, event, expected in steps:
            with self.subTest(what):
                if key:
                    subprocess.run(["xdotool", "key", key], check=True, timeout=10)
                else:
                    item = self.row(target)
                    self.assertEqual(toggle, self.actions(item))
                    self.assertTrue(item.queryAction().doAction(0))
                hear("the change of " + event[0], event)
                self.assertEqual(expected, wait_for(
                    "the rows", lambda: self.rows() == expected and expected))
                if what == "the action expands a section":
                    self.assertEqual([], self.actions(self.row("name=value")))
        # No change told twice, none of an item that did not change or cannot be seen.
        while GLib.MainContext.default().iteration(False):
            pass
        self.assertEqual([], heard)
        self.assert_all_resolved()

    def test_controls_and_the_window_are_named_and_announced(self):
        for role, name in [(self.pyatspi.ROLE_FRAME, "Outline window"),
                           (self.pyatspi.ROLE_PUSH_BUTTON, "Выбрать ini-файл"),
                           (self.pyatspi.ROLE_TREE, "Структура файла")]:
            with self.subTest(name):
                self.assertEqual(name, self.find(role).name)
        # Tree items, as Qt's own trees have them.
        tree = self.find(self.pyatspi.ROLE_TREE)
        self.assertEqual("table cell", tree.getChildAtIndex(0).getRoleName())
        # The label's text without its mnemonic mark, announced as a label.
        label = self.pyatspi.findDescendant(self.app, lambda node: node.name.startswith("Полный"))
        self.assertIsNotNone(label, "no label in the application")
        self.assertEqual(("Полный путь файла", "label"),
                         (label.name, label.getRoleName()))

    def test_keys_expand_and_move_as_the_reader_hears(self):
        steps = [
            ("start", None, [
                "sample.ini | уровень 1 | expandable collapsed selected focused"]),
            ("plus expands", "plus", [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable collapsed",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("down moves", "Down", [
                "sample.ini | уровень 1 | expandable expanded",
                "[Общие] | уровень 2 | expandable collapsed selected focused",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("enter toggles", "Return", [
                "sample.ini | уровень 1 | expandable expanded",
                "[Общие] | уровень 2 | expandable expanded selected focused",
                "name=value | уровень 3 | ",
                "key=2 | уровень 3 | ",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("right goes to the first child", "Right", [
                "sample.ini | уровень 1 | expandable expanded",
                "[Общие] | уровень 2 | expandable expanded",
                "name=value | уровень 3 | selected focused",
                "key=2 | уровень 3 | ",
                "[Путь] | уровень 2 | expandable collapsed"]),
            ("minus on the top collapses all", "Home", None),
            ("", "minus", [
                "sample.ini | уровень 1 | expandable collapsed selected focused"]),
            ("ctrl and star expand everything", "ctrl+asterisk", [
                "sample.ini | уровень 1 | expandable expanded selected focused",
                "[Общие] | уровень 2 | expandable expanded",
                "name=value | уровень 3 | ",
                "key=2 | уровень 3 | ",
                "[Путь] | уровень 2 | expandable expanded",
                "path=C:\\ | уровень 3 | "]),
            ("end goes to the last row", "End", [
                "sample.ini | уровень 1 | expandable expanded",
                "[Общие] | уровень 2 | expandable expanded",
                "name=value | уровень 3 | ",
                "key=2 | уровень 3 | ",
                "[Путь] | уровень 2 | expandable expanded",
                "path=C:\\ | уровень 3 | selected focused"]),
            # The row that had the focus goes out of sight: a reader is told of the new one.
            ("ctrl and minus collapse everything", "ctrl+minus", [
                "sample.ini | уровень 1 | expandable collapsed selected focused"]),
        ]
        for what, key, expected in steps:
            with self.subTest(what):
                if key is None:
                    self.assertEqual(expected, wait_for("the first row",
                                     lambda: self.rows() == expected and expected))
                elif expected is None:
                    subprocess.run(["xdotool", "key", key], check=True, timeout=10)
                    wait_for("the top row current",
                             lambda: self.rows()[0].endswith("selected focused"))
                else:
                    self.press(key, expected)
                print("%s:\n  %s" % (what or key, "\n  ".join(self.rows())))
        self.assert_all_resolved()

    def test_lastly_the_find_field_is_heard(self):
        # Runs after the keys test (tests run in the order of their names): all collapsed, the
        # top item current.
        subprocess.run(["xdotool", "key", "ctrl+f"], check=True, timeout=10)
        entry = wait_for("the find field", lambda: self.pyatspi.findDescendant(
            self.app, lambda node: node and node.name == "Найти"
            and node.getRole() in (self.pyatspi.ROLE_ENTRY, self.pyatspi.ROLE_TEXT)))
        wait_for("the find field focused",
                 lambda: entry.getState().contains(self.pyatspi.STATE_FOCUSED))
        subprocess.run(["xdotool", "type", "--delay", "50", "KEY"], check=True, timeout=10)
        wait_for("the note of the match", lambda: entry.description == "1 из 1")
        self.assertIn("key=2 | уровень 3 | selected", self.rows())
        print("find field: %s | %s | %s" % (entry.name, entry.getRoleName(), entry.description))
        subprocess.run(["xdotool", "key", "Escape"], check=True, timeout=10)
        wait_for("the outline focused again",
                 lambda: "key=2 | уровень 3 | selected focused" in self.rows())


if __name__ == "__main__":
    if len(sys.argv) >= 3 and sys.argv[1] == "--inner":
        PROGRAM = sys.argv[2]
        unittest.main(argv=[sys.argv[0], "-v"])
    elif len(sys.argv) == 2:
        sys.exit(outer(sys.argv[1]))
    else:
        sys.exit(__doc__)
