// The callback sweep game: every site where a script hands the engine a
// function, and every hook a script can override, given a callback that
// does the worst a game could do from inside it. pelu_callback_sweep_test.py
// writes main.js as the object SWEEP, the shared helpers
// (pelu_sweep_objects.js) and this file:
//
//   SWEEP.sites        [{label, owner, name, how, forms | on}] from the
//                      script API reference: how is "method", "static",
//                      "function" (forms: the argument kinds of each form
//                      taking a callback) or "hook" (on: "object" or
//                      "delegate");
//   SWEEP.overridable  {base class name: [method]}: the methods scripts
//                      override in subclasses (onEnter, update, ...);
//   SWEEP.behaviour    what every callback does (see below);
//   SWEEP.shard, SWEEP.shards, SWEEP.only   which sites this run takes;
//   SWEEP.threadFed    the sites an engine thread answers, whose last step
//                      waits (a bounded number of frames) for the callback.
//
// Each site runs in a scene of its own, over a few frames: the object is
// made and put in the tree under a holder node, the callback is handed
// over (or the hook set), and then the sweep drives the object the ways
// that reach callbacks: the frames (schedules, actions, updates), a touch
// began, moved and ended on it, a custom event, its action run on the
// holder, a listener added to the dispatcher, and finally its removal
// (exits and cleanups). The first call of a site's callback does the
// behaviour; later calls only count. Each site is logged first
// ("CBSWEEP SITE <label>"), so the last one logged names a crash, and last
// with whether its callback was called ("CBSWEEP END <label>\t<called>").
// What the sweep's own steps catch is logged ("CBSWEEP CAUGHT"), and so is
// each throw of the replace behaviour ("CBSWEEP THREW <label>").

var director = lk.Director.getInstance();

function say(text) { log("CBSWEEP " + text); }

// What the sweep's own steps catch is logged with its place, never dropped:
// an error a callback threw must arrive where the game can see it, at the
// callback's line.
function caught(e) {
    var label = current !== null ? current.label : "(no site)";
    var place = e && e.fileName !== undefined ? e.fileName + ":" + e.lineNumber : "(no place)";
    var text = String(e && e.message !== undefined ? e.message : e).split("\n")[0];
    say("CAUGHT " + label + "\t" + place + "\t" + text);
}

function valueAt(path) {
    var value = globalThis;
    path.split(".").forEach(function (key) {
        value = value !== undefined && value !== null ? value[key] : undefined;
    });
    return value;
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
    if (site.retained !== null) {
        site.retained.release();
        site.retained = null;
    }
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
            try { owner[name](); } catch (e) { caught(e); }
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
            caught(e);
        } finally {
            director["set" + entry[0]](old);
        }
    });
}

