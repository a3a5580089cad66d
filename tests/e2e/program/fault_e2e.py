#!/usr/bin/env python3
"""The built program started over faults of its surroundings, driven from outside through the accessibility tree:
a preferences file it cannot read and a configuration folder it cannot write; a remote-configuration server that
answers late, never, or with garbage; a forced update where no update feed is configured.

Run inside its own session bus (dbus-run-session) on an X display (Xvfb); each case starts what it needs itself.
"""
import json
import os
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.abspath(os.path.join(HERE, "..", "..", ".."))
sys.path.insert(0, HERE)

from atspi_driver import click, find, find_all, is_sensitive, set_text, text_of, wait_for  # noqa: E402
from display_capture import save_display  # noqa: E402
from program_session import (LauncherDriver, program_output, run_cases, start_program,  # noqa: E402
                             start_secret_service, stop_process, xdg_environment)

BUILD = os.path.join(SOURCE, "build")
VPN_UNAVAILABLE = "VPN is unavailable right now. Please check your internet connection and try again."


class ProgramFaultCase(unittest.TestCase, LauncherDriver):
    """A fresh folder for the program's XDG folders, a Secret Service, and the services file; each case of a table
    prepares its own and cleans up after itself."""

    def prepare(self):
        self.folder = tempfile.mkdtemp(prefix="tamberlyne-fault-")
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)
        self.env = xdg_environment(self.folder)
        self.config = os.path.join(self.env["XDG_CONFIG_HOME"], "tamberlyne")
        os.makedirs(self.config, mode=0o700)
        self.output = os.path.join(self.folder, "program-output.txt")
        self.keyring = start_secret_service(self.env)
        self.addCleanup(stop_process, self.keyring)

    def write_services(self, remote_config_url=""):
        with open(os.path.join(self.config, "services.json"), "w") as out:
            json.dump({"remoteConfigURL": remote_config_url, "updateFeedURL": "", "premiumServiceBaseURL": "",
                       "premiumPayloadKey": "", "premiumPayloadIV": "", "telemetryUploadURL": "",
                       "allowLoopbackHttp": True}, out)

    def start(self, prefix=()):
        self.program = start_program(BUILD, self.env, self.output, prefix)
        self.addCleanup(stop_process, self.program)
        self.wait_for_launcher()

    def output_lines(self, containing):
        return [line for line in program_output([self.program.pid], self.output).splitlines() if containing in line]

    def check_form_responds(self, with_picker=True):
        """The launcher's form takes input while whatever the case does goes on: an address typed, a tab count
        chosen, and "Launch" following the VPN switch (usable with the VPN off, refused while no pool is in force)."""
        set_text(self.address, "http://127.0.0.1:9/typed")
        wait_for("the typed address", lambda: text_of(self.address) == "http://127.0.0.1:9/typed")
        if with_picker:
            self.focus_launcher()
            self.choose("No. of Tabs", 1)  # 1, 3, 5, 10, 20
            wait_for("3 tabs chosen", lambda: self.shown_choice("No. of Tabs") == "3")
        launch = self.control("push button", "Launch")
        wait_for("Launch enabled with the VPN off", lambda: is_sensitive(launch))
        click(self.control("push button", "VPN Status"))
        wait_for("the VPN-unavailable text", lambda: find(self.launcher, "label", VPN_UNAVAILABLE))
        wait_for("Launch disabled without a pool", lambda: not is_sensitive(launch))


# ---- Preferences -------------------------------------------------------------------------------------------------

