#!/usr/bin/env python3
"""pelu runs promise jobs: a reaction runs in the frame whose script made it,
errors in promises are reported with their place, and a job that runs away
is stopped like any script.

Usage: pelu_promises_test.py PELU_EXECUTABLE WORK_DIR

Checks, each run bounded in time: a then() made by main.js, an async function
that awaits once, and a then() and an await made in a frame's update each run
in their frame (by the director's frame count) and before the next frame's
update, and the --fail-on-script-error run ends with status 0. Rejections
nobody handles (an error, a value, an error thrown in a then() and in an async
function) are each reported once with the file and line they came from, a
rejection handled later in the same script is not, and under
--fail-on-script-error the first ends the run with status 1. A job that loops
forever is stopped with one report at its line; the job queued behind it
runs in the next frame (which has no script callback of its own: the frame
runs the jobs left before it draws), and later frames run script again. A
job main.js queued that runs away right after main.js is reported at its own
line with its stack, and main.js is not said to have failed (the --frames run
ends with 0); two await loops that never end are stopped in their own
function, every turn they run. Two await chains taking turns for 200,000 awaits each run to
their end, and 200,000 rejected promises handled in one turn by Promise.all
are reported as nothing; stopped before it could handle its rejections, a
script is reported once, for the stop, not for what it left unhandled.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, game, last_line, report, tagged_lines  # noqa: E402

RUN_TIMEOUT = 90

FRAMES = """var director = lk.Director.getInstance();
function frame() { return director.getTotalFrames(); }
Promise.resolve(1).then(function (value) { log("BOOT THEN " + value + " ran in frame " + frame()); });
async function waitOnce() {
    log("ASYNC BEFORE AWAIT in frame " + frame());
    await null;
    log("ASYNC AFTER AWAIT in frame " + frame());
}
waitOnce();
log("MAIN END in frame " + frame());
async function awaitInFrame(made) {
    await Promise.resolve();
    log("FRAME AWAIT made in frame " + made + " ran in frame " + frame());
}
var updates = 0;
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        var made = frame();
        log("UPDATE in frame " + made);
        if (++updates === 2) {
            Promise.resolve().then(function () {
                log("FRAME THEN made in frame " + made + " ran in frame " + frame());
            });
            awaitInFrame(made);
        }
    }
});
director.runWithScene(new Game());
"""

# Line numbers matter: the reports name them.
REJECTIONS = """Promise.reject(new Error("rejected with an error"));
Promise.resolve().then(function () {
    throw new Error("thrown in a then");
});
async function failsAfterAwait() {
    await null;
    throw new TypeError("thrown in an async function");
}
failsAfterAwait();
var later = Promise.reject(new Error("handled later"));
later.catch(function () { log("HANDLED LATER"); });
Promise.reject("a rejected value");
"""

SPIN_IN_A_JOB = """var director = lk.Director.getInstance();
function frame() { return director.getTotalFrames(); }
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleOnce(this.queueSpin, 0);
        this.schedule(this.tick, 0, 1000, 0.1);
    },
    queueSpin: function () {
        var made = frame();
        log("QUEUED in frame " + made);
        Promise.resolve().then(function spin() {
            var turns = 0;
            for (;;) { turns++; }
        });
        Promise.resolve().then(function () { log("BEHIND THE SPIN made in frame " + made + " ran in frame " + frame()); });
    },
    tick: function () { log("TICK in frame " + frame()); }
});
director.runWithScene(new Game());
"""


# A job queued by main.js itself, which runs as soon as main.js has returned.
SPIN_AFTER_MAIN = """lk.Director.getInstance().runWithScene(new lk.Scene());
log("MAIN RAN TO ITS END");
Promise.resolve().then(function spinAfterMain() { for (;;) {} });
"""

# Two await loops taking turns for ever: the queue never empties.
AWAIT_FOREVER = """lk.Director.getInstance().runWithScene(new lk.Scene());
async function forever() {  // @function
    for (;;) { await null; }  // @loop
}
forever();
forever();
"""

CHAINS_AND_BULK = """var director = lk.Director.getInstance();
director.runWithScene(new lk.Scene());
var ended = 0;
async function chain(name, turns) {
    for (var i = 0; i < turns; i++) { await null; }
    log("CHAIN " + name + " ENDED");
}
chain("a", 200000);
chain("b", 200000);
var rejected = [];
for (var i = 0; i < 200000; i++) { rejected.push(Promise.reject(new Error("bulk " + i))); }
Promise.all(rejected).catch(function () { log("ALL HANDLED"); });
rejected.forEach(function (p) { p.catch(function () {}); });
"""

STOPPED_BEFORE_HANDLING = """lk.Director.getInstance().runWithScene(new lk.Scene());
var pending = [];
for (var i = 0; i < 1000; i++) { pending.push(Promise.reject(new Error("left " + i))); }
for (;;) {}
Promise.all(pending).catch(function () {});
"""


def headless(pelu, folder, *options):
    return bounded_run(pelu, "--headless", "--fixed-step", "--resources", folder, *options, timeout=RUN_TIMEOUT)


def line_index(lines, prefix):
    """The index of the first line starting with prefix, or -1."""
    return next((i for i, line in enumerate(lines) if line.startswith(prefix)), -1)


def check_reactions_run_in_their_frame(pelu, work):
    folder = game(work, "frames", {"main.js": FRAMES})
    status, out = headless(pelu, folder, "--frames", "6", "--fail-on-script-error")
    check(status == 0, f"promises in frames: the run exits {status}: {out[-800:]}")
    lines = out.splitlines()
    # The frame count main.js runs at: the director's, whatever it drew first.
    boot = re.search(r"^MAIN END in frame (\d+)$", out, re.M)
    check(boot is not None, f"main.js did not run to its end: {out[-800:]}")
    if boot is None:
        return
    main_end = line_index(lines, boot.group(0))
    first_update = line_index(lines, "UPDATE in frame")
    for text in (f"BOOT THEN 1 ran in frame {boot.group(1)}", f"ASYNC AFTER AWAIT in frame {boot.group(1)}"):
        at = line_index(lines, text)
        check(main_end < at < first_update,
              f"{text!r} missing or not between main.js's end and the first update: {out[-800:]}")
    made = int(lines[first_update].rsplit(" ", 1)[1]) + 1
    for text in (f"FRAME THEN made in frame {made} ran in frame {made}",
                 f"FRAME AWAIT made in frame {made} ran in frame {made}"):
        at = line_index(lines, text)
        check(line_index(lines, f"UPDATE in frame {made}") < at < line_index(lines, f"UPDATE in frame {made + 1}"),
              f"{text!r} missing or not between the updates of its frame and the next: {out[-800:]}")


def check_rejections_reported_once(pelu, work):
    folder = game(work, "rejections", {"main.js": REJECTIONS})
    main_js = os.path.join(folder, "main.js")
    status, out = headless(pelu, folder, "--frames", "5")
    check(status == 0, f"rejections: the run exits {status}: {out[-800:]}")
    for line, message in ((1, "Error: rejected with an error"), (3, "Error: thrown in a then"),
                          (7, "TypeError: thrown in an async function"), (12, "a rejected value")):
        pattern = re.compile(rf"^{re.escape(main_js)}:{line}:\d+: unhandled promise rejection: .*{message}")
        found = [l for l in out.splitlines() if pattern.match(l)]
        check(len(found) == 1, f"{message!r} at main.js:{line} reported {len(found)} times: {out[-1200:]}")
    check("handled later" not in out, f"a rejection handled in the same script was reported: {out[-800:]}")
    check("HANDLED LATER" in out, "the rejection handled later did not reach its handler")
    # The error's stack is printed under its report.
    check(re.search(r"^\s+at failsAfterAwait@.*main\.js:7:\d+", out, re.M) is not None,
          f"the async function's error has no stack frame at its line: {out[-1200:]}")

    status, out = headless(pelu, folder, "--frames", "5", "--fail-on-script-error")
    check(status == 1, f"an unhandled rejection under --fail-on-script-error exits {status}: {out[-600:]}")
    check("stopped at the first uncaught script error" in last_line(out) and
          "unhandled promise rejection" in last_line(out) and f"{main_js}:1:" in last_line(out),
          f"the last line does not name the rejection: {last_line(out)!r}")


def check_runaway_job_stopped(pelu, work):
    folder = game(work, "spin-in-a-job", {"main.js": SPIN_IN_A_JOB})
    status, out = headless(pelu, folder, "--frames", "12", "--script-time-limit", "1")
    check(status == 0, f"a job that runs away: the run exits {status}: {out[-800:]}")
    main_js = os.path.join(folder, "main.js")
    reports = [l for l in out.splitlines() if "ran longer than 1 s and was stopped" in l]
    check(len(reports) == 1 and reports[0].startswith(f"{main_js}:"),
          f"the runaway job is not reported once in main.js: {reports} {out[-800:]}")
    lines = out.splitlines()
    at = line_index(lines, reports[0]) if reports else -1
    check(at >= 0 and at + 1 < len(lines) and lines[at + 1].strip().startswith(f"at spin@{main_js}:"),
          f"the report's stack does not start in the job's function: {out[-800:]}")
    queued = re.search(r"^QUEUED in frame (\d+)$", out, re.M)
    check(queued is not None, f"the job was never queued: {out[-800:]}")
    if queued is None:
        return
    made = int(queued.group(1))
    behind = line_index(lines, f"BEHIND THE SPIN made in frame {made} ran in frame {made + 1}")
    check(behind > line_index(lines, reports[0] if reports else "<none>"),
          f"the job behind the spin did not run in the next frame: {out[-800:]}")
    ticks_after = [int(n) for n in re.findall(r"^TICK in frame (\d+)$", out, re.M) if int(n) > made + 1]
    check(len(ticks_after) >= 3, f"scripts did not run again after the stop: {out[-800:]}")


def check_runaway_job_after_main(pelu, work):
    folder = game(work, "spin-after-main", {"main.js": SPIN_AFTER_MAIN})
    main_js = os.path.join(folder, "main.js")
    status, out = headless(pelu, folder, "--frames", "5", "--script-time-limit", "1")
    check(status == 0, f"a job that runs away after main.js: the run exits {status}: {out[-800:]}")
    reports = [l for l in out.splitlines() if "ran longer than 1 s and was stopped" in l]
    check(len(reports) == 1 and reports[0].startswith(f"{main_js}:3:"),
          f"the runaway job is not reported once at its line: {reports} {out[-800:]}")
    check(re.search(rf"^\s+at spinAfterMain@{re.escape(main_js)}:3:", out, re.M) is not None,
          f"the report has no stack frame of the job: {out[-800:]}")
    check("MAIN RAN TO ITS END" in out and "failed to evaluate" not in out and "<no file>" not in out,
          f"main.js is said to have failed: {out[-800:]}")
    status, out = headless(pelu, folder, "--frames", "5", "--script-time-limit", "1", "--fail-on-script-error")
    check(status == 1 and "stopped at the first uncaught script error" in last_line(out) and
          f"{main_js}:3:" in last_line(out), f"under --fail-on-script-error: {status} {last_line(out)!r}")


def check_await_loops_stopped_in_their_function(pelu, work):
    folder = game(work, "await-forever", {"main.js": AWAIT_FOREVER})
    main_js = os.path.join(folder, "main.js")
    lines = tagged_lines(AWAIT_FOREVER)
    status, out = headless(pelu, folder, "--frames", "3", "--script-time-limit", "0.5")
    check(status == 0, f"await loops that never end: the run exits {status}: {out[-800:]}")
    reports = [i for i, l in enumerate(out.splitlines())
               if "ran longer than 0.5 s and was stopped" in l and "(repeated" not in l]
    check(len(reports) >= 1, f"the await loops were not stopped: {out[-800:]}")
    all_lines = out.splitlines()
    for at in reports:
        head = all_lines[at]
        frame = all_lines[at + 1].strip() if at + 1 < len(all_lines) else ""
        check(any(head.startswith(f"{main_js}:{lines[tag]}:") for tag in ("function", "loop")) and
              frame.startswith(f"at forever@{main_js}:"),
              f"a stop is not placed in the loop's own function: {head!r} {frame!r}")


def check_chains_and_bulk_rejections(pelu, work):
    folder = game(work, "chains-and-bulk", {"main.js": CHAINS_AND_BULK})
    status, out = headless(pelu, folder, "--frames", "3", "--script-time-limit", "60", "--fail-on-script-error")
    check(status == 0, f"two await chains and bulk rejections: the run exits {status}: {out[-800:]}")
    for line in ("CHAIN a ENDED", "CHAIN b ENDED", "ALL HANDLED"):
        check(line in out, f"{line!r} missing: {out[-800:]}")
    check("unhandled promise rejection" not in out, f"handled rejections were reported: {out[-800:]}")


def check_stopped_turn_leaves_no_false_reports(pelu, work):
    folder = game(work, "stopped-before-handling", {"main.js": STOPPED_BEFORE_HANDLING})
    status, out = headless(pelu, folder, "--frames", "5", "--script-time-limit", "1")
    check(status == 1 and "main.js failed to evaluate" in last_line(out) and "ran longer than" in last_line(out),
          f"a main.js stopped: {status} {last_line(out)!r}")
    check("unhandled promise rejection" not in out,
          f"the rejections a stopped script left were reported as unhandled: {out[-800:]}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check_reactions_run_in_their_frame(pelu, work)
    check_rejections_reported_once(pelu, work)
    check_runaway_job_stopped(pelu, work)
    check_runaway_job_after_main(pelu, work)
    check_await_loops_stopped_in_their_function(pelu, work)
    check_chains_and_bulk_rejections(pelu, work)
    check_stopped_turn_leaves_no_false_reports(pelu, work)
    return report("pelu runs promise jobs in their frame, reports rejections and stops runaway jobs: ok")


if __name__ == "__main__":
    sys.exit(main())
