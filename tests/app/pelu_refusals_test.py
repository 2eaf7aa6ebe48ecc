#!/usr/bin/env python3
"""pelu for the people who make games with it: a call the engine refuses is
an error the script can catch at its own line, never a stop that ends the
script past its `try`.

Usage: pelu_refusals_test.py PELU_EXECUTABLE WORK_DIR

A native that fails without raising an error is taken by the script engine
for an uncatchable stop: the whole main.js (or the whole callback) ends
there, `try` or not. Checks: `new` of classes scripts cannot construct
(lk.NavMesh, lk.Physics3DWorld, lk.Director, lk.FileUtils, jsb.AudioEngine
of another module, and the global TrackEntry a hand-written registration
makes) raises a TypeError naming the class, at the line of the `new`, with
the binding's log line, and main.js goes on; so do the hand-written
functions that used to fail without a word (a frame's easing parameters, a
contour's vertices, a texture's contours, the builder reader's load and
loadScene, the builder animation manager's callback). Without `try`, the
same `new` in a frame's update is reported with main.js and its line, the
next frames still run scripts, and the run ends with status 0.
"""
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import ATTEMPT_JS, check, report, run, tagged_lines, write  # noqa: E402

# Each refused call on a line of its own, tagged "// @label"; the test finds
# the line by the tag. `message` is what the error must say.
REFUSED = ATTEMPT_JS + """
attempt("navMesh", function () {
    new lk.NavMesh();  // @navMesh
});
attempt("physics3d", function () {
    new lk.Physics3DWorld(lk.size(1, 1));  // @physics3d
});
attempt("director", function () {
    new lk.Director();  // @director
});
attempt("fileUtils", function () {
    new lk.FileUtils();  // @fileUtils
});
attempt("audioEngine", function () {
    new jsb.AudioEngine();  // @audioEngine
});
attempt("trackEntry", function () {
    new TrackEntry();  // @trackEntry
});
attempt("calledPlain", function () {
    lk.NavMesh();  // @calledPlain
});
attempt("easing", function () {
    new lks.RotationFrame().setEasingParams(0.5);  // @easing
});
attempt("vertices", function () {
    new lks.ContourData().vertextList = "0,0";  // @vertices
});
attempt("contours", function () {
    new lks.TextureData().contourDataList = 3;  // @contours
});
attempt("readerLoad", function () {
    new lk._Reader().load();  // @readerLoad
});
attempt("readerLoadScene", function () {
    lk._Reader.loadScene.call(new lk._Reader(), "a.lkbi", null, lk.size(1, 1), 4);  // @readerLoadScene
});
attempt("animationCallback", function () {
    new lk.BuilderAnimationManager().setCompletedAnimationCallback();  // @animationCallback
});
log("MAIN WENT ON");

var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        frames++;
        if (frames === 3) {
            log("UNCAUGHT FRAME");
            new lk.NavMesh();  // @uncaught
            log("AFTER UNCAUGHT");
        } else if (frames > 3) {
            log("LATER FRAME " + frames);
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""

# label: (error name, message, binding named in the log line or None).
EXPECTED = {
    "navMesh": ("TypeError", "js_lark_NavMesh_constructor : lk.NavMesh cannot be made with new",
                "js_lark_NavMesh_constructor"),
    "physics3d": ("TypeError", "js_lark_Physics3DWorld_constructor : lk.Physics3DWorld cannot be made with new",
                  "js_lark_Physics3DWorld_constructor"),
    "director": ("TypeError", "js_lark_Director_constructor : lk.Director cannot be made with new",
                 "js_lark_Director_constructor"),
    "fileUtils": ("TypeError", "js_lark_FileUtils_constructor : lk.FileUtils cannot be made with new",
                  "js_lark_FileUtils_constructor"),
    "audioEngine": ("TypeError",
                    "js_lark_audioengine_AudioEngine_constructor : jsb.AudioEngine cannot be made with new",
                    "js_lark_audioengine_AudioEngine_constructor"),
    "trackEntry": ("TypeError", "jsb_abstract_constructor : TrackEntry cannot be made with new",
                   "jsb_abstract_constructor"),
    "calledPlain": ("TypeError", "js_lark_NavMesh_constructor : lk.NavMesh cannot be made with new",
                    "js_lark_NavMesh_constructor"),
    "easing": ("Error", "js_lark_studio_Frame_setEasingParams : Error processing arguments",
               "js_lark_studio_Frame_setEasingParams"),
    "vertices": ("Error", "js_set_ContourData_vertexList : Error processing arguments",
                 "js_set_ContourData_vertexList"),
    "contours": ("Error", "js_set_TextureData_contourDataList : Error processing arguments",
                 "js_set_TextureData_contourDataList"),
    "readerLoad": ("Error", "wrong number of arguments: 0, was expecting 1", None),
    "readerLoadScene": ("Error", "wrong number of arguments: 4, was expecting 1", None),
    "animationCallback": ("Error", "wrong number of arguments: 0, was expecting 1", None),
}


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    write(os.path.join(game, "main.js"), REFUSED)
    lines = tagged_lines(REFUSED)

    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "8", "--resources", game, timeout=120)
    check(status == 0, f"the run exits {status}: {out[-800:]}")
    check("MAIN WENT ON" in out, f"main.js ended at a refused call: {out[-800:]}")
    refused = {}
    for line in out.splitlines():
        if line.startswith("REFUSED ") or line.startswith("ACCEPTED "):
            fields = line.split(" ", 1)[1].split("|")
            refused[fields[0]] = fields[1:] if line.startswith("REFUSED ") else None
    for label, (name, message, binding) in EXPECTED.items():
        got = refused.get(label, "missing")
        check(got == [name, message, "main.js", str(lines[label])],
              f"{label}: refused as {got}, not as {[name, message, 'main.js', str(lines[label])]}")
        if binding is not None:
            check(re.search(r"jsb: ERROR: File \S+: Line: \d+, Function: " + binding + r"\n" + re.escape(message),
                            out) is not None, f"{label}: no binding log line naming {binding}")

    # Uncaught: reported at the game's line, and the next frames run scripts.
    check("UNCAUGHT FRAME" in out and "AFTER UNCAUGHT" not in out, "the uncaught refusal did not end its update")
    reported = [line for line in out.splitlines()
                if f"main.js:{lines['uncaught']}:" in line and "lk.NavMesh cannot be made with new" in line]
    check(len(reported) == 1 and "TypeError" in reported[0],
          f"the uncaught refusal is not reported once at main.js:{lines['uncaught']}: {reported}")
    check("LATER FRAME 5" in out, f"no script ran in a later frame: {out[-800:]}")
    check("was not found" not in out, "a found main.js was reported as not found")

    return report("pelu refusals are catchable errors at the game's line: ok")


if __name__ == "__main__":
    sys.exit(main())
