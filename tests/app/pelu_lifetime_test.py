#!/usr/bin/env python3
"""pelu for the people who make games with it: script that frees what the
engine is still using, or steps a manager from inside its own step, never
makes the engine use a freed object, and the game's work is still done.

Usage: pelu_lifetime_test.py PELU_EXECUTABLE WORK_DIR

Each case is a main.js of its own, run headless (a sanitizer build reports
any use of freed memory and ends the run): a rich text's link handler that
removes the rich text while two fingers lift off it in one event; an
enumeration of a node's children whose callback removes the node it was
called on; callbacks that replace or drop their own registration while they
run (a call-function action's `initWithFunction`, a scroll view's
`addEventListener`, a schedule that unschedules itself, a custom listener's
`init`) and then throw; composite actions given new inner actions (or a new
forced target) by a call-function action inside them; `schedule`,
`scheduleOnce` and `scheduleUpdateWithPriority` with an argument whose
`valueOf` removes the node; and a call-function action that steps the
action manager that is stepping it. Checks: every run ends with status 0
and no sanitizer report, errors are placed at the line that threw, and the
game's work is done as the script logs it ("RESULT name: ..."). And a game
whose callbacks make and free hundreds of nodes every frame keeps its
resident memory flat across frames.
"""
import concurrent.futures
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, game, report, run, tagged_lines  # noqa: E402

SETUP_JS = """
var director = lk.Director.getInstance();
var scene = new lk.Scene();
director.runWithScene(scene);
// Takes the freed block, as a game's next allocation would.
function churn() {
    var strings = [];
    for (var i = 0; i < 64; i++) strings.push(new Array(681).join(String.fromCharCode(97 + i % 26)));
    return strings.length;
}
// Runs `step` once the nodes made by main.js are held by the tree alone.
function later(step, delay) { scene.scheduleOnce(function () { step(); churn(); }, delay || 0.1); }
"""

# Two fingers lift off the link in one event; the handler takes the rich
# text (and the listener walking the touches) away at the first.
RICH_TEXT = SETUP_JS + """
var opened = [];
var text = new lkui.RichText();
text.pushBackElement(lkui.RichElementText.create(1, lk.color(255, 255, 255), 255, "open the link here", "", 32,
                                                 16, "https://example.invalid/news"));
text.setOpenUrlHandler(function (url) {
    opened.push(url);
    text.removeFromParent();
    churn();
});
text.setPosition(lk.p(300, 300));
scene.addChild(text);
later(function () {
    text.formatText();
    var size = text.getContentSize();
    var event = new lk.EventTouch();
    var touches = [];
    for (var i = 0; i < 3; i++) {
        var at = director.convertToUI(text.convertToWorldSpace(lk.p(size.width * (i + 1) / 4, size.height / 2)));
        var touch = new lk.Touch();
        touch.setTouchInfo(i, at.x, at.y);
        touches.push(touch);
    }
    event.setTouches(touches);
    event.setEventCode(2);
    director.getEventDispatcher().dispatchEvent(event);
    log("RESULT richText: opened=" + opened.join(",") + " out=" + (text.getParent() === null));
});
"""

ENUMERATE = SETUP_JS + """
var holder = new lk.Node();
scene.addChild(holder);
var node = new lk.Node();
holder.addChild(node);
var first = new lk.Node();
first.setName("name");
node.addChild(first);
var inner = new lk.Node();
inner.setName("name");
first.addChild(inner);
later(function () {
    var seen = 0;
    node.enumerateChildren("//name", function (child) {
        seen++;
        node.removeFromParent();
        churn();
        return false;
    });
    log("RESULT enumerate: seen=" + seen + " out=" + (node.getParent() === null));
});
"""

