#!/usr/bin/env python3
"""pelu for the people who make games with it: a script hook that changes the
tree, the scene stack or the drawing under the engine's feet never makes the
engine use a freed object, each hook runs once, and the game goes on.

Usage: pelu_node_walks_test.py PELU_EXECUTABLE WORK_DIR

Each case is a main.js of its own, run headless (a sanitizer build reports
any use of freed memory and ends the run): `extend` subclasses whose
onEnter, onExit or cleanup take a parent held by nothing but its own parent
out of the tree (through addChild, removeChild, removeAllChildren and the
protected children, and a whole subtree entering), a batch node's sprite,
particle system or armature, and a list view's item, that take the batch
node or the list view away while they enter, a layer multiplex's shown
layer that takes the multiplex away as it is switched out, a stencil or
notification node whose exit sets another, a menu toggle whose shown item
replaces the toggle's items on its way out, scenes whose hooks replace or pop
the scene the director is switching to, a script draw and a listener of
"director_after_visit" that remove nodes already queued for drawing, a node
released after a render texture drew it, a scroll view whose event removes
it, and an edit box whose delegate removes it as editing begins. Checks:
every run ends with status 0 and no sanitizer report, the script's counts
show each hook once, and the nodes end where the script left them (logged as
"RESULT name: ...").
"""
import concurrent.futures
import os
import shutil
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, game, report, run  # noqa: E402

# Counts of the hooks of a script subclass, and a line that reports them.
COUNTING_JS = """
function counted(base, hooks) {
    var counts = {enter: 0, exit: 0, cleanup: 0};
    var props = {
        onEnter: function () {
            counts.enter++;
            if (hooks.beforeEnter) hooks.beforeEnter(this);
            this._super();
            if (hooks.afterEnter) hooks.afterEnter(this);
        },
        onExit: function () {
            counts.exit++;
            if (hooks.beforeExit) hooks.beforeExit(this);
            this._super();
        },
        cleanup: function () {
            counts.cleanup++;
            if (hooks.beforeCleanup) hooks.beforeCleanup(this);
            this._super();
        }
    };
    var Class = base.extend(props);
    Class.counts = counts;
    return Class;
}
function countsOf(Class) {
    return "enter=" + Class.counts.enter + " exit=" + Class.counts.exit + " cleanup=" + Class.counts.cleanup;
}
// Takes the freed block, as a game's next allocation would.
function churn() {
    var strings = [];
    for (var i = 0; i < 64; i++) strings.push(new Array(681).join(String.fromCharCode(97 + i % 26)));
    return strings.length;
}
var director = lk.Director.getInstance();
var scene = new lk.Scene();
director.runWithScene(scene);
// Runs `step` once the nodes made by main.js are held by the tree alone.
function later(step) { scene.scheduleOnce(function () { step(); churn(); }, 0.1); }
"""

# The parent is held by nothing but the scene; the child's hook takes it out.
ADD_ENTER = COUNTING_JS + """
var Child = counted(lk.Node, {@HOOK@: function (self) { self.getParent().removeFromParent(); }});
var parent = new lk.Node();
scene.addChild(parent);
later(function () {
    var child = new Child();
    parent.addChild(child);
    log("RESULT add: " + countsOf(Child) + " running=" + child.isRunning() +
        " inParent=" + (child.getParent() === parent) + " parentOut=" + (parent.getParent() === null));
});
"""

REMOVE_EXIT = COUNTING_JS + """
var Child = counted(lk.Node, {beforeExit: function (self) { var p = self.getParent(); if (p) p.removeFromParent(); }});
var parent = new lk.@PARENT@();
scene.addChild(parent);
var child = new Child();
child.retain();
parent.@ADD@(child);
parent.@ADD@(new lk.Node());
later(function () {
    parent.@REMOVE@;
    log("RESULT remove: " + countsOf(Child) + " running=" + child.isRunning() +
        " detached=" + (child.getParent() === null) + " parentOut=" + (parent.getParent() === null));
    child.release();
});
"""

