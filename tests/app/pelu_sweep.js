// The sweep game: every function a script can reach, called with arguments
// of every wrong kind. pelu_sweep_test.py writes main.js as the object SWEEP,
// the shared helpers (pelu_sweep_objects.js) and this file:
//
//   SWEEP.mode    "calls": the shard's classes and functions, with every
//                 kind of junk; "checks": the direct checks of calls that
//                 once crashed pelu; "ender": one call that ends the run or
//                 stops its frames (SWEEP.ender), then more calls after it.
//   SWEEP.shard, SWEEP.shards   which classes this run takes (calls mode).
//   SWEEP.enders  {label: why} of the calls no ordinary run may make.
//   SWEEP.only    when set, the one class or group the run takes (to find
//                 what crashes).
//   SWEEP.after   when set, the shard's units after this one only (to find
//                 the next crash past one).
//
// What scripts reach: every class on the namespaces lk, lkui, lks, sk and
// jsb and on the global object (a function whose prototype says
// __nativeObj), each made with `new`, `create()` or `getInstance()`, with
// its own methods, property setters and static functions; and the plain
// functions of those namespaces, of gl, sys, sys.localStorage and the
// global object. A call may throw (that is the engine refusing it); it may
// not crash pelu. Each call is logged ("SWEEP CALL <label>") before it is
// made, so the last one logged names a crash.

// Sizes past what the engine takes: a list whose length claims 2^32 - 1
// elements and holds none, a sparse one of 10^8 with its first slots
// filled, and a text of 5 x 10^8 characters (made as a rope: nothing is
// copied unless a native copies it). The engine refuses each by its size
// before it reads or copies any of it.
var HUGE_LIST = [];
HUGE_LIST.length = 4294967295;
var SPARSE_LIST = ["x", 1, {}];
SPARSE_LIST.length = 100000000;
var HUGE_TEXT = "x".repeat(500000000);

// The junk: one description of every kind of wrong argument list. Each
// kind reaches the natives another way: by count (the bindings pick an
// overload by it), as text or objects where numbers or natives belong, as
// nulls (null objects, zero numbers), as numbers past what a list, an
// enumeration or memory holds, and as lists and texts past what a native
// is given (in each place an argument of a list or text may stand, after
// a text or a number that the argument before it may need).
var JUNK = [
    {name: "nothing", args: []},
    {name: "text and object", args: ["x", {}]},
    {name: "five mixed", args: ["x", {}, [], 5, null]},
    {name: "five", args: [5]},
    {name: "object", args: [{}]},
    {name: "array", args: [[1, "a"]]},
    {name: "two nulls", args: [null, null]},
    {name: "two negatives", args: [-1, -1]},
    {name: "a billion", args: [1e9]},
    {name: "a draw of a billion", args: [0, 0, 1e9]},
    {name: "a list of 2^32 - 1", args: [HUGE_LIST], size: true},
    {name: "two lists of 2^32 - 1", args: [HUGE_LIST, HUGE_LIST], size: true},
    {name: "text and a list of 2^32 - 1", args: ["x", HUGE_LIST], size: true},
    {name: "number and a list of 2^32 - 1", args: [1, HUGE_LIST], size: true},
    {name: "a sparse list of 10^8", args: [SPARSE_LIST], size: true},
    {name: "a text of 5 x 10^8", args: [HUGE_TEXT], size: true},
    {name: "two texts of 5 x 10^8", args: [HUGE_TEXT, HUGE_TEXT], size: true},
    {name: "text and a text of 5 x 10^8", args: ["x", HUGE_TEXT], size: true},
    {name: "number and a text of 5 x 10^8", args: [1, HUGE_TEXT], size: true},
];

// Calls that stop the frames the sweep runs in, as the game asked: each is
// made with every kind of junk like any other, and the director is put
// back at once after it.
var RESTORE = {
    "lk.Director.pause": function (director) { director.resume(); },
    "lk.Director.stopAnimation": function (director) { director.startAnimation(); },
    "lk.Director.setAnimationInterval": function (director) { director.setAnimationInterval(1 / 60); },
};

