#!/usr/bin/env python3
"""The test runner retries a leak-checker crash after a passed run, without
scanning thread-local storage, and nothing else.

Runs tools/run-gtest.py on small stand-in binaries written here:
    run_gtest_test.py PATH/TO/run-gtest.py
"""

import os
import signal
import subprocess
import sys
import tempfile
import textwrap
import unittest

RUNNER = None

# A stand-in for a test binary: prints the given text, then ends as told.
# The first run and later runs can differ; a counter file tells them apart.
FAKE = textwrap.dedent(
    """\
    import os, signal, sys
    counter = sys.argv[1]
    runs = int(open(counter).read()) if os.path.exists(counter) else 0
    open(counter, "w").write(str(runs + 1))
    # What the leak checker would be told in this run, and its suppressions.
    options = os.environ.get("LSAN_OPTIONS", "")
    files = [o.split("=", 1)[1] for o in options.split(":") if o.startswith("suppressions=")]
    listed = "".join(open(f).read() for f in files)
    open(counter + ".options%d" % runs, "w").write(options + "\\n" + listed)
    text, ending = (FIRST if runs == 0 else LATER)
    sys.stdout.write(text)
    sys.stdout.flush()
    if ending == "abort":
        os.kill(os.getpid(), signal.SIGABRT)
    sys.exit(ending)
    """
)

PASSED = "[==========] 3 tests ran.\n[  PASSED  ] 3 tests.\n"
FAILED = "[  PASSED  ] 2 tests.\n[  FAILED  ] 1 test, listed below:\n"
TRACER = "Tracer caught signal 11: addr=0x157f0\n==1==LeakSanitizer has encountered a fatal error.\n"
LEAK = "==1==ERROR: LeakSanitizer: detected memory leaks\n==1==LeakSanitizer has encountered a fatal error.\n"


class RunGTestTest(unittest.TestCase):
    def run_fake(self, first, later=(PASSED, 0), lsan_options=None):
        """Returns the exit code, the number of runs and the output; the
        leak checker's options of each run are in self.options."""
        environment = dict(os.environ)
        if lsan_options is not None:
            environment["LSAN_OPTIONS"] = lsan_options
        with tempfile.TemporaryDirectory() as root:
            script = os.path.join(root, "fake.py")
            with open(script, "w", encoding="utf-8") as out:
                out.write("FIRST = %r\nLATER = %r\n" % (first, later) + FAKE)
            counter = os.path.join(root, "runs")
            result = subprocess.run(
                [sys.executable, RUNNER, sys.executable, script, counter],
                stdout=subprocess.PIPE,
                stderr=subprocess.STDOUT,
                timeout=60,
                env=environment,
            )
            with open(counter) as runs:
                count = int(runs.read())
            self.options = []
            for run in range(count):
                with open(counter + ".options%d" % run) as options:
                    self.options.append(options.read())
            return result.returncode, count, result.stdout.decode()

    def test_a_passed_run_runs_once(self):
        code, runs, output = self.run_fake((PASSED, 0))
        self.assertEqual((code, runs), (0, 1))
        self.assertIn(PASSED, output)

    def test_a_tracer_crash_after_passed_tests_runs_once_more(self):
        code, runs, output = self.run_fake((PASSED + TRACER, "abort"), (PASSED, 0))
        self.assertEqual((code, runs), (0, 2))
        self.assertIn("running once more", output)

    def test_the_second_run_leaves_thread_local_storage_alone(self):
        with tempfile.NamedTemporaryFile("w", suffix=".supp", delete=False) as usual:
            usual.write("leak:libusual\n")
        try:
            code, runs, _ = self.run_fake(
                (PASSED + TRACER, "abort"),
                (PASSED, 0),
                lsan_options="suppressions=%s:print_suppressions=0:use_tls=1" % usual.name,
            )
        finally:
            os.unlink(usual.name)
        self.assertEqual((code, runs), (0, 2))
        first, second = (text.split("\n", 1) for text in self.options)
        self.assertIn("use_tls=1", first[0])
        self.assertEqual(first[1], "leak:libusual\n")
        options = second[0].split(":")
        self.assertIn("use_tls=0", options)
        self.assertNotIn("use_tls=1", options)
        self.assertIn("print_suppressions=0", options)
        # The usual suppressions and those for a run without the scan.
        self.assertIn("leak:libusual", second[1])
        self.assertIn("leak:add_to_global_resize", second[1])

    def test_the_second_run_decides(self):
        code, runs, _ = self.run_fake((PASSED + TRACER, "abort"), (PASSED + TRACER, "abort"))
        self.assertEqual((code, runs), (-signal.SIGABRT, 2))

    def test_what_is_not_a_tracer_crash_stands(self):
        cases = {
            "failed test": (FAILED, 1),
            "failed test then tracer crash": (FAILED + TRACER, "abort"),
            "leak report": (PASSED + LEAK, "abort"),
            "abort without the tracer's words": (PASSED, "abort"),
            "tracer crash before the tests ended": (TRACER, "abort"),
        }
        for name, first in cases.items():
            with self.subTest(name):
                code, runs, _ = self.run_fake(first)
                self.assertEqual(runs, 1)
                self.assertNotEqual(code, 0)


if __name__ == "__main__":
    RUNNER = sys.argv.pop(1)
    unittest.main()
