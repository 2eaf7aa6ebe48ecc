#!/usr/bin/env python3
"""A game that restarts its scripts boots again from main.js and runs as a
fresh game: `__restartVM()` and `lk.Director.getInstance().restart()` each
tear the script engine down at the end of the frame and run the boot scripts
and main.js again.

Usage: pelu_restart_test.py PELU_EXECUTABLE WORK_DIR

Checks, in a --fail-on-script-error run of its own for each place a game asks
for a restart from (main.js itself, a scheduled callback, a callback action,
a touch listener, and both ways at once in one update): main.js counts its
boots in sys.localStorage, which outlives the restart; the first boot asks
for one restart and runs on to the end of its turn; the second boot finds a
fresh global object, the engine's classes and the class helper, and runs a
scene of an `extend` subclass that enters, updates, runs a scheduled callback
its three times, runs an action to its end and settles a promise; the run
draws the frames asked for (less the restart's pass), exits with status 0,
boots exactly twice, and prints no script error and no sanitizer report.
A game that restarts while a sound plays (OpenAL Soft's null output) hears
the finish of the sound its second boot plays, and not that of the first.
"""
import os
import shutil
import struct
import sys
import wave
from concurrent.futures import ThreadPoolExecutor

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, report, write  # noqa: E402

FRAMES = 40
RUN_TIMEOUT = 60

MAIN_JS = """var MODE = "@MODE@";
var store = sys.localStorage;
var boots = Number(store.getItem("boots") || 0) + 1;
store.setItem("boots", String(boots));
var director = lk.Director.getInstance();
log("BOOT " + boots + " in frame " + director.getTotalFrames());

function restartBy(how) {
    log("RESTART ASKED by " + how + " in frame " + director.getTotalFrames());
    if (how === "vm") {
        __restartVM();
    } else {
        director.restart();
    }
}

function firstBoot() {
    var FIRST_BOOT_ONLY = true;
    globalThis.firstBootMark = "left by the first boot";
    if (MODE === "vm-at-boot") {
        restartBy("vm");
        log("MAIN RUNS ON after the restart was asked");
        return;
    }
    var Asker = lk.Scene.extend({
        ctor: function () {
            this._super();
            if (MODE === "director-in-schedule") {
                this.scheduleOnce(function () { restartBy("director"); log("CALLBACK RUNS ON"); }, 0.05);
            } else if (MODE === "vm-in-action") {
                var node = new lk.Node();
                this.addChild(node);
                node.runAction(lk.Sequence.create(lk.DelayTime.create(0.05),
                    lk.CallFunc.create(function () { restartBy("vm"); log("CALLBACK RUNS ON"); })));
            } else if (MODE === "director-in-touch") {
                var listener = lk.EventListenerTouchOneByOne.create();
                listener.onTouchBegan = function () { restartBy("director"); log("CALLBACK RUNS ON"); return true; };
                director.getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, this);
                this.scheduleOnce(this.touch, 0.05);
            } else if (MODE === "both-in-update") {
                this.scheduleUpdate();
            }
        },
        touch: function () {
            var touch = new lk.Touch();
            touch.setTouchInfo(0, 100, 100);
            var event = new lk.EventTouch();
            event.setTouches([touch]);
            director.getEventDispatcher().dispatchEvent(event);
        },
        update: function () {
            if (director.getTotalFrames() === 3) {
                restartBy("director");
                restartBy("vm");
            }
        }
    });
    director.runWithScene(new Asker());
}

function secondBoot() {
    log("FRESH GLOBAL " + (typeof firstBootMark === "undefined" && typeof firstBoot === "function"));
    log("CLASSES " + typeof lk.Class + " " + typeof lk.Scene.extend + " " + typeof lk.Sequence);
    var done = {};
    function finish(what) {
        done[what] = true;
        log(what);
        if (Object.keys(done).length === 5) {
            log("SECOND BOOT RAN ITS GAME");
        }
    }
    var Panel = lk.Layer.extend({
        ctor: function (label) {
            this._super();
            this.label = label;
        },
        onEnter: function () {
            this._super();
            finish("PANEL ENTERED " + this.label);
        }
    });
    var updates = 0, repeats = 0;
    var Game = lk.Scene.extend({
        ctor: function () {
            this._super();
            this.addChild(new Panel("panel"));
            this.scheduleUpdate();
            this.schedule(function () {
                if (++repeats === 3) {
                    finish("SCHEDULED 3 TIMES");
                }
            }, 0, 2);
            var mover = new lk.Node();
            this.addChild(mover);
            mover.runAction(lk.Sequence.create(lk.MoveBy.create(0.05, lk.p(10, 0)),
                lk.CallFunc.create(function () { finish("ACTION ENDED at x " + Math.round(mover.getPositionX())); })));
            Promise.resolve("settled").then(function (value) { finish("PROMISE " + value); });
        },
        update: function () {
            if (++updates === 5) {
                finish("UPDATED 5 TIMES");
            }
        }
    });
    director.runWithScene(new Game());
}

if (boots === 1) {
    firstBoot();
} else {
    secondBoot();
}
"""

MODES = ("vm-at-boot", "director-in-schedule", "vm-in-action", "director-in-touch", "both-in-update")

