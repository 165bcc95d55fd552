#!/usr/bin/python3
"""The real viewer in a real X server: its main window as the desktop sees it, and the
choose-file command driven by mouse and keyboard.

Usage: xvfb_test.py IniviewBinary [--desktop none|kde-dark|gnome] [unittest arguments, e.g.
MainWindow]

The viewer runs with the settings of the desktop named (DESKTOPS): none, a KDE session with a
dark colour scheme, or GNOME; Qt's own theme follows them. Each test starts its own Xvfb on a
free display and stops it. Most run without a window
manager, so the test closes the window the way one would: with a WM_DELETE_WINDOW client
message; those about the desktop's requests run openbox with a rule of their own. Every wait is
bounded. Screenshots go to the test's temporary folder, which is kept when a test
fails.
"""

import collections
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

from Xlib import X, Xatom, display, protocol

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import xserver  # noqa: E402
from xserver import wait_for  # noqa: E402

BINARY = ""
MAIN_ICON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "icons",
                         "hicolor", "32x32", "apps", "iniview.png")
WAIT = 10.0  # seconds for anything to appear, change or end

SKY_BLUE = (166, 202, 240)

# A KDE session's dark colour scheme, as its kdeglobals holds it; Qt's KDE theme reads the
# palette from there.
KDE_DARK = """[General]
ColorScheme=BreezeDark

[Colors:Button]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:Selection]
BackgroundNormal=61,174,233
ForegroundNormal=252,252,252

[Colors:Tooltip]
BackgroundNormal=49,54,59
ForegroundNormal=239,240,241

[Colors:View]
BackgroundNormal=27,30,32
BackgroundAlternate=35,38,41
ForegroundNormal=239,240,241

[Colors:Window]
BackgroundNormal=42,46,50
ForegroundNormal=239,240,241
"""

# The desktops the viewer is tried on: what each sets in the environment, the kdeglobals it
# holds if any, and the outline's background colour (the palette's Base) under it.
DESKTOPS = {
    "none": {"environment": {}, "kdeglobals": None, "base": (255, 255, 255)},
    "kde-dark": {"environment": {"XDG_CURRENT_DESKTOP": "KDE", "KDE_FULL_SESSION": "true",
                                 "KDE_SESSION_VERSION": "5", "DESKTOP_SESSION": "plasma"},
                 "kdeglobals": KDE_DARK, "base": (27, 30, 32)},
    "gnome": {"environment": {"XDG_CURRENT_DESKTOP": "GNOME", "DESKTOP_SESSION": "gnome",
                              "XDG_SESSION_DESKTOP": "gnome"},
              "kdeglobals": None, "base": (255, 255, 255)},
}
DESKTOP = DESKTOPS["none"]
BASE = DESKTOP["base"]

# The main window's layout, window-relative.
WINDOW = (192, 114, 696, 487)
BUTTON_CENTRE = (90, 20)
OUTLINE = (0, 40, 681, 385)
FIRST_ROW = (13, 42, 100, 55)  # the file item's text area, right of its plus/minus box
LABEL_BAND = (0, 432, 690, 448)


