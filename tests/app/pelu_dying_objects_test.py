#!/usr/bin/env python3
"""pelu for the people who make games with it: no script reaches an engine
object whose destruction has begun, and every way the engine reads a script
value is inside the script's entry, so what the script lets go meanwhile
waits for the frame's end.

Usage: pelu_dying_objects_test.py PELU_EXECUTABLE WORK_DIR

Each case is a main.js of its own, run headless (a sanitizer build reports
any use of freed memory and ends the run):
- a script component that fades its owner out in onRemove, on a sprite of
  the running scene, then replaceScene: onRemove runs while the sprite is
  whole (at its cleanup), and the fade that can no longer run is stopped
  with one line; removed while the sprite is on screen, it fades; one that retains
  and releases its owner, and one on a sprite that is never shown (which
  dies with the component attached: no script runs for it);
- getters the engine reads: a node's `update` read by the per-frame
  schedule that removes the node (a script getter, a getter that is a bound
  native and one that throws, placed at its line, and a bound native that
  throws, placed where the update was scheduled); a table view data source's
  `numberOfCellsInTableView` that removes the table during an animated
  scroll; an action's `update` that re-initialises the sequence running it;
  a tween target's `updateTweenAction` that removes the target;
- valueOf / toString conversions that end the audio engine a binding is
  using: `setEffectsVolume`, `playEffect` and `jsb.AudioEngine.play2d` with a
  profile; the engine ends at the frame's end and the kept object is stale.
Checks: every run ends with status 0 and no sanitizer report, the game's
work is done as the script logs it ("RESULT name: ..."), errors are placed
at the game's lines.
"""
import concurrent.futures
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, game, report, run, tagged_lines  # noqa: E402
# The scene, churn() and later() of the lifetime games.
from pelu_lifetime_test import SETUP_JS as LIFETIME_SETUP_JS  # noqa: E402

SETUP_JS = LIFETIME_SETUP_JS + """
// Replaces the running scene; `step` runs in the new one after `delay`.
function replaceThen(step, delay) {
    var next = new lk.Scene();
    director.replaceScene(next);
    next.scheduleOnce(function () { step(); churn(); }, delay);
}
"""

# The component fades its owner when it is removed.
FADER_JS = """
var removals = [];
var Fader = lk.Component.extend({
    onRemove: function () {
        var owner = this.getOwner();
        removals.push(owner ? "owner" : "none");
        if (owner) owner.runAction(lk.FadeOut.create(0.2));
        churn();
    }
});
function faded(name) {
    var component = new Fader();
    component.setName(name);
    return component;
}
"""

FADING_ON_REPLACE = SETUP_JS + FADER_JS + """
var sprite = new lk.Sprite();
sprite.addComponent(faded("fader"));
scene.addChild(sprite);
later(function () {
    replaceThen(function () { log("RESULT fadeOnReplace: removals=" + removals.join(",")); }, 0.3);
});
"""

FADING_ON_SCREEN = SETUP_JS + FADER_JS + """
var sprite = new lk.Sprite();
sprite.addComponent(faded("fader"));
scene.addChild(sprite);
later(function () {
    sprite.removeComponent("fader");
    later(function () {
        log("RESULT fadeOnScreen: removals=" + removals.join(",") + " opacity=" + sprite.getOpacity());
    }, 0.5);
});
"""

# Ownership taken and given back by the hook, then the scene goes.
OWNER_HELD_IN_HOOK = SETUP_JS + """
var held = 0;
var Holder = lk.Component.extend({
    onRemove: function () {
        var owner = this.getOwner();
        if (owner) { owner.retain(); owner.release(); owner.retain(); owner.release(); held++; }
        churn();
    }
});
for (var i = 0; i < 3; i++) {
    var node = new lk.Node();
    var component = new Holder();
    component.setName("holder");
    node.addComponent(component);
    scene.addChild(node);
}
later(function () {
    replaceThen(function () { log("RESULT ownerHeld: held=" + held); }, 0.3);
});
"""

# A sprite that never joins the scene dies at the frame's end with its
# component attached: the component is let go without script.
NEVER_SHOWN = SETUP_JS + FADER_JS + """
(function () {
    var sprite = new lk.Sprite();
    sprite.addComponent(faded("fader"));
})();
later(function () { log("RESULT neverShown: removals=" + removals.length); }, 0.2);
"""

