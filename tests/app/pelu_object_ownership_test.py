#!/usr/bin/env python3
"""pelu for the people who make games with it: an object a script hands to
the engine and then lets go is never used freed, and no tree a script builds
makes the engine loop or run out of stack.

Usage: pelu_object_ownership_test.py PELU_EXECUTABLE WORK_DIR

Each case is a main.js of its own, run headless (a sanitizer build reports
any use of freed memory and ends the run):

- setters that keep an object: each is given one the script then lets go;
  frames later its getter runs and the engine uses what it kept: an action
  started or given a target by hand and stepped by the script (it holds its
  targets), a builder animation manager's owner (a node owner is watched: one
  that died is no owner), and the plumbing the engine sets itself (a child's
  parent, a sprite's or particle system's batch node and atlas, a
  component's owner, the studio armature's links), refused with one line
  naming what sets it;
- parent cycles (a node made its own parent or its ancestor's child, a
  two-node cycle) refused, then `convertToWorldSpace` and a few frames;
- a chain of 60,000 nodes added to the running scene, and one of 40,000 built
  off the tree then added: refused past the deepest tree the engine allows
  (10,240 levels), the deepest allowed one entered, visited,
  converted and dropped.

Checks: every run ends with status 0 and no sanitizer report, and the
script's RESULT lines show what the engine kept.
"""
import concurrent.futures
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, game, report, run  # noqa: E402

COMMON_JS = """
var director = lk.Director.getInstance();
var scene = new lk.Scene();
director.runWithScene(scene);
// Takes the freed blocks, as a game's next allocations would.
function churn() {
    var strings = [];
    for (var i = 0; i < 64; i++) strings.push(new Array(681).join(String.fromCharCode(97 + i % 26)));
    for (var j = 0; j < 32; j++) new lk.Node();
    return strings.length;
}
// Runs `step` after a few frames: what main.js made and let go is gone then.
function later(step) {
    scene.scheduleOnce(function () { churn(); scene.scheduleOnce(function () { step(); churn(); }, 0.05); }, 0.1);
}
function result(line) { log("RESULT " + line); }
"""

# An action given its target by hand and stepped by the game: it holds the
# node the script let go.
ACTION_BY_HAND = COMMON_JS + """
var action = lk.MoveBy.create(1, lk.p(100, 0));
action.retain();
action.startWithTarget(new lk.Node());
var other = lk.MoveBy.create(1, lk.p(0, 50));
other.retain();
other.setTarget(new lk.Node());
other.setOriginalTarget(new lk.Node());
later(function () {
    action.step(0);
    action.step(0.5);
    var target = action.getTarget();
    other.startWithTarget(other.getTarget());
    other.step(0);
    other.step(1);
    result("byHand: x=" + Math.round(target.getPositionX()) + " original=" + (action.getOriginalTarget() === target) +
           " other=" + Math.round(other.getTarget().getPositionY()) +
           " otherOriginal=" + (other.getOriginalTarget() !== null));
    action.stop();
    result("stopped: " + (action.getTarget() === null));
    action.release();
    other.release();
});
"""

# The plumbing the engine sets itself: refused, and nothing kept.
PLUMBING = COMMON_JS + """
var child = new lk.Node();
child.retain();
child.setParent(new lk.Node());
var texture = new lk.Texture2D();
var sprite = new lk.Sprite();
sprite.retain();
sprite.setBatchNode(new lk.SpriteBatchNode());
sprite.setTextureAtlas(new lk.TextureAtlas());
var particles = lk.ParticleSystemQuad.createWithTotalParticles(4);
particles.retain();
particles.setBatchNode(new lk.ParticleBatchNode());
var component = new lk.Component();
component.retain();
component.setOwner(new lk.Node());
scene.addChild(sprite);
scene.addChild(particles);
later(function () {
    result("plumbing: parent=" + (child.getParent() === null) + " batch=" + (sprite.getBatchNode() === null) +
           " particlesBatch=" + (particles.getBatchNode() === null) + " owner=" + (component.getOwner() === null) +
           " world=" + Math.round(child.convertToWorldSpace(lk.p(3, 4)).x));
    child.release();
    sprite.release();
    particles.release();
    component.release();
});
"""

