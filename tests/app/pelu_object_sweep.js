// The object-argument sweep game: every bound function that takes an engine
// object is handed fresh objects that the script then drops; frames later
// the getters of the object it was called on (or that it made) and the
// engine's own use of that object run, and then it goes too.
// pelu_object_sweep_test.py writes main.js as the object SWEEP, the shared
// helpers (pelu_sweep_objects.js) and this file:
//
//   SWEEP.sites   [{label, owner, name, how, args, owned}] from the script
//                 API reference: how is "method", "static", "function" (on
//                 a class) or "object" (a function of the object at owner);
//                 args are the argument kinds in order, "engine" (one
//                 object of the class at path), "engines" (an Array of
//                 two), "spread" (two objects as two arguments) or a plain
//                 value's kind.
//
// Each site takes a few frames, in a scene of its own:
//   0  the object the function is called on is made (retained by the
//      script, put in the tree when it is a node);
//   1  the call, with fresh objects that nothing but the call holds; the
//      script keeps no reference to them, and collects its garbage;
//   2  (the frame's end has let them go) the engine's own use starts: the
//      object runs, is visited, is dispatched to; every getter is called;
//   3  touches and events reach it; every getter again;
//   4  it leaves the tree, and the script lets it go;
//   5  (it died at the end of frame 4, and with it what it kept).
// Each site is logged first ("OBJSWEEP SITE <label>"), so the last one
// logged names a crash; "OBJSWEEP CALLED <label>\t<outcome>" says what the
// call did.

var director = lk.Director.getInstance();

function say(text) { log("OBJSWEEP " + text); }

function valueAt(path) {
    var value = globalThis;
    path.split(".").forEach(function (key) {
        value = value !== undefined && value !== null ? value[key] : undefined;
    });
    return value;
}

function isNode(object) { return object instanceof lk.Node; }

function isEngineObject(value) {
    return value !== null && typeof value === "object" && value.__nativeObj !== undefined;
}

// Takes the freed blocks, as a game's next allocations would.
function churn() {
    var strings = [];
    for (var i = 0; i < 32; i++) strings.push(new Array(513).join(String.fromCharCode(97 + i % 26)));
    return strings.length;
}

// --- making objects ---------------------------------------------------------------------

var CLASSES = findClasses();
var PATHS = Object.keys(CLASSES).sort();

// Objects made their own way: the process's one game-server connection.
var MAKERS = {
    "jsb.MessageManager": function () { return jsb.MessageManager.createManager(); }
};

// A class that cannot be made itself is stood in for by the first class
// derived from it that can, preferring its own namespace.
var standIns = {};
function makeOf(path) {
    if (MAKERS[path] !== undefined) return MAKERS[path]();
    var C = valueAt(path);
    if (!isNativeClass(C)) return null;
    var made = makeObject(C);
    if (made !== null) return made;
    if (standIns[path] === undefined) {
        standIns[path] = null;
        var ns = path.split(".")[0];
        var derived = PATHS.filter(function (other) {
            var D = CLASSES[other];
            return D !== C && D.prototype instanceof C;
        });
        derived.sort(function (a, b) {
            return (a.split(".")[0] === ns ? 0 : 1) - (b.split(".")[0] === ns ? 0 : 1) || (a < b ? -1 : a > b ? 1 : 0);
        });
        for (var i = 0; i < derived.length; ++i) {
            var object = makeObject(CLASSES[derived[i]]);
            if (object !== null) {
                standIns[path] = derived[i];
                return object;
            }
        }
        return null;
    }
    return standIns[path] === null ? null : makeObject(CLASSES[standIns[path]]);
}

// A fresh object for an argument: a node comes with a child, so walks
// through it go somewhere.
function freshArgument(path) {
    var object = makeOf(path);
    if (object !== null && isNode(object) && object.getChildrenCount() === 0) {
        var child = new lk.Node();
        child.setName("sweep");
        object.addChild(child);
    }
    return object;
}

function plainArgument(kind) {
    switch (kind) {
        case "callback": return function () {};
        case "string": return "sweep";
        case "url": return "http://127.0.0.1:9/sweep";
        case "number": return 0;
        case "bool": return true;
        case "node": return freshArgument("lk.Node");
        case "point": return lk.p(1, 1);
        case "size": return lk.size(40, 40);
        case "rect": return lk.rect(0, 0, 40, 40);
        case "color": return lk.color(255, 255, 255, 255);
        case "map": return {};
        case "list": return [];
        case "object": return {};
        default: return null;
    }
}