class ViewerTest(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="iniview-xvfb-")
        self.server = xserver.Xvfb(WAIT)
        self.addCleanup(self.server.stop)
        runtime = os.path.join(self.folder, "runtime")
        os.mkdir(runtime, 0o700)
        environment = xserver.viewer_environment(self.server.name, runtime)
        # The desktop's settings are the test's.
        for name in ("XDG_SESSION_DESKTOP", "KDE_FULL_SESSION", "KDE_SESSION_VERSION",
                     "GNOME_DESKTOP_SESSION_ID", "XDG_CONFIG_HOME"):
            environment.pop(name, None)
        environment.update(DESKTOP["environment"])
        if DESKTOP["kdeglobals"]:
            config = os.path.join(self.folder, "config")
            os.mkdir(config)
            with open(os.path.join(config, "kdeglobals"), "w") as globals:
                globals.write(DESKTOP["kdeglobals"])
            environment["XDG_CONFIG_HOME"] = config
        self.viewer = subprocess.Popen(self.command(), env=self.environment(environment),
                                       cwd=self.folder, stdout=subprocess.PIPE,
                                       stderr=subprocess.PIPE)
        self.addCleanup(self.end_viewer)
        self.shots = 0
        self.origin = WINDOW[:2]

    def command(self):
        """The command line that starts the viewer; a test class may wrap or extend it."""
        return [BINARY]

    def environment(self, environment):
        """The viewer's environment; a test class may change it."""
        return environment

    def run(self, result=None):
        result = result or self.defaultTestResult()
        failures = len(result.failures) + len(result.errors)
        super().run(result)
        if not hasattr(self, "folder"):
            return result
        if len(result.failures) + len(result.errors) > failures:
            print("\nscreenshots kept in " + self.folder, file=sys.stderr)
        else:
            shutil.rmtree(self.folder, ignore_errors=True)
        return result

    def end_viewer(self):
        if self.viewer.poll() is None:
            self.viewer.kill()
            self.viewer.wait()

    # --- the X server's view -------------------------------------------------------------

    def top_windows(self):
        """The viewable top-level windows. A window that goes while they are listed makes the
        server report an error, which the X library may raise on a later request, even one
        about another window: the whole list is then taken again, so no window is missed."""
        root = self.server.display.screen().root
        for _ in range(20):
            try:
                return [window for window in root.query_tree().children
                        if window.get_attributes().map_state == X.IsViewable]
            except Exception:
                time.sleep(0.02)
        raise AssertionError("the top-level windows could not be listed")

    def window_named(self, name):
        for window in self.top_windows():
            try:
                if window.get_wm_name() == name:
                    return window
            except Exception:
                continue
        return None

    def transient_for(self, owner):
        for _ in range(20):
            try:
                for window in self.top_windows():
                    hint = window.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
                    if hint and hint.value[0] == owner.id:
                        return window
                return None
            except Exception:  # as in top_windows: list them again
                time.sleep(0.02)
        raise AssertionError("the windows over the main window could not be listed")

    def others(self, window):
        """The viewer's other visible windows with a title, e.g. a message box; popups without
        one (the file name completer's list, a tooltip) may linger a moment and do not count."""
        for other in self.top_windows():
            try:
                if (other.id != window.id and other.get_wm_class() == ("iniview", "iniview")
                        and other.get_wm_name()):
                    yield other
            except Exception:
                continue

    def place_of(self, window):
        geometry = window.get_geometry()
        origin = window.translate_coords(self.server.display.screen().root, 0, 0)
        return (-origin.x, -origin.y, geometry.width, geometry.height)

    def main_window(self):
        window = wait_for('the window "Form1"', lambda: self.window_named("Form1"))
        self.origin = self.place_of(window)[:2]
        wait_for("the window painted sky blue", lambda: self.pixel(self.screenshot(), 600, 10)
                 == SKY_BLUE)
        return window

    def open_dialog(self, window):
        """Clicks the button of the main window `window` and returns the file dialog once it
        has the focus."""
        self.xdotool("mousemove", "--window", str(window.id), *map(str, BUTTON_CENTRE))
        self.xdotool("click", "1")
        dialog = wait_for("the file dialog", lambda: self.transient_for(window))
        wait_for("the dialog to take the focus",
                 lambda: self.server.display.get_input_focus().focus == dialog)
        return dialog

    def type_and_enter(self, text, delay):
        """Types `text` and presses Return once the screen has settled, as a user who looks
        before pressing it: the name completer's list comes up a moment after the typing, and
        a Return racing it on a slow machine may go to the list instead of the dialog."""
        self.xdotool("type", "--delay", delay, text)
        self.settled_screen()
        self.xdotool("key", "Return")

    def settled_screen(self):
        """A screenshot once two taken 0.1 s apart are the same. A window that closes leaves
        its pixels on the screen until the windows under it have painted what it uncovered,
        which on a slow machine can come after they have painted something else."""
        deadline = time.monotonic() + WAIT
        previous = self.screenshot()
        while time.monotonic() < deadline:
            time.sleep(0.1)
            shot = self.screenshot()
            if shot == previous:
                return shot
            previous = shot
        return previous

    def screenshot(self):
        """The whole screen as (width, height, rgb bytes); also kept as a file."""
        self.shots += 1
        path = os.path.join(self.folder, "screen-%02d.ppm" % self.shots)
        subprocess.run(["/usr/bin/import", "-display", self.server.name, "-window", "root",
                        "-depth", "8", path], check=True, timeout=WAIT)
        with open(path, "rb") as image:
            data = image.read()
        magic, width, height, maximum = data.split(maxsplit=4)[:4]
        self.assertEqual((magic, maximum), (b"P6", b"255"))
        width, height = int(width), int(height)
        return width, height, data[-width * height * 3:]

    def pixel(self, shot, x, y):
        """The colour at window-relative (x, y) of the main window."""
        width, _, samples = shot
        left, top = self.origin
        at = ((top + y) * width + left + x) * 3
        return tuple(samples[at:at + 3])

    def pixels(self, shot, area):
        left, top, right, bottom = area
        for y in range(top, bottom + 1):
            for x in range(left, right + 1):
                yield x, y, self.pixel(shot, x, y)

    def assert_all(self, shot, area, colour, what):
        wrong = [(x, y, c) for x, y, c in self.pixels(shot, area) if c != colour]
        self.assertEqual(wrong[:5], [], "%s: %d pixels not %s" % (what, len(wrong), colour))

    # --- acting as desktop and user ------------------------------------------------------

    def close_window(self, window):
        d = self.server.display
        message = protocol.event.ClientMessage(
            window=window, client_type=d.intern_atom("WM_PROTOCOLS"),
            data=(32, [d.intern_atom("WM_DELETE_WINDOW"), X.CurrentTime, 0, 0, 0]))
        window.send_event(message)
        d.flush()

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], check=True, timeout=WAIT,
                       env=dict(os.environ, DISPLAY=self.server.name))

    def assert_ends_with(self, status):
        try:
            self.viewer.wait(WAIT)
        except subprocess.TimeoutExpired:
            self.fail("the viewer did not end")
        out, err = self.viewer.communicate()
        self.errors = err.decode(errors="replace")
        self.assertEqual(self.viewer.returncode, status, self.errors)
        self.assertEqual(out, b"")