# The per-frame schedule reads the node's `update`, a getter that removes
# the node and throws (the first read is scheduleUpdate's own).
UPDATE_GETTER = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var reads = 0;
var calls = 0;
Object.defineProperty(node, "update", {
    configurable: true,
    get: function () {
        if (++reads === 3) {
            node.removeFromParent();
            churn();
            throw new Error("boom update getter");  // @throw
        }
        return function () { calls++; };
    }
});
node.scheduleUpdate();
later(function () { log("RESULT updateGetter: reads=" + reads + " calls=" + calls + " valid=" + __isObjectValid(node)); });
"""

# The getter is a bound native: it runs with no script frame on the stack.
UPDATE_NATIVE_GETTER = SETUP_JS + """
var owner = new lk.Node();
scene.addChild(owner);
(function () {
    var node = new lk.Node();
    owner.addChild(node);
    node.scheduleUpdate();
    Object.defineProperty(node, "update", {configurable: true, get: node.removeFromParent.bind(node)});
})();
later(function () { log("RESULT updateNativeGetter: children=" + owner.getChildrenCount()); });
"""

# A bound native getter whose object died throws with no script frame: the
# error goes to where the update was scheduled.
UPDATE_STALE_GETTER = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var gone = new lk.Node();
var stale = gone.getPosition.bind(gone);
gone = null;
later(function () {
    node.scheduleUpdate();  // @throw
    Object.defineProperty(node, "update", {configurable: true, get: stale});
    later(function () { log("RESULT updateStaleGetter: running=" + node.isRunning()); });
});
"""

TABLE_GETTER = SETUP_JS + """
var table = null;
var shown = null;
var scrolling = false;
var removed = 0;
var source = {
    tableCellSizeForIndex: function () { return lk.size(100, 30); },
    tableCellAtIndex: function (view, index) {
        var cell = view.dequeueCell() || new lk.TableViewCell();
        return cell;
    }
};
Object.defineProperty(source, "numberOfCellsInTableView", {
    get: function () {
        if (scrolling && removed === 0) {
            shown.removeFromParent();
            removed++;
            churn();
        }
        return function () { return 40; };
    }
});
table = lk.TableView.create(source, lk.size(100, 100));
shown = table;
scene.addChild(table);
later(function () {
    scrolling = true;
    table.setContentOffsetInDuration(lk.p(0, -300), 0.3);
    table = null;  // the scroll under way holds it, and nothing else does
    later(function () { log("RESULT tableGetter: removed=" + removed); }, 0.5);
});
"""

# The inner action's `update` getter re-initialises the sequence running it.
ACTION_GETTER = SETUP_JS + """
var node = new lk.Node();
scene.addChild(node);
var reads = 0;
var ran = 0;
var inner = lk.MoveBy.create(0.2, lk.p(10, 0));
var sequence = lk.Sequence.create(lk.DelayTime.create(0.02), inner);
Object.defineProperty(inner, "update", {
    configurable: true,
    get: function () {
        if (reads++ === 0) {
            sequence.initWithTwoActions(lk.DelayTime.create(0.02),
                                        lk.CallFunc.create(function () { ran++; }));
            inner = null;
            churn();
        }
        return undefined;
    }
});
node.runAction(sequence);
later(function () { log("RESULT actionGetter: ran=" + ran); }, 0.5);
"""

TWEEN_GETTER = SETUP_JS + """
var reads = 0;
(function () {
    var node = new lk.Node();
    scene.addChild(node);
    Object.defineProperty(node, "updateTweenAction", {
        configurable: true,
        get: function () {
            reads++;
            node.stopAllActions();
            node.removeFromParent();
            churn();
            return function () {};
        }
    });
    node.runAction(lk.ActionTween.create(0.2, "level", 0, 1));
})();
later(function () { log("RESULT tweenGetter: reads=" + reads); }, 0.4);
"""

# A conversion of an argument ends the engine whose object the binding is
# using; the engine ends at the frame's end and the kept object is stale.
AUDIO_END = SETUP_JS + """
var audio = jsb.SimpleAudioEngine.getInstance();
later(function () {
    @CALL@;
    var stale = "usable";
    try { audio.getEffectsVolume(); } catch (e) { stale = /Invalid Native Object/.test(String(e)) ? "stale" : String(e); }
    var fresh = jsb.SimpleAudioEngine.getInstance();
    later(function () {
        log("RESULT audioEnd: kept=" + stale + " fresh=" + (fresh !== audio) + " " + typeof fresh.getEffectsVolume());
    });
});
"""

