#!/usr/bin/env python3
"""pelu stops a runaway script with the rest of its turn, and places every
script error.

Usage: pelu_runaway_test.py PELU_EXECUTABLE WORK_DIR [--part turns|boot|limits]

The checks come in three parts that ctest runs as entries of their own (each
run may spin a core for its whole limit): runaways in a turn and callback
errors ("turns"), stopped boot scripts ("boot") and the shortest limit
("limits"); without --part all run.

Checks, each run bounded in time: a listener that loops forever, reached from
a script loop through dispatchCustomEvent; a require of a file that loops
forever, from a loop; twenty runaway listeners on one event: each ends a
--fail-on-script-error run with status 1 at the first stop, in the turn it
came in (no frame drawn after it), with one report at the runaway's own line
and no script run after it. A boot script whose stop a
native swallowed, and a main.js stopped at the shortest limit (0.1 s), fail a
--frames run. A game's own script/jsb_prepare.js that runs away is stopped and fails
the boot, with --fail-on-script-error or --frames, saying so on the last
line. A limit below 0.1 s is refused, and a game of one line boots at 0.1 s;
pelu's own boot scripts, even made slower than that, do not count against
it, and a game's own copy of them does. Errors raised while the
engine calls a callback (a native function that throws, an error thrown
inside, a method that is not a function) name a script file and line.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, game, last_line, report, run, tagged_lines, write  # noqa: E402

LIMIT = 1  # seconds, as the report prints it
SHORTEST = "0.1"  # the shortest limit pelu takes
# A runaway that is not stopped runs until this; a stopped one ends long
# before.
RUN_TIMEOUT = 90


def headless(pelu, folder, *options):
    """Status and output of a headless run; status None when it did not end
    within RUN_TIMEOUT."""
    return bounded_run(pelu, "--headless", "--fixed-step", "--resources", folder, *options, timeout=RUN_TIMEOUT)


def frames_drawn(out):
    """The count of pelu's "frames drawn" line; None without one."""
    for line in out.splitlines():
        if line.startswith("pelu: ") and line.endswith(" frames drawn"):
            return int(line.split()[1])
    return None


# A main.js that runs away at once.
SPIN_AT_BOOT = "for (;;) {}  // @runaway\n"

