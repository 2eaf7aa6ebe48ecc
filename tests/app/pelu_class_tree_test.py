#!/usr/bin/env python3
"""Scripts see one class tree: every class of every generated module, in a
real pelu run.

Usage: pelu_class_tree_test.py PELU_EXECUTABLE MANIFEST_DIR WORK_DIR

The class manifests the bindings generator writes beside the generated code
say, for every bound class, its script name and every public C++ base in
search order. From them alone (not from the parent the generator chose) this
test works out the prototype parent each class must have: the nearest C++
base bound by any module. A main.js run by pelu then checks, for every class:

- its prototype's parent is that base's prototype (or Object.prototype);
- a node class is `instanceof lk.Node`, and an object of it takes
  `setContentSize(w, h)`, `setAnchorPoint(x, y)`, `convertToWorldSpace()`,
  moves with `runAction` and calls back through `schedule`;
- `new`, `create()` and an `extend` subclass whose ctor calls `this._super()`
  (and, for node classes, one whose init overrides skip the class's own)
  each give a working object (standing for a live native of the class) or
  refuse with a script error; `new` of a class without a constructor raises
  a TypeError naming it, which the script catches; node objects are drawn for
  a few frames (through the running scene's cameras, the default one and those
  the camera classes made; the default cameras of the scenes among the nodes
  are hidden), actions run on a node and components join one.

A crash, a sanitizer report or a missing end line fails the test, as does any
class whose check fails.
"""
import glob
import json
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, run, write  # noqa: E402