// The arguments of a site's call, made inside a function of their own so
// that nothing but the call's argument list ever refers to them.
function argumentsOf(site) {
    var args = [];
    site.args.forEach(function (arg) {
        if (arg.kind === "engine") {
            args.push(freshArgument(arg.path));
        } else if (arg.kind === "engines") {
            args.push([freshArgument(arg.path), freshArgument(arg.path)]);
        } else if (arg.kind === "spread") {
            args.push(freshArgument(arg.path), freshArgument(arg.path));
        } else {
            args.push(plainArgument(arg.kind));
        }
    });
    return args;
}

// --- the director's own managers ------------------------------------------------------------

// A site may give the director another scheduler, action manager or event
// dispatcher (or a notification node): the sweep runs on the director's
// first ones, so they are put back once the call has been made. The ones
// the site set were then let go like any other argument.
var ORIGINAL = {
    scheduler: director.getScheduler(),
    actionManager: director.getActionManager(),
    eventDispatcher: director.getEventDispatcher()
};
ORIGINAL.scheduler.retain();
ORIGINAL.actionManager.retain();
ORIGINAL.eventDispatcher.retain();

function putDirectorBack() {
    if (director.getScheduler() !== ORIGINAL.scheduler) director.setScheduler(ORIGINAL.scheduler);
    if (director.getActionManager() !== ORIGINAL.actionManager) director.setActionManager(ORIGINAL.actionManager);
    if (director.getEventDispatcher() !== ORIGINAL.eventDispatcher) {
        director.setEventDispatcher(ORIGINAL.eventDispatcher);
    }
    if (director.getNotificationNode() !== null) director.setNotificationNode(null);
    if (director.isPaused()) director.resume();
}

// --- the engine's own use and the getters ---------------------------------------------

// Every getter scripts reach on the object: the functions named get..., is...
// or has... that take no argument, along its prototype chain.
function gettersOf(object) {
    var names = [];
    for (var p = object; p !== null && p !== Object.prototype; p = Object.getPrototypeOf(p)) {
        Object.getOwnPropertyNames(p).forEach(function (name) {
            if (!/^(get|is|has)[A-Z_]/.test(name) || names.indexOf(name) >= 0) return;
            var value;
            try { value = object[name]; } catch (e) { return; }
            if (typeof value === "function" && value.length === 0) names.push(name);
        });
    }
    return names.sort();
}

// Calls every getter; what a getter gives that is an engine object has its
// own getters called in turn (one level), so a kept pointer is read
// through as the game would read it.
function readAll(site, object, depth) {
    if (!isEngineObject(object)) return;
    gettersOf(object).forEach(function (name) {
        var value;
        try { value = object[name](); } catch (e) { return; }
        site.reads++;
        if (depth > 0 && isEngineObject(value) && value !== object) readAll(site, value, depth - 1);
        if (depth > 0 && Array.isArray(value)) {
            value.slice(0, 4).forEach(function (item) {
                if (isEngineObject(item)) readAll(site, item, depth - 1);
            });
        }
    });
}

function touchAt(site, code) {
    var object = site.object;
    var at = lk.p(480, 320);
    if (isNode(object) && object.getParent() !== null) {
        var size = object.getContentSize();
        at = director.convertToUI(object.convertToWorldSpace(lk.p(size.width / 2, size.height / 2)));
    }
    var touch = new lk.Touch();
    touch.setTouchInfo(0, at.x, at.y);
    var event = new lk.EventTouch();
    event.setTouches([touch]);
    event.setEventCode(code);
    director.getEventDispatcher().dispatchEvent(event);
}

// The engine starts using the object as a game's would.
function startUse(site) {
    var object = site.object;
    if (!isEngineObject(object) || !__isObjectValid(object)) return;
    if (isNode(object)) {
        if (object.getParent() === null && !(object instanceof lk.Scene && object === director.getRunningScene())) {
            object.setPosition(lk.p(480, 320));
            site.holder.addChild(object);
        }
        object.runAction(lk.RotateBy.create(0.05, 10));
        object.scheduleUpdate();
    } else if (object instanceof lk.Action) {
        if (object.getTarget() === null) site.holder.runAction(object);
    } else if (object instanceof lk.EventListener) {
        director.getEventDispatcher().addEventListenerWithFixedPriority(object, 1);
    } else if (object instanceof lk.Component) {
        if (object.getOwner() === null) site.holder.addComponent(object);
    }
}