# What the second boot logs, each once and in any order but the last.
SECOND_BOOT = ("FRESH GLOBAL true", "CLASSES function function function", "PANEL ENTERED panel",
               "SCHEDULED 3 TIMES", "ACTION ENDED at x 10", "PROMISE settled", "UPDATED 5 TIMES",
               "SECOND BOOT RAN ITS GAME")

ERRORS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "Error:", "is undefined",
          "compileScript fail", "failed to evaluate")


# The sound's finish comes in real time: the game ends the run itself once
# it is heard, or gives up after 10 s of frames (a run without a frame count
# draws 60 a second).
SOUND_JS = """var store = sys.localStorage;
var boots = Number(store.getItem("boots") || 0) + 1;
store.setItem("boots", String(boots));
var director = lk.Director.getInstance();
log("BOOT " + boots);
var id = jsb.AudioEngine.play2d("tone.wav");
jsb.AudioEngine.setFinishCallback(id, function () {
    log("SOUND OF BOOT " + boots + " FINISHED");
    if (boots === 2) {
        director.end();
    }
});
if (boots === 1) {
    __restartVM();
} else {
    var Waiting = lk.Scene.extend({
        ctor: function () {
            this._super();
            this.scheduleUpdate();
        },
        update: function () {
            if (director.getTotalFrames() === 600) {
                log("SOUND NEVER FINISHED");
                director.end();
            }
        }
    });
    director.runWithScene(new Waiting());
}
"""


def write_tone(path, seconds=0.05, rate=8000):
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", (i % 20) * 800) for i in range(int(seconds * rate))))


def run_game(pelu, folder, frames):
    # Local storage of its own: every run starts at boot 1.
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data"), ALSOFT_DRIVERS="null")
    return bounded_run(pelu, "--headless", "--fixed-step", "--fail-on-script-error", "--frames", str(frames),
                       "--resources", os.path.join(folder, "game"), timeout=RUN_TIMEOUT, env=env)


def run_mode(pelu, work, mode):
    folder = os.path.join(work, mode)
    shutil.rmtree(folder, ignore_errors=True)
    write(os.path.join(folder, "game", "main.js"), MAIN_JS.replace("@MODE@", mode))
    return run_game(pelu, folder, FRAMES)


def check_sound_across_restart(pelu, work):
    folder = os.path.join(work, "sound")
    shutil.rmtree(folder, ignore_errors=True)
    write(os.path.join(folder, "game", "main.js"), SOUND_JS)
    write_tone(os.path.join(folder, "game", "tone.wav"))
    status, out = run_game(pelu, folder, 0)
    tail = out[-2500:]
    check(status == 0, f"sound: the run exits {status}: {tail}")
    lines = out.splitlines()
    check([line for line in lines if line.startswith("BOOT ")] == ["BOOT 1", "BOOT 2"],
          f"sound: not two boots: {tail}")
    check(lines.count("SOUND OF BOOT 2 FINISHED") == 1, f"sound: the second boot's sound did not finish: {tail}")
    check("SOUND OF BOOT 1 FINISHED" not in lines, f"sound: the first boot's callback reached the new game: {tail}")
    for error in ERRORS:
        check(error not in out, f"sound: the run printed {error!r}: {tail}")


def check_mode(mode, status, out):
    tail = out[-2500:]
    check(status == 0, f"{mode}: the run exits {status}: {tail}")
    lines = out.splitlines()
    boots = [line for line in lines if line.startswith("BOOT ")]
    check([b.split()[1] for b in boots] == ["1", "2"], f"{mode}: not two boots: {boots}: {tail}")
    asked = [i for i, line in enumerate(lines) if line.startswith("RESTART ASKED")]
    second = next((i for i, line in enumerate(lines) if line.startswith("BOOT 2")), None)
    check(asked and second is not None and asked[-1] < second,
          f"{mode}: the restart was not asked before the second boot: {tail}")
    # The caller of the restart runs on to its end: nothing is torn down
    # during the call.
    ran_on = "MAIN RUNS ON" if mode == "vm-at-boot" else "CALLBACK RUNS ON"
    if mode != "both-in-update":
        at = next((i for i, line in enumerate(lines) if line.startswith(ran_on)), None)
        check(at is not None and second is not None and at < second,
              f"{mode}: the caller did not run on before the restart: {tail}")
    for text in SECOND_BOOT:
        found = [i for i, line in enumerate(lines) if line == text]
        check(len(found) == 1 and second is not None and found[0] > second,
              f"{mode}: {text!r} not logged once after the second boot: {tail}")
    for error in ERRORS:
        check(error not in out, f"{mode}: the run printed {error!r}: {tail}")
    # The restart's pass draws no frame; every other turn draws one.
    check(f"pelu: {FRAMES - 1} frames drawn" in lines, f"{mode}: not {FRAMES - 1} frames drawn: {tail}")


def main():
    pelu, work = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    with ThreadPoolExecutor(max_workers=2) as pool:
        results = list(pool.map(lambda mode: (mode, *run_mode(pelu, work, mode)), MODES))
    for mode, status, out in results:
        check_mode(mode, status, out)
    check_sound_across_restart(pelu, work)
    return report("pelu restarts its scripts from main.js, from callbacks and touches: ok")


if __name__ == "__main__":
    sys.exit(main())
