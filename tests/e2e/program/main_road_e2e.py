#!/usr/bin/env python3
"""The built program driven from outside, only through the accessibility tree and the keyboard, over real proxies,
a real remote-configuration server, the fake premium service and a real Secret Service, all on loopback.

Run inside its own session bus (dbus-run-session) on an X display (Xvfb); each case starts what it needs itself.
"""
import argparse
import os
import subprocess
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "demo"))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

import demo_stack  # noqa: E402
from atspi_driver import (KEY_DOWN, KEY_RETURN, application, click, find, find_all, is_sensitive,  # noqa: E402
                          press, set_text, text_of, wait_find, wait_for)

BUILD = os.path.join(SOURCE, "build")
KEYRING_PASSWORD = "e2e-keyring"


def children_of(pid):
    """Every process whose parent is `pid`, as (pid, command) pairs."""
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % entry) as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
            if int(fields[1]) == pid:
                with open("/proc/%s/cmdline" % entry, "rb") as cmd:
                    found.append((int(entry), cmd.read().replace(b"\0", b" ").decode(errors="replace")))
        except (OSError, IndexError, ValueError):
            continue
    return found


def is_running(pid):
    try:
        with open("/proc/%d/stat" % pid) as stat:
            return stat.read().rsplit(")", 1)[1].split()[0] != "Z"
    except OSError:
        return False


class ProgramCase(unittest.TestCase):
    with_pool = True

    def setUp(self):
        self.stack = demo_stack.DemoStack(BUILD, with_pool=self.with_pool).start()
        self.addCleanup(self.stack.stop)
        self.env = self.stack.environment()
        # A real Secret Service on this test's own session bus, unlocked for the test.
        self.keyring = subprocess.Popen(
            ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
            stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=self.env)
        self.keyring.stdin.write(KEYRING_PASSWORD.encode())
        self.keyring.stdin.close()
        self.addCleanup(self.stop_process, self.keyring)
        wait_for("the Secret Service", lambda: subprocess.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
             "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
            capture_output=True, text=True).stdout.strip().endswith("true"), timeout=20)

        self.program = subprocess.Popen([os.path.join(BUILD, "src", "app", "tamberlyne")], env=self.env)
        self.addCleanup(self.stop_process, self.program)
        self.app = application("tamberlyne")
        self.launcher = wait_find(self.app, "frame")
        self.address = wait_find(self.launcher, "text", "Address")
        wait_for("the start address", lambda: text_of(self.address) == "about:blank")

    @staticmethod
    def stop_process(process):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()

    def control(self, role, name, root=None):
        return wait_find(root or self.launcher, role, name)

    def choose(self, picker_name, row):
        """Opens a picker and chooses the row at `row` (0 is the first) by keyboard, as a user does. The open list
        starts on its first row."""
        picker = self.control("combo box", picker_name)
        click(picker[0])
        time.sleep(0.5)
        for _ in range(row):
            press(KEY_DOWN)
            time.sleep(0.1)
        press(KEY_RETURN)
        return picker

    def shown_choice(self, picker_name):
        picker = self.control("combo box", picker_name)
        labels = [node.name for node in find_all(picker[0], "label") if node.name not in ("", "(None)")]
        return labels[-1] if labels else None

    def focus_launcher(self):
        # Keys go to the window under the pointer on a display without a window manager.
        pyatspi.Registry.generateMouseEvent(250, 40, "abs")
        time.sleep(0.2)


