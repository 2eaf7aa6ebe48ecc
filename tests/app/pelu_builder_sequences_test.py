#!/usr/bin/env python3
"""A game that replaces a builder document's sequences while one of them
runs: the running sequence plays to its end and completes as before.

Usage: pelu_builder_sequences_test.py PELU_EXECUTABLE WORK_DIR

main.js reads a document (written by the project's own builder writer) of
one node turned by a one-keyframe-step sequence with a callback channel,
starts the sequence, hands the manager an empty sequence list and lets the
frame's autorelease pool take the old one. Frames later it asks for the
running sequence's name, and the completion callback names the sequence
that completed. Each run is bounded in time; under the sanitizers a
sequence freed under the run ends the run.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))

from builder_descriptions import keyframes, tag  # noqa: E402
from builder_files import DEGREES, document, node  # noqa: E402
from pelu_checks import bounded_run, check, report, write  # noqa: E402

RUN_TIMEOUT = 90

MAIN_JS = """var director = lk.Director.getInstance();
var root = lk._Reader.create().load("spin");
var manager = root.getUserObject();
var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        ++frames;
        if (frames === 1) {
            manager.runAnimationsForSequenceNamed("spin");
            manager.setSequences([]);
            log("REPLACED running " + manager.getRunningSequenceName());
        } else if (frames === 4) {
            log("LATER running " + manager.getRunningSequenceName());
        }
    }
});
var game = new Game();
game.addChild(root);
manager.setCompletedAnimationCallback(game, function () {
    log("COMPLETED " + manager.getLastCompletedSequenceName() + " running " + manager.getRunningSequenceName());
});
director.runWithScene(game);
"""


def spin_document():
    turned = node("LKNode", [tag(2), (DEGREES, "rotation", 0)],
                  animated={0: [keyframes("rotation", DEGREES, (0, 0), (0.25, 90))]})
    return document({"sequences": [{"duration": 0.25, "name": "spin", "id": 0,
                                    "callbacks": [(0, "onSpin", 1), (0.2, "onSpun", 2)]}],
                     "root": node("LKNode", [tag(1)], [turned])})


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    folder = os.path.join(work, "game")
    write(os.path.join(folder, "main.js"), MAIN_JS)
    with open(os.path.join(folder, "spin.lkbi"), "wb") as f:
        f.write(spin_document())
    status, out = bounded_run(pelu, "--headless", "--fixed-step", "--resources", folder, "--frames", "40",
                              "--fail-on-script-error", timeout=RUN_TIMEOUT)
    check(status == 0, f"the run exits {status}: {out[-1500:]}")
    for line in ("REPLACED running spin", "LATER running spin", "COMPLETED spin running null"):
        check(line in out.splitlines(), f"{line!r} missing: {out[-1500:]}")
    return report("a builder sequence replaced while it runs plays to its end: ok")


if __name__ == "__main__":
    sys.exit(main())
