#!/usr/bin/env python3
"""The built program driven from outside, only through the accessibility tree and the keyboard, over real proxies,
a real remote-configuration server, the fake premium service and a real Secret Service, all on loopback.

Run inside its own session bus (dbus-run-session) on an X display (Xvfb); each case starts what it needs itself.
"""
import json
import os
import secrets
import signal
import stat
import sys
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, os.path.join(SOURCE, "tools", "demo"))
sys.path.insert(0, HERE)

import demo_stack  # noqa: E402
from atspi_driver import click, find, find_all, is_sensitive, press, set_text, text_of, wait_for  # noqa: E402
from program_session import (LauncherDriver, children_of, has_gpu_device, is_running, mapped_files,  # noqa: E402
                             program_output, run_cases, start_program, start_secret_service, stop_process,
                             windows_named)

BUILD = os.path.join(SOURCE, "build")


class ProgramCase(unittest.TestCase, LauncherDriver):
    with_pool = True
    pool_size = demo_stack.PROXIES
    update_feed_url = ""

    def setUp(self):
        # Recognisable secrets: the account key and both kinds of proxy password, looked for afterwards in everything
        # the program wrote.
        tag = secrets.token_hex(4)
        self.account_key = "acct-CANARY-" + tag
        self.pool_password = "pool-CANARY-" + tag
        self.premium_password = "prem-CANARY-" + tag
        self.stack = demo_stack.DemoStack(BUILD, with_pool=self.with_pool, account_key=self.account_key,
                                          pool_password=self.pool_password,
                                          premium_password=self.premium_password, pool_size=self.pool_size,
                                          update_feed_url=self.update_feed_url).start()
        self.addCleanup(self.stack.stop)
        self.env = self.stack.environment()
        # A home of its own too, so that anything written outside the XDG folders is found as well.
        self.env["HOME"] = os.path.join(self.stack.folder, "home")
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"):
            os.makedirs(self.env[name], exist_ok=True)
        self.output = os.path.join(self.stack.folder, "program-output.txt")
        self.keyring = start_secret_service(self.env)
        self.addCleanup(stop_process, self.keyring)
        self.prepare()
        self.start("about:blank")

    def prepare(self):
        """What a case sets up in the program's surroundings before it starts."""

    def start(self, start_address):
        self.program = start_program(BUILD, self.env, self.output)
        self.addCleanup(stop_process, self.program)
        self.started = getattr(self, "started", []) + [self.program.pid]
        try:
            self.wait_for_launcher()
        except AssertionError as error:
            state = "running" if self.program.poll() is None else "ended with %s" % self.program.returncode
            tail = program_output([self.program.pid], self.output).splitlines()[-20:]
            raise AssertionError("%s; the program %s; its last output:\n%s" % (error, state, "\n".join(tail)))
        wait_for("the start address", lambda: text_of(self.address) == start_address)

    def written_by_program(self):
        """Every file in the program's XDG folders and home, as (path, bytes) pairs; sockets and links skipped."""
        found = []
        for name in ("XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME", "HOME"):
            for folder, _, files in os.walk(self.env[name]):
                for file in files:
                    path = os.path.join(folder, file)
                    if os.path.isfile(path) and not os.path.islink(path):
                        with open(path, "rb") as content:
                            found.append((path, content.read()))
        return found


