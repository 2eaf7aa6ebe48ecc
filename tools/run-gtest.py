#!/usr/bin/env python3
"""Runs one GoogleTest binary for ctest, passing its output through.

LeakSanitizer checks for leaks after the last test, from a tracer thread
that stops every other thread of the process. On some machines that tracer
itself dies of a signal ("Tracer caught signal 11") while the process still
has GL and script-engine threads; the binary then aborts although every test
passed and no leak was found. With log_threads it shows where: reading a
thread's dynamic thread-local blocks, whose recorded bounds are garbage
(GCC 12's sanitizer runtime on glibc 2.36, with Mesa and LLVM loaded by
dlopen). Whether it happens depends on the process's layout, so a second run
as before fails the same way. Only that case is run once more, without
scanning thread-local storage (use_tls=0): objects that libraries keep only
in thread-local state then look leaked, so the suppressions of
lsan-without-tls.supp join the usual ones for that run. A failed test, a
leak report or any other abort stands as it is.

    tools/run-gtest.py BINARY [ARGS...]
"""

import os
import signal
import subprocess
import sys
import tempfile

TRACER_FAILURE = "LeakSanitizer has encountered a fatal error"
LEAK_REPORT = "ERROR: LeakSanitizer: detected memory leaks"
ALL_PASSED = "[  PASSED  ]"
ANY_FAILED = "[  FAILED  ]"


def run(command, environment=None):
    """Runs the command, echoing its output; returns (exit code, output)."""
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, env=environment)
    captured = []
    for line in iter(process.stdout.readline, b""):
        sys.stdout.buffer.write(line)
        sys.stdout.buffer.flush()
        captured.append(line.decode("utf-8", "replace"))
    process.stdout.close()
    return process.wait(), "".join(captured)


def without_thread_local_scan(environment, workdir):
    """The environment of the second run: LeakSanitizer leaves thread-local
    storage alone, with the extra suppressions beside the usual ones."""
    options = [o for o in environment.get("LSAN_OPTIONS", "").split(":") if o]
    usual = [o.split("=", 1)[1] for o in options if o.startswith("suppressions=")]
    options = [o for o in options if not o.startswith(("suppressions=", "use_tls="))]
    extra = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsan-without-tls.supp")
    combined = os.path.join(workdir, "lsan.supp")
    with open(combined, "w", encoding="utf-8") as out:
        for path in usual + [extra]:
            with open(path, encoding="utf-8") as part:
                out.write(part.read() + "\n")
    changed = dict(environment)
    changed["LSAN_OPTIONS"] = ":".join(options + ["use_tls=0", "suppressions=" + combined])
    return changed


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
            "run-gtest: every test passed but the leak checker's tracer crashed; running once more "
            "without scanning thread-local storage",
            flush=True,
        )
        with tempfile.TemporaryDirectory() as workdir:
            returncode, _ = run(command, without_thread_local_scan(os.environ, workdir))
    if returncode < 0:
        # Die of the same signal, so that ctest reports the abort as such.
        signal.signal(-returncode, signal.SIG_DFL)
        os.kill(os.getpid(), -returncode)
    return returncode


if __name__ == "__main__":
    sys.exit(main())