# Each callback replaces (or drops) its own registration, then throws; the
# error is placed at the throw, and what replaced it runs later.
CALL_FUNC = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var action = lk.CallFunc.create(function () {
    action.initWithFunction(function () { log("RESULT callFunc: the new function ran"); node.stopAllActions(); });
    churn();
    throw new Error("boom callFunc");  // @throw
});
node.runAction(lk.RepeatForever.create(lk.Sequence.create(lk.DelayTime.create(0.05), action)));
"""

SCROLL_VIEW = SETUP_JS + """
var view = new lkui.ScrollView();
view.setContentSize(lk.size(100, 100));
view.setInnerContainerSize(lk.size(100, 400));
scene.addChild(view);
var second = 0;
view.addEventListener(function () {
    view.addEventListener(function () { second++; });
    churn();
    throw new Error("boom scrollView");  // @throw
});
later(function () {
    view.jumpToBottom();
    later(function () {
        view.jumpToTop();
        log("RESULT scrollView: second=" + (second > 0));
    });
});
"""

SCHEDULE = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var calls = 0;
function tick() {
    calls++;
    node.unschedule(tick);
    churn();
    throw new Error("boom schedule");  // @throw
}
node.schedule(tick, 0.05);
later(function () { log("RESULT schedule: calls=" + calls); }, 0.5);
"""

SCHEDULER = SETUP_JS + """
var target = {};
var calls = 0;
var scheduler = director.getScheduler();
function tick() {
    calls++;
    scheduler.unscheduleCallbackForTarget(target, tick);
    churn();
    throw new Error("boom scheduler");  // @throw
}
scheduler.scheduleCallbackForTarget(target, tick, 0.05);
later(function () { log("RESULT scheduler: calls=" + calls); }, 0.5);
"""

CUSTOM_LISTENER = SETUP_JS + """
var second = 0;
var listener = lk.EventListenerCustom.create("director_after_update", function () {
    listener.init("director_after_update", function () { second++; });
    churn();
    throw new Error("boom listener");  // @throw
});
director.getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
later(function () { log("RESULT listener: second=" + (second > 0)); }, 0.3);
"""

# A composite action holding a call-function action that gives it new
# inner actions (or a new forced target) while it runs.
COMPOSITE = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var ran = 0;
function newInner() {
    return lk.Sequence.create(lk.DelayTime.create(0.05), lk.CallFunc.create(function () { ran++; }));
}
var outer;
var swap = lk.CallFunc.create(function () { @REINIT@; churn(); });
function swapping(after) { return lk.Sequence.create(lk.DelayTime.create(0.02), swap, after || lk.DelayTime.create(1)); }
outer = @MAKE@;
node.runAction(outer);
later(function () { log("RESULT composite: " + (@DONE@)); }, 0.6);
"""

COMPOSITES = {
    "repeat_forever": ("lk.RepeatForever.create(swapping())", "outer.setInnerAction(newInner())", "ran > 1"),
    "speed": ("lk.Speed.create(swapping(), 1)", "outer.setInnerAction(newInner())", "ran === 1"),
    "ease_in": ("lk.EaseIn.create(swapping(), 2)", "outer.initWithAction(newInner(), 2)", "ran === 1"),
    "spawn": ("lk.Spawn.create(swapping(), lk.DelayTime.create(1))",
              "outer.initWithTwoActions(newInner(), lk.DelayTime.create(0.1))", "ran === 1"),
    "repeat": ("lk.Repeat.create(swapping(), 3)", "outer.initWithAction(newInner(), 2)", "ran === 2"),
    "sequence_of_three": ("lk.Sequence.create(lk.DelayTime.create(0.02), swap, lk.DelayTime.create(1))",
                          "outer.initWithTwoActions(newInner(), lk.DelayTime.create(0.1))", "ran === 1"),
}

# The node first targeted is held by the action alone; the inner action
# goes on with the new one.
TARGETED = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var moved = new lk.Node();
scene.addChild(moved);
// The inner action starts again on the new target, call-function and all:
// the swap is made once.
var swapped = false;
var swap = lk.CallFunc.create(function () {
    if (!swapped) {
        swapped = true;
        outer.setForcedTarget(moved);
        churn();
    }
});
var outer = lk.TargetedAction.create(new lk.Node(), lk.Sequence.create(lk.DelayTime.create(0.02), swap,
                                                                    lk.MoveBy.create(0.1, lk.p(10, 0))));
node.runAction(outer);
later(function () { log("RESULT targeted: x=" + Math.round(moved.getPositionX())); }, 0.6);
"""

