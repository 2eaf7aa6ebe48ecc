#!/usr/bin/env python3
"""lk.ActionTween as a game uses it: a tween run on a node hands its value
and key to the node's own updateTweenAction, written in script.

Usage: pelu_action_tween_test.py PELU_EXECUTABLE WORK_DIR

A main.js run headless at a fixed step runs tweens on: an `extend` subclass
of lk.Node with an updateTweenAction method (every frame's value, rising to
exactly the end value); a plain lk.Node given the method as a property, the
tween inside a sequence after a delay; a reversed tween; an lk.ScrollView,
which takes its zoom natively, and a script subclass of it whose override
sees each value and hands it on to the native one with this._super. A node
without the method gets nothing, and its tween is told of in one log line.
A throw in updateTweenAction is reported with its line and the tween goes on.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, game, report, tagged_lines  # noqa: E402

MAIN_JS = """var scene = new lk.Scene();
lk.Director.getInstance().runWithScene(scene);
var Meter = lk.Node.extend({
    ctor: function () { this._super(); this.values = []; },
    updateTweenAction: function (value, key) { this.values.push(key + "=" + value.toFixed(3)); }
});
var meter = new Meter();
scene.addChild(meter);
meter.runAction(lk.ActionTween.create(0.5, "fill", 0, 100));
var plain = new lk.Node();
scene.addChild(plain);
plain.seen = [];
plain.updateTweenAction = function (value, key) { this.seen.push(key + "=" + value.toFixed(3)); };
plain.runAction(lk.Sequence.create(lk.DelayTime.create(0.1), lk.ActionTween.create(0.2, "alpha", 1, 0)));
var backwards = new Meter();
scene.addChild(backwards);
backwards.runAction(lk.ActionTween.create(0.2, "level", 10, 20).reverse());
var view = new lk.ScrollView();
view.setMaxScale(4);
scene.addChild(view);
view.runAction(lk.ActionTween.create(0.2, "zoomScale", 1, 2));
var OwnView = lk.ScrollView.extend({
    updateTweenAction: function (value, key) { this.last = key + "=" + value.toFixed(3); this._super(value, key); }
});
var ownView = new OwnView();
ownView.setMaxScale(4);
scene.addChild(ownView);
ownView.runAction(lk.ActionTween.create(0.2, "zoomScale", 1, 3));
var deaf = new lk.Node();
scene.addChild(deaf);
deaf.runAction(lk.ActionTween.create(0.2, "nothing", 0, 1));
var Thrower = lk.Node.extend({
    updateTweenAction: function (value) {
        this.calls = (this.calls || 0) + 1;
        if (this.calls === 2) { throw new Error("tween throw"); }  // @throw
    }
});
var thrower = new Thrower();
scene.addChild(thrower);
thrower.runAction(lk.ActionTween.create(0.2, "t", 0, 1));
scene.scheduleOnce(function () {
    log("METER " + meter.values.length + " " + meter.values[0] + " " + meter.values[meter.values.length - 1]);
    var rising = meter.values.every(function (v, i) {
        return i === 0 || parseFloat(v.split("=")[1]) >= parseFloat(meter.values[i - 1].split("=")[1]);
    });
    log("RISING " + rising);
    log("PLAIN " + plain.seen.length + " " + plain.seen[plain.seen.length - 1]);
    log("BACKWARDS " + backwards.values[0] + " " + backwards.values[backwards.values.length - 1]);
    log("VIEW " + view.getZoomScale());
    log("OWN VIEW " + ownView.last + " " + ownView.getZoomScale());
    log("THROWER " + thrower.calls);
}, 1.0);
"""


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    folder = game(work, "tween", {"main.js": MAIN_JS})
    main_js = os.path.join(folder, "main.js")
    status, out = bounded_run(pelu, "--headless", "--fixed-step", "--frames", "90", "--resources", folder)
    check(status == 0, f"the run exits {status}: {out[-1500:]}")
    meter = re.search(r"^METER (\d+) (\S+) (\S+)$", out, re.M)
    check(meter is not None and int(meter.group(1)) >= 25 and meter.group(3) == "fill=100.000",
          f"the node subclass did not get the tween's values: {meter.group(0) if meter else out[-1500:]}")
    check("RISING true" in out, "the values did not rise")
    check(re.search(r"^PLAIN (\d+) alpha=0\.000$", out, re.M) is not None,
          f"the plain node's method did not get the sequence's tween: {out[-1500:]}")
    check(re.search(r"^BACKWARDS level=20\.\d+ level=10\.000$", out, re.M) is not None,
          f"the reversed tween: {out[-1500:]}")
    check("VIEW 2" in out.splitlines(), f"the scroll view did not zoom natively: {out[-1500:]}")
    check("OWN VIEW zoomScale=3.000 3" in out.splitlines(), f"the scroll view's script override: {out[-1500:]}")
    told = [line for line in out.splitlines() if "ActionTween:" in line]
    check(len(told) == 1 and '"nothing"' in told[0], f"the node without the method: {told}")
    throw_line = tagged_lines(MAIN_JS)["throw"]
    check(any(line.startswith(f"{main_js}:{throw_line}:") and "Error: tween throw" in line for line in out.splitlines()),
          f"the throw in updateTweenAction is not reported at its line: {out[-1500:]}")
    calls = re.search(r"^THROWER (\d+)$", out, re.M)
    check(calls is not None and int(calls.group(1)) > 2, f"the tween stopped at the throw: {out[-1500:]}")
    return report("lk.ActionTween reaches a script's updateTweenAction: ok")


if __name__ == "__main__":
    sys.exit(main())