def read_only_runners(folder):
    """Command prefixes that run a program with `folder` unwritable for it even as root (which ignores file modes):
    a read-only bind mount in a mount namespace of its own, or, where namespaces are not allowed, root without the
    capabilities that override file modes and ownership, with the folder owned by another user and not writable."""
    mount = 'mount --bind "$0" "$0" && mount -o remount,bind,ro "$0" && exec "$@"'
    yield ("a read-only mount", ["unshare", "--mount", "--propagation", "private", "--", "/bin/sh", "-c", mount,
                                 folder], None)

    def not_owned():
        os.chown(folder, 65534, 65534)
        os.chmod(folder, 0o555)
    yield ("no permission", ["setpriv", "--bounding-set=-dac_override,-dac_read_search,-fowner,-chown",
                             "--inh-caps=-all", "--"], not_owned)


def read_only_runner(folder, readable):
    """The first prefix under which writing into `folder` really fails while `readable` (a file in it) can be read;
    checked by doing both under it."""
    tried = []
    for name, prefix, prepare in read_only_runners(folder):
        if prepare:
            prepare()
        write = subprocess.run(prefix + ["/bin/sh", "-c", 'echo x > "$0/probe"', folder], capture_output=True)
        read = subprocess.run(prefix + ["/bin/cat", readable], capture_output=True)
        if write.returncode != 0 and not os.path.exists(os.path.join(folder, "probe")) and read.returncode == 0:
            return name, prefix
        tried.append("%s: write %d, read %d %s" % (name, write.returncode, read.returncode, read.stderr.decode()))
    raise AssertionError("no way to make the folder read-only here: " + "; ".join(tried))


STORED_URL = "http://127.0.0.1:9/stored"
VALID = json.dumps({"DefaultStartURL": STORED_URL, "OpenBlankPage": False}).encode()
CORRUPT = b'{"DefaultStartURL": "http://127.0.0.1:9/lost", "ConfirmBefo'

# name, what the preferences file holds at start, folder read-only, what the one error line says, start address
PREFERENCE_FAULTS = [
    ("corrupt file", CORRUPT, False, "is not a JSON object - kept as preferences.json.corrupt-", "about:blank"),
    ("read-only folder", VALID, True, "cannot write", STORED_URL),
    ("read-only folder and corrupt file", CORRUPT, True, "could not be moved aside", "about:blank"),
]


class PreferencesFaultTest(ProgramFaultCase):
    def test_program_starts_keeps_changes_in_memory_and_says_so_once(self):
        for name, stored, read_only, said, start_address in PREFERENCE_FAULTS:
            with self.subTest(name):
                self.prepare()
                try:
                    self.run_case(stored, read_only, said, start_address)
                finally:
                    self.doCleanups()

    def run_case(self, stored, read_only, said, start_address):
        self.write_services()
        preferences = os.path.join(self.config, "preferences.json")
        with open(preferences, "wb") as out:
            out.write(stored)
        prefix = ()
        if read_only:
            technique, prefix = read_only_runner(self.config, preferences)
            print("configuration folder made read-only by " + technique)
        self.start(prefix)
        wait_for("the start address " + start_address, lambda: text_of(self.address) == start_address)

        # Two saves in Settings: a start page and no quit question, then another start page. Each reaches the
        # launcher at once.
        settings = self.open_settings()
        for url in ("http://127.0.0.1:9/first", "http://127.0.0.1:9/second"):
            self.in_window(settings, "text", "Default URL", lambda field: set_text(field, url))
            wait_for("the draft " + url, lambda: text_of(find(settings, "text", "Default URL")) == url)
            if url.endswith("first"):
                self.in_window(settings, "push button", "Confirm before quitting", click)
            self.in_window(settings, "push button", "Save", click)
            wait_for("the launcher at " + url, lambda: text_of(self.address) == url)

        # Ctrl+Q reads the quit preference kept in memory: no question.
        self.assertEqual(self.quit_program(self.program, asks=False), 0)

        lines = self.output_lines("Preferences:")
        self.assertEqual(len(lines), 1, lines)
        self.assertIn(said, lines[0])

        names = sorted(os.listdir(self.config))
        if read_only:
            # Nothing written, nothing moved: the file as it was, and no lock or temporary file beside it.
            self.assertEqual(names, ["preferences.json", "services.json"])
            with open(preferences, "rb") as kept:
                self.assertEqual(kept.read(), stored)
        else:
            # The unreadable file kept aside as it was; the new values on disk.
            aside = [n for n in names if n.startswith("preferences.json.corrupt-")]
            self.assertEqual(len(aside), 1, names)
            with open(os.path.join(self.config, aside[0]), "rb") as kept:
                self.assertEqual(kept.read(), stored)
            with open(preferences) as written:
                values = json.load(written)
            self.assertEqual(values["DefaultStartURL"], "http://127.0.0.1:9/second")
            self.assertIs(values["ConfirmBeforeQuit"], False)


