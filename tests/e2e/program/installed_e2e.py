#!/usr/bin/env python3
"""The program as `cmake --install` lays it out under a prefix of the test's own, started from there and driven from
outside through the accessibility tree: it loads the web engine module installed with it, and a module that does not
load is said in an alert over the launcher, which stays usable.

Run inside its own session bus (dbus-run-session) on an X display (Xvfb); each case starts what it needs itself.
"""
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time
import unittest
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, HERE)

import pyatspi  # noqa: E402

from atspi_driver import click, find, find_all, set_text, states, text_of, wait_for  # noqa: E402
from commands_e2e import button, screenshot_dir, visible  # noqa: E402
from display_capture import save_display  # noqa: E402
from program_session import (LauncherDriver, mapped_files, program_output, run_cases,  # noqa: E402
                             start_program, start_secret_service, stop_process, xdg_environment)

BUILD = os.path.join(SOURCE, "build")
MODULE = "tamberlyne-webkit.so"
PAGE_TITLE = "Installed page"
ENGINE_FAILURE = "The web engine could not be loaded"


class PageServer:
    """One page on loopback, titled PAGE_TITLE."""

    def __init__(self):
        class Handler(BaseHTTPRequestHandler):
            def log_message(self, *_):
                pass

            def do_GET(self):
                body = ("<html><head><title>%s</title></head><body>here</body></html>" % PAGE_TITLE).encode()
                self.send_response(200)
                self.send_header("Content-Type", "text/html")
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_port
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def stop(self):
        self.server.shutdown()
        self.server.server_close()


def cmake_command(build):
    """The cmake that configured `build`."""
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_COMMAND:"):
                return line.split("=", 1)[1].strip()
    return "cmake"


class InstalledCase(unittest.TestCase, LauncherDriver):
    """The build installed into a fresh prefix, a fresh folder for the program's XDG folders with every service off,
    a Secret Service and a page to open, in the appearance the case names."""
    appearance = "light"

    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="tamberlyne-installed-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.prefix = os.path.join(self.folder, "prefix")
        subprocess.run([cmake_command(BUILD), "--install", BUILD, "--prefix", self.prefix], check=True,
                       stdout=subprocess.DEVNULL)
        modules = glob.glob(os.path.join(self.prefix, "**", MODULE), recursive=True)
        self.assertEqual(len(modules), 1, modules)
        self.module = modules[0]
        self.env = xdg_environment(os.path.join(self.folder, "xdg"))
        config = os.path.join(self.env["XDG_CONFIG_HOME"], "tamberlyne")
        os.makedirs(config, mode=0o700)
        with open(os.path.join(config, "services.json"), "w") as out:
            json.dump({"remoteConfigURL": "", "updateFeedURL": "", "premiumServiceBaseURL": "",
                       "premiumPayloadKey": "", "premiumPayloadIV": "", "telemetryUploadURL": ""}, out)
        with open(os.path.join(config, "preferences.json"), "w") as out:
            json.dump({"AppearanceMode": self.appearance}, out)
        os.chmod(os.path.join(config, "preferences.json"), 0o600)
        self.output = os.path.join(self.folder, "program-output.txt")
        self.keyring = start_secret_service(self.env)
        self.addCleanup(stop_process, self.keyring)
        self.page = PageServer()
        self.addCleanup(self.page.stop)

    def start(self):
        self.program = start_program(BUILD, self.env, self.output,
                                     program=os.path.join(self.prefix, "bin", "tamberlyne"))
        self.addCleanup(stop_process, self.program)
        self.wait_for_launcher()

    def launch_three_tabs(self, path=""):
        """The page (at `path`) in 3 local tabs (the VPN stays off: no pool is configured)."""
        set_text(self.address, self.page.url + path)
        wait_for("the typed address", lambda: text_of(self.address) == self.page.url + path)
        if self.shown_choice("No. of Tabs") != "3":
            self.focus_launcher()
            self.choose("No. of Tabs", 1)  # 1, 3, 5, 10, 20
            wait_for("3 tabs chosen", lambda: self.shown_choice("No. of Tabs") == "3")
        launch = self.control("push button", "Launch")
        wait_for("Launch enabled", lambda: states(launch).contains(pyatspi.STATE_SENSITIVE))
        click(launch)

    def wait_for_tabs(self, count):
        browser = wait_for("the browser window", lambda: next(
            (f for f in self.app if f is not None and visible(f) and find(f, "panel", "Tabs") is not None), None))
        strip = find(browser, "panel", "Tabs")
        wait_for("%d pills named by the page" % count,
                 lambda: len([b for b in find_all(strip, "push button") if b.name == PAGE_TITLE]) == count)

    def loaded_modules(self):
        return sorted(path for path in mapped_files(self.program.pid) if os.path.basename(path) == MODULE)


class InstalledProgramTest(InstalledCase):
    def test_installed_program_loads_its_own_module_and_opens_tabs(self):
        self.start()
        self.launch_three_tabs()
        self.wait_for_tabs(3)
        # The module installed with the program, not the build tree's (which still lies where the build made it).
        self.assertTrue(os.path.exists(os.path.join(BUILD, "src", "app", MODULE)))
        self.assertEqual(self.loaded_modules(), [self.module])
        self.assertEqual(self.quit_program(self.program, asks=True), 0)


class EngineFailureTest(InstalledCase):
    def test_a_module_that_does_not_load_is_said_and_the_launcher_stays(self):
        # The installed module broken: a file that is no library. The build tree's module is not taken instead.
        working = self.module + ".working"
        os.rename(self.module, working)
        with open(self.module, "w") as broken:
            broken.write("not a library\n" * 100)
        self.start()
        self.launch_three_tabs()

        # A modal alert over the launcher says what failed and why; the program goes on.
        alert = wait_for("the alert", lambda: next(
            (f for f in self.app if f is not None and visible(f) and find(f, "label", ENGINE_FAILURE)), None))
        self.assertTrue(states(alert).contains(pyatspi.STATE_MODAL), alert.getRoleName())
        time.sleep(0.6)  # let the last frame reach the display
        save_display(os.path.join(screenshot_dir(), "program-engine-failure-%s.png" % self.appearance))
        reasons = [label.name for label in find_all(alert, "label") if self.module in label.name]
        self.assertEqual(len(reasons), 1, [label.name for label in find_all(alert, "label")])
        self.assertIn("invalid ELF header", reasons[0])
        self.assertIsNone(self.program.poll())
        self.assertEqual(self.loaded_modules(), [])
        lines = [line for line in program_output([self.program.pid], self.output).splitlines()
                 if ENGINE_FAILURE in line]
        self.assertTrue(lines and all(self.module in line for line in lines), lines)

        # Dismissed, it goes; the launcher keeps its form and takes input, and with the module mended, Launch opens
        # the tabs.
        click(button(alert, "OK"))
        wait_for("the alert gone", lambda: not any(
            f is not None and visible(f) and find(f, "label", ENGINE_FAILURE) for f in self.app))
        self.assertEqual((text_of(self.address), self.shown_choice("No. of Tabs")), (self.page.url, "3"))
        os.replace(working, self.module)
        self.launch_three_tabs("again")
        self.wait_for_tabs(3)
        self.assertEqual(self.loaded_modules(), [self.module])
        self.assertEqual(self.quit_program(self.program, asks=True), 0)


class EngineFailureDarkTest(EngineFailureTest):
    appearance = "dark"


if __name__ == "__main__":
    run_cases(sys.modules[__name__])
