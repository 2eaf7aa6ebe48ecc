// The teardown sweep game: every hook a script overrides that can run while
// its object is removed or destroyed does what ordinary game code does
// there with that object: (a) runs an action on it, (b) adopts it (adds it
// to a live node), (c) retains and releases it.
// pelu_teardown_sweep_test.py writes main.js as the object SWEEP, the
// shared helpers (pelu_sweep_objects.js) and this file:
//
//   SWEEP.nodeHooks       the node hooks that run on the way out
//                         (onExitTransitionDidStart, onExit, cleanup);
//   SWEEP.componentHooks  the component hooks that do (onExit, onRemove);
//   SWEEP.listeners       the listener kinds whose callback removes its node
//                         and then works on it (touch, custom);
//   SWEEP.only            one site's label, or null.
//
// A site is one class with one hook and one way out: every class scripts
// reach that has the hook (every node class, every component class), each
// made three times as a script subclass overriding the hook, one object
// per behaviour, all three in a scene of their own. The ways out turn
// from site to site: removed from its parent, its parent removed, its
// parent's children all removed, its scene replaced (with or without a
// transition); components also removed by name or with all others; and
// objects never shown, let go by the script (no hook runs for those:
// nothing may run from a destructor). Frames: 0 made and put in the tree,
// 1 taken out, 2 (the objects that nobody adopted died at the end of 1)
// the adopting node goes too, 3 next.
//
// Logged: "TDSWEEP SITE <label>" first (the last one names a crash), then
// "TDSWEEP REACHED <label>\t<behaviours whose hook ran>".

var director = lk.Director.getInstance();

function say(text) { log("TDSWEEP " + text); }

function churn() {
    var strings = [];
    for (var i = 0; i < 32; i++) strings.push(new Array(513).join(String.fromCharCode(97 + i % 26)));
    return strings.length;
}

var BEHAVIOURS = ["action", "adopt", "retain"];

// The node that adopts what a hook hands it: live when the hook runs, let
// go a frame after the site's objects.
var adopter = null;

function doBehaviour(site, behaviour, target) {
    site.ran[behaviour] = (site.ran[behaviour] || 0) + 1;
    if (target === null || target === undefined) return;
    if (behaviour === "action") {
        target.runAction(lk.Sequence.create(lk.FadeOut.create(0.05), lk.CallFunc.create(function () {
            site.faded++;
        })));
    } else if (behaviour === "adopt") {
        if (adopter !== null) adopter.addChild(target);
    } else {
        target.retain();
        churn();
        target.release();
    }
}

// What a hook's object is for the behaviours: a node's hook works on the
// node, a component's on its owner.
function nodeHook(site, behaviour) {
    return function () {
        var result = this._super();
        doBehaviour(site, behaviour, this);
        return result;
    };
}

function componentHook(site, behaviour) {
    return function () {
        var result = this._super();
        doBehaviour(site, behaviour, this.getOwner());
        return result;
    };
}

// --- the sites ----------------------------------------------------------------------------

var NODE_WAYS = ["removeFromParent", "parentRemoved", "removeAllChildren", "replaceScene", "transition",
                 "neverShown"];
var COMPONENT_WAYS = NODE_WAYS.concat(["removeComponent", "removeAllComponents"]);

function classesOf(Base) {
    var classes = findClasses();
    return Object.keys(classes).sort().filter(function (path) {
        var C = classes[path];
        return (C === Base || C.prototype instanceof Base) && typeof C.extend === "function";
    }).map(function (path) { return {path: path, C: classes[path]}; });
}

function allSites() {
    var sites = [];
    var nodes = classesOf(lk.Node).filter(function (entry) {
        // Scenes are what the ways out replace, not what they remove.
        return !(entry.C === lk.Scene || entry.C.prototype instanceof lk.Scene);
    });
    SWEEP.nodeHooks.forEach(function (hook, h) {
        nodes.forEach(function (entry, i) {
            var way = NODE_WAYS[(i + h) % NODE_WAYS.length];
            sites.push({label: entry.path + "#" + hook + " " + way, path: entry.path, C: entry.C, hook: hook,
                        way: way, of: "node"});
        });
    });
    var components = classesOf(lk.Component);
    SWEEP.componentHooks.forEach(function (hook) {
        components.forEach(function (entry) {
            COMPONENT_WAYS.forEach(function (way) {
                sites.push({label: entry.path + "#" + hook + " " + way, path: entry.path, C: entry.C, hook: hook,
                            way: way, of: "component"});
            });
        });
    });
    SWEEP.listeners.forEach(function (kind, k) {
        nodes.forEach(function (entry, i) {
            var way = NODE_WAYS[(i + k) % (NODE_WAYS.length - 1)];
            sites.push({label: entry.path + " " + kind + " listener " + way, path: entry.path, C: entry.C,
                        hook: kind, way: way, of: "listener"});
        });
    });
    if (SWEEP.only) return sites.filter(function (site) { return site.label === SWEEP.only; });
    return sites;
}

