#!/usr/bin/env python3
"""An allocation failure on an engine thread is the failure of that
request, connection or task, told through its documented callback with one
line; the run goes on and ends with status 0.

Usage: pelu_thread_failures_test.py PELU WORK_DIR

A lobby (pelu_thread_failures.js) uses each network object once, then does
the whole round again, against peers on 127.0.0.1 (pelu_net_peers.py).
pelu runs it once per place of the engine's threads, each time with that
place failing an allocation (--fail-allocation PLACE:0, as memory pressure
would): a thread's body as it starts, a request's transfer, the reply's
header fields and body, a WebSocket's set-up and received bytes, a Socket.IO
handshake's reply, the downloader's pass and received bytes, a game-server
connection's receive, an update package's unpack. The step that meets the
failure reports it as its documented failure (onerror, onerror then
onclose, "error", result 0, status 3, error 1 or 3, false), every other
step of both rounds goes through, the log names the cause ("out of
memory"), and nothing ends the process.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, write  # noqa: E402
from pelu_net_peers import NetPeers  # noqa: E402

GAME_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pelu_thread_failures.js")
RUN_TIMEOUT = 120
STEPS = ["XMLHttpRequest", "WebSocket", "SocketIO", "SocketManager", "MessageManager", "AssetsUpdateMgr",
         "loadRemoteImg"]

# Place -> the step that meets it first, and how that step fails (or the
# outcomes it may have).
PLACES = {
    "HttpClient": ("XMLHttpRequest", "onerror"),
    "HttpClient.request": ("XMLHttpRequest", "onerror"),
    "HttpClient.header": ("XMLHttpRequest", "onerror"),
    "HttpClient.body": ("XMLHttpRequest", "onerror"),
    "WebSocket.init": ("WebSocket", "onerror"),
    "WebSocket": ("WebSocket", "onerror"),
    "WebSocket.receive": ("WebSocket", "onerror"),
    "SocketIO": ("SocketIO", "error"),
    "SocketIO.header": ("SocketIO", "error"),
    "SocketManager": ("SocketManager", "status 3"),
    "SocketManager.receive": ("SocketManager", "status 3"),
    "MessageManager": ("MessageManager", "result 0"),
    # The downloader's thread starts with the downloader, as its first task
    # is made: the task fails when it reached the thread before its body
    # failed, and goes through on another thread when it comes after.
    "Downloader": ("AssetsUpdateMgr", ("error 1", "ok")),
    "Downloader.pass": ("AssetsUpdateMgr", "error 1"),
    "Downloader.receive": ("AssetsUpdateMgr", "error 1"),
    "AssetsUpdateMgr": ("AssetsUpdateMgr", "error 3"),
    "AssetsUpdateMgr.unpack": ("AssetsUpdateMgr", "error 3"),
}


def lobby(work, peers):
    game = os.path.join(work, "game")
    storage = os.path.join(work, "storage") + "/"
    os.makedirs(storage, exist_ok=True)
    write(os.path.join(game, "main.js"), peers.game_script(GAME_JS, STORAGE=storage))
    return game


def run(pelu, game, data_home, place):
    env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=data_home)
    args = [pelu, "--resources", game, "--headless", "--frames", "0", "--fail-on-script-error"]
    if place:
        args += ["--fail-allocation", place + ":0"]
    try:
        done = subprocess.run(args, capture_output=True, text=True, errors="replace", timeout=RUN_TIMEOUT, env=env)
        return done.returncode, done.stdout + done.stderr
    except subprocess.TimeoutExpired as expired:
        out = expired.stdout or ""
        return None, (out.decode("utf-8", "replace") if isinstance(out, bytes) else out) + "\n(timed out)"


def results(out):
    """{(round, step): "ok" or the failure} from the ROUND lines."""
    found = {}
    for line in out.splitlines():
        at = line.find("ROUND ")
        if at < 0:
            continue
        words = line[at:].split(" ", 3)
        if len(words) < 4:
            continue
        outcome = words[3]
        found[(int(words[1]), words[2])] = outcome[len("failed "):] if outcome.startswith("failed ") else outcome
    return found


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with NetPeers() as peers:
        if not peers.ok:
            print(peers.why)
            return 1
        game = lobby(work, peers)
        for place in [None, *PLACES]:
            label = place or "no failure"
            status, out = run(pelu, game, os.path.join(work, "data", label), place)
            tail = out[-3000:]
            check(status == 0, f"{label}: pelu ends with status {status} (a signal when negative): {tail}")
            check("LOBBY END" in out, f"{label}: the lobby did not reach its end: {tail}")
            for marker in ("Sanitizer", "terminate called", "runtime error"):
                check(marker not in out, f"{label}: {marker!r} in the output: {tail}")
            found = results(out)
            failing_step, failure = PLACES.get(place, (None, None))
            for round_number in (1, 2):
                for step in STEPS:
                    got = found.get((round_number, step))
                    want = failure if (round_number, step) == (1, failing_step) else "ok"
                    if want == "ok":
                        check(got == "ok", f"{label}: round {round_number} {step}: {got}, not ok: {tail}")
                    else:
                        wants = want if isinstance(want, tuple) else (want,)
                        check(got is not None and any(got.startswith(one) for one in wants),
                              f"{label}: round {round_number} {step}: {got}, not the failure {want!r}: {tail}")
            if place:
                check("out of memory" in out, f"{label}: no line names the cause: {tail}")
                print(f"{label}: {failing_step} ended {found.get((1, failing_step))}, the rest went through")
    return report("pelu thread failures: ok")


if __name__ == "__main__":
    sys.exit(main())
