"""Drives the real program from outside, through the accessibility tree only, as a screen reader user would."""
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import Atspi, GLib

# How long a call into the program may take before it counts as unanswered: the library's 0.8 s is shorter than a
# command the program runs while answering (Reload All Tabs on a loaded machine); an answer that never comes still
# ends the test through the waits below.
Atspi.set_timeout(20000, 30000)

KEY_RETURN = 0xFF0D
KEY_DOWN = 0xFF54
KEYCODE_CONTROL = 37  # Control_L in the X server's standard keymap (Xvfb)
KEYCODE_SHIFT = 50  # Shift_L


class Timeout(AssertionError):
    pass


def wait_for(what, condition, timeout=60.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        try:
            value = condition()
        except Exception:  # a node can vanish while the tree changes
            value = None
        if value:
            return value
        time.sleep(interval)
    raise Timeout("timed out waiting for " + what)


def application(name):
    def usable(app):
        try:
            return app is not None and app.name == name and app.childCount > 0
        except Exception:  # an application that has just ended
            return False

    def found():
        return next((app for app in pyatspi.Registry.getDesktop(0) if usable(app)), None)
    try:
        return wait_for("the application " + name, found)
    except Timeout:
        listed = []
        for app in pyatspi.Registry.getDesktop(0):
            try:
                listed.append("%s (%d windows)" % (app.name, app.childCount))
            except Exception as error:
                listed.append("unreadable: %s" % error)
        raise Timeout("timed out waiting for the application %s; listed: %s" % (name, ", ".join(listed)))


def window_of(node):
    """The top-level window (frame, dialog or window) that holds `node`."""
    while node is not None and node.getRoleName() not in ("frame", "dialog", "window"):
        node = node.parent
    return node


def window_origin(window, timeout=10.0):
    """Where the window's X window stands on the screen. GTK 4 reports positions relative to the window, and the
    program places its windows itself, so a point on screen is the window's origin plus the position GTK reports.
    The window is found by its title in the X server's window tree; a browser window's title follows its page, so
    the title is read again until both sides agree."""
    deadline = time.monotonic() + timeout
    while True:
        name = window.name
        tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
        title = '"%s":' % name
        for line in tree.splitlines():
            if title in line:
                match = re.search(r"\s(\d+)x(\d+)[+-]-?\d+[+-]-?\d+\s+\+(-?\d+)\+(-?\d+)", line)
                if match and int(match.group(1)) > 1:
                    return int(match.group(3)), int(match.group(4))
        if time.monotonic() > deadline:
            raise AssertionError("no X window titled '%s'" % name)
        time.sleep(0.1)


def on_screen(node, x, y):
    """The screen point of (x, y), given in the coordinates GTK reports for `node`'s window."""
    origin_x, origin_y = window_origin(window_of(node))
    return origin_x + x, origin_y + y


def centre_on_screen(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return on_screen(node, extents.x + extents.width // 2, extents.y + extents.height // 2)


def _gone(error):
    """Whether an AT-SPI error says the object or its whole process has gone."""
    text = str(error)
    return "no longer exists" in text or "No such interface" in text or "does not exist" in text


def walk(node, root=True):
    """`node` and everything below it, as it stands while the walk runs: a node removed after its parent listed it (a
    closed tab's widgets) and a part whose process has gone (a page's web process that WebKit replaced) are left
    out. The root gone is an error. Each node's role is read here, which the accessibility library mostly keeps for
    the caller; a node whose process goes between the walk and the caller can still fail to answer (see `_is`)."""
    try:
        node.getRoleName()
        # The library answers -1, raising nothing, for a node whose application has gone since it was listed.
        count = node.childCount
        children = [node.getChildAtIndex(i) for i in range(count)]
    except GLib.GError as error:
        if root or not _gone(error):
            raise
        sys.stderr.write("walk: left out a part of the tree that has gone (%s)\n" % error)
        return
    if count < 0:
        if root:
            raise AssertionError("the root of the walk has gone")
        sys.stderr.write("walk: left out a part of the tree whose application has gone\n")
        return
    yield node
    for child in children:
        if child is not None:
            yield from walk(child, False)


def _is(node, role, name=None):
    """Whether the node has the role (and the name). A node whose process has gone since the walk listed it (a page's
    web process that WebKit replaced meanwhile) can fail to answer even for its role: it is none of them."""
    try:
        return node.getRoleName() == role and (name is None or node.name == name)
    except GLib.GError as error:
        if not _gone(error):
            raise
        sys.stderr.write("find: left out a node that has gone (%s)\n" % error)
        return False


def find(root, role, name=None):
    return next((node for node in walk(root) if _is(node, role, name)), None)


def find_all(root, role):
    return [node for node in walk(root) if _is(node, role)]


def wait_find(root, role, name=None, timeout=30.0):
    return wait_for("%s '%s'" % (role, name), lambda: find(root, role, name), timeout)


def states(node):
    return node.getState()


def is_sensitive(node):
    return states(node).contains(pyatspi.STATE_SENSITIVE)


def is_showing(node):
    return states(node).contains(pyatspi.STATE_SHOWING)


def click(node):
    action = node.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in ("click", "activate", "press"):
            action.doAction(i)
            return
    raise AssertionError("%s '%s' cannot be clicked" % (node.getRoleName(), node.name))


def set_text(node, text):
    node.queryEditableText().setTextContents(text)


def text_of(node):
    t = node.queryText()
    return t.getText(0, t.characterCount)


def press(keysym, with_control=False, with_shift=False):
    held = ([KEYCODE_CONTROL] if with_control else []) + ([KEYCODE_SHIFT] if with_shift else [])
    for code in held:
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_PRESS)
    pyatspi.Registry.generateKeyboardEvent(keysym, None, pyatspi.KEY_SYM)
    for code in reversed(held):
        pyatspi.Registry.generateKeyboardEvent(code, None, pyatspi.KEY_RELEASE)