def dark(colour):
    return max(colour) < 100


class MainWindow(ViewerTest):
    def test_shows_where_designed_and_ends_with_zero_when_closed(self):
        window = self.main_window()
        self.assertEqual(self.place_of(window), WINDOW)
        self.assertEqual(window.get_wm_class(), ("iniview", "iniview"))
        protocols = window.get_wm_protocols()
        self.assertIn(self.server.display.intern_atom("WM_DELETE_WINDOW"), protocols)

        shot = self.screenshot()
        # Sky blue right of the button, above, right of and below the outline.
        for x, y in [(600, 10), (690, 200), (300, 460), (185, 20)]:
            self.assertEqual(self.pixel(shot, x, y), SKY_BLUE, "at %d,%d" % (x, y))
        # The empty outline: Base inside its frame.
        left, top, width, height = OUTLINE
        self.assert_all(shot, (left + 4, top + 4, left + width - 4, top + height - 4), BASE,
                        "inside the outline")

        self.close_window(window)
        self.assert_ends_with(0)


    def test_icon_name_is_the_title_and_the_caption_stays(self):
        window = self.main_window()
        d = self.server.display
        utf8 = d.intern_atom("UTF8_STRING")
        texts = {
            "_NET_WM_ICON_NAME": (utf8, b"iniview"),  # the title, from the executable's name
            "WM_ICON_NAME": (Xatom.STRING, b"iniview"),  # the same for older taskbars
            "_NET_WM_NAME": (utf8, b"Form1"),
            "WM_NAME": (Xatom.STRING, b"Form1"),
        }
        for name, (kind, text) in texts.items():
            with self.subTest(name):
                value = window.get_full_property(d.intern_atom(name), kind)
                self.assertEqual(value.value if value else None, text)
        self.close_window(window)
        self.assert_ends_with(0)

    def test_icon_property_starts_with_the_main_icon(self):
        window = self.main_window()
        icons = window.get_full_property(self.server.display.intern_atom("_NET_WM_ICON"),
                                         Xatom.CARDINAL, sizehint=1 << 20).value
        sizes, at = [], 0
        while at + 2 <= len(icons):
            sizes.append((icons[at], icons[at + 1]))
            at += 2 + icons[at] * icons[at + 1]
        self.assertEqual(sizes, [(32, 32), (48, 48), (64, 64), (128, 128), (256, 256)])

        # The first image is MAINICON as stored, 16 colours in 32x32, pixel for pixel.
        rgba = subprocess.run(["/usr/bin/convert", MAIN_ICON, "-depth", "8", "rgba:-"],
                              check=True, capture_output=True, timeout=WAIT).stdout
        self.assertEqual(len(rgba), 32 * 32 * 4)
        wrong = []
        for index, argb in enumerate(icons[2:2 + 32 * 32]):
            r, g, b, a = rgba[index * 4:index * 4 + 4]
            shown = (argb >> 24, argb >> 16 & 255, argb >> 8 & 255, argb & 255)
            if shown[0] != a or (a and shown[1:] != (r, g, b)):
                wrong.append((index % 32, index // 32, shown, (a, r, g, b)))
        self.assertEqual(wrong[:5], [], "%d pixels differ" % len(wrong))
        self.assertLessEqual(len({argb for argb in icons[2:2 + 32 * 32] if argb >> 24}), 16)
        self.close_window(window)
        self.assert_ends_with(0)


class ChooseFile(ViewerTest):
    def test_chosen_file_shows_as_outline_and_its_path_in_the_label(self):
        path = os.path.join(self.folder, "sample.ini")
        with open(path, "w") as ini:
            ini.write("; settings\n[Main]\nkey=value\n[Other]\nname=text\n")

        window = self.main_window()
        before = self.screenshot()
        stored = self.text_reach(before)
        self.assertGreater(stored, 0, "the stored caption shows no text")

        self.open_dialog(window)
        self.type_and_enter(path, "10")
        wait_for("the dialog to close", lambda: self.transient_for(window) is None)

        wait_for("the file item", lambda: self.outline_filled(window))
        after = self.settled_screen()
        # The file item alone, collapsed, as the current row; the rest of the outline Base.
        right = FIRST_ROW[2]
        self.assert_all(after, (right + 1, FIRST_ROW[1], OUTLINE[2] - 4, FIRST_ROW[3]), BASE,
                        "right of the file item")
        self.assert_all(after, (4, 60, OUTLINE[2] - 4, OUTLINE[1] + OUTLINE[3] - 4), BASE,
                        "below the file item")

        # The path is longer than the stored caption and sits on sky blue.
        shown = self.text_reach(after)
        self.assertGreater(shown, stored)
        self.assert_all(after, (shown + 3, LABEL_BAND[1], LABEL_BAND[2], LABEL_BAND[3]),
                        SKY_BLUE, "right of the path")
        self.assert_all(after, (0, LABEL_BAND[3] + 4, LABEL_BAND[2], LABEL_BAND[3] + 20),
                        SKY_BLUE, "below the label")

        self.close_window(window)
        self.assert_ends_with(0)

    def test_a_long_path_shows_whole_in_a_box_centred_over_the_window(self):
        deep = self.folder
        while len(deep) < 300:
            deep = os.path.join(deep, "f" * 40)
        os.makedirs(deep)
        path = os.path.join(deep, "pipe.ini")
        os.mkfifo(path)  # refused with a "Cannot open file" box

        window = self.main_window()
        dialog = self.open_dialog(window)
        self.type_and_enter(path, "2")
        box = wait_for("the message box", lambda: next(
            (w for w in self.others(window) if w.id != dialog.id and w in self.top_windows()
             and w.get_wm_name() == "iniview"), None))
        hint = box.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)
        self.assertEqual(hint.value[0] if hint else None, window.id)

        left, top, width, height = wait_for("the box placed", lambda: self.settled(box))
        screen = self.server.display.screen()
        self.assertTrue(left >= 0 and top >= 0 and left + width <= screen.width_in_pixels
                        and top + height <= screen.height_in_pixels, (left, top, width, height))
        main_left, main_top, main_width, main_height = self.place_of(window)
        self.assertLessEqual(abs(2 * left + width - (2 * main_left + main_width)), 2)
        self.assertLessEqual(abs(2 * top + height - (2 * main_top + main_height)), 2)

        self.xdotool("key", "Return")
        wait_for("the box to close", lambda: box not in self.top_windows())
        self.close_window(window)
        self.assert_ends_with(0)

    def settled(self, window):
        """The window's place once it has stayed the same for a moment."""
        first = self.place_of(window)
        time.sleep(0.2)
        return first if self.place_of(window) == first else None

    def outline_filled(self, window):
        for other in self.others(window):
            raise AssertionError('"%s" came up instead of the file item' % other.get_wm_name())
        shot = self.screenshot()
        changed = sum(1 for _, _, c in self.pixels(shot, FIRST_ROW) if c != BASE)
        return shot if changed > 100 else None

    def text_reach(self, shot):
        """The rightmost column of the label band with dark text pixels, or 0."""
        return max((x for x, _, c in self.pixels(shot, LABEL_BAND) if dark(c)), default=0)


OPENBOX_RULES = """<?xml version="1.0"?>
<openbox_config xmlns="http://openbox.org/3.4/rc">
 <applications>%s</applications>
</openbox_config>
"""


class WindowManager(ViewerTest):
    """The viewer under openbox, whose rule for the viewer's windows (RULE, inside an
    <application class="iniview"> element) asks for a start state, as a user's desktop may. Once
    in the normal state the window has its designed place, frame included."""

    RULE = ""

    def environment(self, environment):
        config = os.path.join(self.folder, "openbox.xml")
        with open(config, "w") as rules:
            rules.write(OPENBOX_RULES % ('<application class="iniview">%s</application>'
                                         % self.RULE if self.RULE else ""))
        # Openbox keeps a cache folder of its own: in the test's folder.
        manager = subprocess.Popen(
            ["openbox", "--sm-disable", "--config-file", config],
            env=dict(environment, XDG_CACHE_HOME=self.folder, XDG_CONFIG_HOME=self.folder),
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(xserver.stop, manager, WAIT)
        root = self.server.display.screen().root
        check = self.server.display.intern_atom("_NET_SUPPORTING_WM_CHECK")
        wait_for("openbox to manage the screen",
                 lambda: root.get_full_property(check, Xatom.WINDOW))
        return environment

    def managed_window(self):
        """The main window, once the window manager lists it."""
        d = self.server.display
        clients = d.intern_atom("_NET_CLIENT_LIST")

        def listed():
            found = d.screen().root.get_full_property(clients, Xatom.WINDOW)
            for id in found.value if found else []:
                window = d.create_resource_object("window", id)
                if window.get_wm_name() == "Form1":
                    return window
            return None
        return wait_for('the window manager to list "Form1"', listed)

    def states(self, window):
        """The window's _NET_WM_STATE names and whether the window manager shows it (WM_STATE
        NormalState) rather than keeping it as an icon (IconicState)."""
        d = self.server.display
        net = window.get_full_property(d.intern_atom("_NET_WM_STATE"), Xatom.ATOM)
        wm_state = d.intern_atom("WM_STATE")
        icccm = window.get_full_property(wm_state, wm_state)
        shown = bool(icccm) and icccm.value[0] == 1
        return {d.get_atom_name(atom) for atom in (net.value if net else [])}, shown

    def outer_place(self, window):
        """The window's place and size with the frame the window manager gives it."""
        left, top, width, height = self.place_of(window)
        extents = window.get_full_property(
            self.server.display.intern_atom("_NET_FRAME_EXTENTS"), Xatom.CARDINAL)
        frame_left, frame_right, frame_top, frame_bottom = extents.value if extents else (0,) * 4
        return (left - frame_left, top - frame_top, width + frame_left + frame_right,
                height + frame_top + frame_bottom)

    def ping(self, window):
        """Returns once the viewer has answered a _NET_WM_PING: it has handled every event sent
        to it before. The answer goes to the root window, for whoever listens to its structure
        events."""
        d = display.Display(self.server.name)  # its own connection, for the answer alone
        try:
            root = d.screen().root
            root.change_attributes(event_mask=X.StructureNotifyMask | X.SubstructureNotifyMask)
            ping = d.intern_atom("_NET_WM_PING")
            stamp = int(time.monotonic() * 1000) & 0xFFFFFFFF
            d.create_resource_object("window", window.id).send_event(
                protocol.event.ClientMessage(
                    window=window.id, client_type=d.intern_atom("WM_PROTOCOLS"),
                    data=(32, [ping, stamp, window.id, 0, 0])))
            d.flush()

            def answered():
                while d.pending_events():
                    event = d.next_event()
                    if (event.type == X.ClientMessage and event.data[1][0] == ping
                            and event.data[1][1] == stamp):
                        return True
                return False
            wait_for("the viewer to answer a ping", answered)
        finally:
            d.close()

    def settle(self, window):
        """Lets the viewer finish what its start or a change of state set off: it has answered
        twice, so it has also handled what it posted itself meanwhile, and the window manager
        has acted on that by the time the screen has settled."""
        self.ping(window)
        self.ping(window)
        self.settled_screen()

    def request(self, window, message, *data):
        """Sends the window manager a request about `window`, as a taskbar does."""
        d = self.server.display
        event = protocol.event.ClientMessage(
            window=window, client_type=d.intern_atom(message),
            data=(32, (list(data) + [0] * 5)[:5]))
        d.screen().root.send_event(
            event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        d.flush()

    def assert_restores_to_the_designed_place(self, window):
        wait_for("the normal state", lambda: self.states(window) == (set(), True))
        wait_for("the designed place", lambda: self.outer_place(window) == WINDOW)
        self.settle(window)
        self.assertEqual(self.states(window), (set(), True))
        self.assertEqual(self.outer_place(window), WINDOW)
        self.close_window(window)
        self.assert_ends_with(0)


class NormalStart(WindowManager):
    def test_starts_normal_at_its_designed_place(self):
        self.assert_restores_to_the_designed_place(self.managed_window())


class MaximisedStart(WindowManager):
    RULE = "<maximized>yes</maximized>"
    MAXIMISED = {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}

    def test_stays_maximised_and_restores_to_its_designed_place(self):
        window = self.managed_window()
        wait_for("the maximised state", lambda: self.states(window) == (self.MAXIMISED, True))
        self.settle(window)
        self.assertEqual(self.states(window), (self.MAXIMISED, True))
        self.request(window, "_NET_WM_STATE", 0, *(self.server.display.intern_atom(name)
                                                   for name in sorted(self.MAXIMISED)))
        self.assert_restores_to_the_designed_place(window)


class MinimisedStart(WindowManager):
    RULE = "<iconic>yes</iconic>"

    def test_stays_minimised_and_restores_to_its_designed_place(self):
        window = self.managed_window()
        minimised = ({"_NET_WM_STATE_HIDDEN"}, False)
        wait_for("the minimised state", lambda: self.states(window) == minimised)
        self.settle(window)
        self.assertEqual(self.states(window), minimised)
        self.request(window, "_NET_ACTIVE_WINDOW", 2, X.CurrentTime)  # 2: from a taskbar
        self.assert_restores_to_the_designed_place(window)


class FindKeys(WindowManager):
    """The keys the viewer promises for repeating a search, under a window manager with no
    desktop named, where the desktop's own keys for it are F3 and Shift+F3 alone."""

    def test_ctrl_g_and_ctrl_shift_g_repeat_the_search(self):
        path = os.path.join(self.folder, "find.ini")
        with open(path, "w") as ini:
            ini.write("[a]\nk=1\n[b]\nneedle=1\n[c]\nneedle=2\n")
        window = self.managed_window()
        self.origin = self.place_of(window)[:2]
        wait_for("the window painted sky blue", lambda: self.pixel(self.screenshot(), 600, 10)
                 == SKY_BLUE)
        # The window manager frames the windows: the dialog is known by the focus it takes.
        self.xdotool("mousemove", "--window", str(window.id), *map(str, BUTTON_CENTRE))
        self.xdotool("click", "1")
        # While the focus moves it is for a moment on no window: None or PointerRoot, numbers.
        def focus_on(test):
            held = self.server.display.get_input_focus().focus
            return not isinstance(held, int) and test(held)
        wait_for("the dialog to take the focus", lambda: focus_on(lambda held: held.id != window.id
                 and held.get_full_property(Xatom.WM_TRANSIENT_FOR, Xatom.WINDOW)))
        self.type_and_enter(path, "10")
        wait_for("the main window to take the focus back",
                 lambda: focus_on(lambda held: held.id == window.id))
        # The file item, current and highlighted; a click gives the outline the focus.
        shot = wait_for("the file item", lambda: self.outline_filled(window))
        self.xdotool("mousemove", "--window", str(window.id), str(FIRST_ROW[0] + 10),
                     str(FIRST_ROW[1] + 6))
        self.xdotool("click", "1")
        self.assertEqual(self.current_row(self.settled_screen()), 0)

        # Rows once needle=1 is found: f.ini, [a], [b], needle=1, [c]; needle=2 below [c].
        self.xdotool("key", "ctrl+f")
        self.xdotool("type", "--delay", "10", "needle")  # found as it is typed
        self.xdotool("key", "Escape")
        wait_for("needle=1 current", lambda: self.current_row(self.settled_screen()) == 3)
        for keys, row in (("ctrl+g", 5), ("ctrl+shift+g", 3), ("F3", 5), ("shift+F3", 3)):
            self.xdotool("key", keys)
            wait_for("row %d current after %s" % (row, keys),
                     lambda: self.current_row(self.settled_screen()) == row)

        self.close_window(window)
        self.assert_ends_with(0)

    def outline_filled(self, window):
        shot = self.screenshot()
        changed = sum(1 for _, _, c in self.pixels(shot, FIRST_ROW) if c != BASE)
        return shot if changed > 100 else None

    def current_row(self, shot):
        """The row whose band holds the most pixels of one colour other than the base, or None.
        Only a highlight gives that many (a row's text alone, a few dozen), with the focus or
        without: a screen that settled before a click was painted reads the same, where a
        colour learnt from it would be the highlight without the focus and match no later
        row."""
        counts = []
        for row in range(10):
            top = FIRST_ROW[1] + 13 * row
            band = (FIRST_ROW[0], top + 2, 300, top + 10)
            colours = collections.Counter(c for _, _, c in self.pixels(shot, band) if c != BASE)
            counts.append(colours.most_common(1)[0][1] if colours else 0)
        best = max(range(10), key=lambda row: counts[row])
        return best if counts[best] > 80 else None


class Arguments(ViewerTest):
    """Qt's own command-line options do nothing: the viewer takes no arguments."""

    def command(self):
        sheet = os.path.join(self.folder, "red.qss")
        with open(sheet, "w") as rules:
            rules.write("QWidget { background: red; }\n")
        # Were any of them taken, the window would be elsewhere, red or named otherwise, or not
        # on this X server at all.
        return [BINARY, "-qwindowtitle", "Hacked", "-title", "Hacked", "-stylesheet", sheet,
                "-reverse", "-geometry", "200x100+0+0", "-style", "windows",
                "-platformpluginpath", self.folder, "-platform", "offscreen", "extra.ini"]

    def test_options_are_ignored(self):
        window = self.main_window()  # captioned "Form1", painted sky blue
        self.assertEqual(self.place_of(window), WINDOW)
        self.assertIsNone(self.window_named("Hacked"))
        self.assertEqual(list(self.others(window)), [])
        self.close_window(window)
        self.assert_ends_with(0)


class TracedViewer(ViewerTest):
    """The viewer under strace from start to end: every call that could write, create, start a
    program or reach another process. One file a process or thread, so no call is split."""

    CALLS = ("open,openat,openat2,creat,mkdir,mkdirat,rename,renameat,renameat2,link,linkat,"
             "symlink,symlinkat,execve,execveat,socket,connect,bind")
    WRITING = ("O_WRONLY", "O_RDWR", "O_CREAT", "O_TRUNC", "O_APPEND")

    def command(self):
        self.trace = os.path.join(self.folder, "trace")
        # A sanitizer build's leak check cannot run under ptrace.
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        return ["env", "ASAN_OPTIONS=" + asan,
                "strace", "-ff", "-qq", "-o", self.trace, "-e", "trace=" + self.CALLS, BINARY]

    def calls(self, *names):
        found = []
        for name in sorted(os.listdir(self.folder)):
            if name.startswith("trace."):
                with open(os.path.join(self.folder, name)) as trace:
                    found += [line.rstrip("\n") for line in trace
                              if line.split("(", 1)[0] in names]
        return found

    def assert_touches_nothing(self, bus=None):
        """No program started, nothing written or created, and sockets only to the X server,
        the bus at `bus` if given, and the C library's name-service cache when it asks that
        daemon for the user's name."""
        started = self.calls("execve", "execveat")
        self.assertEqual(len(started), 1, started)  # the viewer itself
        self.assertTrue(started[0].startswith('execve("%s"' % BINARY), started[0])
        # Qt tells whether its runtime folder exists by trying to make it: every try must fail.
        self.assertEqual([c for c in self.calls("mkdir", "mkdirat") if " = -1 " not in c], [])
        self.assertEqual([c for c in self.calls("open", "openat", "openat2", "creat")
                          if c.startswith("creat(") or any(f in c for f in self.WRITING)], [])
        self.assertEqual(self.calls("rename", "renameat", "renameat2", "link", "linkat",
                                    "symlink", "symlinkat", "bind"), [])
        number = self.server.name.lstrip(":")
        allowed = ['@"/tmp/.X11-unix/X%s"' % number, '"/tmp/.X11-unix/X%s"' % number,
                   '"/var/run/nscd/socket"'] + (['"%s"' % bus] if bus else [])
        connected = self.calls("connect")
        self.assertEqual([c for c in connected
                          if not any("sun_path=%s}" % a in c for a in allowed)], [])
        self.assertEqual(len(self.calls("socket")), len(connected), self.calls("socket"))
        return connected


class NothingOutside(TracedViewer):
    """As under ssh -X: no session bus, no runtime folder, and a temporary folder that is
    missing. The viewer starts no bus, creates no folder and writes nothing."""

    def environment(self, environment):
        environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
        environment.pop("XDG_RUNTIME_DIR", None)
        self.missing = os.path.join(self.folder, "missing")
        return dict(environment, TMPDIR=self.missing)

    def test_runs_without_bus_or_runtime_folder_and_touches_nothing(self):
        window = self.main_window()
        # The file dialog comes up and goes again.
        dialog = self.open_dialog(window)
        self.xdotool("key", "Escape")
        wait_for("the dialog to close", lambda: dialog not in self.top_windows())
        self.close_window(window)
        self.assert_ends_with(0)
        self.assertFalse(os.path.exists(self.missing))
        self.assert_touches_nothing()


class BusInRuntimeFolder(TracedViewer):
    """A session bus announced only by its socket in the runtime folder is used as ever."""

    def environment(self, environment):
        environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
        self.bus = os.path.join(environment["XDG_RUNTIME_DIR"], "bus")
        daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
             "--address=unix:path=" + self.bus],
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(xserver.stop, daemon, WAIT)
        self.addCleanup(daemon.stdout.close)
        daemon.stdout.readline()  # the address, once the daemon listens
        return environment

    def test_connects_to_the_bus_and_touches_nothing_else(self):
        window = self.main_window()
        self.close_window(window)
        self.assert_ends_with(0)
        connected = self.assert_touches_nothing(bus=self.bus)
        self.assertIn('sun_path="%s"}' % self.bus, " ".join(connected))


class HeldF5(ViewerTest):
    """F5 held down on a file that takes a while to read: the presses that reach the window
    while a read runs count as one more read, not one each. Each read of the file takes one
    read lease, which strace counts."""

    def command(self):
        self.trace = os.path.join(self.folder, "trace")
        asan = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "detect_leaks=0"]))
        return ["env", "ASAN_OPTIONS=" + asan, "strace", "-f", "-qq", "-o", self.trace,
                "-e", "trace=fcntl", BINARY]

    def leases(self):
        with open(self.trace) as trace:
            return sum(1 for line in trace if "F_SETLEASE, F_RDLCK" in line)

    def test_presses_during_a_read_make_one_more_read(self):
        path = os.path.join(self.folder, "big.ini")
        with open(path, "wb") as big:
            big.write(b"[s]\n" + (b"k=" + b"v" * 500 + b"\n") * 100000)
        window = self.main_window()
        self.open_dialog(window)
        self.type_and_enter(path, "10")
        # The read first: the closing dialog's pixels may stand on the first row for a moment.
        wait_for("the press's read", lambda: self.leases() >= 1 or None)
        wait_for("the file item", lambda: self.outline_filled(window))
        self.assertEqual(self.leases(), 1)
        # A click on the outline gives the window the focus, as no window manager does here.
        self.xdotool("mousemove", "--window", str(window.id), str(FIRST_ROW[0] + 10),
                     str(FIRST_ROW[1] + 6))
        self.xdotool("click", "1")

        # The keys go where the X input focus is; while it moves it is a number, no window.
        def focused():
            held = self.server.display.get_input_focus().focus
            return not isinstance(held, int) and held.id == window.id

        wait_for("the window to take the focus", focused)
        self.settled_screen()
        self.xdotool("key", "--delay", "0", *(["F5"] * 20))
        # The press, the first F5 at once, and one more read for the presses that came while
        # it ran: three reads at least, however slow the machine.
        wait_for("the presses' reads", lambda: self.leases() >= 3 or None)
        # Then settled: no further read for two seconds.
        count = self.leases()
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            time.sleep(2.0)
            now = self.leases()
            if now == count:
                break
            count = now
        # xdotool's twenty presses may reach a busy machine's window over more than one read,
        # each making one more read at most; one read a press would make 21.
        self.assertLessEqual(count, 6)
        self.close_window(window)
        self.assert_ends_with(0)

    def outline_filled(self, window):
        shot = self.screenshot()
        changed = sum(1 for _, _, c in self.pixels(shot, FIRST_ROW) if c != BASE)
        return shot if changed > 100 else None