// The engine lets go of it: out of the tree, its actions and listeners gone.
function stopUse(site) {
    var object = site.object;
    if (isEngineObject(object) && __isObjectValid(object)) {
        if (isNode(object)) {
            object.removeFromParent();
        } else if (object instanceof lk.EventListener) {
            director.getEventDispatcher().removeEventListener(object);
        } else if (object instanceof lk.Component && object.getOwner() !== null) {
            object.getOwner().removeComponent(object);
        }
    }
    if (site.holder !== null) {
        site.holder.stopAllActions();
        site.holder.removeFromParent();
    }
}

// --- the sites ----------------------------------------------------------------------------

function setUp(site) {
    site.reads = 0;
    site.scene = new lk.Scene();
    if (director.getRunningScene() === null) {
        director.runWithScene(site.scene);
    } else {
        director.replaceScene(site.scene);
    }
    site.holder = new lk.Node();
    site.holder.setContentSize(lk.size(200, 200));
    site.scene.addChild(site.holder);
    site.object = null;
    site.self = null;
    if (site.how === "method") {
        site.self = makeOf(site.owner);
        if (site.self !== null) {
            site.self.retain();
            site.object = site.self;
            if (isNode(site.self) && site.self.getParent() === null && !(site.self instanceof lk.Scene)) {
                site.holder.addChild(site.self);
            }
        }
    } else if (site.how === "object") {
        site.self = valueAt(site.owner);
    } else {
        site.self = valueAt(site.owner);
    }
}

function call(site) {
    var self = site.self;
    if (self === null || self === undefined || typeof self[site.name] !== "function") {
        return "skipped: no " + (self === null || self === undefined ? "object to call it on" : "such function");
    }
    var outcome;
    try {
        var made = self[site.name].apply(self, argumentsOf(site));
        outcome = "done";
        // What a creator makes is the object whose use follows.
        if (site.how !== "method" && isEngineObject(made) && typeof made.retain === "function") {
            made.retain();
            site.object = made;
            site.madeRetained = made;
        }
    } catch (e) {
        outcome = "refused: " + String(e && e.message !== undefined ? e.message : e).split("\n")[0].slice(0, 100);
    }
    putDirectorBack();
    return outcome;
}

function finish(site) {
    putDirectorBack();
    if (site.madeRetained) {
        try { site.madeRetained.release(); } catch (e) {}
        site.madeRetained = null;
    }
    if (site.how === "method" && site.self !== null) {
        try { site.self.release(); } catch (e) {}
    }
    site.self = null;
    site.object = null;
    site.holder = null;
    site.scene = null;
    churn();
    garbageCollect();
}

var STEPS = [
    function (site) {
        say("CALLED " + site.label + "\t" + call(site));
        garbageCollect();
    },
    function (site) {
        startUse(site);
        readAll(site, site.object, 1);
    },
    function (site) {
        touchAt(site, 0);
        touchAt(site, 2);
        director.getEventDispatcher().dispatchCustomEvent("sweep");
        readAll(site, site.object, 1);
    },
    function (site) {
        stopUse(site);
        finish(site);
    },
    function () {},
];

var sites = SWEEP.sites;
say("START " + sites.length + " sites");

var next = 0, step = 0, current = null, pending = null, reads = 0;
var runner = {
    update: function () {
        if (pending !== null) {
            say("STOPPED " + pending);
            pending = null;
        }
        if (current === null) {
            if (next >= sites.length) {
                director.getScheduler().unscheduleUpdate(runner);
                say("DONE " + sites.length + " sites " + reads + " reads");
                director.end();
                return;
            }
            current = sites[next++];
            pending = current.label;
            say("SITE " + current.label);
            try { setUp(current); } catch (e) { say("SETUP " + current.label + ": " + e); }
            pending = null;
            step = 0;
            return;
        }
        pending = current.label;
        try {
            STEPS[step](current);
        } catch (e) {
            say("STEP " + step + " " + current.label + ": " + e);
        }
        pending = null;
        if (++step >= STEPS.length) {
            reads += current.reads;
            current = null;
        }
    }
};
director.getScheduler().scheduleUpdateForTarget(runner, 0, false);