LISTENER_LOOP = """
var dispatcher = lk.Director.getInstance().getEventDispatcher();
dispatcher.addCustomListener("spin", function () { for (;;) {} });  // @runaway
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        for (;;) { log("DISPATCHING"); dispatcher.dispatchCustomEvent("spin"); }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""

REQUIRE_LOOP = """
for (;;) { log("REQUIRING"); require("spin.js"); }
"""

TWENTY_LISTENERS = """
var dispatcher = lk.Director.getInstance().getEventDispatcher();
for (var n = 0; n < 20; n++) {
    dispatcher.addCustomListener("spin", function () { log("LISTENER"); for (;;) {} });  // @runaway
}
dispatcher.dispatchCustomEvent("spin");
"""

# The engine's constructor calls _ctor and goes on when it is stopped; so
# would main.js without the turn's stop.
SWALLOWED_AT_BOOT = """
var Spinner = lk.Node.extend({ _ctor: function () { for (;;) {} } });
var made = new Spinner();
log("AFTER THE STOP");
"""

CALLBACK_ERRORS = """var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleOnce(Reflect.ownKeys, 0);
        this.scheduleOnce(function () { null.inside; }, 0);
        this.scheduleUpdate();
    },
    update: "not a function"
});
lk.Director.getInstance().runWithScene(new Game());
"""


def check_runaways_end_the_run(pelu, work):
    limit = str(LIMIT)
    stopped = f": the script ran longer than {limit} s and was stopped"
    options = ("--frames", "30", "--script-time-limit", limit, "--fail-on-script-error")
    folder = game(work, "spin-at-boot", {"main.js": SPIN_AT_BOOT})
    status, out = headless(pelu, folder, *options)
    check(status == 1, f"a main.js that runs away exits {status}: {out[-600:]}")
    check(f"{os.path.join(folder, 'main.js')}:{tagged_lines(SPIN_AT_BOOT)['runaway']}{stopped}" in out.splitlines(),
          f"a main.js that runs away is not reported at its line: {out[-600:]}")
    # The runaway, where it is reported, the line each script that reached
    # it logs once before, and the frames drawn before the run ends: in the
    # turn of the stop: the boot's, or the second frame's for a scene's
    # update (the first frame starts the scene). A script that went
    # on after the stop would log its line again; one stopped only when its
    # own limit ran out would leave the report at its own line, not the
    # runaway's; a run that went on past the stop's turn would draw frames.
    cases = [
        ("a listener reached through dispatchCustomEvent", {"main.js": LISTENER_LOOP},
         ("main.js", tagged_lines(LISTENER_LOOP)["runaway"]), "DISPATCHING", 2),
        ("a require of a file that loops", {"main.js": REQUIRE_LOOP, "spin.js": "for (;;) {}\n"},
         ("spin.js", 1), "REQUIRING", 0),
        ("twenty listeners on one event", {"main.js": TWENTY_LISTENERS},
         ("main.js", tagged_lines(TWENTY_LISTENERS)["runaway"]), "LISTENER", 0),
    ]
    for name, files, (file_name, line), marker, frames in cases:
        folder = game(work, marker.lower(), files)
        status, out = headless(pelu, folder, *options)
        check(status == 1, f"{name}: the run exits {status}: {out[-600:]}")
        check(out.count(f"ran longer than {limit} s and was stopped") == 2,  # the report and the last line
              f"{name}: not one report: {out[-800:]}")
        check(f"{os.path.join(folder, file_name)}:{line}{stopped}" in out.splitlines(),
              f"{name}: the report is not at the runaway, {file_name}:{line}: {out[-800:]}")
        check(out.count(marker) == 1, f"{name}: script went on after the stop ({out.count(marker)} x {marker})")
        check(frames_drawn(out) == frames,
              f"{name}: {frames_drawn(out)} frames drawn, not {frames}: the run went on past the stop's turn")
        check(last_line(out).startswith("pelu: stopped at the first uncaught script error") and
              "ran longer" in last_line(out), f"{name}: the last line does not say why: {last_line(out)!r}")


def check_stopped_boot_fails(pelu, work):
    folder = game(work, "swallowed-at-boot", {"main.js": SWALLOWED_AT_BOOT})
    status, out = headless(pelu, folder, "--frames", "3", "--script-time-limit", "0.5")
    check(status == 1, f"a boot script whose stop a native swallowed exits {status}: {out[-600:]}")
    check("AFTER THE STOP" not in out, "main.js went on after its stop")
    check(last_line(out).startswith("pelu: main.js failed to evaluate") and "was stopped" in last_line(out),
          f"the last line does not say the boot was stopped: {last_line(out)!r}")

    spin = game(work, "spin-shortest", {"main.js": "var turns = 0;\nfor (;;) { turns++; }\n"})
    for attempt in range(3):
        status, out = headless(pelu, spin, "--frames", "3", "--script-time-limit", SHORTEST)
        check(status == 1, f"a boot stopped at {SHORTEST} s exits {status} (run {attempt + 1}): {out[-600:]}")
        check("was stopped" in last_line(out), f"the last line does not say why: {last_line(out)!r}")


def check_stopped_prepare_script_fails(pelu, work):
    # pelu's own prepare script, then a loop: the game's copy replaces it.
    with open(os.path.join(os.path.dirname(pelu), "boot", "script", "jsb_prepare.js"), encoding="utf-8") as f:
        prepare = f.read() + "\nvar turns = 0;\nfor (;;) { turns++; }\n"
    folder = game(work, "spin-in-prepare", {"main.js": 'log("MAIN RAN");\n', "script/jsb_prepare.js": prepare})
    for options, reason in ((("--fail-on-script-error",), "pelu: stopped at the first uncaught script error: "),
                            ((), "pelu: script/jsb_prepare.js failed to evaluate: ")):
        status, out = headless(pelu, folder, "--frames", "3", "--script-time-limit", str(LIMIT), *options)
        check(status == 1, f"a prepare script that runs away {options}: the run exits {status}: {out[-600:]}")
        check("MAIN RAN" not in out, f"main.js ran after the prepare script was stopped {options}")
        check(last_line(out).startswith(reason) and "jsb_prepare.js" in last_line(out) and
              "was stopped" in last_line(out), f"the last line does not say why {options}: {last_line(out)!r}")


def check_one_line_game_boots_at_the_shortest_limit(pelu, work):
    folder = game(work, "one-line", {"main.js": 'log("ONE LINE RAN");\n'})
    for attempt in range(5):
        status, out = headless(pelu, folder, "--frames", "3", "--script-time-limit", SHORTEST,
                                   "--fail-on-script-error")
        check(status == 0 and "ONE LINE RAN" in out,
              f"a game of one line at a limit of {SHORTEST} s exits {status} (run {attempt + 1}): {out[-600:]}")


# Busy for 0.3 s, more than the shortest limit, then marks that it ran.
BUSY_BOOT = """
var busyUntil = Date.now() + 300;
while (Date.now() < busyUntil) {}
var bootWasBusy = true;
"""


def check_own_boot_scripts_not_counted(pelu, work):
    """pelu's own jsb_boot.js made slower than the limit still boots; the
    same script as the game's own copy is stopped."""
    with open(os.path.join(os.path.dirname(pelu), "boot", "script", "jsb_boot.js"), encoding="utf-8") as f:
        slow_boot = f.read() + BUSY_BOOT
    # pelu finds its own boot scripts beside its executable: a link to it
    # in a folder with a slowed copy of them.
    client = os.path.join(work, "slow-client")
    shutil.copytree(os.path.join(os.path.dirname(pelu), "boot"), os.path.join(client, "boot"))
    write(os.path.join(client, "boot", "script", "jsb_boot.js"), slow_boot)
    linked = os.path.join(client, "pelu")
    try:
        os.link(pelu, linked)
    except OSError:
        shutil.copy2(pelu, linked)
    main_js = 'log("BOOT WAS BUSY: " + bootWasBusy);\n'
    folder = game(work, "boots-on-a-slow-client", {"main.js": main_js})
    status, out = headless(linked, folder, "--frames", "3", "--script-time-limit", SHORTEST,
                               "--fail-on-script-error")
    check(status == 0 and "BOOT WAS BUSY: true" in out,
          f"pelu's own slow boot script counted against the limit: exits {status}: {out[-600:]}")
    folder = game(work, "slow-game-boot", {"main.js": main_js, "script/jsb_boot.js": slow_boot})
    status, out = headless(pelu, folder, "--frames", "3", "--script-time-limit", SHORTEST)
    check(status == 1 and last_line(out).startswith("pelu: script/jsb_boot.js failed to evaluate") and
          "was stopped" in last_line(out), f"a game's own slow boot script was not stopped: {status} {out[-600:]}")