// Work per frame: whole classes until this many milliseconds went, so the
// objects a class's calls share live through them, the autorelease pool
// drains between classes and no turn nears the script time limit.
var FRAME_BUDGET_MS = 200;

var FUNCTION_GROUPS = ["lk", "lkui", "lks", "sk", "jsb", "gl", "sys", "sys.localStorage", "globalThis"];

function say(text) { log("SWEEP " + text); }

function valueAt(path) {
    var value = globalThis;
    path.split(".").forEach(function (key) {
        if (key !== "globalThis") value = value !== undefined && value !== null ? value[key] : undefined;
    });
    return value;
}

function isEnder(label) {
    return Object.prototype.hasOwnProperty.call(SWEEP.enders, label);
}

function ownFunctions(object) {
    var names = [];
    Object.getOwnPropertyNames(object).forEach(function (name) {
        var d = Object.getOwnPropertyDescriptor(object, name);
        if (typeof d.value === "function") names.push(name);
    });
    return names;
}

// The calls of one class: [{label, run}], all on one object made first.
function classCalls(path, C) {
    var calls = [], holder = {object: null};
    calls.push({label: "make " + path, run: function () { holder.object = makeObject(C); }});
    var proto = C.prototype;
    Object.getOwnPropertyNames(proto).sort().forEach(function (name) {
        if (name === "constructor") return;
        var label = path + "." + name;
        if (isEnder(label)) return;
        var d = Object.getOwnPropertyDescriptor(proto, name);
        var restore = Object.prototype.hasOwnProperty.call(RESTORE, label) ? RESTORE[label] : null;
        JUNK.forEach(function (junk) {
            if (typeof d.value === "function") {
                calls.push({label: label + "(" + junk.name + ")", run: function () {
                    if (holder.object === null) return;
                    try {
                        d.value.apply(holder.object, junk.args);
                    } finally {
                        if (restore !== null) restore(holder.object);
                    }
                }});
            } else if (d.set && junk.args.length > 0) {
                calls.push({label: label + " = (" + junk.name + ")", run: function () {
                    if (holder.object !== null) d.set.call(holder.object, junk.args[0]);
                }});
            }
        });
    });
    ownFunctions(C).sort().forEach(function (name) {
        if (name === "extend") return;
        calls = calls.concat(functionCalls(path + "." + name, C, C[name]));
        calls = calls.concat(numberDomainCalls(path + "." + name, C, C[name]));
    });
    return calls.concat(domainCalls(path, C, holder));
}

// `readsThrough`: a function that reads through a list or a text it is
// given as the language says, where no engine conversion admits it first:
// a standard function of the script engine (the global object's
// configurable ones: Array.from of 2^32 - 1 slots runs for minutes) and a
// helper written in script (lk.log joins its arguments into one text). The
// sizes are not given to those; the watchdog stops such a join like any
// script that runs away.
function functionCalls(label, self, f, readsThrough) {
    if (isEnder(label)) return [];
    return JUNK.filter(function (junk) { return !(readsThrough && junk.size); }).map(function (junk) {
        return {label: label + "(" + junk.name + ")", run: function () { f.apply(self, junk.args); }};
    });
}

// The plain functions of a namespace or object: not classes, not the
// functions that make classes (`extend`).
function groupCalls(group) {
    var object = valueAt(group);
    if (object === null || (typeof object !== "object" && typeof object !== "function")) return [];
    var calls = [];
    ownFunctions(object).sort().forEach(function (name) {
        var f = object[name];
        if (isNativeClass(f) || name === "extend" || (group === "globalThis" && !isNative(f))) return;
        var readsThrough = !isNative(f) ||
                           (group === "globalThis" && Object.getOwnPropertyDescriptor(object, name).configurable);
        var label = (group === "globalThis" ? "" : group + ".") + name;
        calls = calls.concat(functionCalls(label, object, f, readsThrough));
        if (!readsThrough) calls = calls.concat(numberDomainCalls(label, object, f));
    });
    return calls;
}

