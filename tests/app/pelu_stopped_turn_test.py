#!/usr/bin/env python3
"""pelu's turn after a stopped one runs scripts again, and loses nothing the
stop did not: scheduled callbacks that came due in the stopped turn run in
the next one, with their repeats, and a stop in the last frame leaves the
shutdown's scripts to run.

Usage: pelu_stopped_turn_test.py PELU_EXECUTABLE WORK_DIR

Checks, in --script-time-limit runs of a main.js: a scene update that runs
away in frame 3, with a node's repeating schedule, a node's scheduleOnce and
a keyed scheduler schedule all due in that frame: the report comes out in
that frame, the count of the calls it skipped next, and then the next
frame, in which each schedule runs; each runs as often as it was asked to.
A scene update that runs away in the last frame: the report, the skipped
calls, then the shutdown's onExit, then the frames drawn, in that order.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, run, tagged_lines, write  # noqa: E402

LIMIT = "0.5"  # seconds, as the report prints it
STOPPED = f"the script ran longer than {LIMIT} s and was stopped"
SKIPPED = " skipped: a script was stopped earlier in the turn"

# Frame numbers are the scene's updates (its first comes in the second frame
# drawn). The schedules are made in update 2, so their first step only starts
# their count and update 3's is the first they are due in; `SPIN_AT` runs
# away there.
MAIN_JS = """
var SPIN_AT = @SPIN_AT@;
var updates = 0;
var node = new lk.Node();
var keyTarget = {};
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); this.addChild(node); },
    update: function () {
        updates++;
        log("UPDATE " + updates);
        if (updates === 2) {
            node.schedule(function () { log("REPEAT " + updates); }, 0, 2);
            node.scheduleOnce(function () { log("ONCE " + updates); }, 0);
            lk.Director.getInstance().getScheduler().schedule(function () { log("KEYED " + updates); },
                keyTarget, 0, 1, 0, false, "key");
        }
        if (updates === SPIN_AT) { for (;;) {} }  // @runaway
    },
    onExit: function () { log("EXIT RAN"); this._super(); }
});
lk.Director.getInstance().runWithScene(new Game());
"""


def game(work, name, spin_at):
    folder = os.path.join(work, name)
    path = os.path.join(folder, "main.js")
    write(path, MAIN_JS.replace("@SPIN_AT@", str(spin_at)))
    return folder, f"{path}:{tagged_lines(MAIN_JS)['runaway']}: {STOPPED}"


def index_of(lines, wanted):
    """The index of the first line that ends with wanted; None without one."""
    return next((i for i, line in enumerate(lines) if line.endswith(wanted)), None)


def in_order(lines, *wanted):
    """Whether each of the wanted line ends comes out, each after the one
    before."""
    at = [index_of(lines, w) for w in wanted]
    return None not in at and at == sorted(at)


def stopped_run(pelu, work, name, frames):
    """A run of the game stopped in update 3: where the report must be, the
    status, the output and its lines."""
    folder, stopped_at = game(work, name, 3)
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", str(frames), "--script-time-limit", LIMIT,
                      "--resources", folder, timeout=120)
    return stopped_at, status, out, out.splitlines()


def check_schedules_kept(pelu, work):
    stopped_at, status, out, lines = stopped_run(pelu, work, "stopped-in-update-3", 10)
    check(status == 0, f"the run exits {status}: {out[-1500:]}")
    check(lines.count(stopped_at) == 1, f"not one report at the runaway: {out[-1500:]}")
    check(in_order(lines, "UPDATE 3", stopped_at, SKIPPED, "UPDATE 4"),
          f"not the report, then the skipped calls, then update 4: {out[-1500:]}")
    # Asked for: repeat 2 (three calls), once, repeat 1 (two calls); none in
    # update 3, the first of each in update 4.
    for name, calls in (("REPEAT", [4, 5, 6]), ("ONCE", [4]), ("KEYED", [4, 5])):
        ran = [int(line.split()[1]) for line in lines if line.startswith(name + " ")]
        check(ran == calls, f"{name} ran in updates {ran}, not {calls}: {out[-1500:]}")


def check_shutdown_after_a_stopped_last_frame(pelu, work):
    # Four frames drawn: updates 1 to 3, the last one stopped.
    stopped_at, status, out, lines = stopped_run(pelu, work, "stopped-in-the-last-frame", 4)
    check(status == 0, f"a run stopped in its last frame exits {status}: {out[-1500:]}")
    check("UPDATE 4" not in lines, f"the run drew more frames than asked: {out[-1500:]}")
    check(in_order(lines, stopped_at, SKIPPED, "EXIT RAN", "pelu: 4 frames drawn"),
          f"not the report, the skipped calls, the shutdown's onExit, then the frames drawn: {out[-1500:]}")


def main():
    pelu, work = sys.argv[1], os.path.abspath(sys.argv[2])
    check_schedules_kept(pelu, work)
    check_shutdown_after_a_stopped_last_frame(pelu, work)
    return report("pelu's turn after a stopped one runs its scripts and schedules: ok")


if __name__ == "__main__":
    sys.exit(main())