class SilentBus(ViewerTest):
    """A bus that takes every connection and never says a word: the window comes up all the
    same, and the viewer says on standard error that it runs without that bus."""

    def environment(self, environment):
        self.silent = os.path.join(self.folder, "silent")
        listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        listener.bind(self.silent)
        listener.listen(16)
        taken = []

        def accept():
            while True:
                try:
                    taken.append(listener.accept()[0])
                except OSError:
                    return

        threading.Thread(target=accept, daemon=True).start()

        def close():
            listener.shutdown(socket.SHUT_RDWR)
            listener.close()
            for connection in taken:
                connection.close()

        self.addCleanup(close)
        address = "unix:path=" + self.silent
        if self._testMethodName == "test_the_session_bus_never_answers":
            return dict(environment, DBUS_SESSION_BUS_ADDRESS=address)
        # The accessibility bus named by hand never answers; the session bus is a real one.
        environment.pop("DBUS_SESSION_BUS_ADDRESS", None)
        bus = os.path.join(environment["XDG_RUNTIME_DIR"], "bus")
        daemon = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address",
             "--address=unix:path=" + bus], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self.addCleanup(xserver.stop, daemon, WAIT)
        self.addCleanup(daemon.stdout.close)
        daemon.stdout.readline()  # the address, once the daemon listens
        return dict(environment, AT_SPI_BUS_ADDRESS=address)

    def assert_runs_without(self, which):
        window = self.main_window()
        self.close_window(window)
        self.assert_ends_with(0)
        self.assertEqual(
            self.errors,
            "%s at unix:path=%s did not answer within 1000 ms: the viewer runs without it, and "
            "screen readers cannot reach it.\n" % (which, self.silent))

    def test_the_session_bus_never_answers(self):
        self.assert_runs_without("the session bus")

    def test_the_accessibility_bus_never_answers(self):
        self.assert_runs_without("the accessibility bus")


if __name__ == "__main__":
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    BINARY = os.path.abspath(sys.argv[1])
    arguments = sys.argv[2:]
    if arguments[:1] == ["--desktop"]:
        DESKTOP = DESKTOPS[arguments[1]]
        BASE = DESKTOP["base"]
        arguments = arguments[2:]
    unittest.main(argv=[sys.argv[0]] + arguments, verbosity=2)