// The global object's script functions are the test's own and the boot
// scripts' helpers; its native ones are the host's.
function isNative(f) {
    return /\[native code\]/.test(Function.prototype.toString.call(f));
}

// The work units of this shard: a class's calls or a group's, in a stable
// order, every shard-th one.
function shardUnits() {
    var classes = findClasses();
    var units = Object.keys(classes).sort().map(function (path) {
        return {name: path, calls: function () { return classCalls(path, classes[path]); }};
    });
    FUNCTION_GROUPS.forEach(function (group) {
        units.push({name: "functions of " + group, calls: function () { return groupCalls(group); }});
    });
    if (SWEEP.only) return units.filter(function (unit) { return unit.name === SWEEP.only; });
    units = units.filter(function (unit, i) { return i % SWEEP.shards === SWEEP.shard; });
    if (SWEEP.after) {
        // The shard's units past one (to find the next crash after it).
        var past = units.map(function (unit) { return unit.name; }).indexOf(SWEEP.after);
        units = units.slice(past + 1);
    }
    return units;
}

// Runs calls, logging each first; a throw is the engine refusing it.
var pending = null;
function runCalls(calls) {
    calls.forEach(function (call) {
        pending = call.label;
        say("CALL " + call.label);
        try {
            call.run();
        } catch (e) {}
        pending = null;
    });
    return calls.length;
}

// Frame by frame: whole units until the budget is spent. A call the
// script time limit stopped ends its frame's turn: the next frame names it.
function runUnits(units, done) {
    var next = 0, calls = 0;
    runFrames(function () {
        if (pending !== null) {
            say("STOPPED " + pending);
            pending = null;
        }
        var start = Date.now();
        while (next < units.length && Date.now() - start < FRAME_BUDGET_MS) {
            calls += runCalls(units[next++].calls());
        }
        if (next === units.length) {
            next++;
            done(calls);
        }
    });
}

// Runs update once a frame, in a scene of its own (in place of the
// running one, if any).
function runFrames(update) {
    var Frames = lk.Scene.extend({
        ctor: function () {
            this._super();
            this.scheduleUpdate();
        },
        update: update
    });
    var director = lk.Director.getInstance();
    if (director.getRunningScene() === null) {
        director.runWithScene(new Frames());
    } else {
        director.replaceScene(new Frames());
    }
}

function endRun() {
    lk.Director.getInstance().end();
}

// --- values outside their domain ----------------------------------------------------------
//
// Each argument in turn outside its domain while the others are well
// formed: -1, NaN and sizes past what the engine or the GL driver takes for
// numbers and the records made of them, null for objects. The argument
// types come from the bindings' class manifests (SWEEP.signatures:
// {script class path: {method: [[C++ argument type, ...], ...]}}); a
// well-formed value of each type stands in the other places, an object of
// the class for an object. After a class's calls its methods that take no
// argument run once more, so that a value a setter took is used (a layout
// formatted, a size drawn).

var BAD_NUMBERS = [-1, NaN, 1e9];
var NUMBER_TYPE = /^(bool|char|signed char|unsigned char|short|unsigned short|int|unsigned int|long|unsigned long|long long|unsigned long long|float|double)$/;

function bareType(type) {
    return type.replace(/^const /, "").replace(/ *[&*]$/, "").trim();
}

function record(keys, value) {
    var made = {};
    keys.forEach(function (key) { made[key] = value; });
    return made;
}

