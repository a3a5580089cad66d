#!/usr/bin/env python3
"""What the run and setup scripts build, on a fresh configure of this source tree: the scripts run for real in a
folder that links to the tree (with a build folder of its own), the package check and the service switch answered
by stand-ins, and the build asked of cmake made as a dry run, whose steps are read."""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", ".."))
OUTSIDE_THE_PROGRAM = ("tests/", "bench/", "fuzz/", "tools/")


def write_script(path, text):
    with open(path, "w") as out:
        out.write("#!/bin/sh\n" + text)
    os.chmod(path, 0o755)


class ScriptBuildsTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="tamberlyne-scripts-")
        cls.tree = os.path.join(cls.folder, "tree")
        os.makedirs(cls.tree)
        for name in os.listdir(SOURCE):
            if not name.startswith("build") and name != ".git":
                os.symlink(os.path.join(SOURCE, name), os.path.join(cls.tree, name))
        # The program run.sh starts once it is built: it says how it was started.
        cls.started = os.path.join(cls.folder, "started")
        program = os.path.join(cls.tree, "build", "src", "app", "tamberlyne")
        os.makedirs(os.path.dirname(program))
        write_script(program, 'echo "$@" > "%s"\n' % cls.started)
        stand_ins = os.path.join(cls.folder, "bin")
        os.makedirs(stand_ins)
        # Every package is there; no service is touched; cmake configures for real and builds as a dry run.
        write_script(os.path.join(stand_ins, "dpkg-query"), "printf 'install ok installed'\n")
        write_script(os.path.join(stand_ins, "systemctl"), "exit 0\n")
        write_script(os.path.join(stand_ins, "cmake"),
                     'case "$1" in --build) exec "%s" "$@" -- -n;; *) exec "%s" "$@";; esac\n'
                     % ((shutil.which("cmake"),) * 2))
        cls.env = dict(os.environ, PATH=stand_ins + os.pathsep + os.environ["PATH"])

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.folder, ignore_errors=True)

    def steps(self, *command):
        """What building through `command` (a script and its arguments) would do: the build steps' descriptions."""
        run = subprocess.run(["bash"] + list(command), cwd=self.folder, env=self.env, capture_output=True, text=True)
        self.assertEqual(run.returncode, 0, run.stderr)
        return [match.group(1) for match in re.finditer(r"^\[\d+/\d+\] (.*)$", run.stdout, re.MULTILINE)]

    def test_run_builds_the_program_and_its_module_only_then_starts_it(self):
        steps = self.steps(os.path.join(self.tree, "scripts", "run.sh"), "--some-argument")
        self.assertIn("Linking CXX executable src/app/tamberlyne", steps)
        self.assertIn("Linking CXX shared module src/app/tamberlyne-webkit.so", steps)
        self.assertEqual([step for step in steps if any(folder in step for folder in OUTSIDE_THE_PROGRAM)], [])
        with open(self.started) as started:
            self.assertEqual(started.read().strip(), "--some-argument")

    def test_setup_without_targets_builds_everything(self):
        steps = self.steps(os.path.join(self.tree, "scripts", "setup.sh"))
        for folder in OUTSIDE_THE_PROGRAM[:3]:
            self.assertTrue(any(folder in step for step in steps), folder)
        self.assertIn("Linking CXX executable src/app/tamberlyne", steps)


if __name__ == "__main__":
    unittest.main(verbosity=2)
