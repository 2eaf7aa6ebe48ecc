#!/usr/bin/env python3
"""The end sweep: a game makes one object of every kind scripts make, and
the run ends while all of them live and work; clean.

Usage:
  pelu_end_sweep_test.py PELU WORK_DIR --restarts N [--manifests DIR]

pelu_end_sweep.js (after the shared helpers, pelu_sweep_objects.js) makes
every class scripts reach, plays music, effects and jsb.AudioEngine sounds,
keeps requests, sockets and an update in flight against a local peer that
holds every connection, runs nodes with actions, schedules, a component, a
render texture and particles, retains some objects and parks others in the
scene's last exit; then it restarts the script engine N times (each boot
makes everything again) and ends the run. The run must end with status 0,
without a sanitizer report (leaks included), with the game's last word
said. With the generated bindings' class manifests (DIR/*_classes.json),
the classes the game found are checked against them: every class of a
manifest is one the game reached.
"""
import argparse
import json
import math
import os
import shutil
import socket
import struct
import sys
import threading
import wave

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, report, write  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
SWEEP_OBJECTS_JS = os.path.join(HERE, "pelu_sweep_objects.js")
END_SWEEP_JS = os.path.join(HERE, "pelu_end_sweep.js")

REPORTS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "ThreadSanitizer")
RUN_TIMEOUT = 600


class HoldingPeer:
    """Accepts every connection on 127.0.0.1 and holds it, answering
    nothing, until the client goes: each request, handshake and game socket
    of the game stays in flight."""

    def __init__(self):
        self._server = socket.socket()
        self._server.bind(("127.0.0.1", 0))
        self._server.listen(64)
        self.port = self._server.getsockname()[1]
        self.accepted = 0
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self._server.accept()
            except OSError:
                return
            self.accepted += 1
            threading.Thread(target=self._hold, args=(connection,), daemon=True).start()

    @staticmethod
    def _hold(connection):
        connection.settimeout(RUN_TIMEOUT)
        try:
            while connection.recv(4096):
                pass
        except OSError:
            pass
        finally:
            connection.close()

    def close(self):
        self._server.close()


def write_sound(path, seconds=0.5, rate=22050):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", int(8000 * math.sin(2 * math.pi * 440 * i / rate)))
                                 for i in range(int(seconds * rate))))


def manifest_classes(folder):
    """The script paths of every class the generated bindings' manifests
    list."""
    paths = set()
    if not folder:
        return paths
    for name in sorted(os.listdir(folder)):
        if name.endswith("_classes.json"):
            with open(os.path.join(folder, name), encoding="utf-8") as f:
                for entry in json.load(f)["classes"].values():
                    paths.add("%s.%s" % (entry["namespace"], entry["script"]))
    return paths


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--restarts", type=int, default=0)
    parser.add_argument("--manifests")
    options = parser.parse_args()

    shutil.rmtree(options.work, ignore_errors=True)
    game = os.path.join(options.work, "game")
    peer = HoldingPeer()
    config = {"port": peer.port, "sound": "sound.wav", "restarts": options.restarts}
    source = "var SWEEP = %s;\n" % json.dumps(config, sort_keys=True)
    for path in (SWEEP_OBJECTS_JS, END_SWEEP_JS):
        with open(path, encoding="utf-8") as f:
            source += f.read()
    write(os.path.join(game, "main.js"), source + "\nsay('CLASSES ' + Object.keys(classes).join(' '));\n")
    write_sound(os.path.join(game, "sound.wav"))
    cwd = os.path.join(options.work, "cwd")
    os.makedirs(cwd)
    env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(options.work, "data"))
    try:
        status, out = bounded_run(options.pelu, "--headless", "--fixed-step", "--unpaced", "--resources", game,
                                  timeout=RUN_TIMEOUT, env=env)
    finally:
        peer.close()

    label = "end sweep with %d restarts" % options.restarts
    lines = out.splitlines()
    reported = [i for i, line in enumerate(lines) if any(r in line for r in REPORTS)]
    check(not reported, "%s: a sanitizer report:\n%s" % (label, "\n".join(lines[reported[0]:reported[0] + 20])
                                                          if reported else ""))
    check(status == 0, "%s: pelu ended with status %s; the output ends:\n%s" % (label, status, out[-2000:]))
    boots = [line for line in lines if line.startswith("SWEEP BOOT ")]
    check(len(boots) == options.restarts + 1, "%s: %d boots made their objects: %s" % (label, len(boots), boots))
    check("SWEEP END" in lines, "%s: the game did not reach its end" % label)
    check(not any("NEVER:" in line for line in lines), "%s: %s" % (label, [l for l in lines if "NEVER:" in l]))
    check(peer.accepted >= 4 * (options.restarts + 1),
          "%s: the peer held %d connections; the game's were not in flight" % (label, peer.accepted))
    found = set()
    for line in lines:
        if line.startswith("SWEEP CLASSES "):
            found = set(line[len("SWEEP CLASSES "):].split())
    missing = sorted(manifest_classes(options.manifests) - found)
    check(not missing, "%s: classes of the manifests the game did not reach: %s" % (label, missing[:20]))
    print("\n".join(boots))
    return report("%s: clean (%d connections held)" % (label, peer.accepted))


if __name__ == "__main__":
    sys.exit(main())