// Three objects of the site, one per behaviour; for a component, each on
// a node of its own.
function makeObjects(site) {
    site.objects = [];
    BEHAVIOURS.forEach(function (behaviour) {
        var object = null, node = null;
        if (site.of === "node") {
            var props = {};
            props[site.hook] = nodeHook(site, behaviour);
            node = object = makeObject(site.C.extend(props));
        } else if (site.of === "component") {
            var cprops = {};
            cprops[site.hook] = componentHook(site, behaviour);
            object = makeObject(site.C.extend(cprops));
            node = new lk.Sprite();
            if (object !== null) {
                object.setName("sweep");
                node.addComponent(object);
            }
        } else {
            node = object = makeObject(site.C);
        }
        if (object === null || node === null) return;
        node.setContentSize(lk.size(80, 80));
        node.setPosition(lk.p(480, 320));
        site.objects.push({behaviour: behaviour, object: object, node: node});
    });
}

// A listener whose callback takes its node out the site's way, then works
// on it; reached by a touch on the node or by a custom event.
function listen(site, entry) {
    var callback = function () {
        takeOut(site, [entry]);
        doBehaviour(site, entry.behaviour, entry.node);
        return true;
    };
    if (site.hook === "touch") {
        var listener = lk.EventListenerTouchOneByOne.create();
        listener.onTouchBegan = callback;
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(listener, entry.node);
    } else {
        director.getEventDispatcher().addEventListenerWithSceneGraphPriority(
            lk.EventListenerCustom.create("sweep", callback), entry.node);
    }
}

function putInTree(site) {
    site.scene = new lk.Scene();
    director.replaceScene(site.scene);
    adopter = new lk.Node();
    site.scene.addChild(adopter);
    site.objects.forEach(function (entry) {
        if (site.way === "neverShown") return;
        entry.parent = new lk.Node();
        entry.parent.setContentSize(lk.size(960, 640));
        entry.parent.addChild(entry.node);
        site.scene.addChild(entry.parent);
        if (site.of === "listener") listen(site, entry);
    });
}

function takeOut(site, entries) {
    entries.forEach(function (entry) {
        var node = entry.node;
        switch (site.way) {
            case "removeFromParent": node.removeFromParent(); break;
            case "parentRemoved": if (entry.parent) entry.parent.removeFromParent(); break;
            case "removeAllChildren": if (entry.parent) entry.parent.removeAllChildren(); break;
            case "removeComponent": node.removeComponent("sweep"); break;
            case "removeAllComponents": node.removeAllComponents(); break;
            default: break;
        }
    });
    if (site.way === "replaceScene" || site.way === "transition") {
        var next = new lk.Scene();
        director.replaceScene(site.way === "transition" ? lk.TransitionFade.create(0.01, next) : next);
    }
}

// Reaching a listener: a touch in the middle of the screen, where the
// nodes are, and the custom event.
function reach(site) {
    if (site.hook === "touch") {
        var touch = new lk.Touch();
        var at = director.convertToUI(lk.p(480 + 10, 320 + 10));
        touch.setTouchInfo(0, at.x, at.y);
        var event = new lk.EventTouch();
        event.setTouches([touch]);
        event.setEventCode(0);
        director.getEventDispatcher().dispatchEvent(event);
    } else {
        director.getEventDispatcher().dispatchCustomEvent("sweep");
    }
}

var STEPS = [
    function (site) {
        site.ran = {};
        site.faded = 0;
        makeObjects(site);
        site.made = site.objects.length;
        putInTree(site);
        // The script keeps nothing: the tree holds what is shown, and what
        // is never shown dies at this frame's end.
        site.objects = site.way === "neverShown" ? [] : site.objects;
    },
    function (site) {
        if (site.of === "listener") {
            reach(site);
        } else {
            takeOut(site, site.objects);
        }
        site.objects = [];
        churn();
        garbageCollect();
    },
    function (site) {
        // The adopter, and whatever it adopted, goes now (with its scene,
        // when that was replaced).
        if (adopter !== null && __isObjectValid(adopter)) adopter.removeFromParent();
        adopter = null;
        churn();
        garbageCollect();
    },
    function (site) {
        var reached = BEHAVIOURS.filter(function (b) { return site.ran[b] > 0; });
        var text = reached.length ? reached.join(" ") : "none";
        if (site.made < BEHAVIOURS.length) text += " (" + site.made + " of 3 objects made)";
        say("REACHED " + site.label + "\t" + text);
    },
];

// A transition leaves the old scene when it ends: the site waits for it
// (a few frames at most) before it counts.
function inTransition() {
    var running = director.getRunningScene();
    return (running !== null && running instanceof lk.TransitionScene) || !director.getEventDispatcher().isEnabled();
}

var sites = allSites();
say("START " + sites.length + " sites");

var next = 0, step = 0, current = null, pending = null;
var runner = {
    update: function () {
        if (pending !== null) {
            say("STOPPED " + pending);
            pending = null;
        }
        if (current === null) {
            if (next >= sites.length) {
                director.getScheduler().unscheduleUpdate(runner);
                say("DONE " + sites.length + " sites");
                director.end();
                return;
            }
            current = sites[next++];
            say("SITE " + current.label);
            current.waited = 0;
            step = 0;
        }
        // A site starts, and counts, once no transition is under way (one
        // turns input off while it runs).
        if ((step === 0 || step === STEPS.length - 1) && inTransition() && current.waited++ < 60) return;
        pending = current.label;
        try {
            STEPS[step](current);
        } catch (e) {
            say("STEP " + step + " " + current.label + ": " + e + " at " + e.fileName + ":" + e.lineNumber);
        }
        pending = null;
        if (++step >= STEPS.length) current = null;
    }
};
director.getScheduler().scheduleUpdateForTarget(runner, 0, false);