STUDIO = COMMON_JS + """
var bone = lks.Bone.create("bone");
bone.retain();
bone.setArmature(lks.Armature.create());
bone.setParentBone(lks.Bone.create("parent"));
var armature = lks.Armature.create();
armature.retain();
armature.setParentBone(lks.Bone.create("other"));
armature.setBatchNode(lks.BatchNode.create());
var frame = lks.AlphaFrame.create();
frame.retain();
frame.setTimeline(lks.Timeline.create());
var timeline = lks.Timeline.create();
timeline.retain();
timeline.setActionTimeline(lks.ActionTimeline.create());
var skin = lks.Skin.create();
skin.retain();
skin.setBone(lks.Bone.create("skin"));
var detector = lks.ColliderDetector.create();
detector.retain();
detector.setBone(lks.Bone.create("detector"));
var tween = bone.getTween();
tween.retain();
tween.setAnimation(lks.Armature.create().getAnimation());
var made = lks.ArmatureAnimation.create(lks.Armature.create());
var manager = new lk.BuilderAnimationManager();
manager.retain();
manager.setOwner(new lk.Node());
later(function () {
    result("studio: armature=" + (bone.getArmature() === null) + " parentBone=" + (bone.getParentBone() === null) +
           " armatureParent=" + (armature.getParentBone() === null) +
           " armatureBatch=" + (armature.getBatchNode() === null) + " timeline=" + (frame.getTimeline() === null) +
           " actionTimeline=" + (timeline.getActionTimeline() === null) + " skinBone=" + (skin.getBone() === null) +
           " detectorBone=" + (detector.getBone() === null) + " animation=" + (tween.getAnimation() === null) +
           " owner=" + (manager.getOwner() === null) + " made=" + (made === undefined));
    [bone, armature, frame, timeline, skin, detector, tween, manager].forEach(function (o) { o.release(); });
});
"""

# Cycles: refused with one line each; the transform walks still end.
CYCLES = COMMON_JS + """
var a = new lk.Node();
var b = new lk.Node();
var c = new lk.Node();
a.setPosition(1, 2);
a.setParent(a);
a.addChild(a);
a.addChild(b);
b.setParent(a);
b.addChild(a);
b.addChild(c);
c.addChild(a);
scene.addChild(a);
var world = c.convertToWorldSpace(lk.p(0, 0));
result("cycles: a=" + (a.getParent() === scene) + " b=" + (b.getParent() === a) + " c=" + (c.getParent() === b) +
       " world=" + world.x + "," + world.y);
later(function () { result("cycles later: " + c.convertToNodeSpace(lk.p(5, 5)).x); });
"""


# A chain of `count` nodes: each new one the child of the last that was
# taken (a refused one starts a chain of its own, off the tree).
def chain_js(count, attach_first):
    build = """
var top = new lk.Node();
%s
var bottom = top;
var levels = 1;
var onTop = true;
for (var i = 1; i < %d; i++) {
    var next = new lk.Node();
    bottom.addChild(next);
    // Past the first refusal the chain goes on off the tree.
    if (next.getParent() !== bottom) onTop = false;
    else if (onTop) levels++;
    bottom = next;
}
%s
""" % ("scene.addChild(top);" if attach_first else "", count, "" if attach_first else "scene.addChild(top);")
    return COMMON_JS + build + """
var deepest = top;
while (deepest.getChildrenCount() > 0) deepest = deepest.getChildren()[0];
var depth = 0;
for (var n = deepest; n !== null; n = n.getParent()) depth++;
result("chain: levels=" + levels + " attached=" + (top.getParent() === scene) + " depth=" + depth +
       " running=" + deepest.isRunning() + " world=" + Math.round(deepest.convertToWorldSpace(lk.p(7, 0)).x));
later(function () {
    // A chain that could not join the scene was let go at the first frame's end.
    var alive = __isObjectValid(top);
    result("chain later: alive=" + alive + (alive ? " running=" + deepest.isRunning() : ""));
    if (alive) top.removeFromParent();
});
"""