// {C++ record: [its keys, the well-formed value]}.
var RECORDS = {
    "lark::Size": [["width", "height"], {width: 1, height: 1}],
    "lark::Vec2": [["x", "y"], {x: 1, y: 1}],
    "lark::Vec3": [["x", "y", "z"], {x: 1, y: 1, z: 1}],
    "lark::Vec4": [["x", "y", "z", "w"], {x: 0, y: 0, z: 0, w: 1}],
    "lark::Quaternion": [["x", "y", "z", "w"], {x: 0, y: 0, z: 0, w: 1}],
    "lark::Rect": [["x", "y", "width", "height"], {x: 0, y: 0, width: 1, height: 1}],
    "lark::Color3B": [["r", "g", "b"], {r: 1, g: 1, b: 1}],
    "lark::Color4B": [["r", "g", "b", "a"], {r: 1, g: 1, b: 1, a: 255}],
    "lark::Color4F": [["r", "g", "b", "a"], {r: 1, g: 1, b: 1, a: 255}],
};

var madeObjects = {};
function objectOfClass(cxxClass) {
    if (!Object.prototype.hasOwnProperty.call(madeObjects, cxxClass)) {
        var path = (SWEEP.scriptClasses || {})[cxxClass];
        var C = path ? valueAt(path) : undefined;
        var made = isNativeClass(C) ? makeObject(C) : null;
        if (made !== null && typeof made.retain === "function") {
            try { made.retain(); } catch (e) {}
        }
        madeObjects[cxxClass] = made;
    }
    return madeObjects[cxxClass];
}

function isText(type) {
    return /basic_string|char \*/.test(type);
}

function wellFormed(type) {
    var bare = bareType(type);
    if (isText(type)) return "x";
    if (bare === "bool") return true;
    if (NUMBER_TYPE.test(bare)) return 1;
    if (Object.prototype.hasOwnProperty.call(RECORDS, bare)) return Object.assign({}, RECORDS[bare][1]);
    if (bare === "lark::Mat4") return [1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1];
    if (/^std::function/.test(bare)) return function () {};
    if (/^std::vector|^lark::Vector/.test(bare)) return [];
    if (/map</.test(bare)) return {};
    if (/\*$/.test(type.trim()) && (SWEEP.scriptClasses || {})[bare]) return objectOfClass(bare);
    return 0;  // an enumeration, or a type the sweep does not know
}

function badValues(type) {
    var bare = bareType(type);
    if (isText(type)) return [];
    if (bare !== "bool" && NUMBER_TYPE.test(bare)) return BAD_NUMBERS;
    if (Object.prototype.hasOwnProperty.call(RECORDS, bare)) {
        return BAD_NUMBERS.map(function (bad) { return record(RECORDS[bare][0], bad); });
    }
    if (/\*$/.test(type.trim()) && (SWEEP.scriptClasses || {})[bare]) return [null];
    return [];
}

function showValue(value) {
    if (value === null || typeof value !== "object") return String(value);
    return JSON.stringify(value).replace(/null/g, "NaN");
}

// The calls of one method's signatures with each argument in turn outside
// its domain.
function signatureCalls(label, self, f, signatures) {
    var calls = [];
    signatures.forEach(function (types) {
        types.forEach(function (type, i) {
            badValues(type).forEach(function (bad) {
                calls.push({label: label + "(argument " + (i + 1) + " " + showValue(bad) + " of " + type + ")",
                            run: function () {
                                var target = self();
                                if (target === null) return;
                                var args = types.map(wellFormed);
                                args[i] = bad;
                                f.apply(target, args);
                            }});
            });
        });
    });
    return calls;
}

