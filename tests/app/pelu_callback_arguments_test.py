#!/usr/bin/env python3
"""pelu for the people who make games with it: a callback handed over in the
wrong place is refused at the call that hands it over, where the report names
the game's file and line and the function called, not later from no place.

Usage: pelu_callback_arguments_test.py PELU_EXECUTABLE DEMO_GAME_DIR WORK_DIR

Checks: a main.js passing a non-function where the engine keeps a callback
(the armature loader's arguments the other way round, armature events,
event listeners, a call-function action, a request handler, a table's data
source and delegate, a control target, a remote image, generated callback
setters of the engine and of the client's own classes) gets a script error from each call,
naming the function, with main.js and the call's line; the same mistake in a
frame's update is reported with main.js and its line and ends a
--fail-on-script-error run with status 1; the right calls still call back.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import ATTEMPT_JS, check, last_line, report, run, tagged_lines, write  # noqa: E402

# Each refused call on a line of its own, tagged "// @label"; the test finds
# the line by the tag.
REFUSED = ATTEMPT_JS + """
var store = lks.ArmatureDataManager.getInstance();
var game = { name: "game" };
function done() {}
attempt("armature3", function () {
    store.addArmatureFileInfoAsync("res/armature/hero.json", game, done);  // @armature3
});
attempt("armature5", function () {
    store.addArmatureFileInfoAsync("a.png", "a.plist", "res/armature/hero.json", game, done);  // @armature5
});
attempt("movement", function () {
    var animation = lks.Armature.create("hero").getAnimation();
    animation.setMovementEventCallFunc("walk", game);  // @movement
});
attempt("frame", function () {
    lks.Armature.create("hero").getAnimation().setFrameEventCallFunc(game, done);  // @frame
});
attempt("callFunc", function () {
    lk.CallFunc.create(game);  // @callFunc
});
attempt("custom", function () {
    lk.EventListenerCustom.create("ping", "onPing");  // @custom
});
attempt("dispatcher", function () {
    lk.Director.getInstance().getEventDispatcher().addCustomListener("ping", game);  // @dispatcher
});
attempt("acceleration", function () {
    lk.EventListenerAcceleration.create(game);  // @acceleration
});
attempt("xhr", function () {
    var request = new XMLHttpRequest();
    request.onload = "loaded";  // @xhr
});
attempt("table", function () {
    lk.TableView.create(5, lk.size(100, 100));  // @table
});
attempt("dataSource", function () {
    lk.TableView.create(null, lk.size(100, 100)).setDataSource("cells");  // @dataSource
});
attempt("delegate", function () {
    lk.TableView.create(null, lk.size(100, 100)).setDelegate(done.name);  // @delegate
});
attempt("remoteImage", function () {
    jsb.loadRemoteImg("http://127.0.0.1:1/a.png", game);  // @remoteImage
});
attempt("control", function () {
    var button = new lk.ControlButton();
    button.addTargetWithActionForControlEvents(done, game, 1);  // @control
});
attempt("texture", function () {
    lk.Director.getInstance().getTextureCache().addImageAsync("x.png", game);  // @texture
});
attempt("widget", function () {
    new lkui.Button().addTouchEventListener("touched");  // @widget
});
attempt("audio", function () {
    jsb.AudioEngine.setFinishCallback(1, game);  // @audio
});
attempt("updater", function () {
    jsb.AssetsUpdateMgr.create(done, done, game);  // @updater
});
"""

# Label -> (error name, message).
EXPECTED = {
    "armature3": ("TypeError", "ArmatureDataManager.addArmatureFileInfoAsync: argument 2 must be a function or null"),
    "armature5": ("TypeError", "ArmatureDataManager.addArmatureFileInfoAsync: argument 4 must be a function or null"),
    "movement": ("TypeError", "ArmatureAnimation.setMovementEventCallFunc: argument 1 must be a function or null"),
    "frame": ("TypeError", "ArmatureAnimation.setFrameEventCallFunc: argument 1 must be a function or null"),
    "callFunc": ("TypeError", "CallFunc.create: argument 1 must be a function or null"),
    "custom": ("TypeError", "EventListenerCustom.create: argument 2 must be a function or null"),
    "dispatcher": ("TypeError", "EventDispatcher.addCustomListener: argument 2 must be a function or null"),
    "acceleration": ("TypeError", "EventListenerAcceleration.create: argument 1 must be a function or null"),
    "xhr": ("TypeError", "XMLHttpRequest.onload must be a function or null"),
    "table": ("TypeError", "TableView.create: argument 1 must be an object or null"),
    "dataSource": ("TypeError", "TableView.setDataSource: argument 1 must be an object or null"),
    "delegate": ("TypeError", "TableView.setDelegate: argument 1 must be an object or null"),
    "remoteImage": ("TypeError", "jsb.loadRemoteImg: argument 2 must be a function or null"),
    "control": ("TypeError", "Control.addTargetWithActionForControlEvents: argument 2 must be a function"),
    # Generated bindings keep the binding convention's text, which names the
    # binding.
    "texture": ("Error", "js_lark_TextureCache_addImageAsync : Error processing arguments"),
    "widget": ("Error", "js_lark_ui_Widget_addTouchEventListener : Error processing arguments"),
    "audio": ("Error", "js_lark_audioengine_AudioEngine_setFinishCallback : Error processing arguments"),
    "updater": ("Error", "js_lark_zarel_AssetsUpdateMgr_create : Error processing arguments"),
}

# The same calls made right: each calls back.
ACCEPTED = """
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        var store = lks.ArmatureDataManager.getInstance();
        var owner = { name: "owner" };
        store.addArmatureFileInfoAsync("res/armature/hero.json", function (progress) {
            log("LOADED " + progress + " " + this.name);
        }, owner);
        var dispatcher = lk.Director.getInstance().getEventDispatcher();
        dispatcher.addEventListenerWithFixedPriority(lk.EventListenerCustom.create("ping", function () {
            log("PINGED");
        }), 1);
        dispatcher.dispatchCustomEvent("ping");
        this.runAction(lk.CallFunc.create(function (node, data) { log("CALLED " + data); }, this, "back"));
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""