# ---- Remote configuration ----------------------------------------------------------------------------------------

def http(status, body, length=None, reason="Whatever"):
    head = "HTTP/1.1 %d %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\nConnection: close\r\n\r\n" % (
        status, reason, len(body) if length is None else length)
    return head.encode() + body


def pool_document():
    """A remote configuration with a usable built-in pool (its proxies need not exist until a launch)."""
    pool = {"schemaVersion": 1, "pools": {"vpn1": {
        "hostTemplate": "127.0.1.{sessionId}", "hostCount": 1, "port": 9, "usernameTemplate": "user-{sessionId}",
        "password": "pool-pass", "sessionIdMin": 1, "sessionIdMax": 4}}}
    return json.dumps({"builtin_vpn_config": json.dumps(pool)}).encode()


def forced_update_document():
    """A remote configuration that requires a version above the running one: the forced-update gate goes up."""
    config = {"schemaVersion": 1, "latestVersion": "99.0.0", "latestBuildVersion": 1,
              "minimumSupportedVersion": "99.0.0", "minimumSupportedBuildVersion": 0,
              "optionalUpdateEnabled": False, "macOSDownloadURL": ""}
    return json.dumps({"app_update_config": json.dumps(config)}).encode()


class RemoteConfigServer:
    """A remote-configuration server on loopback that answers each request with `answer(server, connection)`;
    counts the requests and knows when the program has let go of each connection."""

    def __init__(self, answer):
        self.answer = answer
        self.released = threading.Event()  # held answers go out (or, when stopping, give up)
        self.stopping = threading.Event()
        self.lock = threading.Lock()
        self.requests = 0
        self.closed_by_client = 0
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.url = "http://127.0.0.1:%d/remote-config" % self.listener.getsockname()[1]
        threading.Thread(target=self.serve, daemon=True).start()

    def serve(self):
        while not self.stopping.is_set():
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            threading.Thread(target=self.handle, args=(connection,), daemon=True).start()

    def handle(self, connection):
        with connection:
            request = b""
            while b"\r\n\r\n" not in request:
                chunk = connection.recv(4096)
                if not chunk:
                    return
                request += chunk
            with self.lock:
                self.requests += 1
            try:
                self.answer(self, connection)
                connection.shutdown(socket.SHUT_WR)
                while connection.recv(4096):
                    pass
            except OSError:
                pass
            with self.lock:
                self.closed_by_client += 1

    def counts(self):
        with self.lock:
            return self.requests, self.closed_by_client

    def stop(self):
        self.stopping.set()
        self.released.set()
        self.listener.close()


def held(document):
    """Answers with `document` once the test releases it; nothing while stopping."""
    def answer(server, connection):
        server.released.wait()
        if not server.stopping.is_set():
            connection.sendall(http(200, document))
    return answer


def raw(data):
    return lambda server, connection: connection.sendall(data)


def endless(server, connection):
    """A body with no length that never ends, until the program lets go."""
    connection.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"
                       b'{"builtin_vpn_config": "')
    chunk = b"x" * 65536
    while not server.stopping.is_set():
        connection.sendall(chunk)