# An argument whose valueOf removes the node the call is made on.
VALUE_OF = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
later(function () {
    var number = {valueOf: function () { node.removeFromParent(); churn(); return 0.05; }};
    @CALL@;
    log("RESULT valueOf: out=" + (node.getParent() === null));
});
"""

VALUE_OF_CALLS = {
    "schedule_value_of": "node.schedule(function () {}, number)",
    "schedule_once_value_of": "node.scheduleOnce(function () {}, number)",
    "schedule_update_value_of": "node.scheduleUpdateWithPriority(number)",
}

# A lone call-function action steps the manager that is stepping it: the
# nested step is refused with one line, and the actions go on.
NESTED_MANAGER = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var steps = 0;
node.runAction(lk.CallFunc.create(function () { steps++; director.getActionManager().update(1 / 60); }));
node.runAction(lk.MoveBy.create(0.1, lk.p(10, 0)));
later(function () { log("RESULT nestedManager: steps=" + steps + " x=" + Math.round(node.getPositionX())); }, 0.5);
"""


# Memory: every frame, a callback makes a few hundred nodes with children,
# actions and listeners, and the callbacks of the next frame take them
# away again (a node's own action removes it, a listener drops the rest):
# all of it is released while script runs, so it waits for the frame's
# drain. The game logs "MARK n" at the frames where the test reads its
# resident memory.
CHURN = SETUP_JS + """
var BATCH = 200;
var frame = 0;
var live = [];
var listener = lk.EventListenerCustom.create("director_after_update", function () {
    live.forEach(function (node) { node.removeFromParent(); });
    live = [];
});
director.getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
scene.schedule(function () {
    frame++;
    for (var i = 0; i < BATCH; i++) {
        var node = new lk.Node();
        for (var j = 0; j < 3; j++) node.addChild(new lk.Sprite());
        scene.addChild(node);
        if (i % 2 === 0) {
            node.runAction(lk.Sequence.create(lk.MoveBy.create(0, lk.p(1, 1)), lk.RemoveSelf.create()));
        } else {
            live.push(node);
        }
    }
    if (frame % 100 === 0) log("MARK " + frame);
});
"""
CHURN_MARKS = (200, 600)
# What one frame's nodes would leave behind if they were never freed is
# far above this (200 nodes with 3 sprites and an action each): 400 frames
# of that would grow by hundreds of megabytes.
CHURN_GROWTH_LIMIT_KB = 10 * 1024


def resident_kb(pid):
    with open(f"/proc/{pid}/status", encoding="utf-8") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def heap_in_use_kb(line):
    """The heap in use pelu --heap-report logged on a line, in kB, with its
    frame; None for other lines."""
    if "pelu: heap in use " not in line:
        return None
    words = line.split("pelu: heap in use ", 1)[1].split()
    return int(words[0]) // 1024, int(words[-1])


def check_memory_stays_flat(pelu, work):
    """Resident memory in a build without a sanitizer; in a sanitizer build,
    where resident memory is mostly the sanitizer's own (shadow memory, its
    allocator's caches), the heap the run asked for (pelu --heap-report)."""
    folder = game(work, "churn", {"main.js": CHURN})
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    # The sanitizer keeps freed blocks aside for a while: a small
    # quarantine, so that the figures are the program's.
    env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS", ""), "quarantine_size_mb=4",
                                                 "thread_local_quarantine_size_kb=64", "detect_leaks=0"]))
    process = subprocess.Popen([pelu, "--headless", "--fixed-step", "--frames", str(CHURN_MARKS[-1] + 10),
                                "--heap-report", "--resources", folder], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, env=env)
    samples, heap, out = {}, {}, []
    for line in process.stdout:
        out.append(line)
        counted = heap_in_use_kb(line)
        if counted is not None and counted[1] in CHURN_MARKS:
            heap[counted[1]] = counted[0]
        if line.startswith("MARK ") or " MARK " in line:
            mark = int(line.split("MARK ", 1)[1])
            if mark in CHURN_MARKS:
                samples[mark] = resident_kb(process.pid)
    status = process.wait(timeout=300)
    text = "".join(out)
    check(status == 0 and "Sanitizer" not in text, f"churn: pelu exits {status}\n{text[-3000:]}")
    what = "resident memory"
    if "counted by the sanitizer's allocator" in text:
        samples, what = heap, "the heap in use"
    if len(samples) != len(CHURN_MARKS):
        check(False, f"churn: marks seen {sorted(samples)}: {text[-1500:]}")
        return
    growth = samples[CHURN_MARKS[-1]] - samples[CHURN_MARKS[0]]
    print(f"churn: {what} {samples[CHURN_MARKS[0]]} kB at frame {CHURN_MARKS[0]}, "
          f"{samples[CHURN_MARKS[-1]]} kB at frame {CHURN_MARKS[-1]}")
    check(growth < CHURN_GROWTH_LIMIT_KB,
          f"churn: {what} grew by {growth} kB from frame {CHURN_MARKS[0]} to {CHURN_MARKS[-1]}")


