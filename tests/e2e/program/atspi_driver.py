"""Drives the real program from outside, through the accessibility tree only, as a screen reader user would."""
import time

import pyatspi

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


def walk(node):
    yield node
    for child in node:
        if child is not None:
            yield from walk(child)


def find(root, role, name=None):
    for node in walk(root):
        if node.getRoleName() == role and (name is None or node.name == name):
            return node
    return None


def find_all(root, role):
    return [node for node in walk(root) if node.getRoleName() == role]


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
