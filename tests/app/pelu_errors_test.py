#!/usr/bin/env python3
"""pelu for the people who make games with it: a game folder holding only
main.js boots with the client's own boot scripts, and script errors are loud,
traceable and end a run that asks for it.

Usage: pelu_errors_test.py PELU_EXECUTABLE WORK_DIR

Checks: a folder with only main.js using lk.Class.extend runs; a main.js with
a syntax error, or one that throws, makes a --frames run exit 1 with the
reason (and the script stack) on its last line, also when a later callback
ends the run with close(); an update that throws every frame prints its
error with the stack about once a second, then the count of its repeats;
--fail-on-script-error ends a run at the first uncaught error with status 1;
--help tells of both. Thrown values and rejected objects are reported by what
they hold, and a huge message (an uncaught error, a rejection) is printed cut
to a bounded line that says how long it was.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, last_line, report, run, write  # noqa: E402


def game(work, name, main_js):
    folder = os.path.join(work, name)
    write(os.path.join(folder, "main.js"), main_js)
    return folder


# A scene whose update throws from a nested call from frame `start` on,
# every frame.
THROWING_UPDATE = """
var frames = 0;
function inner() { throw new Error("boom " + 'x'); }
function outer() { inner(); }
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        frames++;
        if (frames >= START) {
            log("THROWING");
            outer();
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""


# main.js schedules a close() two frames on, then fails.
CLOSE_AFTER_FAILURE = """
var scene = new lk.Scene();
lk.Director.getInstance().runWithScene(scene);
scene.scheduleOnce(function () { log("CLOSING"); close(); }, 2 / 60);
throw new Error("failed before close");
"""

# Line numbers matter: the reports name them.
THROWN_VALUES = """var scene = new lk.Scene();
lk.Director.getInstance().runWithScene(scene);
Promise.reject({code: 7321, reason: "quota"});
var loop = {name: "loop", list: []}; loop.list.push(loop); loop.self = loop;
Promise.reject(loop);
var wide = {}; for (var i = 0; i < 200000; i++) { wide["k" + i] = i; }
scene.scheduleOnce(function () { throw wide; }, 0);
var HUGE = 32 * 1024 * 1024;
scene.scheduleOnce(function () { throw new Error("m".repeat(HUGE)); }, 2 / 60);
scene.scheduleOnce(function () { Promise.reject(new Error("r".repeat(HUGE))); }, 3 / 60);
scene.scheduleOnce(function () { log("STILL RUNNING"); }, 4 / 60);
"""


def check_thrown_values_reported(pelu, work):
    folder = game(work, "thrown-values", THROWN_VALUES)
    main_js = os.path.join(folder, "main.js")
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "10", "--resources", folder)
    check(status == 0, f"thrown values: the run exits {status}: {out[-800:]}")
    lines = out.splitlines()

    def report_of(fragment):
        return next((line for line in lines if line.startswith(main_js) and fragment in line), "")

    quota = report_of("unhandled promise rejection: {")
    check("7321" in quota and '"quota"' in quota and f"{main_js}:3:" in quota,
          f"the rejected object is not shown by what it holds: {quota!r} {out[-800:]}")
    loop = report_of('{name: "loop"')
    check('list: [[circular]], self: [circular]}' in loop, f"a self-holding object: {loop!r}")
    wide = report_of("uncaught exception: {k0: 0")
    check(wide.endswith(", ... 199984 more}") and len(wide) < 1000, f"a wide object: {wide[:300]!r}")
    for fragment, kind in (("Error: mmm", "an uncaught error"), ("unhandled promise rejection: Error: rrr",
                                                                "a rejection")):
        line = report_of(fragment)
        check(line.endswith(f"(cut: {32 * 1024 * 1024} characters in all)") and len(line) < 5000,
              f"{kind} with a huge message is not cut with its length: {line[:200]!r} ({len(line)} bytes)")
    check("STILL RUNNING" in out, f"the run did not go on after the huge reports: {out[-600:]}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    status, out = run(pelu, "--help")
    check("--fail-on-script-error" in out and "exit status 1" in out, "--help does not tell of the exit status")

    only_main = game(work, "only-main", """
var Greeter = lk.Class.extend({
    ctor: function (name) { this.name = name; },
    greet: function () { return "hello " + this.name; }
});
var Loud = Greeter.extend({ greet: function () { return this._super().toUpperCase(); } });
var Game = lk.Scene.extend({ ctor: function () { this._super(); this.tag = 7; } });
var scene = new Game();
lk.Director.getInstance().runWithScene(scene);
log("ONLY MAIN " + new Loud("lark").greet() + " " + typeof jsb.registerNativeRef + " " + scene.tag);
""")
    status, out = run(pelu, "--headless", "--frames", "3", "--resources", only_main)
    check(status == 0, f"a folder with only main.js exits {status}: {out[-600:]}")
    check("ONLY MAIN HELLO LARK function 7" in out, f"the client's boot scripts did not serve: {out[-600:]}")
    check("compileScript fail" not in out, f"a boot script was not found: {out[-600:]}")

    broken = game(work, "broken", "var x = ;\n")
    status, out = run(pelu, "--headless", "--frames", "3", "--resources", broken)
    check(status == 1, f"a main.js with a syntax error exits {status}")
    tail = last_line(out)
    check("main.js failed to evaluate" in tail and "SyntaxError" in tail and "main.js:1:9" in tail,
          f"the last line does not say why: {tail!r}")

    throws = game(work, "throws", "function deep() { null.fails; }\nfunction top() { deep(); }\ntop();\n")
    status, out = run(pelu, "--headless", "--frames", "3", "--resources", throws)
    check(status == 1, f"a main.js that throws exits {status}")
    check("main.js failed to evaluate" in last_line(out) and "TypeError" in last_line(out),
          f"the last line does not say why: {last_line(out)!r}")
    check("at deep@" in out and "at top@" in out, f"the error has no script stack: {out[-800:]}")

    # close() ends the run at once, and a run whose main.js failed still
    # ends as failed, saying why.
    closes_after_failure = game(work, "close-after-failure", CLOSE_AFTER_FAILURE)
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "30", "--resources", closes_after_failure)
    check(status == 1, f"close() after main.js failed exits {status}: {out[-600:]}")
    check("CLOSING" in out and "frames drawn" not in out, f"close() did not end the run: {out[-600:]}")
    check("main.js failed to evaluate" in last_line(out) and "failed before close" in last_line(out),
          f"the last line does not say why: {last_line(out)!r}")
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "30", "--resources", closes_after_failure,
                      "--fail-on-script-error")
    check(status == 1, f"close() after main.js failed under --fail-on-script-error exits {status}: {out[-600:]}")
    closes = game(work, "close", CLOSE_AFTER_FAILURE.replace('throw new Error("failed before close");', ""))
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "30", "--resources", closes)
    check(status == 0 and "CLOSING" in out, f"close() after a good main.js exits {status}: {out[-600:]}")

    check_thrown_values_reported(pelu, work)

    # Without --frames nothing ends the run: the failure is printed, not fatal;
    # a window run is not tested here.

    # However long 120 frames take, each throw is either printed or counted.
    every = game(work, "every-frame", THROWING_UPDATE.replace("START", "3"))
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "120", "--resources", every)
    check(status == 0, f"a throwing update without --fail-on-script-error exits {status}: {out[-400:]}")
    printed = out.count("Error: boom x")
    heads = [line for line in out.splitlines() if "main.js:3:" in line and "boom x" in line]
    repeats = [line for line in heads if "repeated" in line]
    shown = [line for line in heads if "repeated" not in line]
    check(1 <= len(shown) < 30, f"the error printed {len(shown)} times for 118 throws")
    counted = sum(int(line.split("repeated ")[1].split()[0]) for line in repeats)
    thrown = out.count("THROWING")
    check(thrown > 60, f"only {thrown} updates threw")
    check(len(shown) + counted == thrown, f"printed {len(shown)} and counted {counted} of {thrown} throws: {repeats}")
    check("at inner@" in out and "at outer@" in out, f"the frame error has no stack: {out[-800:]}")
    check(printed >= 1, "the message is missing")

    stop = game(work, "stop", THROWING_UPDATE.replace("START", "5"))
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "60", "--fail-on-script-error",
                      "--resources", stop)
    check(status == 1, f"--fail-on-script-error exits {status}")
    tail = last_line(out)
    check(tail.startswith("pelu: stopped at the first uncaught script error") and "boom x" in tail,
          f"the last line does not name the error: {tail!r}")
    check(out.count("THROWING") == 1, "the run went on after the first error")

    status, out = run(pelu, "--headless", "--frames", "3", "--fail-on-script-error", "--resources", only_main)
    check(status == 0, f"--fail-on-script-error without errors exits {status}")

    status, out = run(pelu, "--headless", "--frames", "3", "--fail-on-script-error", "--resources", broken)
    check(status == 1 and "stopped at the first uncaught script error" in last_line(out),
          f"a boot failure under --fail-on-script-error: {status} {last_line(out)!r}")

    return report("pelu boot scripts and script errors: ok")


if __name__ == "__main__":
    sys.exit(main())