CASES = {
    "action_by_hand": (ACTION_BY_HAND, ["byHand: x=50 original=true other=50 otherOriginal=true", "stopped: true"],
                       []),
    "plumbing": (PLUMBING, ["plumbing: parent=true batch=true particlesBatch=true owner=true world=3"],
                 ["lk.Node.setParent: refused from script", "lk.Sprite.setBatchNode: refused from script",
                  "lk.Sprite.setTextureAtlas: refused from script",
                  "lk.ParticleSystem.setBatchNode: refused from script",
                  "lk.Component.setOwner: refused from script"]),
    "studio": (STUDIO, ["studio: armature=true parentBone=true armatureParent=true armatureBatch=true timeline=true "
                        "actionTimeline=true skinBone=true detectorBone=true animation=true owner=true made=true"],
               ["lks.Bone.setArmature: refused from script", "lks.Bone.setParentBone: refused from script",
                "lks.Armature.setParentBone: refused from script", "lks.Armature.setBatchNode: refused from script",
                "setTimeline: refused from script", "lks.Timeline.setActionTimeline: refused from script",
                "lks.Skin.setBone: refused from script", "lks.ColliderDetector.setBone: refused from script",
                "lks.Tween.setAnimation: refused from script", "lks.ArmatureAnimation.create: refused from script"]),
    "cycles": (CYCLES, ["cycles: a=true b=true c=true world=1,2", "cycles later: 4"],
               ["Node::addChild: a node cannot be added to itself or below itself"]),
    # Added to the scene as it grows (it runs from the first frame): the deepest
    # allowed level enters.
    "chain_60000_running": (chain_js(60000, True),
                            ["chain: levels=10239 attached=true depth=10240 running=false world=7",
                             "chain later: alive=true running=true"],
                            ["a tree holds at most 10240 levels"]),
    # Built off the tree, then added: the whole chain is too deep to join.
    "chain_40000_built": (chain_js(40000, False),
                          ["chain: levels=10240 attached=false depth=10240 running=false world=7",
                           "chain later: alive=false"],
                          ["a tree holds at most 10240 levels"]),
}


def run_case(pelu, work, name):
    main_js = CASES[name][0]
    folder = game(work, name, {"main.js": main_js})
    args = ["--headless", "--fixed-step", "--resources", folder, "--frames", "30"]
    if name.startswith("chain"):
        # Building the deepest chains walks up to 10,240 ancestors an
        # adoption: seconds in a Release build, more under the sanitizers.
        args += ["--script-time-limit", "600"]
    status, out = run(pelu, *args, timeout=900, env=dict(os.environ, ALSOFT_DRIVERS="null"))
    return name, status, out


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda name: run_case(pelu, work, name), CASES))
    for name, status, out in results:
        _, expected, logged = CASES[name]
        seen = [line.split("RESULT ", 1)[1].strip() for line in out.splitlines() if "RESULT " in line]
        ok = status == 0 and "Sanitizer" not in out and "runtime error" not in out
        check(ok, f"{name}: pelu exits {status}\n{out[-3000:]}")
        for line in expected:
            check(line in seen, f"{name}: expected RESULT {line!r}, saw {seen}")
        for fragment in logged:
            check(fragment in out, f"{name}: expected a log line holding {fragment!r}\n{out[-2000:]}")
    return report("pelu object ownership: ok")


if __name__ == "__main__":
    sys.exit(main())