AUDIO_END_CALLS = {
    "effects_volume_value_of_ends_audio":
        "audio.setEffectsVolume({valueOf: function () { jsb.SimpleAudioEngine.end(); churn(); return 0.5; }})",
    "play_effect_to_string_ends_audio":
        "audio.playEffect({toString: function () { jsb.SimpleAudioEngine.end(); churn(); return 'missing.wav'; }})",
    "effects_volume_value_of_ends_audio_twice":
        "audio.setEffectsVolume({valueOf: function () { jsb.SimpleAudioEngine.end(); jsb.SimpleAudioEngine.getInstance(); "
        "jsb.SimpleAudioEngine.end(); churn(); return 0.5; }})",
}

AUDIO_PROFILE_END = SETUP_JS + """
later(function () {
    var profile = jsb.AudioEngine.getDefaultProfile();
    var first = "played";
    try {
        jsb.AudioEngine.play2d("missing.wav", false,
                               {valueOf: function () { jsb.AudioEngine.end(); churn(); return 1; }}, profile);
    } catch (e) { first = /Invalid Native Object/.test(String(e)) ? "stale" : String(e); }
    later(function () {
        var stale = "usable";
        try { jsb.AudioEngine.play2d("missing.wav", false, 1, profile); } catch (e) {
            stale = /Invalid Native Object/.test(String(e)) ? "stale" : String(e);
        }
        log("RESULT audioProfileEnd: first=" + first + " kept=" + stale);
    });
});
"""

AUDIO_RESULT = "audioEnd: kept=stale fresh=true number"

# name -> (main.js, the RESULT line it must print, the error it must place
# at its "// @throw" line, or None, and lines the output must hold).
CASES = {
    "fading_component_on_replace": (FADING_ON_REPLACE, "fadeOnReplace: removals=owner", None,
                                    ["run by a component's onRemove on node", "stopped: the node is leaving the running scene"]),
    "fading_component_on_screen": (FADING_ON_SCREEN, "fadeOnScreen: removals=owner opacity=0", None, []),
    "component_holds_its_owner": (OWNER_HELD_IN_HOOK, "ownerHeld: held=3", None, []),
    "component_of_a_node_never_shown": (NEVER_SHOWN, "neverShown: removals=0", None, []),
    "update_getter_removes_node": (UPDATE_GETTER, "updateGetter: reads=3 calls=1 valid=false", "boom update getter", []),
    "update_native_getter_removes_node": (UPDATE_NATIVE_GETTER, "updateNativeGetter: children=0", None, []),
    "update_stale_native_getter": (UPDATE_STALE_GETTER, "updateStaleGetter: running=true", "Invalid Native Object",
                                   []),
    "table_data_source_getter_removes_table": (TABLE_GETTER, "tableGetter: removed=1", None, []),
    "action_update_getter_reinitialises_sequence": (ACTION_GETTER, "actionGetter: ran=1", None, []),
    "tween_target_getter_removes_target": (TWEEN_GETTER, "tweenGetter: reads=1", None, []),
    "audio_profile_value_of_ends_audio_engine": (AUDIO_PROFILE_END, "audioProfileEnd: first=stale kept=stale", None,
                                                 []),
}
CASES.update({name: (AUDIO_END.replace("@CALL@", call), AUDIO_RESULT, None, [])
              for name, call in AUDIO_END_CALLS.items()})


def run_case(pelu, work, name):
    folder = game(work, name, {"main.js": CASES[name][0]})
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "90", "--resources", folder, timeout=180,
                      env=dict(os.environ, ALSOFT_DRIVERS="null"))
    return name, status, out


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda name: run_case(pelu, work, name), CASES))
    for name, status, out in results:
        main_js, expected, error, lines = CASES[name]
        results_seen = [line.split("RESULT ", 1)[1].strip() for line in out.splitlines() if "RESULT " in line]
        clean = status is not None and 0 <= status < 128 and "Sanitizer" not in out and "runtime error" not in out
        check(clean, f"{name}: pelu exits {status}\n{out[-3000:]}")
        check(status == 0, f"{name}: pelu exits {status}\n{out[-1500:]}")
        check(expected in results_seen, f"{name}: expected RESULT {expected!r}, saw {results_seen}\n{out[-1500:]}")
        check("<no file>" not in out, f"{name}: an error was placed nowhere: {out[-1500:]}")
        check("being destroyed" not in out, f"{name}: a dying object was reached: {out[-1500:]}")
        for fragment in lines:
            check(fragment in out, f"{name}: no line holding {fragment!r}: {out[-1500:]}")
        if error is not None:
            line = tagged_lines(main_js)["throw"]
            placed = [text for text in out.splitlines() if error in text and f"main.js:{line}:" in text]
            check(placed, f"{name}: {error!r} is not placed at main.js:{line}: {out[-1500:]}")
    return report("pelu dying objects: ok")


if __name__ == "__main__":
    sys.exit(main())