HARNESS = r"""
var CLASSES = __CLASSES__;
var HAND_WRITTEN_CONSTRUCTORS = __HAND_WRITTEN_CONSTRUCTORS__;
function say(text) { log("CLASSTREE " + text); }
function classOf(path) {
    var dot = path.indexOf(".");
    var ns = globalThis[path.substr(0, dot)];
    return ns ? ns[path.substr(dot + 1)] : undefined;
}
function nameOf(proto) {
    if (proto === null) return "null";
    if (proto === Object.prototype) return "Object.prototype";
    return proto.hasOwnProperty("_className") ? proto._className : "an unnamed prototype";
}
function errorText(e) { return String(e && e.message !== undefined ? e.message : e).split("\n")[0]; }

var NODE_FUNCTIONS = ["runAction", "stopAction", "schedule", "scheduleOnce", "unschedule", "setContentSize",
                      "setAnchorPoint", "convertToWorldSpace", "setPosition", "retain", "release"];

// 1. Prototype chains and node functions.
CLASSES.forEach(function (c) {
    var C = classOf(c.name);
    if (typeof C !== "function") {
        say("FAIL " + c.name + " is not registered");
        return;
    }
    var expected = c.parent ? classOf(c.parent) : null;
    var expectedProto = expected ? expected.prototype : Object.prototype;
    var actual = Object.getPrototypeOf(C.prototype);
    if (actual !== expectedProto) {
        say("FAIL " + c.name + " hangs from " + nameOf(actual) + ", not from " + (c.parent || "Object.prototype"));
    }
    if (c.node) {
        if (!(C.prototype instanceof lk.Node) && C !== lk.Node) {
            say("FAIL " + c.name + " is not instanceof lk.Node");
        }
        NODE_FUNCTIONS.forEach(function (f) {
            if (typeof C.prototype[f] !== "function") say("FAIL " + c.name + " has no " + f);
        });
        if (C.prototype.setContentSize !== lk.Node.prototype.setContentSize ||
            C.prototype.setAnchorPoint !== lk.Node.prototype.setAnchorPoint ||
            C.prototype.convertToWorldSpace !== lk.Node.prototype.convertToWorldSpace) {
            say("FAIL " + c.name + " shadows the node's two-form setters or conversions");
        }
    }
});

// 2. Construction: new, create() and an extend subclass.
var made = [];
function tryMake(c, how, make) {
    var C = classOf(c.name);
    var object;
    try {
        object = make(C);
    } catch (e) {
        say("REFUSED " + c.name + " " + how + ": " + errorText(e));
        return;
    }
    if (object === null || object === undefined) {
        say("NULL " + c.name + " " + how);
        return;
    }
    if (!(object instanceof C) || !__isObjectValid(object)) {
        say("FAIL " + c.name + " " + how + " gave an object that stands for no native of the class");
        return;
    }
    made.push({c: c, how: how, object: object});
}
CLASSES.forEach(function (c) {
    var C = classOf(c.name);
    if (typeof C !== "function") return;
    if (c.concrete) {
        tryMake(c, "new", function (C) { return new C(); });
        tryMake(c, "extend", function (C) {
            var Sub = C.extend({ctor: function () { this._super(); this.madeByScript = true; }});
            var object = new Sub();
            if (object.madeByScript !== true) throw new Error("the subclass ctor did not run");
            return object;
        });
    }
    if (!c.concrete && !(c.name in HAND_WRITTEN_CONSTRUCTORS)) {
        // Refused with an error the script catches, never a stop that ends
        // the script past its `try`.
        try {
            new C();
            say("FAIL " + c.name + " was made by new without a constructor");
        } catch (e) {
            if (!(e instanceof TypeError) || errorText(e).indexOf(c.name + " cannot be made with new") < 0) {
                say("FAIL " + c.name + " refused new with " + errorText(e));
            }
        }
    }
    if (c.create) {
        tryMake(c, "create", function (C) { return C.create(); });
    }
    if (c.concrete && c.node) {
        // A subclass whose init overrides never reach the class's own: the
        // object must still be safe to set up and draw.
        tryMake(c, "extend-skipping-init", function (C) {
            var overrides = {};
            for (var p = C.prototype; p && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
                Object.getOwnPropertyNames(p).forEach(function (key) {
                    if (/^init/.test(key)) overrides[key] = function () { return true; };
                });
            }
            return new (C.extend(overrides))();
        });
    }
});

// 3. Node objects: the two-form setters, actions and schedules, then drawn.
var scene = new lk.Scene();
var nodes = [];
made.forEach(function (m) {
    if (!m.c.node) return;
    var o = m.object, label = m.c.name + " " + m.how;
    try {
        o.setContentSize(40, 30);
        var size = o.getContentSize();
        if (Math.abs(size.width - 40) > 0.01 || Math.abs(size.height - 30) > 0.01) {
            // Some nodes size themselves (labels, widgets that ignore a set size): the call must still take
            // two numbers, which it did.
            say("SIZE " + label + " keeps " + JSON.stringify(size));
        }
        o.setAnchorPoint(0, 0);
        var anchor = o.getAnchorPoint();
        if (Math.abs(anchor.x) > 0.01 || Math.abs(anchor.y) > 0.01) say("ANCHOR " + label + " keeps " + JSON.stringify(anchor));
        o.setPosition(10, 20);
        var world = o.convertToWorldSpace();
        if (typeof world.x !== "number" || typeof world.y !== "number") say("FAIL " + label + " convertToWorldSpace() gave " + JSON.stringify(world));
        var entry = {label: label, object: o, ticks: 0, x0: o.getPositionX()};
        o.schedule(function () { entry.ticks++; }, 0);
        o.runAction(lk.MoveBy.create(0.05, {x: 8, y: 0}));
        scene.addChild(o);
        // A scene drawn as a node brings its default camera into the running scene's list, and each such
        // camera draws the whole tree again every frame: a hundred scene classes made the run cost minutes
        // of software rasterising. The scene itself is still drawn, by the running scene's camera.
        var ownCamera = o instanceof lk.Scene ? o.getDefaultCamera() : null;
        if (ownCamera) ownCamera.setVisible(false);
        nodes.push(entry);
    } catch (e) {
        say("FAIL " + label + " threw " + errorText(e));
    }
});

// Actions run on a node of their own, components join one: what a game does
// with them right after making them.
var stage = new lk.Node();
scene.addChild(stage);
made.forEach(function (m) {
    var o = m.object, label = m.c.name + " " + m.how;
    try {
        if (o instanceof lk.Action) {
            var target = new lk.Node();
            stage.addChild(target);
            target.runAction(o);
        } else if (o instanceof lk.Component) {
            var owner = new lk.Node();
            stage.addChild(owner);
            owner.addComponent(o);
        }
    } catch (e) {
        say("REFUSED " + label + " in use: " + errorText(e));
    }
});

var frames = 0;
var Checker = lk.Node.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        frames++;
        if (frames !== 8) return;
        nodes.forEach(function (n) {
            if (!__isObjectValid(n.object)) { say("FAIL " + n.label + " died while drawn"); return; }
            if (n.ticks < 2) say("FAIL " + n.label + " schedule ran " + n.ticks + " times");
            var moved = n.object.getPositionX() - n.x0;
            if (Math.abs(moved - 8) > 0.01) say("FAIL " + n.label + " runAction moved it by " + moved);
        });
        say("DONE " + CLASSES.length + " classes, " + made.length + " objects, " + nodes.length + " nodes drawn");
    }
});
scene.addChild(new Checker());
lk.Director.getInstance().runWithScene(scene);
"""