# The first mistake made in a frame's update, not caught by the game.
IN_UPDATE = """
var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        frames++;
        if (frames === 3) {
            var store = lks.ArmatureDataManager.getInstance();
            store.addArmatureFileInfoAsync("res/armature/hero.json", this, function () { log("NEVER"); });
            log("AFTER THE CALL");
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""


def game(work, demo, name, main_js):
    folder = os.path.join(work, name)
    write(os.path.join(folder, "main.js"), main_js)
    shutil.copytree(os.path.join(demo, "res", "armature"), os.path.join(folder, "res", "armature"))
    return folder


def check_refused_where_called(pelu, demo, work):
    folder = game(work, demo, "refused", REFUSED)
    status, out = run(pelu, "--headless", "--frames", "3", "--resources", folder)
    check(status == 0, f"a game catching the refusals exits {status}: {out[-800:]}")
    lines = tagged_lines(REFUSED)
    for label, (name, message) in EXPECTED.items():
        seen = [line for line in out.splitlines() if line.startswith(f"REFUSED {label}|")]
        check("ACCEPTED " + label not in out, f"{label}: the call was accepted")
        if not seen:
            check(False, f"{label}: no script error from the call")
            continue
        want = f"REFUSED {label}|{name}|{message}|main.js|{lines[label]}"
        check(seen[0] == want, f"{label}: {seen[0]!r}, not {want!r}")
    check("<no file>" not in out and "is not a function" not in out, f"a callback failed later: {out[-800:]}")


def check_uncaught_in_update(pelu, demo, work):
    folder = game(work, demo, "in-update", IN_UPDATE)
    line = IN_UPDATE.split("\n").index(
        '            store.addArmatureFileInfoAsync("res/armature/hero.json", this, function () { log("NEVER"); });') + 1
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "30", "--fail-on-script-error",
                      "--resources", folder)
    check(status == 1, f"the wrong call under --fail-on-script-error exits {status}: {out[-800:]}")
    check(f"main.js:{line}:" in out and "addArmatureFileInfoAsync: argument 2 must be a function" in out,
          f"the report does not name main.js:{line} and the function: {out[-800:]}")
    check("at update@" in out, f"the report has no script stack: {out[-800:]}")
    tail = last_line(out)
    check(tail.startswith("pelu: stopped at the first uncaught script error") and "addArmatureFileInfoAsync" in tail,
          f"the last line does not name the error: {tail!r}")
    check("AFTER THE CALL" not in out and "NEVER" not in out, f"the update went on past the call: {out[-800:]}")
    check("<no file>" not in out, f"an error was reported from no place: {out[-800:]}")

    # Without the option the game goes on and the error is still told where.
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "30", "--resources", folder)
    check(status == 0, f"the wrong call without --fail-on-script-error exits {status}: {out[-800:]}")
    check(f"main.js:{line}:" in out and "<no file>" not in out, f"the report is not where the call is: {out[-800:]}")


def check_right_calls_call_back(pelu, demo, work):
    folder = game(work, demo, "accepted", ACCEPTED)
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "10", "--fail-on-script-error",
                      "--resources", folder)
    check(status == 0, f"the right calls exit {status}: {out[-800:]}")
    check("LOADED 1 owner" in out, f"the armature loader did not call back with its this-object: {out[-800:]}")
    check("PINGED" in out, f"the custom listener was not called: {out[-800:]}")
    check("CALLED back" in out, f"the call-function action was not called: {out[-800:]}")


def main():
    pelu, demo, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check_refused_where_called(pelu, demo, work)
    check_uncaught_in_update(pelu, demo, work)
    check_right_calls_call_back(pelu, demo, work)
    return report("pelu callbacks handed over in the wrong place: ok")


if __name__ == "__main__":
    sys.exit(main())
