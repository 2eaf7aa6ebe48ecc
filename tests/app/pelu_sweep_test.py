#!/usr/bin/env python3
"""No script crashes pelu: every function a script can reach, called with
arguments of every wrong kind, is refused or done, never a crash.

Usage:
  pelu_sweep_test.py PELU WORK_DIR --shard K --shards N [--manifests DIR]
      the calls of shard K of N (pelu_sweep.js says what is called); with
      the generated bindings' class manifests (DIR/*_classes.json), each
      argument of each bound method also in turn outside its domain;
  pelu_sweep_test.py PELU WORK_DIR --shard K --shards N --after lk.Sprite
      the same, past one class or group (to find the next crash);
  pelu_sweep_test.py PELU WORK_DIR --enders
      each call of ENDERS in a pelu of its own, then the calls a game could
      still make after it;
  pelu_sweep_test.py PELU WORK_DIR --checks
      the direct checks of the calls that once crashed pelu, each named;
  pelu_sweep_test.py PELU WORK_DIR --only lk.Director
      the calls of one class or group, to find what crashes.

A run fails on a sanitizer report, a signal, a run that did not reach its
end line, or a call the script time limit had to stop; it prints the last
call made. The game runs in a folder of its own, with its own local storage
and working folder: the junk writes files and clears storage.
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, write  # noqa: E402

SWEEP_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pelu_sweep.js")
SWEEP_OBJECTS_JS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pelu_sweep_objects.js")

# Calls no ordinary run may make: they end the run, or pop the scenes the
# sweep's frames run in, as the game asked. Each runs in a pelu of its own
# (--enders); the frames that still come are counted. (The calls that only
# stop the frames, pausing the director or slowing its frames to one in a
# billion seconds, run in the shards: pelu_sweep.js puts the director back
# after each. The director's own init is not bound: it initialises itself.)
ENDERS = {
    "lk.Director.end": "ends the run",
    "close": "ends the process",
    "lk.Director.popScene": "pops the only scene, which ends the run",
    "lk.Director.popToRootScene": "pops the scenes above the first",
    "lk.Director.popToSceneStackLevel": "pops scenes; level 0 ends the run",
}
# Enders that restart the script engine: main.js boots again, and ends the run.
RESTARTERS = ("lk.Director.restart", "__restartVM")
ENDERS.update({label: "restarts the script engine, which boots main.js again" for label in RESTARTERS})

# A call running this long is a hang (the engine's own loops are bounded).
SCRIPT_TIME_LIMIT = "10"
RUN_TIMEOUT = 120
ENDER_TIMEOUT = 60

REPORT_PATTERNS = ("ERROR: AddressSanitizer", "runtime error:")


def binding_signatures(folder):
    """From the class manifests of the generated bindings: {script class
    path: {method: [[C++ argument type, ...], ...]}} and {C++ class: script
    class path}, for the calls with each argument outside its domain."""
    signatures, script_classes = {}, {}
    if not folder:
        return signatures, script_classes
    for name in sorted(os.listdir(folder)):
        if not name.endswith("_classes.json"):
            continue
        with open(os.path.join(folder, name), encoding="utf-8") as f:
            manifest = json.load(f)
        for cls, entry in manifest["classes"].items():
            path = "%s.%s" % (entry["namespace"], entry["script"])
            script_classes.setdefault(cls, path)
            signatures.setdefault(path, {}).update(entry["methods"])
    return signatures, script_classes


def run_sweep_game(pelu, work, sweep_js, config, timeout, asan_options=()):
    """Runs a sweep game (the shared helpers, the object SWEEP = config, then
    sweep_js) once in its own folder; (status, output), status "timeout"
    when it ran past `timeout` seconds."""
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    source = ""
    for path in (SWEEP_OBJECTS_JS, sweep_js):
        with open(path, encoding="utf-8") as f:
            source += f.read()
    write(os.path.join(game, "main.js"), "var SWEEP = %s;\n%s" % (json.dumps(config, sort_keys=True), source))
    cwd = os.path.join(work, "cwd")
    os.makedirs(cwd)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), ALSOFT_DRIVERS="null")
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", "")] + list(asan_options)))
    # Thousands of frames of fixed steps: nothing in them waits for the wall
    # clock, so they are drawn as fast as they come.
    arguments = [pelu, "--headless", "--fixed-step", "--unpaced", "--script-time-limit", SCRIPT_TIME_LIMIT,
                 "--resources", game]
    try:
        result = subprocess.run(arguments, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                timeout=timeout)
        return result.returncode, result.stdout.decode("utf-8", "replace")
    except subprocess.TimeoutExpired as e:
        return "timeout", (e.stdout or b"").decode("utf-8", "replace")


def tagged_lines(out, prefix):
    """The rest of every output line that starts with `prefix`."""
    return [line[len(prefix):].strip() for line in out.splitlines() if line.startswith(prefix)]


def run_checked_sweep(pelu, work, sweep_js, config, timeout, tag):
    """Runs a sweep game whose lines start with `tag` ("TDSWEEP " and so on)
    and checks how it ended: no sanitizer report, status 0 with its end line,
    no site past the script time limit. The whole output stays beside the
    game (pelu.log), for the site a failure names; it is returned."""
    status, out = run_sweep_game(os.path.abspath(pelu), work, sweep_js, config, timeout, ("detect_leaks=0",))
    with open(os.path.join(work, "pelu.log"), "w", encoding="utf-8") as f:
        f.write(out)
    sites = tagged_lines(out, tag + "SITE ")
    last = sites[-1] if sites else "(none)"
    crash = crash_report(out)
    check(not crash, "a sanitizer report at the site %s:\n%s" % (last, crash))
    check(status == 0 or crash, "pelu ended with status %s at the site %s; the output ends:\n%s"
          % (status, last, out[-2000:]))
    check(status != 0 or tagged_lines(out, tag + "DONE"), "the run ended without its end line at the site %s:\n%s"
          % (last, out[-2000:]))
    for stopped in tagged_lines(out, tag + "STOPPED "):
        check(False, "the site %s ran past the script time limit" % stopped)
    return out


def pelu_run(pelu, work, config):
    """Runs the sweep game once in its own folder; (status, output)."""
    # A junk size that makes pelu take more memory than a machine has would
    # end a Release build: the sanitizer reports it instead. This run looks
    # for crashes: what the junk leaves allocated at exit is not one.
    return run_sweep_game(pelu, work, SWEEP_JS, config,
                          RUN_TIMEOUT if config["mode"] != "ender" else ENDER_TIMEOUT,
                          ("hard_rss_limit_mb=3000", "detect_leaks=0"))


def sweep_lines(out, tag):
    return [line[len("SWEEP " + tag):].strip() for line in out.splitlines() if line.startswith("SWEEP " + tag)]


def crash_report(out):
    """The first lines of a sanitizer report, or ""."""
    lines = out.splitlines()
    for i, line in enumerate(lines):
        if any(p in line for p in REPORT_PATTERNS):
            return "\n".join(lines[i:i + 12])
    return ""


def last_call(out):
    calls = sweep_lines(out, "CALL ")
    return calls[-1] if calls else "(none)"


def check_run(name, status, out, end_tag):
    """The failures of one run: a report, a signal, no end line, a stop."""
    report_text = crash_report(out)
    check(not report_text, "%s: a sanitizer report after the call %s:\n%s" % (name, last_call(out), report_text))
    check(status == 0 or report_text, "%s: pelu ended with status %s after the call %s; the output ends:\n%s"
          % (name, status, last_call(out), out[-1500:]))
    check(status != 0 or any(line.startswith("SWEEP " + end_tag) for line in out.splitlines()),
          "%s: the run ended without its end line after the call %s" % (name, last_call(out)))
    for stopped in sweep_lines(out, "STOPPED "):
        check(False, "%s: the call %s ran past the script time limit" % (name, stopped))


def run_shard(pelu, work, shard, shards, manifests, after=None):
    signatures, script_classes = binding_signatures(manifests)
    status, out = pelu_run(pelu, work, {"mode": "calls", "shard": shard, "shards": shards,
                                        "enders": ENDERS, "signatures": signatures,
                                        "scriptClasses": script_classes, "after": after})
    check_run("shard %d of %d" % (shard, shards), status, out, "DONE")
    done = sweep_lines(out, "DONE ")
    return "shard %d of %d: %s" % (shard, shards, done[0] if done else "not done")


def run_ender(pelu, work, label):
    """One ender in a pelu of its own: it may end the run (status 0) or let
    the frames go on (the game ends the run); never a crash."""
    status, out = pelu_run(pelu, work, {"mode": "ender", "ender": label, "enders": ENDERS})
    name = "ender %s" % label
    check(not sweep_lines(out, "NO ENDER "), "%s: scripts do not reach it (take it out of ENDERS)" % name)
    check(sweep_lines(out, "ENDER CALLING ") or sweep_lines(out, "RESTARTED "),
          "%s: the run ended before the call was made: %s" % (name, out[-1500:]))
    check(label not in RESTARTERS or sweep_lines(out, "RESTARTED "),
          "%s: main.js did not boot again after the restart: %s" % (name, out[-1500:]))
    report_text = crash_report(out)
    check(not report_text, "%s: a sanitizer report after the call %s:\n%s" % (name, last_call(out), report_text))
    check(status == 0 or report_text, "%s: pelu ended with status %s after the call %s; the output ends:\n%s"
          % (name, status, last_call(out), out[-1500:]))
    return label


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--shard", type=int)
    parser.add_argument("--shards", type=int)
    parser.add_argument("--enders", action="store_true")
    parser.add_argument("--checks", action="store_true")
    parser.add_argument("--only", help="one class or group (as the run names it), to find what crashes")
    parser.add_argument("--manifests", help="the class manifests of the generated bindings")
    parser.add_argument("--after", help="with --shard: only the shard's classes and groups after this one, "
                                        "to find the next crash past it")
    args = parser.parse_args()
    if args.enders:
        # Two at a time: each is mostly a pelu starting and stopping.
        with ThreadPoolExecutor(max_workers=2) as pool:
            done = list(pool.map(lambda item: run_ender(args.pelu, os.path.join(args.work, "ender%d" % item[0]),
                                                        item[1]), enumerate(sorted(ENDERS))))
        return report("ok: %d enders ended or left the run without a crash" % len(done))
    if args.checks:
        status, out = pelu_run(args.pelu, args.work, {"mode": "checks", "enders": ENDERS})
        check_run("checks", status, out, "CHECKS DONE")
        for failed in sweep_lines(out, "CHECK FAIL "):
            check(False, "check failed: " + failed)
        passed = sweep_lines(out, "CHECK OK ")
        return report("ok: %d checks of calls that once crashed pelu" % len(passed))
    if args.only:
        signatures, script_classes = binding_signatures(args.manifests)
        status, out = pelu_run(args.pelu, args.work, {"mode": "calls", "only": args.only, "shard": 0, "shards": 1,
                                                      "enders": ENDERS, "signatures": signatures,
                                                      "scriptClasses": script_classes})
        check_run(args.only, status, out, "DONE")
        return report("ok: " + args.only)
    summary = run_shard(args.pelu, args.work, args.shard, args.shards, args.manifests, args.after)
    return report("ok: " + summary)


if __name__ == "__main__":
    sys.exit(main())