# A grandchild takes its parent out while the parent's subtree enters.
SUBTREE = COUNTING_JS + """
var Parent = counted(lk.Node, {});
var Child = counted(lk.Node, {afterEnter: function (self) { self.getParent().removeFromParent(); }});
var holder = new lk.Node();
scene.addChild(holder);
later(function () {
    var parent = new Parent();
    var child = new Child();
    parent.addChild(child);
    holder.addChild(parent);
    log("RESULT subtree: parent " + countsOf(Parent) + " child " + countsOf(Child) +
        " running=" + parent.isRunning() + child.isRunning() + " parentOut=" + (parent.getParent() === null));
});
"""

# A batch node's own child takes the batch node away while it enters.
BATCH = COUNTING_JS + """
var Tile = counted(lk.Sprite, {afterEnter: function (self) { self.getParent().removeFromParent(); }});
var batch = new lk.SpriteBatchNode("tile.png");
scene.addChild(batch);
later(function () {
    var tile = new Tile("tile.png");
    batch.addChild(tile);
    log("RESULT batch: " + countsOf(Tile) + " inBatch=" + (tile.getParent() === batch));
});
"""

PARTICLES = COUNTING_JS + """
var Fire = counted(lk.ParticleSystemQuad, {afterEnter: function (self) { self.getParent().removeFromParent(); }});
var batch = new lk.ParticleBatchNode("tile.png", 16);
scene.addChild(batch);
later(function () {
    var fire = new Fire();
    fire.initWithTotalParticles(8);
    fire.setTexture(batch.getTexture());
    batch.addChild(fire);
    log("RESULT particles: " + countsOf(Fire) + " inBatch=" + (fire.getParent() === batch));
});
"""

# An armature batch node taken away by its armature; the armature, kept by
# the script, forgets the batch node once it went.
ARMATURE_BATCH = COUNTING_JS + """
var Body = counted(lks.Armature, {afterEnter: function (self) { self.getParent().removeFromParent(); }});
var batch = new lks.BatchNode();
scene.addChild(batch);
var body;
later(function () {
    body = new Body();
    body.retain();
    batch.addChild(body, 0, 0);
    var inBatch = body.getParent() === batch && body.getBatchNode() === batch;
    scene.scheduleOnce(function () {
        log("RESULT armatureBatch: " + countsOf(Body) + " inBatch=" + inBatch +
            " forgotten=" + (body.getBatchNode() === null));
        body.release();
    }, 0.1);
});
"""

# A list view (its items go into an inner container) taken away by the item
# added to it: the list view's own work after the container's goes on.
LIST_VIEW = COUNTING_JS + """
var Item = counted(lkui.Widget, {afterEnter: function (self) { listView.removeFromParent(); }});
var listView = new lkui.ListView();
listView.setContentSize(lk.size(100, 100));
scene.addChild(listView);
later(function () {
    var item = new Item();
    listView.pushBackCustomItem(item);
    log("RESULT listView: " + countsOf(Item) + " items=" + listView.getItems().length +
        " out=" + (listView.getParent() === null));
});
"""

# A layer multiplex, held by the scene alone, whose shown layer takes it out
# of the tree on its way out: the switch goes on and shows the next layer.
MULTIPLEX = COUNTING_JS + """
var First = counted(lk.Layer, {beforeExit: function (self) { self.getParent().removeFromParent(); }});
var mux = new lk.LayerMultiplex();
mux.addLayer(new First());
mux.addLayer(new lk.Layer());
mux.switchTo(0);
scene.addChild(mux);
later(function () {
    mux.switchTo(1);
    log("RESULT multiplex: " + countsOf(First) + " enabled=" + mux.getEnabledLayer() +
        " shown=" + (mux.getLayerAt(1).getParent() === mux) + " out=" + (mux.getParent() === null));
});
"""