class MainRoadTest(ProgramCase):
    def test_launcher_settings_premium_and_quit(self):
        # WebKit (a module the program loads with its engine) starts its network process while the form is on
        # screen; no page and no web process exist before Launch.
        wait_for("WebKit's network process", lambda: [
            child for child in children_of(self.program.pid) if "WebKitNetworkProcess" in child[1]])
        self.assertEqual([child for child in children_of(self.program.pid) if "WebKitWebProcess" in child[1]], [])
        if not has_gpu_device():
            # Drawing with cairo, the program leaves GDK's OpenGL off: no GLX driver in its process (WebKit, loaded
            # by now, opens only its own EGL display).
            self.assertEqual([path for path in mapped_files(self.program.pid) if "libGLX_mesa" in path], [])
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

        # Settings (Ctrl+,): enter the account key and a start page, Save; the premium rows load from the fake
        # service.
        settings = self.open_settings()
        self.assertEqual(len(windows_named(self.app, "Settings")), 1)
        self.in_window(settings, "text", "Default URL", lambda field: set_text(field, self.stack.origin_url))
        wait_for("the start page drafted",
                 lambda: text_of(find(settings, "text", "Default URL")) == self.stack.origin_url)
        key = wait_for("the account key field", lambda: find(settings, "password text", "Account key")
                       or find(settings, "text", "Account key"))
        set_text(key, self.account_key)
        self.assertEqual(text_of(key), self.account_key)
        self.in_window(settings, "push button", "Save", click)
        # A second request brings the same window forward rather than opening another.
        press(ord(","), with_control=True)
        time.sleep(1)
        self.assertEqual(len(windows_named(self.app, "Settings")), 1)

        # The refusal goes when the rows arrive (the fake service hands them out for this key only), and the premium
        # switch now turns on.
        wait_for("the refusal cleared",
                 lambda: find(self.launcher, "label", "No premium proxies are available.") is None)
        click(premium)
        vpn_picker = self.control("combo box", "Select VPN")
        wait_for("premium on: the pickers locked",
                 lambda: not is_sensitive(vpn_picker) and not is_sensitive(region))
        self.assertTrue(is_sensitive(launch))

        # The key lives in the Secret Service, in no file of the program's.
        self.assertEqual([path for path, content in self.written_by_program()
                          if self.account_key.encode() in content], [])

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
        self.assertEqual(self.quit_program(self.program, asks=True), 0)
        wait_for("every process the program started ended", lambda: not any(is_running(p) for p in started),
                 timeout=20)

        # A second start reads the key from the Secret Service: the premium rows load without Settings.
        self.start(self.stack.origin_url)
        click(self.control("push button", "VPN Status"))
        premium = self.control("push button", "Premium Proxy")
        wait_for("the premium switch usable", lambda: is_sensitive(premium))
        click(premium)
        vpn_picker = self.control("combo box", "Select VPN")
        wait_for("premium on with the stored key", lambda: not is_sensitive(vpn_picker))
        # Then it crashes: the crash reporter writes what it holds (keys, user identifier, breadcrumbs) to a file,
        # and nothing the program started outlives it.
        started = [pid for pid, _ in children_of(self.program.pid)]
        os.kill(self.program.pid, signal.SIGABRT)
        self.assertEqual(self.program.wait(timeout=30), -signal.SIGABRT)
        wait_for("every process the crashed program started ended",
                 lambda: not any(is_running(p) for p in started), timeout=20)
        crash_folder = os.path.join(self.env["XDG_STATE_HOME"], "tamberlyne", "crash")
        crashes = [name for name in os.listdir(crash_folder) if name.startswith("fatal-")]
        self.assertEqual(len(crashes), 1, crashes)
        with open(os.path.join(crash_folder, crashes[0])) as crash:
            self.assertTrue(json.load(crash)["user_id"], "the crash file's user, made from the stored key")

        self.assert_no_secret_written()

    def assert_no_secret_written(self):
        """No secret in anything the program wrote: its output (both runs, with their helpers'), its journal lines,
        and every file in its folders (preferences, remote-configuration cache, analytics and crash files, the web
        engine's data and cache). The built-in pool's password is part of the remote configuration, which the program
        keeps as fetched in its private cache file; that one file may hold it, nothing else."""
        written = self.written_by_program()
        paths = [path for path, _ in written]
        # The search covers real output: each folder the program uses holds something it wrote.
        for name, expected in (("XDG_CONFIG_HOME", "tamberlyne/preferences.json"),
                               ("XDG_CACHE_HOME", "tamberlyne/remote-config.json"),
                               ("XDG_STATE_HOME", "tamberlyne/analytics"),
                               ("XDG_STATE_HOME", "tamberlyne/crash"),
                               ("XDG_DATA_HOME", "")):
            prefix = os.path.join(self.env[name], expected)
            self.assertTrue(any(path.startswith(prefix) for path in paths), "nothing under " + prefix)
        remote_cache = os.path.join(self.env["XDG_CACHE_HOME"], "tamberlyne", "remote-config.json")
        output = program_output(self.started, self.output)
        places = [("the program's output", output.encode())] + written
        hits = []
        for place, content in places:
            for secret in (self.account_key, self.premium_password, self.pool_password):
                if secret.encode() in content and not (secret == self.pool_password and place == remote_cache):
                    hits.append("%s: %s" % (place, secret))
        print("secret canary: %d bytes of output and %d files searched" % (len(output), len(written)))
        self.assertEqual(hits, [])
        # The cache holds the pool password only because the fetched configuration carries it; it is private.
        with open(remote_cache, "rb") as cache:
            self.assertIn(self.pool_password.encode(), cache.read())
        self.assertEqual(stat.S_IMODE(os.stat(remote_cache).st_mode), 0o600)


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
    run_cases(sys.modules[__name__])
