#!/usr/bin/env python3
"""The thread sweep: a game makes each kind of object that owns a thread or
a connection a thousand times, drives each to its end and lets it go as its
page says; pelu's threads and resident memory come back each time.

Usage: pelu_thread_sweep_test.py PELU WORK_DIR [--count N] [--only KIND]

The kinds (pelu_thread_sweep.js): XMLHttpRequest, WebSocket, SocketIO,
jsb.SocketManager, jsb.MessageManager, jsb.AssetsUpdateMgr (a download,
then its one release), jsb.loadRemoteImg and lk.AssetsManager (a check for
updates). Its peers run on 127.0.0.1 (pelu_net_peers.py). For each kind the
game first makes one batch and settles ("WARM": the engine's own threads
of that kind exist by then), then COUNT more and settles again ("DONE");
the test reads pelu's threads and resident set at both. A kind passes when
every object reached its end without failing, pelu has no more threads at
DONE than at WARM (a thread kept per object would add hundreds), and its
resident set grew by less than a bound far below what a kept object of
each would cost.

The run ends with status 0 and no sanitizer report.
"""
import argparse
import os
import shutil
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, write  # noqa: E402
from pelu_net_peers import NetPeers, pelu_resident_kb, pelu_threads  # noqa: E402

GAME_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pelu_thread_sweep.js")
COUNT = 1000
BATCH = 20
RUN_TIMEOUT = 1500
# Threads that may come and go between two readings whatever the game does
# (the engine's timers, libcurl's resolver threads of a finishing transfer).
THREAD_SLACK = 2
# A thousand objects of a kind kept by mistake cost far more than this
# (a manager and its downloader, a socket and its buffers: tens of kB
# each); the bound leaves room for caches that fill once and for the
# sanitizer's own bookkeeping.
GROWTH_LIMIT_KB = 24 * 1024

MANIFEST = """{
    "packageUrl": "http://127.0.0.1:@HTTP_PORT@/",
    "remoteVersionUrl": "http://127.0.0.1:@HTTP_PORT@/version.manifest",
    "remoteManifestUrl": "http://127.0.0.1:@HTTP_PORT@/project.manifest",
    "version": "1.0",
    "assets": {},
    "searchPaths": []
}
"""


def run_sweep(pelu, game, data_home, samples):
    """Runs the game, reading pelu's threads and memory at each SWEEP line."""
    env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=data_home)
    # The sanitizer keeps freed blocks aside for a while: a small
    # quarantine, so that the figures are the program's.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=4",
                                                 "thread_local_quarantine_size_kb=64"]))
    process = subprocess.Popen([pelu, "--resources", game, "--headless", "--frames", "0",
                                "--fail-on-script-error"], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                               text=True, errors="replace", env=env)
    lines = []

    def read():
        for line in process.stdout:
            line = line.rstrip("\n")
            lines.append(line)
            at = line.find("SWEEP ")
            if at >= 0:
                words = line[at:].split()
                if len(words) >= 3 and words[2] in ("WARM", "DONE"):
                    samples.append((words[1], words[2], pelu_threads(process.pid),
                                    pelu_resident_kb(process.pid), words[3:]))

    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    try:
        status = process.wait(timeout=RUN_TIMEOUT)
    except subprocess.TimeoutExpired:
        process.kill()
        status = None
    reader.join(timeout=10)
    return status, "\n".join(lines)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--count", type=int, default=COUNT)
    parser.add_argument("--only", default="")
    options = parser.parse_args()
    shutil.rmtree(options.work, ignore_errors=True)
    os.makedirs(options.work)

    with NetPeers() as peers:
        if not peers.ok:
            print(peers.why)
            return 1
        game = os.path.join(options.work, "game")
        storage = os.path.join(options.work, "storage") + "/"
        os.makedirs(storage)
        write(os.path.join(game, "main.js"),
              peers.game_script(GAME_JS, COUNT=options.count, BATCH=BATCH, STORAGE=storage, ONLY=options.only))
        write(os.path.join(game, "project.manifest"), MANIFEST.replace("@HTTP_PORT@", str(peers.http.port)))

        started = time.monotonic()
        samples = []
        status, out = run_sweep(options.pelu, game, os.path.join(options.work, "data"), samples)
        tail = out[-4000:]
        print(f"sweep: {time.monotonic() - started:.0f} s")
        check(status == 0, f"pelu ends with status {status} (a signal when negative): {tail}")
        check("SWEEP END" in out, f"the sweep did not reach its end: {tail}")
        for marker in ("Sanitizer", "terminate called", "runtime error"):
            check(marker not in out, f"{marker!r} in the output: {tail}")
        warm = {}
        for kind, stage, threads, resident, rest in samples:
            if stage == "WARM":
                warm[kind] = (threads, resident)
                continue
            made, failed = (int(rest[0]), int(rest[1])) if len(rest) >= 2 else (0, -1)
            before = warm.get(kind)
            if before is None or threads is None or resident is None:
                check(False, f"{kind}: no reading of pelu at WARM and DONE")
                continue
            print(f"{kind}: {made} made, {failed} failed; threads {before[0]} -> {threads}; "
                  f"resident {before[1]} kB -> {resident} kB ({resident - before[1]:+d} kB)")
            check(made == options.count and failed == 0, f"{kind}: {made} made, {failed} of them failed")
            check(threads <= before[0] + THREAD_SLACK,
                  f"{kind}: pelu has {threads} threads after {made} objects, {before[0]} before")
            check(resident - before[1] < GROWTH_LIMIT_KB,
                  f"{kind}: pelu's resident set grew by {resident - before[1]} kB over {made} objects")
        kinds = {kind for kind, stage, *_ in samples if stage == "DONE"}
        expected = 1 if options.only else 8
        check(len(kinds) == expected, f"{len(kinds)} kinds swept, not {expected}: {sorted(kinds)}")
    return report("pelu thread sweep: ok")


if __name__ == "__main__":
    sys.exit(main())