function domainCalls(path, C, holder) {
    var methods = (SWEEP.signatures || {})[path] || {};
    var calls = [];
    var proto = C.prototype;
    var owner = function () { return holder.object; };
    Object.keys(methods).sort().forEach(function (name) {
        var label = path + "." + name;
        var d = Object.getOwnPropertyDescriptor(proto, name);
        if (isEnder(label) || !d || typeof d.value !== "function") return;
        var restore = Object.prototype.hasOwnProperty.call(RESTORE, label) ? RESTORE[label] : null;
        signatureCalls(label, owner, d.value, methods[name]).forEach(function (call) {
            calls.push({label: call.label, run: function () {
                try {
                    call.run();
                } finally {
                    if (restore !== null && holder.object !== null) restore(holder.object);
                }
            }});
        });
    });
    // The values taken, used.
    Object.keys(methods).sort().forEach(function (name) {
        var label = path + "." + name;
        var d = Object.getOwnPropertyDescriptor(proto, name);
        if (isEnder(label) || !d || typeof d.value !== "function" || !methods[name].some(function (types) {
            return types.length === 0;
        })) return;
        var restore = Object.prototype.hasOwnProperty.call(RESTORE, label) ? RESTORE[label] : null;
        calls.push({label: label + "() after the values", run: function () {
            if (holder.object === null) return;
            try {
                d.value.call(holder.object);
            } finally {
                if (restore !== null) restore(holder.object);
            }
        }});
    });
    return calls;
}

// A function whose argument types no manifest gives (the hand-written
// ones: gl, sys, the static functions): numbers everywhere, each in turn
// -1, NaN or past the driver's limits, up to its declared count.
function numberDomainCalls(label, self, f) {
    if (isEnder(label) || typeof f !== "function" || f.length === 0) return [];
    var types = [];
    for (var i = 0; i < f.length; ++i) types.push("int");
    return signatureCalls(label, function () { return self; }, f, [types]);
}

// --- modes ------------------------------------------------------------------------------

function sweepCalls() {
    var units = shardUnits();
    say("SHARD " + SWEEP.shard + " of " + SWEEP.shards + ": " + units.length + " classes and groups");
    runUnits(units, function (calls) {
        say("DONE " + calls + " calls");
        endRun();
    });
}

// The ender with every kind of junk, then the calls a game could still make
// in the same turn; frames that still come end the run.
function sweepEnder() {
    var label = SWEEP.ender;
    var dot = label.lastIndexOf(".");
    var owner = dot < 0 ? globalThis : valueAt(label.substr(0, dot));
    var name = label.substr(dot + 1);
    var self = owner;
    if (isNativeClass(owner) && typeof owner.prototype[name] === "function") self = makeObject(owner);
    var f = self !== null ? self[name] : undefined;
    if (typeof f !== "function") {
        say("NO ENDER " + label);
        return;
    }
    var store = sys.localStorage;
    if (store.getItem("pelu_sweep_restarted") === label) {
        // The ender restarted the script engine: this is main.js again.
        store.removeItem("pelu_sweep_restarted");
        say("RESTARTED " + label);
        endRun();
        return;
    }
    store.setItem("pelu_sweep_restarted", label);
    var frames = 0;
    function countFrames() {
        if (++frames === 3) {
            store.removeItem("pelu_sweep_restarted");
            say("ENDER DONE " + label + ": frames went on");
            endRun();
        }
    }
    runFrames(function () {
        if (frames > 0) {
            countFrames();
            return;
        }
        frames = 1;
        say("ENDER CALLING " + label);
        runCalls(JUNK.map(function (junk) {
            return {label: label + "(" + junk.name + ")", run: function () { f.apply(self, junk.args); }};
        }));
        say("ENDER CALLED " + label);
        // What a game might still do in that turn.
        runCalls(classCalls("lk.Director", lk.Director).concat(classCalls("lk.Node", lk.Node)));
        // An ender may have popped this scene: frames that still come are
        // counted in a scene of their own.
        runFrames(countFrames);
    });
}

// The calls that once crashed pelu, each with what it must give instead:
// a result (true), or a refusal the script catches (an argument error).
function refused(call) {
    try {
        call();
    } catch (e) {
        return true;
    }
    return "accepted";
}

function isZero(v) {
    return v !== null && typeof v === "object" && v.x === 0 && v.y === 0 && v.z === 0 || "not a zero vertex";
}

