#!/usr/bin/env python3
"""Two copies of one game at once (a game opened twice on a desktop), run by
pelu on one writable folder: each stores its progress in sys.localStorage
every frame, from a node's update while actions and timers run, and reads
it back at once. No write fails for the other copy's lock, each copy reads
back every item it stored, and the log holds no store failure. Afterwards a
third run reads what both stored.

Usage: pelu_shared_store_test.py PELU_EXECUTABLE WORK_DIR
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, report, write  # noqa: E402

FRAMES = 1500

COPY_JS = """
var COPY = "@COPY@";
var FRAMES = @FRAMES@;
var store = sys.localStorage;
var stored = 0, failed = 0, ticks = 0;

// The game's progress keeper: it saves on every frame, as a game that
// keeps its state current does.
var Keeper = lk.Node.extend({
    ctor: function () {
        this._super();
        this.frame = 0;
        this.scheduleUpdate();
        this.schedule(function () { ticks++; store.setItem(COPY + "-tick", String(ticks)); }, 0.1);
    },
    update: function () {
        var key = COPY + "-" + this.frame;
        var value = "frame " + this.frame + " at x " + Math.round(this.getPositionX());
        store.setItem(key, value);
        store.setItem("last", COPY + " " + this.frame);
        if (store.getItem(key) === value) { stored++; } else { failed++; }
        this.frame++;
        if (this.frame === FRAMES) {
            log("COPY " + COPY + " STORED " + stored + " FAILED " + failed + " TICKS " + (ticks > 0));
            lk.Director.getInstance().end();
        }
    }
});

var scene = new lk.Scene();
var keeper = new Keeper();
scene.addChild(keeper);
keeper.runAction(lk.RepeatForever.create(lk.Sequence.create(lk.MoveBy.create(0.5, {x: 40, y: 0}),
                                                            lk.MoveBy.create(0.5, {x: -40, y: 0}))));
lk.Director.getInstance().runWithScene(scene);
"""

READ_JS = """
var store = sys.localStorage;
var found = 0;
for (var i = 0; i < @FRAMES@; i++) {
    if (store.getItem("first-" + i) !== null && store.getItem("second-" + i) !== null) found++;
}
log("BOTH FOUND " + found + " LAST " + store.getItem("last"));
lk.Director.getInstance().end();
"""


def game(work, name, main_js):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    write(os.path.join(folder, "main.js"), main_js)
    return folder


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    data_home = os.path.join(work, "data")
    env = dict(os.environ, XDG_DATA_HOME=data_home, ALSOFT_DRIVERS="null")
    runs = []
    for copy in ("first", "second"):
        folder = game(work, copy, COPY_JS.replace("@COPY@", copy).replace("@FRAMES@", str(FRAMES)))
        command = ["timeout", "-s", "KILL", "300", pelu, "--headless", "--fixed-step", "--unpaced",
                   "--resources", folder]
        runs.append((copy, subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                            text=True, env=env)))
    for copy, process in runs:
        out, _ = process.communicate()
        check(process.returncode == 0, f"the {copy} copy exits {process.returncode}: {out[-2000:]}")
        check(f"COPY {copy} STORED {FRAMES} FAILED 0 TICKS true" in out,
              f"the {copy} copy did not read back every item: {out[-2000:]}")
        failures = [line for line in out.splitlines() if "localStorage" in line and "Error" in line]
        check(not failures, f"the {copy} copy logged {len(failures)} store failures: {failures[:5]}")
    folder = game(work, "reader", READ_JS.replace("@FRAMES@", str(FRAMES)))
    status, out = bounded_run(pelu, "--headless", "--frames", "0", "--resources", folder, env=env)
    check(status == 0, f"the reading run exits {status}: {out[-1500:]}")
    check(f"BOTH FOUND {FRAMES} LAST " in out, f"the items of both copies are not all there: {out[-1500:]}")
    check(f"LAST first {FRAMES - 1}" in out or f"LAST second {FRAMES - 1}" in out,
          f"the last item is not either copy's last: {out[-1500:]}")
    return report(f"two copies storing an item every frame for {FRAMES} frames: no failed write: ok")


if __name__ == "__main__":
    sys.exit(main())
