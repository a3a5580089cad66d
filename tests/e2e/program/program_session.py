"""Starting and stopping the built program for the tests that drive it from outside, the launcher controls they
share, and running their cases. Each case runs in its own session bus (dbus-run-session) on the test display."""
import argparse
import os
import resource
import subprocess
import sys
import time
import unittest

import pyatspi

from atspi_driver import (KEY_DOWN, KEY_RETURN, application, click, find, find_all, on_screen, press, wait_find,
                          wait_for)

KEYRING_PASSWORD = "e2e-keyring"
JOURNAL_SOCKET = "/run/systemd/journal/socket"


def xdg_environment(folder, base=None):
    """The environment with fresh XDG folders (config, state, cache, data) inside `folder`, made here."""
    env = dict(base if base is not None else os.environ)
    for name in ("CONFIG", "STATE", "CACHE", "DATA"):
        path = os.path.join(folder, name.lower())
        os.makedirs(path, exist_ok=True)
        env["XDG_%s_HOME" % name] = path
    return env


def start_secret_service(env):
    """A real Secret Service on this test's own session bus, unlocked; the caller stops it."""
    keyring = subprocess.Popen(
        ["gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"],
        stdin=subprocess.PIPE, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
    keyring.stdin.write(KEYRING_PASSWORD.encode())
    keyring.stdin.close()
    wait_for("the Secret Service", lambda: subprocess.run(
        ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
         "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"],
        capture_output=True, text=True).stdout.strip().endswith("true"), timeout=20)
    return keyring


def no_core_files():
    resource.setrlimit(resource.RLIMIT_CORE, (0, 0))


def start_program(build, env, output, prefix=(), program=None):
    """The program (the one in `build` unless `program` names another; after `prefix`, a command that execs it) with
    its standard output and error, and its helpers', appended to the file `output`."""
    with open(output, "ab") as sink:
        return subprocess.Popen(list(prefix) + [program or os.path.join(build, "src", "app", "tamberlyne")], env=env,
                                stdout=sink, stderr=subprocess.STDOUT, preexec_fn=no_core_files)


def program_output(pids, output):
    """What the program wrote: its captured output, and the journal lines of the processes `pids` when the journal
    is running (the program logs to the journal when it can, to standard error otherwise)."""
    with open(output, "rb") as captured:
        text = captured.read().decode(errors="replace")
    if os.path.exists(JOURNAL_SOCKET):
        for pid in pids:
            text += subprocess.run(["journalctl", "--no-pager", "-o", "cat", "_PID=%d" % pid],
                                   capture_output=True, text=True, errors="replace").stdout
    return text


def stop_process(process):
    if process.poll() is not None and process.returncode != 0:
        # Said here, since a test that failed on it may only have seen its windows vanish.
        sys.stderr.write("process %d had already ended with %s\n" % (process.pid, process.returncode))
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def has_gpu_device():
    """Whether the machine has a GPU device node (a DRI card or render node, or NVIDIA's), as the program sees it."""
    if os.path.exists("/dev/nvidia0"):
        return True
    try:
        return any(name.startswith(("renderD", "card")) for name in os.listdir("/dev/dri"))
    except OSError:
        return False


def mapped_files(pid):
    """The files mapped into the process `pid`."""
    with open("/proc/%d/maps" % pid) as maps:
        return {line.split(None, 5)[5].strip() for line in maps if len(line.split(None, 5)) == 6}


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


def windows_named(app, name):
    return [f for f in app if f is not None and f.name == name]


class LauncherDriver:
    """The launcher's controls for a test case that has `self.app` and `self.launcher`."""

    def wait_for_launcher(self):
        self.app = application("tamberlyne")
        self.launcher = wait_find(self.app, "frame")
        self.address = wait_find(self.launcher, "text", "Address")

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
        """The pointer over the launcher, or over the program's window when the launcher has closed: keys go to the
        window under the pointer on a display without a window manager."""
        def window():
            for candidate in [self.launcher] + [f for f in self.app if f is not None]:
                try:
                    if candidate.getRoleName() == "frame" and candidate.name:
                        return candidate
                except Exception:  # a window that has closed
                    continue
            return None
        pyatspi.Registry.generateMouseEvent(*on_screen(wait_for("a window of the program", window), 250, 40), "abs")
        time.sleep(0.2)

    def in_window(self, window, role, name, act):
        """Does `act` to the control; a window's form may be built again after changes (Settings is), so the control
        is found afresh until the act goes through."""
        wait_for("%s '%s' acted on" % (role, name), lambda: act(find(window, role, name)) or True)

    def open_settings(self):
        """Settings (Ctrl+,), with the launcher under the pointer."""
        self.focus_launcher()
        press(ord(","), with_control=True)
        return wait_for("the settings window", lambda: next(iter(windows_named(self.app, "Settings")), None))

    def quit_program(self, process, asks, timeout=30):
        """Ctrl+Q; answers the quit question with Quit when `asks`, and checks that none comes otherwise. Returns the
        exit status."""
        self.focus_launcher()
        press(ord("q"), with_control=True)
        if asks:
            wait_for("the quit question", lambda: next((n for n in pyatspi.utils.findAllDescendants(
                self.app, lambda n: n.name == "Quit Tamberlyne?")), None))
            # GTK 4.8 names a dialog's button by its label twice ("Quit Quit").
            click(wait_for("the Quit button", lambda: next(
                (n for n in find_all(self.app, "push button") if n.name.split()[:1] == ["Quit"]), None)))
        return process.wait(timeout=timeout)


def run_cases(module):
    """Runs the cases of `module` (its `BUILD` set from --build) with the other arguments given to unittest."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=module.BUILD)
    args, rest = parser.parse_known_args()
    module.BUILD = os.path.abspath(args.build)
    unittest.main(module=module, argv=[sys.argv[0]] + rest, verbosity=2)