var CHECKS = [
    {label: "Grid3D.restVertexAt outside the mesh", run: function () {
        return isZero(new lk.Grid3D().restVertexAt(1000, -7));
    }},
    {label: "Grid3D.setVertexAt outside the mesh", run: function () {
        var grid = new lk.Grid3D();
        grid.setVertexAt(-1, -1, {x: 1, y: 2, z: 3});
        return isZero(grid.restVertexAt(-1, -1));
    }},
    {label: "PointArray made with new, cloned", run: function () {
        var copy = new lk.PointArray().clone();
        return copy !== null && Number(copy.count()) === 0 || "not an empty copy";
    }},
    {label: "SpriteBatchNode.rebuildIndexInOrder of null", run: function () {
        return refused(function () { new lk.SpriteBatchNode().rebuildIndexInOrder(null, 0); });
    }},
    {label: "TMXLayer.setupTiles without a tileset", run: function () {
        new lk.TMXLayer().setupTiles();
        return true;
    }},
    {label: "TransitionMoveInL.placeScenes without scenes", run: function () {
        new lk.TransitionMoveInL().placeScenes();
        return true;
    }},
    {label: "TransitionSlideInL.placeScenes without scenes", run: function () {
        new lk.TransitionSlideInL().placeScenes();
        return true;
    }},
    {label: "ControlSwitch.setOn without a sprite", run: function () {
        var control = new lk.ControlSwitch();
        control.setOn(true, true);
        return control.isOn() === true || "not on";
    }},
    {label: "Widget.onTouchBegan with a null touch", run: function () {
        return refused(function () { new lkui.Widget().onTouchBegan(null, null); });
    }},
    {label: "Widget.onTouchMoved with a null touch", run: function () {
        return refused(function () { new lkui.Widget().onTouchMoved(null, null); });
    }},
    {label: "RichText.setWrapMode(5)", run: function () {
        var text = new lkui.RichText();
        var refusal = refused(function () { text.setWrapMode(5); });
        return refusal === true && text.getWrapMode() === 0 ? true : "refused: " + refusal + ", mode " +
               text.getWrapMode();
    }},
    {label: "Tween.interpolateColor without a bone", run: function () {
        new lks.Tween().interpolateColor(0.5, null);
        return true;
    }},
    {label: "Tween.interpolateTo without a bone", run: function () {
        return new lks.Tween().interpolateTo(0.5, null) === null || "a frame";
    }},
    {label: "Tween.locateFrame without a movement", run: function () {
        return new lks.Tween().locateFrame(2) === 0 || "not 0";
    }},
    {label: "Tween.setSpan without frames", run: function () {
        new lks.Tween().setSpan(null, null, true);
        return true;
    }},
];

// A scheduler's unscheduleAll leaves the director's schedules alone: the
// update scheduled before it still runs in the frames after.
function schedulerCheck(done) {
    var director = lk.Director.getInstance();
    var target = {updates: 0, update: function () { this.updates++; }};
    director.getScheduler().scheduleUpdateForTarget(target, 0, false);
    var other = new lk.Scheduler();
    other.scheduleUpdateForTarget({update: function () {}}, 0, false);
    other.unscheduleAllCallbacks();
    var frames = 0;
    runFrames(function () {
        if (++frames === 3) {
            done("another scheduler's unscheduleAllCallbacks", target.updates >= 2 || "updates stopped");
            director.getScheduler().unscheduleUpdate(target);
            say("CHECKS DONE");
            endRun();
        }
    });
}

function sweepChecks() {
    function done(label, result) {
        say(result === true ? "CHECK OK " + label : "CHECK FAIL " + label + ": " + result);
    }
    CHECKS.forEach(function (check) {
        say("CALL " + check.label);
        var result;
        try {
            result = check.run();
        } catch (e) {
            result = "threw " + e;
        }
        done(check.label, result);
    });
    schedulerCheck(done);
}

if (SWEEP.mode === "calls") {
    sweepCalls();
} else if (SWEEP.mode === "ender") {
    sweepEnder();
} else if (SWEEP.mode === "checks") {
    sweepChecks();
}