# name, answer, keys the program activates and keeps (None: the answer is refused as a whole)
GARBAGE = [
    ("not JSON", raw(http(200, b"<html><body>Service Unavailable</body></html>")), None),
    ("a JSON array", raw(http(200, b"[" + pool_document() + b"]")), None),
    ("cut off", raw(http(200, pool_document()[:60], length=len(pool_document()))), None),
    ("a server error with a pool", raw(http(500, pool_document())), None),
    ("too large", raw(http(200, b'{"builtin_vpn_config": "' + b"x" * (3 << 20) + b'"}')), None),
    ("endless", endless, None),
    ("values of the wrong types", raw(http(200, json.dumps(
        {"builtin_vpn_config": 42, "force_update_enabled": {"on": True}, "feature_flags_config": ["x"],
         "menu_config": None}).encode())), []),
    ("documents that do not decode", raw(http(200, json.dumps(
        {"builtin_vpn_config": '{"schemaVersion": "one", "pools": 7}', "app_update_config": "{not json",
         "feature_flags_config": "[]", "force_update_enabled": "maybe", "menu_config": '{"items": 5}'}).encode())),
     ["app_update_config", "builtin_vpn_config", "feature_flags_config", "force_update_enabled", "menu_config"]),
]


class RemoteConfigFaultTest(ProgramFaultCase):
    def serve(self, answer):
        self.prepare()
        self.server = RemoteConfigServer(answer)
        self.addCleanup(self.server.stop)
        self.write_services(self.server.url)

    def no_forced_update(self):
        self.assertIsNone(find(self.app, "push button", "Update Now"))

    def test_launcher_usable_while_the_answer_is_late_then_takes_it(self):
        self.serve(held(pool_document()))
        self.start()
        wait_for("the fetch under way", lambda: self.server.counts() == (1, 0))
        self.check_form_responds()
        self.assertEqual(self.server.counts(), (1, 0))

        self.server.released.set()
        launch = self.control("push button", "Launch")
        region = self.control("combo box", "Select Region")
        wait_for("the pool in force", lambda: find(self.launcher, "label", VPN_UNAVAILABLE) is None
                 and is_sensitive(region) and is_sensitive(launch))
        self.assertEqual(self.quit_program(self.program, asks=True), 0)

    def test_launcher_usable_and_quit_while_the_answer_never_comes(self):
        self.serve(held(pool_document()))
        self.start()
        self.check_form_responds()
        # Quitting does not wait for the request, which is still open when the program has ended: it ends well
        # within the request's own 30-second time-out, which a quit that waited for the request would run into.
        self.assertEqual(self.quit_program(self.program, asks=True, timeout=15), 0)
        self.assertEqual(self.server.counts()[0], 1)
        self.assertFalse(self.server.released.is_set())

    def test_garbage_leaves_the_built_in_defaults_in_force(self):
        for name, answer, kept in GARBAGE:
            with self.subTest(name):
                try:
                    self.run_garbage_case(answer, kept)
                finally:
                    self.doCleanups()

    def run_garbage_case(self, answer, kept):
        self.serve(answer)
        cache = os.path.join(self.env["XDG_CACHE_HOME"], "tamberlyne", "remote-config.json")
        self.start()
        # The program has read the whole answer (or given up on it) before the form is checked.
        wait_for("the answer read", lambda: self.server.counts() == (1, 1))
        if kept is not None:
            # An object is activated with its text and true/false values only, whatever they say.
            wait_for("the activated values kept", lambda: os.path.exists(cache))
            with open(cache) as stored:
                self.assertEqual(sorted(json.load(stored)["entries"]), kept)
        self.check_form_responds(with_picker=False)
        # The built-in defaults: no pool (the VPN stays unavailable), no forced update.
        self.no_forced_update()
        self.assertFalse(is_sensitive(self.control("push button", "Launch")))
        if kept is None:
            self.assertFalse(os.path.exists(cache), "nothing of a refused answer kept")
        self.assertEqual(self.quit_program(self.program, asks=True), 0)

    def test_cache_folder_that_cannot_be_looked_up_starts_from_the_defaults(self):
        """The cache folder cannot even be looked up: the program's own folder in it a link to itself, or a cache
        folder whose name is longer than the system allows (the tests run as root, whom a folder left to another
        user does not stop). The program starts from the defaults, says once that the cache is unreadable, and runs
        as usual: its form responds, and the service's answer puts the pool in force."""
        def link_loop(env):
            os.symlink("tamberlyne", os.path.join(env["XDG_CACHE_HOME"], "tamberlyne"))

        def long_name(env):
            env["XDG_CACHE_HOME"] = os.path.join(env["XDG_CACHE_HOME"], "x" * 300)

        for name, spoil in (("a link loop", link_loop), ("a name too long", long_name)):
            with self.subTest(name):
                try:
                    self.serve(held(pool_document()))
                    spoil(self.env)
                    self.start()
                    self.check_form_responds()
                    self.server.released.set()
                    launch = self.control("push button", "Launch")
                    region = self.control("combo box", "Select Region")
                    wait_for("the pool in force", lambda: find(self.launcher, "label", VPN_UNAVAILABLE) is None
                             and is_sensitive(region) and is_sensitive(launch))
                    self.assertEqual(len(self.output_lines("cached remote configuration is unreadable - starting "
                                                           "from the defaults")), 1)
                    self.assertEqual(self.output_lines("Caught an exception"), [])
                    self.assertEqual(self.quit_program(self.program, asks=True), 0)
                finally:
                    self.doCleanups()

    def test_update_now_without_an_update_feed_answers_in_words(self):
        """The services file names no update feed; the forced-update overlay's "Update Now" still ends in the answer
        of a failed check, in a titled window, in both appearances, and reports no failed update cycle, since none
        ran. The form is found before the answer is let go, so that the overlay is seen taking its place."""
        for appearance in ("light", "dark"):
            with self.subTest(appearance):
                try:
                    self.run_update_now_case(appearance)
                finally:
                    self.doCleanups()

    def run_update_now_case(self, appearance):
        self.serve(held(forced_update_document()))
        with open(os.path.join(self.config, "preferences.json"), "w") as out:
            json.dump({"AppearanceMode": appearance}, out)
        self.start()
        self.server.released.set()
        update_now = self.control("push button", "Update Now")
        wait_for("the form gone", lambda: find(self.launcher, "text", "Address") is None)
        click(update_now)
        dialog = wait_for("the answer window", lambda: next(
            (f for f in self.app if f is not None and f.name == "Check for Updates"), None))
        wait_for("the failure in words", lambda: find(dialog, "label", "Checking for updates failed"))
        self.assertIsNotNone(find(dialog, "label", "No update feed is configured for this copy of Tamberlyne."))
        os.makedirs(os.path.join(BUILD, "screenshots"), exist_ok=True)
        time.sleep(0.6)  # let the last frame reach the display
        save_display(os.path.join(BUILD, "screenshots", "program-update-now-no-feed-%s.png" % appearance))
        # No update cycle ran: none is reported as a failed one, in the log or as a non-fatal report.
        self.assertEqual(self.output_lines("update cycle finished with error"), [])
        crash_folder = os.path.join(self.env["XDG_STATE_HOME"], "tamberlyne", "crash")
        reports = os.listdir(crash_folder) if os.path.isdir(crash_folder) else []
        self.assertEqual([name for name in reports if name.startswith("nonfatal-")], [])
        click(wait_for("the OK button", lambda: next(
            (n for n in find_all(dialog, "push button") if n.name.replace("_", "").split()[:1] == ["OK"]), None)))
        # "Quit Tamberlyne" on the overlay quits without asking.
        click(self.control("push button", "Quit Tamberlyne"))
        self.assertEqual(self.program.wait(timeout=30), 0)


if __name__ == "__main__":
    run_cases(sys.modules[__name__])