# Classes a hand-written registration gives a constructor of its own where
# the generated one has none.
HAND_WRITTEN_CONSTRUCTORS = {
    "lk.EventKeyboard": "the core registration's (keyCode, isPressed)",
}

# Classes whose `create()` gives null (with a log line naming what is
# missing) until the game supplies a resource.
CREATE_NEEDS_RESOURCES = {
    "lk.ControlColourPicker": "its sprite sheet",
}


def expected_parents(manifests):
    """{qualified class: (script path, parent script path or None, facts)}
    with the parent worked out from the C++ bases alone."""
    classes = {}
    for manifest in manifests:
        for cls, entry in manifest["classes"].items():
            classes.setdefault(cls, entry)
    out = {}
    for cls, entry in classes.items():
        parent = next((b for b in entry["bases"] if b in classes), None)
        path = lambda name: "%s.%s" % (classes[name]["namespace"], classes[name]["script"])  # noqa: E731
        out[cls] = {"name": path(cls), "parent": path(parent) if parent else None, "node": entry["node"],
                    "concrete": entry["concrete"], "create": "create" in entry["statics"]}
    return out


def main():
    pelu, manifest_dir, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    manifests = []
    for path in sorted(glob.glob(os.path.join(manifest_dir, "*_classes.json"))):
        with open(path, encoding="utf-8") as f:
            manifests.append(json.load(f))
    check(len(manifests) >= 8, "expected the manifests of 8 modules in %s, found %d" % (manifest_dir, len(manifests)))
    classes = sorted(expected_parents(manifests).values(), key=lambda c: c["name"])
    game = os.path.join(work, "game")
    write(os.path.join(game, "main.js"), HARNESS.replace("__CLASSES__", json.dumps(classes)).replace(
        "__HAND_WRITTEN_CONSTRUCTORS__", json.dumps(HAND_WRITTEN_CONSTRUCTORS)))
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "12", "--resources", game, timeout=600)
    lines = [line[len("CLASSTREE "):] for line in out.splitlines() if line.startswith("CLASSTREE ")]
    for line in lines:
        if line.startswith("FAIL") or (line.startswith("NULL") and line.split()[1] not in CREATE_NEEDS_RESOURCES):
            check(False, line)
    check(status == 0, "pelu exited %d: %s" % (status, out[-3000:]))
    check(any(line.startswith("DONE") for line in lines), "the run did not reach its end: %s" % out[-3000:])
    check("ERROR: AddressSanitizer" not in out and "runtime error:" not in out, "a sanitizer report: %s" % out[-3000:])
    refused = [line for line in lines if line.startswith("REFUSED")]
    done = [line for line in lines if line.startswith("DONE")]
    return report("ok: %s; %d constructions refused with a script error" % (done[0] if done else "", len(refused)))


if __name__ == "__main__":
    sys.exit(main())
