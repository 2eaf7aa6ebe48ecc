// The callback sweep game: every site where a script hands the engine a
// function, and every hook a script can override, given a callback that
// does the worst a game could do from inside it. pelu_callback_sweep_test.py
// writes main.js as the object SWEEP followed by this file:
//
//   SWEEP.sites        [{label, owner, name, how, forms | on}] from the
//                      script API reference: how is "method", "static",
//                      "function" (forms: the argument kinds of each form
//                      taking a callback) or "hook" (on: "object" or
//                      "delegate");
//   SWEEP.overridable  {base class name: [method]}: the methods scripts
//                      override in subclasses (onEnter, update, ...);
//   SWEEP.behaviour    what every callback does (see below);
//   SWEEP.shard, SWEEP.shards, SWEEP.only   which sites this run takes.
//
// Each site runs in a scene of its own, over a few frames: the object is
// made and put in the tree under a holder node, the callback is handed
// over (or the hook set), and then the sweep drives the object the ways
// that reach callbacks: the frames (schedules, actions, updates), a touch
// began, moved and ended on it, a custom event, its action run on the
// holder, a listener added to the dispatcher, and finally its removal
// (exits and cleanups). The first call of a site's callback does the
// behaviour; later calls only count. Each site is logged first
// ("CBSWEEP SITE <label>"), so the last one logged names a crash.

var director = lk.Director.getInstance();

function say(text) { log("CBSWEEP " + text); }

function valueAt(path) {
    var value = globalThis;
    path.split(".").forEach(function (key) {
        value = value !== undefined && value !== null ? value[key] : undefined;
    });
    return value;
}

function isNativeClass(value) {
    return typeof value === "function" && typeof value.prototype === "object" && value.prototype !== null &&
           value.prototype.__nativeObj !== undefined;
}

function makeObject(C) {
    var ways = [function () { return new C(); }, function () { return C.create(); },
                function () { return C.getInstance(); }];
    for (var i = 0; i < ways.length; ++i) {
        try {
            var object = ways[i]();
            if (object !== null && typeof object === "object") return object;
        } catch (e) {}
    }
    return null;
}

function isNode(object) { return object instanceof lk.Node; }

// Takes the freed blocks, as a game's next allocations would.
function churn() {
    var strings = [];
    for (var i = 0; i < 32; i++) strings.push(new Array(513).join(String.fromCharCode(97 + i % 26)));
    return strings.length;
}

// --- the behaviours ---------------------------------------------------------------------

var current = null;  // the site being driven: {site, object, holder, scene, calls, depth, ...}

// Everything a callback may reach of the site it belongs to.
function removeAll(site) {
    if (site.object !== null && isNode(site.object)) site.object.removeFromParent();
    if (site.holder !== null) site.holder.removeFromParent();
    var running = director.getRunningScene();
    if (running !== null) running.removeAllChildren();
    director.replaceScene(new lk.Scene());
    site.object = null;
    site.holder = null;
    churn();
    garbageCollect();
}

function endSingletons(site) {
    var owner = site.ownerClass;
    ["destroyInstance", "end"].forEach(function (name) {
        if (owner && owner !== lk.Director && typeof owner[name] === "function" &&
            !Object.prototype.hasOwnProperty.call(owner.prototype || {}, name)) {
            try { owner[name](); } catch (e) {}
        }
    });
    // The managers the director owns go (nothing else holds them), and come
    // back: one of them may be the one calling.
    var managers = [["ActionManager", lk.ActionManager], ["Scheduler", lk.Scheduler],
                    ["EventDispatcher", lk.EventDispatcher]];
    managers.forEach(function (entry) {
        var old = director["get" + entry[0]]();
        try {
            director["set" + entry[0]](new entry[1]());
            churn();
        } catch (e) {
        } finally {
            director["set" + entry[0]](old);
        }
    });
}

function reenter(site) {
    if (site.reentered) return;
    site.reentered = true;
    try { director.getActionManager().update(1 / 60); } catch (e) {}
    try { director.getEventDispatcher().dispatchCustomEvent("sweep"); } catch (e) {}
    try { touchAt(site, 2); } catch (e) {}
    if (site.register) {
        try { site.register(site.callback); } catch (e) {}
    }
}

