#!/usr/bin/env python3
"""pelu never hands the engine part of a value: when reading a script value
for an engine function runs script (a getter, a proxy's trap, valueOf) and
that script runs away or throws, the function is not called.

Usage: pelu_conversion_stops_test.py PELU_EXECUTABLE WORK_DIR

Checks, in one --script-time-limit run of a main.js: a list whose element
getter loops forever, an object whose property getter loops forever and a
proxy whose ownKeys trap loops forever, each given to a file writer in a
frame's update, and a position whose x loops forever in valueOf: each is
reported once as a runaway at the getter's line, within a `try` that never
catches it, no file is written and the node does not move, the update goes
no further, and the next frame runs scripts. At boot, the same getters
throwing instead: the thrown error reaches the script's `catch` with the
getter's line, and no file is written; uncaught in a frame, it is reported
at that line and later frames run. A list without getters is written whole.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, file_writing_game, report, run, tagged_lines  # noqa: E402

LIMIT = "0.5"  # seconds, as the report prints it

# Each getter or trap on a line of its own, tagged "// @label"; the test
# finds the line by the tag. OUT is replaced by the folder the files go to.
MAIN_JS = """
var files = lk.FileUtils.getInstance();
var OUT = "@OUT@/";
function listWith(read) {
    var list = [1, "two", 3];
    Object.defineProperty(list, 1, {get: read});
    return list;
}
var spinningList = listWith(function () {
    while (true) {}  // @spinList
});
var spinningMap = {a: 1, get b() {
    while (true) {}  // @spinMap
}, c: "x"};
var spinningKeys = new Proxy({a: 1}, {ownKeys: function () {
    while (true) {}  // @spinKeys
}});
var spinningNumber = {valueOf: function () {
    while (true) {}  // @spinNumber
}};
var throwingList = listWith(function () {
    throw new Error("list element threw");  // @throwList
});
var throwingMap = {a: 1, get b() {
    throw new Error("map value threw");  // @throwMap
}};
var throwingKeys = new Proxy({a: 1}, {ownKeys: function () {
    throw new Error("keys threw");  // @throwKeys
}});

function attempt(label, call) {
    try {
        log("ACCEPTED " + label + " " + call());
    } catch (e) {
        log("CAUGHT " + label + "|" + e.message + "|" + String(e.fileName).split("/").pop() + "|" + e.lineNumber);
    }
}
attempt("throwList", function () { return files.writeValueVectorToFile(throwingList, OUT + "throwList.plist"); });
attempt("throwMap", function () { return files.writeToFile(throwingMap, OUT + "throwMap.plist"); });
attempt("throwKeys", function () { return files.writeToFile(throwingKeys, OUT + "throwKeys.plist"); });
log("PLAIN " + files.writeValueVectorToFile([1, "two", 3], OUT + "plain.plist"));

// One call a frame, each in a `try` that must never catch the stop.
var calls = {
    2: function (node) { return files.writeValueVectorToFile(spinningList, OUT + "spinList.plist"); },
    4: function (node) { return files.writeToFile(spinningMap, OUT + "spinMap.plist"); },
    6: function (node) { return files.writeToFile(spinningKeys, OUT + "spinKeys.plist"); },
    8: function (node) { node.setPosition({x: spinningNumber, y: 5}); },
    10: function (node) { return files.writeValueVectorToFile(throwingList, OUT + "inUpdate.plist"); }
};
var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        frames++;
        log("FRAME " + frames + " RUNS");
        var call = calls[frames];
        if (!call) {
            return;
        }
        try {
            call(this);
        } catch (e) {
            log("CAUGHT IN FRAME " + frames + " " + e.message);
            throw e;
        }
        log("AFTER THE CALL IN FRAME " + frames);
    }
});
var game = new Game();
game.setPosition(7, 8);
lk.Director.getInstance().runWithScene(game);
var Watch = lk.Node.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () { log("POSITION " + frames + " " + game.getPositionX() + "," + game.getPositionY()); }
});
game.addChild(new Watch());
"""

SPINS = {"spinList": 2, "spinMap": 4, "spinKeys": 6, "spinNumber": 8}
THROWN = {"throwList": "list element threw", "throwMap": "map value threw", "throwKeys": "keys threw"}


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    folder, main_js, files = file_writing_game(work, MAIN_JS)
    lines = tagged_lines(MAIN_JS)

    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "14", "--script-time-limit", LIMIT,
                      "--resources", folder, timeout=120)
    out_lines = out.splitlines()
    check(status == 0, f"the game exits {status}: {out[-1500:]}")

    # Thrown at boot: the script catches the getter's own error.
    for label, message in THROWN.items():
        want = f"CAUGHT {label}|{message}|main.js|{lines[label]}"
        check(want in out_lines, f"{label}: no {want!r}: {out[-1500:]}")
        check(not os.path.exists(os.path.join(files, label + ".plist")), f"{label}: the native wrote its file")
    check("PLAIN true" in out_lines and os.path.exists(os.path.join(files, "plain.plist")),
          f"a list without getters was not written: {out[-800:]}")

    # Stopped in a frame: one report at the getter, nothing after it in the
    # update, no `catch`, no file, and the next frame runs.
    reports = [line for line in out_lines if f"ran longer than {LIMIT} s and was stopped" in line]
    check(len(reports) == len(SPINS), f"{len(reports)} runaway reports, not {len(SPINS)}: {reports}")
    for label, frame in SPINS.items():
        at = f"{main_js}:{lines[label]}: the script ran longer than {LIMIT} s and was stopped"
        check(out_lines.count(at) == 1, f"{label}: not one report at its line: {out[-1500:]}")
        check(f"FRAME {frame} RUNS" in out_lines and f"FRAME {frame + 1} RUNS" in out_lines,
              f"{label}: frame {frame} or the next did not run")
        check(f"AFTER THE CALL IN FRAME {frame}" not in out_lines, f"{label}: the update went on past the stop")
        check(not any(line.startswith(f"CAUGHT IN FRAME {frame} ") for line in out_lines),
              f"{label}: a `catch` caught the stop")
        check(not os.path.exists(os.path.join(files, label + ".plist")), f"{label}: the native wrote its file")
    check("POSITION 9 7,8" in out_lines, f"the node moved on a position that was stopped: {out[-1500:]}")
    before_frame_10 = out[out.index("FRAME 1 RUNS"):out.index("FRAME 10 RUNS")] if "FRAME 10 RUNS" in out else out
    check("Error processing arguments" not in before_frame_10,
          f"a stop was reported as an argument error: {before_frame_10[-1500:]}")

    # Thrown in a frame and not caught: reported at the getter, the game goes on.
    check("CAUGHT IN FRAME 10 list element threw" in out_lines, "frame 10's error did not reach the script")
    check(any(line.startswith(f"{main_js}:{lines['throwList']}:") and "list element threw" in line
              for line in out_lines), f"frame 10's error is not reported at its line: {out[-1500:]}")
    check("AFTER THE CALL IN FRAME 10" not in out_lines and "FRAME 12 RUNS" in out_lines,
          f"frame 10 went on, or later frames did not run: {out[-1500:]}")
    check(not os.path.exists(os.path.join(files, "inUpdate.plist")), "the call in frame 10 wrote its file")
    return report("pelu never hands the engine part of a value: ok")


if __name__ == "__main__":
    sys.exit(main())
