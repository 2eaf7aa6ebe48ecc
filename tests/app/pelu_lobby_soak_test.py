#!/usr/bin/env python3
"""A lobby that checks for updates every 4 s and keeps its network objects
busy against well-behaved and misbehaving peers, across restarts, keeps a
flat thread count and flat memory and ends with status 0.

Usage: pelu_lobby_soak_test.py PELU WORK_DIR [--seconds N] [--restart-seconds N]
                               [--address-space-limit BYTES]

The game is pelu_lobby_soak.js; its peers run on 127.0.0.1
(pelu_net_peers.py). pelu's threads and resident set are read every second;
the test compares the last third of the run with the first third (after a
warm-up): the most threads must not grow by more than a few, the median
resident set by no more than a bound far below what a kept manager or
connection per round would cost. With --address-space-limit the run is made
under that limit (prlimit --as), as on a device short of address space (a
sanitizer build reserves terabytes of it: give the limit to a Release
pelu only). CI runs it for a minute; the figures of a ten-minute run under
a 6 GB limit go in the notes.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, write  # noqa: E402
from pelu_net_peers import NetPeers, pelu_resident_kb, pelu_threads  # noqa: E402

GAME_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pelu_lobby_soak.js")
WARM_UP_SECONDS = 10
# Threads whose number depends on what happens to be in flight at a reading
# (requests, sockets, handshakes, downloads of one round or two).
THREAD_SLACK = 12
GROWTH_LIMIT_KB = 48 * 1024


def unused_port():
    import socket
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--seconds", type=int, default=60)
    parser.add_argument("--restart-seconds", type=int, default=15)
    parser.add_argument("--address-space-limit", type=int, default=0)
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
              peers.game_script(GAME_JS, DEAD_PORT=unused_port(), STORAGE=storage, DURATION=options.seconds,
                                RESTART_SECONDS=options.restart_seconds))

        env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(options.work, "data"))
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=4",
                                                     "thread_local_quarantine_size_kb=64"]))
        command = [options.pelu, "--resources", game, "--headless", "--frames", "0"]
        if options.address_space_limit:
            command = ["prlimit", f"--as={options.address_space_limit}", "--", *command]
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                                   errors="replace", env=env)
        lines = []
        reader = threading.Thread(target=lambda: lines.extend(line.rstrip("\n") for line in process.stdout),
                                  daemon=True)
        reader.start()
        samples = []
        started = time.monotonic()
        deadline = started + options.seconds + 300
        while process.poll() is None and time.monotonic() < deadline:
            threads, resident = pelu_threads(process.pid), pelu_resident_kb(process.pid)
            if threads is not None and resident is not None:
                samples.append((time.monotonic() - started, threads, resident))
            time.sleep(1)
        status = process.poll()
        if status is None:
            process.kill()
            process.wait()
        reader.join(timeout=10)
        out = "\n".join(lines)
        tail = out[-4000:]
        boots = sum(1 for line in lines if "BOOT " in line)
        check(status == 0, f"pelu ends with status {status} (a signal when negative): {tail}")
        check("SOAK END" in out, f"the soak did not reach its end: {tail}")
        for marker in ("Sanitizer", "terminate called", "runtime error"):
            check(marker not in out, f"{marker!r} in the output: {tail}")
        steady = [s for s in samples if s[0] >= WARM_UP_SECONDS]
        if len(steady) < 9:
            check(False, f"too few readings of pelu ({len(steady)}): {tail}")
            return report("pelu lobby soak")
        third = len(steady) // 3
        first, last = steady[:third], steady[-third:]
        first_threads, last_threads = max(s[1] for s in first), max(s[1] for s in last)
        first_kb, last_kb = statistics.median(s[2] for s in first), statistics.median(s[2] for s in last)
        print(f"soak: {options.seconds} s, {boots} boots, status {status}; threads at most {first_threads} in the "
              f"first third, {last_threads} in the last (overall {min(s[1] for s in steady)}.."
              f"{max(s[1] for s in steady)}); resident median {first_kb:.0f} kB -> {last_kb:.0f} kB "
              f"({last_kb - first_kb:+.0f} kB)")
        for t, threads, resident in samples[:: max(1, len(samples) // 20)]:
            print(f"  {t:6.0f} s  threads {threads:4d}  resident {resident} kB")
        check(last_threads <= first_threads + THREAD_SLACK,
              f"threads grew from at most {first_threads} to {last_threads}")
        check(last_kb - first_kb < GROWTH_LIMIT_KB, f"resident memory grew by {last_kb - first_kb:.0f} kB")
    return report("pelu lobby soak: ok")


if __name__ == "__main__":
    sys.exit(main())