function nasty(site) {
    return function () {
        site.calls++;
        if (site.calls > 1 || site.depth > 0) return undefined;
        site.depth++;
        try {
            if (SWEEP.behaviour === "remove") {
                removeAll(site);
            } else if (SWEEP.behaviour === "replace") {
                if (site.register) {
                    try { site.register(function () {}); } catch (e) {}
                    try { site.register(null); } catch (e) {}
                }
                throw new Error("callback sweep: " + site.label);
            } else if (SWEEP.behaviour === "reenter") {
                reenter(site);
            } else if (SWEEP.behaviour === "end") {
                endSingletons(site);
            }
        } finally {
            site.depth--;
        }
        return undefined;
    };
}

// --- arguments --------------------------------------------------------------------------

function argumentFor(kind, site) {
    switch (kind) {
        case "callback": return site.callback;
        case "string": return "sweep";
        case "url": return "http://127.0.0.1:9/sweep";
        case "number": return 1;
        case "bool": return true;
        case "node": var n = new lk.Node(); n.setName("sweep"); return n;
        case "point": return lk.p(1, 1);
        case "size": return lk.size(40, 40);
        case "rect": return lk.rect(0, 0, 40, 40);
        case "color": return lk.color(255, 255, 255, 255);
        case "map": return {};
        case "list": return [];
        case "object": return site.object !== null && typeof site.object === "object" ? site.object : {};
        default: return null;
    }
}

// --- driving ----------------------------------------------------------------------------