class MainRoadTest(ProgramCase):
    def test_launcher_settings_premium_and_quit(self):
        set_text(self.address, self.stack.origin_url)
        self.focus_launcher()
        self.choose("No. of Tabs", 1)  # 1, 3, 5, 10, 20
        wait_for("3 tabs chosen", lambda: self.shown_choice("No. of Tabs") == "3")

        vpn = self.control("push button", "VPN Status")
        click(vpn)
        region = self.control("combo box", "Select Region")
        wait_for("the region picker enabled", lambda: is_sensitive(region))
        self.choose("Select Region", 6)  # AU, CA, NL, NZ, UAE, UK, US
        wait_for("US chosen", lambda: self.shown_choice("Select Region") == "US")
        launch = self.control("push button", "Launch")
        wait_for("Launch enabled", lambda: is_sensitive(launch))

        # No account key yet: switching premium on is refused and says why.
        premium = self.control("push button", "Premium Proxy")
        wait_for("the premium switch usable", lambda: is_sensitive(premium))
        click(premium)
        wait_for("the refusal", lambda: find(self.launcher, "label", "No premium proxies are available."))

        # Settings (Ctrl+,): enter the account key, Save; the premium rows load from the fake service.
        press(ord(","), with_control=True)
        settings = wait_for("the settings window",
                            lambda: next((f for f in self.app if f is not None and f.name == "Settings"), None))
        self.assertEqual(len([f for f in self.app if f is not None and f.name == "Settings"]), 1)
        key = wait_for("the account key field", lambda: find(settings, "password text", "Account key")
                       or find(settings, "text", "Account key"))
        set_text(key, demo_stack.ACCOUNT_KEY)
        self.assertEqual(text_of(key), demo_stack.ACCOUNT_KEY)
        click(wait_find(settings, "push button", "Save"))
        # A second request brings the same window forward rather than opening another.
        press(ord(","), with_control=True)
        time.sleep(1)
        self.assertEqual(len([f for f in self.app if f is not None and f.name == "Settings"]), 1)

        # The refusal goes when the rows arrive, and the premium switch now turns on.
        wait_for("the refusal cleared",
                 lambda: find(self.launcher, "label", "No premium proxies are available.") is None)
        click(premium)
        vpn_picker = self.control("combo box", "Select VPN")
        wait_for("premium on: the pickers locked",
                 lambda: not is_sensitive(vpn_picker) and not is_sensitive(region))
        self.assertTrue(is_sensitive(launch))

        # The key lives in the Secret Service, in no file of the program's.
        for folder, _, files in os.walk(self.stack.folder):
            for name in files:
                path = os.path.join(folder, name)
                if not os.path.isfile(path) or os.path.islink(path):
                    continue  # the keyring's sockets
                with open(path, "rb") as content:
                    self.assertNotIn(demo_stack.ACCOUNT_KEY.encode(), content.read(), path)

        # Premium off again: the launch takes the built-in pool.
        click(premium)
        wait_for("premium off: the pickers usable", lambda: is_sensitive(vpn_picker) and is_sensitive(region))

        # Launch: the browser window shows a pill per tab, and the origin saw each tab through a different proxy.
        click(launch)
        browser = wait_for("the browser window", lambda: next(
            (f for f in self.app if f is not None and find(f, "panel", "Tabs") is not None), None))
        strip = find(browser, "panel", "Tabs")
        wait_for("three pills named by their pages",
                 lambda: len([b for b in find_all(strip, "push button") if b.name.startswith("127.0.2.")]) == 3)
        wait_for("three loads at the origin", lambda: len(self.stack.seen()) >= 3)
        sources = self.stack.seen()
        self.assertEqual(len(sources), 3, sources)
        self.assertEqual(len(set(sources)), 3, sources)
        pool_sources = {demo_stack.source_address(n) for n in range(1, demo_stack.PROXIES + 1)}
        self.assertTrue(set(sources) <= pool_sources, sources)  # never direct (127.0.0.1)
        self.assertIsNone(find(self.app, "dialog"), "opening the browser window closes the launcher without asking")

        # Burn IP and Reload (Ctrl+Shift+B): the selected tab reloads through the next proxy, one not used before.
        self.focus_launcher()  # the browser window now lies under the pointer
        press(ord("B"), with_control=True, with_shift=True)
        wait_for("the burned tab's reload", lambda: len(self.stack.seen()) == 4)
        burned = self.stack.seen()[3]
        self.assertNotIn(burned, sources)
        self.assertIn(burned, pool_sources)
        wait_for("the pill named by the new proxy",
                 lambda: any(b.name == burned for b in find_all(strip, "push button")))

        # Ctrl+Q asks; Quit ends the program and nothing it started stays running.
        started = [pid for pid, _ in children_of(self.program.pid)]
        self.assertTrue(started, "the tabs' web processes")
        self.focus_launcher()
        press(ord("q"), with_control=True)
        alert = wait_for("the quit question",
                         lambda: next((n for n in pyatspi.utils.findAllDescendants(
                             self.app, lambda n: n.name == "Quit Tamberlyne?")), None))
        self.assertIsNotNone(alert)
        # GTK 4.8 names a dialog's button by its label twice ("Quit Quit").
        quit_button = wait_for("the Quit button", lambda: next(
            (n for n in find_all(self.app, "push button") if n.name.split()[:1] == ["Quit"]), None))
        click(quit_button)
        self.assertEqual(self.program.wait(timeout=30), 0)
        wait_for("every process the program started ended", lambda: not any(is_running(p) for p in started),
                 timeout=20)


class NoPoolTest(ProgramCase):
    with_pool = False

    def test_vpn_unavailable_keeps_launch_disabled(self):
        set_text(self.address, self.stack.origin_url)
        launch = self.control("push button", "Launch")
        wait_for("Launch enabled with the VPN off", lambda: is_sensitive(launch))
        click(self.control("push button", "VPN Status"))
        wait_for("the VPN-unavailable text", lambda: find(
            self.launcher, "label",
            "VPN is unavailable right now. Please check your internet connection and try again."))
        wait_for("Launch disabled", lambda: not is_sensitive(launch))


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=BUILD)
    args, rest = parser.parse_known_args()
    BUILD = os.path.abspath(args.build)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)