# The old stencil's exit sets yet another stencil.
STENCIL = COUNTING_JS + """
var clip = new lk.ClippingNode();
var last = new lk.DrawNode();
last.retain();
var Stencil = counted(lk.DrawNode, {beforeExit: function () { clip.setStencil(last); }});
clip.setStencil(new Stencil());
scene.addChild(clip);
later(function () {
    clip.setStencil(new lk.DrawNode());
    log("RESULT stencil: " + countsOf(Stencil) + " last=" + (clip.getStencil() === last) +
        " lastRunning=" + last.isRunning());
    last.release();
});
"""

NOTIFICATION = COUNTING_JS + """
var last = new lk.Node();
last.retain();
var Note = counted(lk.Node, {beforeExit: function () { director.setNotificationNode(last); }});
director.setNotificationNode(new Note());
later(function () {
    director.setNotificationNode(new lk.Node());
    log("RESULT notification: " + countsOf(Note) + " last=" + (director.getNotificationNode() === last) +
        " lastRunning=" + last.isRunning());
    last.release();
});
"""

# The scene replaced before it ran replaces the scene itself from its
# cleanup: that later request wins.
SUPERSEDED = COUNTING_JS + """
var chosen = new lk.Scene();
chosen.retain();
var Next = counted(lk.Scene, {beforeCleanup: function () { director.replaceScene(chosen); }});
var next = new Next();
next.retain();
later(function () {
    director.replaceScene(next);
    next.release();
    director.replaceScene(new lk.Scene());
});
chosen.scheduleOnce(function () {
    log("RESULT superseded: " + countsOf(Next) + " chosen=" + (director.getRunningScene() === chosen));
    chosen.release();
}, 0.1);
"""

# The running scene's exit pops the scene that replaces it, the last one:
# the game ends.
POP_LAST = """
var director = lk.Director.getInstance();
var First = lk.Scene.extend({
    onExit: function () { log("RESULT popLast: exit"); director.popScene(); this._super(); }
});
var first = new First();
director.runWithScene(first);
var next = new lk.Scene();
next.retain();
first.scheduleOnce(function () { director.replaceScene(next); next.release(); }, 0.1);
"""

# Scenes pushed on the stack whose cleanup replaces the scene while
# popToSceneStackLevel takes them off.
POP_LEVEL = COUNTING_JS + """
var chosen = new lk.Scene();
chosen.retain();
var Stacked = counted(lk.Scene, {beforeCleanup: function () { director.replaceScene(chosen); }});
var top = new lk.Scene();
top.retain();
top.scheduleOnce(function () { director.popToSceneStackLevel(1); }, 0.1);
chosen.scheduleOnce(function () {
    log("RESULT popLevel: " + countsOf(Stacked) + " chosen=" + (director.getRunningScene() === chosen));
    chosen.release();
}, 0.1);
later(function () {
    var stacked = new Stacked();
    stacked.scheduleOnce(function () { director.pushScene(top); top.release(); }, 0.1);
    director.pushScene(stacked);
});
"""

# Nodes already queued for drawing, removed by a script's draw or by a
# listener of the visit's end: they draw, then go.
DRAWING = COUNTING_JS + """
var doomed = [];
for (var i = 0; i < 5; i++) {
    var layer = new lk.LayerColor(lk.color(255, 0, 0, 255), 10, 10);
    var dot = new lk.DrawNode();
    dot.drawDot(lk.p(5, 5), 3, lk.color(0, 255, 0, 255));
    scene.addChild(layer, 1);
    scene.addChild(dot, 1);
    doomed.push(layer, dot);
}
function removeAll(from) {
    log("RESULT drawing: " + from + " removes " + doomed.length);
    doomed.forEach(function (node) { node.removeFromParent(); });
    doomed = [];
}
var draws = 0;
scene.addChild(new (lk.GLNode.extend({ draw: function () { if (++draws === 3) removeAll("draw"); } }))(), 0);
var visits = 0;
director.getEventDispatcher().addCustomListener("director_after_visit", function () {
    if (++visits === 5 && doomed.length === 0) {
        for (var i = 0; i < 5; i++) { var l = new lk.LayerColor(lk.color(0, 0, 255, 255), 8, 8); scene.addChild(l, 2); doomed.push(l); }
    }
    if (visits === 8) removeAll("visit");
});
"""