def check_limits_below_the_shortest_refused(pelu, work):
    for value in ("0.0004", "0.001", "0.099"):
        status, out = run(pelu, "--headless", "--frames", "1", "--script-time-limit", value, "--resources", work)
        check(status == 2 and "too short" in out, f"--script-time-limit {value}: {status} {out[:300]}")
    quiet = game(work, "quiet", {"main.js": "var ok = 1;\n"})
    for value in ("0", SHORTEST):
        status, out = headless(pelu, quiet, "--frames", "1", "--script-time-limit", value)
        check(status != 2, f"--script-time-limit {value} is refused: {out[:300]}")


def check_callback_errors_placed(pelu, work):
    folder = game(work, "callback-errors", {"main.js": CALLBACK_ERRORS})
    status, out = headless(pelu, folder, "--frames", "3")
    check(status == 0, f"callback errors without --fail-on-script-error exit {status}: {out[-600:]}")
    check("<no file>" not in out, f"an error names no place: {out[-800:]}")
    main_js = os.path.join(folder, "main.js")
    for line, message in ((4, "Reflect.ownKeys"), (5, "null has no properties"), (6, "is not a function")):
        check(any(l.startswith(f"{main_js}:{line}") and message in l for l in out.splitlines()),
              f"no error at main.js:{line} with {message!r}: {out[-800:]}")


PARTS = {
    "turns": (check_runaways_end_the_run, check_callback_errors_placed),
    "boot": (check_stopped_boot_fails, check_stopped_prepare_script_fails),
    "limits": (check_one_line_game_boots_at_the_shortest_limit, check_own_boot_scripts_not_counted,
               check_limits_below_the_shortest_refused),
}


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    parts = [sys.argv[4]] if len(sys.argv) > 4 and sys.argv[3] == "--part" else list(PARTS)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    for part in parts:
        for checker in PARTS[part]:
            checker(pelu, work)
    return report(f"pelu stops a runaway with its turn and places callback errors ({', '.join(parts)}): ok")


if __name__ == "__main__":
    sys.exit(main())
