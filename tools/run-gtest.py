#!/usr/bin/env python3
"""Runs one GoogleTest binary for ctest, passing its output through.

LeakSanitizer checks for leaks after the last test, from a tracer thread
that stops every other thread of the process. On some machines that tracer
itself now and then dies of a signal ("Tracer caught signal 11") while the
process still has GL and script-engine threads; the binary then aborts
although every test passed and no leak was found. Only that case is run once
more: a failed test, a leak report or any other abort stands as it is.

    tools/run-gtest.py BINARY [ARGS...]
"""

import os
import signal
import subprocess
import sys

TRACER_FAILURE = "LeakSanitizer has encountered a fatal error"
LEAK_REPORT = "ERROR: LeakSanitizer: detected memory leaks"
ALL_PASSED = "[  PASSED  ]"
ANY_FAILED = "[  FAILED  ]"


def run(command):
    """Runs the command, echoing its output; returns (exit code, output)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
    captured = []
    for line in iter(process.stdout.readline, b""):
        sys.stdout.buffer.write(line)
        sys.stdout.buffer.flush()
        captured.append(line.decode("utf-8", "replace"))
    process.stdout.close()
    return process.wait(), "".join(captured)


def only_the_tracer_failed(returncode, output):
    return (
        returncode != 0
        and TRACER_FAILURE in output
        and LEAK_REPORT not in output
        and ALL_PASSED in output
        and ANY_FAILED not in output
    )


def main():
    if len(sys.argv) < 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    command = sys.argv[1:]
    returncode, output = run(command)
    if only_the_tracer_failed(returncode, output):
        print(
            "run-gtest: every test passed but the leak checker's tracer crashed; running once more",
            flush=True,
        )
        returncode, _ = run(command)
    if returncode < 0:
        # Die of the same signal, so that ctest reports the abort as such.
        signal.signal(-returncode, signal.SIG_DFL)
        os.kill(os.getpid(), -returncode)
    return returncode


if __name__ == "__main__":
    sys.exit(main())