# A node drawn into a render texture, then let go before the frame is drawn.
RENDER_TEXTURE = COUNTING_JS + """
var target = new lk.RenderTexture(64, 64);
scene.addChild(target);
var drawn = new lk.LayerColor(lk.color(255, 0, 0, 255), 10, 10);
drawn.retain();
later(function () {
    target.begin();
    drawn.visit();
    target.end();
    drawn.release();
    log("RESULT renderTexture: drawn");
});
"""

# A scroll view whose own event removes it while it moves its content.
SCROLL_VIEW = COUNTING_JS + """
var view = new lkui.ScrollView();
view.setContentSize(lk.size(100, 100));
view.setInnerContainerSize(lk.size(100, 400));
view.setBounceEnabled(true);
var events = 0;
view.addEventListener(function (sender) { events++; sender.removeFromParent(); });
scene.addChild(view);
later(function () {
    view.jumpToBottom();
    log("RESULT scrollView: events=" + (events > 0) + " out=" + (view.getParent() === null));
});
"""

# A toggle's shown item, on its way out, gives the toggle other items.
MENU_TOGGLE = COUNTING_JS + """
var toggle;
var First = counted(lk.MenuItem, {beforeExit: function (self) { toggle.setSubItems([self]); }});
var first = new First();
toggle = lk.MenuItemToggle.create(first);
toggle.addSubItem(new lk.MenuItem());
scene.addChild(toggle);
later(function () {
    toggle.setSelectedIndex(1);
    log("RESULT toggle: " + countsOf(First) + " index=" + toggle.getSelectedIndex() +
        " shown=" + (first.getParent() === toggle) + " running=" + first.isRunning());
});
"""

# An edit box whose delegate removes it as editing begins, inside the
# native view's own call.
EDIT_BOX = COUNTING_JS + """
var box = new lkui.EditBox(lk.size(100, 30), "tile.png");
var began = 0;
box.setDelegate({ editBoxEditingDidBegin: function (sender) { began++; sender.removeFromParent(); } });
scene.addChild(box);
later(function () {
    box.openKeyboard();
    log("RESULT editBox: began=" + began + " out=" + (box.getParent() === null));
});
"""


def remove_case(parent, add, remove):
    return REMOVE_EXIT.replace("@PARENT@", parent).replace("@ADD@", add).replace("@REMOVE@", remove)