def composite_case(make, reinit, done):
    return COMPOSITE.replace("@MAKE@", make).replace("@REINIT@", reinit).replace("@DONE@", done)


# name -> (main.js, the RESULT line it must print, the error it must place
# at its "// @throw" line, or None).
CASES = {
    "rich_text_link": (RICH_TEXT, "richText: opened=https://example.invalid/news out=true", None),
    "enumerate_removes_its_node": (ENUMERATE, "enumerate: seen=2 out=true", None),
    "call_func_replaced_then_throws": (CALL_FUNC, "callFunc: the new function ran", "boom callFunc"),
    "scroll_view_listener_replaced_then_throws": (SCROLL_VIEW, "scrollView: second=true", "boom scrollView"),
    "schedule_unscheduled_then_throws": (SCHEDULE, "schedule: calls=1", "boom schedule"),
    "scheduler_unscheduled_then_throws": (SCHEDULER, "scheduler: calls=1", "boom scheduler"),
    "custom_listener_reinitialised_then_throws": (CUSTOM_LISTENER, "listener: second=true", "boom listener"),
    "targeted_action_new_target": (TARGETED, "targeted: x=10", None),
    "nested_action_manager": (NESTED_MANAGER, "nestedManager: steps=1 x=10", None),
}
CASES.update({"composite_" + name: (composite_case(*spec), "composite: true", None)
              for name, spec in COMPOSITES.items()})
CASES.update({name: (VALUE_OF.replace("@CALL@", call), "valueOf: out=true", None)
              for name, call in VALUE_OF_CALLS.items()})


def run_case(pelu, work, name):
    main_js = CASES[name][0]
    folder = game(work, name, {"main.js": main_js})
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "60", "--resources", folder, timeout=180,
                      env=dict(os.environ, ALSOFT_DRIVERS="null"))
    return name, status, out


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda name: run_case(pelu, work, name), CASES))
    check_memory_stays_flat(pelu, work)
    for name, status, out in results:
        main_js, expected, error = CASES[name]
        results_seen = [line.split("RESULT ", 1)[1].strip() for line in out.splitlines() if "RESULT " in line]
        clean = status == 0 and "Sanitizer" not in out and "runtime error" not in out
        check(clean, f"{name}: pelu exits {status}\n{out[-3000:]}")
        check(expected in results_seen, f"{name}: expected RESULT {expected!r}, saw {results_seen}\n{out[-1500:]}")
        check("<no file>" not in out, f"{name}: an error was placed nowhere: {out[-1500:]}")
        if error is not None:
            line = tagged_lines(main_js)["throw"]
            placed = [text for text in out.splitlines() if error in text and f"main.js:{line}:" in text]
            check(placed, f"{name}: {error!r} is not placed at main.js:{line}: {out[-1500:]}")
        if name == "nested_action_manager":
            refusals = out.count("ActionManager::update: called from inside its own update; refused")
            check(refusals == 1, f"{name}: {refusals} refusals logged, not 1: {out[-1500:]}")
    return report("pelu lifetimes: ok")


if __name__ == "__main__":
    sys.exit(main())