function touchAt(site, code) {
    var object = site.object;
    var at = lk.p(480, 320);
    if (object !== null && isNode(object) && object.getParent() !== null) {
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

// The ways a site's callback is reached, one a frame.
var STEPS = [
    function (site) {
        if (site.object instanceof lk.Action && site.holder !== null) site.holder.runAction(site.object);
        if (site.object instanceof lk.EventListener) {
            director.getEventDispatcher().addEventListenerWithFixedPriority(site.object, 1);
        }
        if (site.object !== null && typeof site.object.reloadData === "function") site.object.reloadData();
    },
    function (site) { touchAt(site, 0); touchAt(site, 1); touchAt(site, 2); },
    function (site) {
        director.getEventDispatcher().dispatchCustomEvent("sweep");
        var object = site.object;
        if (object !== null && typeof object.jumpToBottom === "function") object.jumpToBottom();
        if (object !== null && typeof object.activate === "function" && object instanceof lk.MenuItem) {
            object.activate();
        }
    },
    function (site) {
        if (site.object !== null && isNode(site.object)) site.object.removeFromParent();
        if (site.holder !== null) site.holder.removeFromParent();
    },
    function () {},
];

function setUp(site) {
    site.calls = 0;
    site.depth = 0;
    site.reentered = false;
    site.scene = new lk.Scene();
    if (director.getRunningScene() === null) {
        director.runWithScene(site.scene);
    } else {
        director.replaceScene(site.scene);
    }
    site.holder = new lk.Node();
    site.holder.setContentSize(lk.size(200, 200));
    site.scene.addChild(site.holder);
    site.callback = nasty(site);
    site.ownerClass = valueAt(site.owner);
    site.object = null;
    site.register = null;
}

function putInTree(site) {
    if (site.object !== null && isNode(site.object) && site.object.getParent() === null) {
        site.object.setPosition(lk.p(480, 320));
        site.object.setContentSize(lk.size(80, 80));
        site.holder.addChild(site.object);
    }
}

function hookObject(site, C) {
    var object = makeObject(C);
    if (object === null) return null;
    var holder = {};
    holder[site.name] = site.callback;
    if (site.on === "delegate" || typeof object.setDataSource === "function" ||
        typeof object.setDelegate === "function") {
        if (typeof object.setDataSource === "function") object.setDataSource(holder);
        if (typeof object.setDelegate === "function") object.setDelegate(holder);
        site.register = function (f) {
            var other = {};
            other[site.name] = f;
            if (typeof object.setDelegate === "function") object.setDelegate(other);
        };
    } else {
        object[site.name] = site.callback;
        site.register = function (f) { object[site.name] = f; };
    }
    return object;
}

// Starts a site: true when its callback was handed over.
function start(site) {
    var C = site.ownerClass;
    if (site.how === "hook") {
        if (!isNativeClass(C)) return false;
        site.object = hookObject(site, C);
        putInTree(site);
        return site.object !== null;
    }
    if (site.how === "override") {
        var props = {};
        var name = site.name;
        var callback = site.callback;
        props[name] = function () {
            var result = this._super.apply(this, arguments);
            callback.apply(this, arguments);
            return result;
        };
        var Sub = C.extend(props);
        site.object = makeObject(Sub);
        if (site.object === null) return false;
        site.register = function () {};
        if (name === "update" && isNode(site.object)) site.object.scheduleUpdate();
        if (name === "onAdd" || name === "onEnter" || name === "onExit" || name === "onRemove") {
            if (site.object instanceof lk.Component) {
                site.holder.addComponent(site.object);
                site.object = null;
                return true;
            }
        }
        if (site.object instanceof lk.Component) {
            site.holder.addComponent(site.object);
            site.holder.scheduleUpdate();
            site.object = null;
            return true;
        }
        putInTree(site);
        return true;
    }
    var self = site.how === "static" ? C : (site.how === "function" ? valueAt(site.owner) : null);
    if (site.how === "method") {
        if (!isNativeClass(C)) return false;
        self = makeObject(C);
        site.object = self;
        putInTree(site);
    }
    if (self === null || self === undefined || typeof self[site.name] !== "function") return false;
    var handed = false;
    site.forms.forEach(function (form) {
        var args = form.map(function (kind) { return argumentFor(kind, site); });
        var index = form.indexOf("callback");
        site.register = function (f) {
            var again = args.slice();
            again[index] = f;
            return self[site.name].apply(self, again);
        };
        try {
            var made = self[site.name].apply(self, args);
            handed = true;
            // A static create gives the object the callback lives in.
            if (site.how !== "method" && made !== null && typeof made === "object" && site.object === null) {
                site.object = made;
                putInTree(site);
            }
        } catch (e) {}
    });
    return handed;
}

// --- the sites of this run ----------------------------------------------------------------

function allSites() {
    var sites = SWEEP.sites.map(function (entry) {
        var site = {};
        Object.keys(entry).forEach(function (key) { site[key] = entry[key]; });
        return site;
    });
    // The overridable methods, in every class scripts reach that has them.
    var seen = [];
    ["lk", "lkui", "lks", "sk"].forEach(function (ns) {
        var object = globalThis[ns];
        if (!object) return;
        Object.getOwnPropertyNames(object).sort().forEach(function (key) {
            var C;
            try { C = object[key]; } catch (e) { return; }
            if (!isNativeClass(C) || seen.indexOf(C) >= 0 || typeof C.extend !== "function") return;
            seen.push(C);
            Object.keys(SWEEP.overridable).forEach(function (base) {
                var Base = lk[base];
                if (!isNativeClass(Base) || !(C === Base || C.prototype instanceof Base)) return;
                SWEEP.overridable[base].forEach(function (name) {
                    sites.push({label: ns + "." + key + "#" + name, owner: ns + "." + key, name: name,
                                how: "override"});
                });
            });
        });
    });
    sites.sort(function (a, b) { return a.label < b.label ? -1 : a.label > b.label ? 1 : 0; });
    if (SWEEP.only) return sites.filter(function (site) { return site.label === SWEEP.only; });
    return sites.filter(function (site, i) { return i % SWEEP.shards === SWEEP.shard; });
}

var sites = allSites();
say("SHARD " + SWEEP.shard + " of " + SWEEP.shards + " (" + SWEEP.behaviour + "): " + sites.length + " sites");

var next = 0, step = -1, swept = 0, called = 0, pending = null;
var runner = {
    update: function () {
        if (pending !== null) {
            say("STOPPED " + pending);
            pending = null;
        }
        if (current === null) {
            if (next >= sites.length) {
                director.getScheduler().unscheduleUpdate(runner);
                say("DONE " + swept + " swept " + called + " called back");
                director.end();
                return;
            }
            current = sites[next++];
            pending = current.label;
            say("SITE " + current.label);
            setUp(current);
            var handed = false;
            try { handed = start(current); } catch (e) {}
            swept += handed ? 1 : 0;
            step = 0;
            pending = null;
            return;
        }
        pending = current.label;
        try {
            if (step < STEPS.length) STEPS[step](current);
        } catch (e) {}
        pending = null;
        if (++step >= STEPS.length) {
            if (current.calls > 0) called++;
            current.object = null;
            current.holder = null;
            current = null;
        }
    }
};
director.getScheduler().scheduleUpdateForTarget(runner, 0, false);