# name -> (main.js, the RESULT line it must print, extra pelu arguments).
CASES = {
    "add_after_own_work": (ADD_ENTER.replace("@HOOK@", "afterEnter"),
                           "add: enter=1 exit=1 cleanup=1 running=false inParent=true parentOut=true", []),
    "add_before_own_work": (ADD_ENTER.replace("@HOOK@", "beforeEnter"),
                            "add: enter=1 exit=1 cleanup=1 running=false inParent=true parentOut=true", []),
    "remove_child": (remove_case("Node", "addChild", "removeChild(child)"),
                     "remove: enter=1 exit=1 cleanup=1 running=false detached=true parentOut=true", []),
    "remove_all_children": (remove_case("Node", "addChild", "removeAllChildren()"),
                            "remove: enter=1 exit=1 cleanup=1 running=false detached=true parentOut=true", []),
    "remove_protected_child": (remove_case("ProtectedNode", "addProtectedChild", "removeProtectedChild(child)"),
                               "remove: enter=1 exit=1 cleanup=1 running=false detached=true parentOut=true", []),
    "remove_all_protected_children": (
        remove_case("ProtectedNode", "addProtectedChild", "removeAllProtectedChildren()"),
        "remove: enter=1 exit=1 cleanup=1 running=false detached=true parentOut=true", []),
    "subtree": (SUBTREE, "subtree: parent enter=1 exit=1 cleanup=1 child enter=1 exit=1 cleanup=1 "
                         "running=falsefalse parentOut=true", []),
    "sprite_batch": (BATCH, "batch: enter=1 exit=1 cleanup=1 inBatch=true", []),
    "particle_batch": (PARTICLES, "particles: enter=1 exit=1 cleanup=1 inBatch=true", []),
    "armature_batch": (ARMATURE_BATCH, "armatureBatch: enter=1 exit=1 cleanup=1 inBatch=true forgotten=true", []),
    "list_view": (LIST_VIEW, "listView: enter=1 exit=1 cleanup=1 items=1 out=true", []),
    "layer_multiplex": (MULTIPLEX, "multiplex: enter=1 exit=1 cleanup=1 enabled=1 shown=true out=true", []),
    "stencil": (STENCIL, "stencil: enter=1 exit=1 cleanup=0 last=true lastRunning=true", []),
    "notification_node": (NOTIFICATION, "notification: enter=1 exit=1 cleanup=1 last=true lastRunning=true", []),
    "superseded_scene": (SUPERSEDED, "superseded: enter=0 exit=0 cleanup=1 chosen=true", []),
    "pop_to_level": (POP_LEVEL, "popLevel: enter=1 exit=1 cleanup=1 chosen=true", []),
    "drawing": (DRAWING, "drawing: visit removes 5", []),
    "render_texture": (RENDER_TEXTURE, "renderTexture: drawn", []),
    "scroll_view": (SCROLL_VIEW, "scrollView: events=true out=true", []),
    "menu_toggle": (MENU_TOGGLE, "toggle: enter=2 exit=1 cleanup=0 index=0 shown=true running=true", []),
    "edit_box": (EDIT_BOX, "editBox: began=1 out=true", []),
    # Popping the last scene ends the game: no frame count to reach.
    "pop_last_scene": (POP_LAST, "popLast: exit", None),
}


def opaque_png(width, height):
    """A PNG of opaque red pixels, for the batch nodes' texture."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    rows = b"".join(b"\x00" + b"\xff\x00\x00\xff" * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) +
            chunk(b"IEND", b""))


def run_case(pelu, work, name):
    main_js, expected, frames = CASES[name]
    folder = game(work, name, {"main.js": main_js})
    shutil.copy(os.path.join(work, "tile.png"), os.path.join(folder, "tile.png"))
    args = ["--headless", "--fixed-step", "--resources", folder]
    args += ["--frames", "60"] if frames is not None else []
    status, out = run(pelu, *args, timeout=180, env=dict(os.environ, ALSOFT_DRIVERS="null"))
    return name, expected, status, out


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    with open(os.path.join(work, "tile.png"), "wb") as f:
        f.write(opaque_png(8, 8))
    with concurrent.futures.ThreadPoolExecutor(max_workers=3) as pool:
        results = list(pool.map(lambda name: run_case(pelu, work, name), CASES))
    for name, expected, status, out in results:
        results_seen = [line.split("RESULT ", 1)[1].strip() for line in out.splitlines() if "RESULT " in line]
        ok = status == 0 and "Sanitizer" not in out and "runtime error" not in out
        check(ok, f"{name}: pelu exits {status}\n{out[-3000:]}")
        check(expected in results_seen, f"{name}: expected RESULT {expected!r}, saw {results_seen}")
        if name == "drawing":
            check("drawing: draw removes 10" in results_seen, f"{name}: the script draw saw {results_seen}")
    return report("pelu node walks: ok")


if __name__ == "__main__":
    sys.exit(main())