function reenter(site) {
    if (site.reentered) return;
    site.reentered = true;
    try { director.getActionManager().update(1 / 60); } catch (e) { caught(e); }
    try { director.getEventDispatcher().dispatchCustomEvent("sweep"); } catch (e) { caught(e); }
    try { touchAt(site, 2); } catch (e) { caught(e); }
    if (site.register) {
        try { site.register(site.callback); } catch (e) { caught(e); }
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
                if (site.reinitContainer) {
                    try { site.reinitContainer(); } catch (e) { caught(e); }
                }
                if (site.register) {
                    try { site.register(function () {}); } catch (e) { caught(e); }
                    try { site.register(null); } catch (e) { caught(e); }
                }
                say("THREW " + site.label);
                throw new Error("callback sweep: " + site.label);  // @throw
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

// A number whose reading runs script that does the behaviour, as the
// callback would: the engine converts arguments in the middle of its work.
function numberReadingScript(site) {
    return {valueOf: function () { site.callback(); return 1; }};
}

function argumentFor(kind, site, reading) {
    switch (kind) {
        case "callback": return site.callback;
        case "string": return "//sweep";
        case "url": return "http://127.0.0.1:9/sweep";
        case "number": return reading ? numberReadingScript(site) : 1;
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
    // Two fingers at once: a walk over the event's touches goes on after
    // the first one's callback.
    var touches = [0, 1].map(function (id) {
        var touch = new lk.Touch();
        touch.setTouchInfo(id, at.x + id, at.y);
        return touch;
    });
    var event = new lk.EventTouch();
    event.setTouches(touches);
    event.setEventCode(code);
    director.getEventDispatcher().dispatchEvent(event);
}

// An action is run inside a composite action, one kind after another
// from site to site; the "replace" behaviour gives that composite a new
// inner action from inside the step that reached the callback.
var CONTAINERS = [
    {make: function (a) { return lk.RepeatForever.create(lk.Sequence.create(lk.DelayTime.create(0), a)); },
     reinit: function (c) { c.setInnerAction(lk.DelayTime.create(0.02)); }},
    {make: function (a) { return lk.Speed.create(lk.Sequence.create(a, lk.DelayTime.create(1)), 1); },
     reinit: function (c) { c.setInnerAction(lk.DelayTime.create(0.02)); }},
    {make: function (a) { return lk.EaseIn.create(lk.Sequence.create(a, lk.DelayTime.create(1)), 2); },
     reinit: function (c) { c.initWithAction(lk.DelayTime.create(0.02), 2); }},
    {make: function (a) { return lk.Spawn.create(lk.Sequence.create(a, lk.DelayTime.create(1)), lk.DelayTime.create(1)); },
     reinit: function (c) { c.initWithTwoActions(lk.DelayTime.create(0.02), lk.DelayTime.create(0.02)); }},
    {make: function (a) { return lk.Repeat.create(lk.Sequence.create(a, lk.DelayTime.create(0.05)), 3); },
     reinit: function (c) { c.initWithAction(lk.DelayTime.create(0.02), 2); }},
    {make: function (a) { return lk.Sequence.create(lk.DelayTime.create(0), a, lk.DelayTime.create(1)); },
     reinit: function (c) { c.initWithTwoActions(lk.DelayTime.create(0.02), lk.DelayTime.create(0.02)); }},
    {make: function (a) { return lk.TargetedAction.create(new lk.Node(), lk.Sequence.create(a, lk.MoveBy.create(1, lk.p(1, 1)))); },
     reinit: function (c) { c.setForcedTarget(new lk.Node()); }},
];
var containerTurn = 0;

function runInContainer(site) {
    var kind = CONTAINERS[containerTurn++ % CONTAINERS.length];
    var container = null;
    try { container = kind.make(site.object); } catch (e) { caught(e); }
    if (container === null || container === undefined) {
        site.holder.runAction(site.object);
        return;
    }
    site.container = container;
    site.reinitContainer = function () { kind.reinit(container); };
    site.holder.runAction(container);
}

// The ways a site's callback is reached, one a frame.
var STEPS = [
    function (site) {
        if (site.object instanceof lk.Action && site.holder !== null) runInContainer(site);
        if (site.object instanceof lk.EventListener) {
            director.getEventDispatcher().addEventListenerWithFixedPriority(site.object, 1);
        }
        if (site.object !== null && typeof site.object.reloadData === "function") site.object.reloadData();
    },
    function (site) { touchAt(site, 0); touchAt(site, 1); touchAt(site, 2); },
    function (site) {
        director.getEventDispatcher().dispatchCustomEvent("sweep");
        director.getEventDispatcher().dispatchCustomEvent("//sweep");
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
    site.retained = null;
    site.register = null;
    site.container = null;
    site.reinitContainer = null;
}

// Children named as the sweep's texts name them (an enumeration finds
// them, at two depths), and a link in what takes rich-text elements.
function furnish(object) {
    if (object.getChildByName("sweep") === null && object.getChildrenCount() === 0) {
        var child = new lk.Node();
        child.setName("sweep");
        var grandchild = new lk.Node();
        grandchild.setName("sweep");
        child.addChild(grandchild);
        object.addChild(child);
    }
    if (typeof object.pushBackElement === "function" && typeof object.formatText === "function") {
        object.pushBackElement(lkui.RichElementText.create(1, lk.color(255, 255, 255), 255, "a link to follow", "",
                                                           40, 16, "http://127.0.0.1:9/sweep"));
        object.formatText();
    }
}

function putInTree(site) {
    if (site.object !== null && isNode(site.object) && site.object.getParent() === null) {
        site.object.setPosition(lk.p(480, 320));
        site.object.setContentSize(lk.size(80, 80));
        try { furnish(site.object); } catch (e) { caught(e); }
        site.holder.addChild(site.object);
    }
}

function installHook(site, object) {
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
}

// The frame before its callback is handed over, the site's object is made
// (and put in the tree): by the time the callback runs, the tree alone
// holds it, as it holds a game's objects after their first frame. The
// script keeps what the tree cannot hold until the site ends.
function prepare(site) {
    var C = site.ownerClass;
    if (!isNativeClass(C) || site.how === "static" || site.how === "function") return;
    var Made = C;
    if (site.how === "override") {
        var props = {};
        var callback = site.callback;
        props[site.name] = function () {
            var result = this._super.apply(this, arguments);
            callback.apply(this, arguments);
            return result;
        };
        Made = C.extend(props);
    }
    site.object = makeObject(Made);
    if (site.object === null || typeof site.object.retain !== "function") return;
    site.object.retain();
    site.retained = site.object;
    if (site.how !== "override") putInTree(site);
}

// The retain of prepare given back once something native holds the object.
function letTreeHold(site) {
    if (site.retained !== null && isNode(site.retained) && site.retained.getParent() !== null) {
        site.retained.release();
        site.retained = null;
    }
}

// Starts a site: true when its callback was handed over.
function start(site) {
    var C = site.ownerClass;
    if (site.how === "hook") {
        if (site.object === null) return false;
        installHook(site, site.object);
        letTreeHold(site);
        return true;
    }
    if (site.how === "override") {
        var object = site.object;
        if (object === null) return false;
        site.register = function () {};
        if (object instanceof lk.Component) {
            site.holder.addComponent(object);
            site.holder.scheduleUpdate();
            site.object = null;
            return true;
        }
        if (site.name === "update" && isNode(object)) object.scheduleUpdate();
        putInTree(site);
        letTreeHold(site);
        return true;
    }
    var self = site.how === "static" ? C : (site.how === "function" ? valueAt(site.owner) : site.object);
    if (self === null || self === undefined || typeof self[site.name] !== "function") return false;
    var handed = false;
    // Each form once with plain values, and once more with numbers whose
    // reading runs script.
    var forms = site.forms.concat(site.forms.filter(function (form) { return form.indexOf("number") >= 0; })
                                       .map(function (form) { return {reading: true, kinds: form}; }));
    forms.forEach(function (entry) {
        var form = entry.kinds || entry;
        var args = form.map(function (kind) { return argumentFor(kind, site, entry.reading === true); });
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
        } catch (e) { caught(e); }
    });
    letTreeHold(site);
    return handed;
}

function finish(site) {
    if (site.retained !== null) {
        try { site.retained.release(); } catch (e) { caught(e); }
        site.retained = null;
    }
    site.object = null;
    site.holder = null;
    site.container = null;
    site.reinitContainer = null;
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

var THREAD_FED_FRAMES = 240;
var next = 0, step = 0, swept = 0, called = 0, pending = null;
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
            try { prepare(current); } catch (e) { caught(e); }
            step = -1;
            pending = null;
            return;
        }
        pending = current.label;
        try {
            if (step === -1) {
                swept += start(current) ? 1 : 0;
            } else if (step < STEPS.length) {
                STEPS[step](current);
            }
        } catch (e) { caught(e); }
        pending = null;
        if (step + 1 >= STEPS.length && current.calls === 0 && SWEEP.threadFed.indexOf(current.label) >= 0 &&
            (current.waited = (current.waited || 0) + 1) <= THREAD_FED_FRAMES) {
            // An engine thread answers this site (a file loaded, a sound
            // decoded): its last step waits for the answer, a bounded
            // number of frames, so the site's reach does not hang on how
            // busy the machine is.
            return;
        }
        if (++step >= STEPS.length) {
            if (current.calls > 0) called++;
            say("END " + current.label + "\t" + (current.calls > 0 ? "called" : "not called"));
            finish(current);
            current = null;
        }
    }
};
director.getScheduler().scheduleUpdateForTarget(runner, 0, false);
