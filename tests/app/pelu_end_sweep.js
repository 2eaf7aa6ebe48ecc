// The end sweep game: one object of every kind scripts make, alive and busy
// when the run ends. pelu_end_sweep_test.py writes main.js as the object
// SWEEP, the shared helpers (pelu_sweep_objects.js) and this file:
//
//   SWEEP.port      a local peer that holds every connection it is given
//                   (HTTP requests, WebSocket and Socket.IO handshakes, game
//                   sockets) without answering: all of them are in flight;
//   SWEEP.sound     a sound file of the game's folder;
//   SWEEP.restarts  how many times the game restarts the script engine
//                   (__restartVM) before it lets the run end.
//
// Every class on the script namespaces is made (pelu_sweep_objects.js: `new`,
// `create()` or `getInstance()`), and so are the kinds of objects that work
// on: music and effects playing, jsb.AudioEngine sounds, requests, sockets
// and an update in flight, nodes with actions, schedules and components
// running in the scene, render textures, particles; objects retained by the
// script and objects parked while script runs (made and let go in the
// scene's last exit). Then the run ends ("SWEEP END" is the last word of the
// game); each boot logs "SWEEP BOOT n MADE m OF k" first.

function say(text) { log("SWEEP " + text); }

var store = sys.localStorage;
var boot = Number(store.getItem("end sweep boots") || 0) + 1;
store.setItem("end sweep boots", String(boot));
var director = lk.Director.getInstance();
var kept = [];

// One of every class, each kept by the script; a few also retained, as
// games that keep natives across frames do.
function makeEveryClass() {
    var classes = findClasses();
    var paths = Object.keys(classes).sort();
    var made = 0;
    paths.forEach(function (path, i) {
        var object = makeObject(classes[path]);
        if (object === null) return;
        ++made;
        kept.push(object);
        if (i % 7 === 0 && typeof object.retain === "function") {
            try { object.retain(); } catch (e) {}
        }
    });
    say("BOOT " + boot + " MADE " + made + " OF " + paths.length);
    return classes;
}

function playSounds() {
    var audio = jsb.SimpleAudioEngine.getInstance();
    audio.playBackgroundMusic(SWEEP.sound, true);
    audio.playEffect(SWEEP.sound, true);
    var id = jsb.AudioEngine.play2d(SWEEP.sound, true);
    jsb.AudioEngine.setFinishCallback(id, function () { say("NEVER: a looping sound finished"); });
}

function startConnections() {
    var base = "127.0.0.1:" + SWEEP.port;
    var xhr = new XMLHttpRequest();
    xhr.open("GET", "http://" + base + "/hang?xhr");
    xhr.onload = function () { say("NEVER: the held request answered"); };
    xhr.send();
    kept.push(xhr);
    var ws = new WebSocket("ws://" + base + "/ws");
    ws.onclose = function () {};
    kept.push(ws);
    kept.push(SocketIO.connect("http://" + base));
    var game = jsb.SocketManager.createSocketManager();
    game.setCallback(function () {}, function () {});
    game.create("127.0.0.1", SWEEP.port);
    kept.push(game);
    var updater = jsb.AssetsUpdateMgr.create(function () {}, function () {}, function () {});
    updater.download("http://" + base + "/hang?update");
    kept.push(updater);
    jsb.loadRemoteImg("http://" + base + "/hang?image", function () {});
}

// Nodes at work in the scene: actions, schedules, a component, a render
// texture drawn into, particles.
function busyNodes(scene) {
    var size = director.getWinSize();
    var sprite = new lk.Sprite();
    sprite.setTextureRect(lk.rect(0, 0, 32, 32));
    sprite.runAction(new lk.RepeatForever(new lk.RotateBy(1, 90)));
    sprite.schedule(function () {}, 0.1);
    scene.addChild(sprite);
    var withComponent = new lk.Node();
    var component = new lks.ComController();
    component.setName("controller");
    withComponent.addComponent(component);
    scene.addChild(withComponent);
    var target = new lk.RenderTexture(64, 64);
    target.begin();
    sprite.visit();
    target.end();
    target.setPosition(size.width / 2, size.height / 2);
    scene.addChild(target);
    var particles = new lk.ParticleSystemQuad(50);
    scene.addChild(particles);
}

var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this._frames = 0;
        this.scheduleUpdate();
    },
    onEnter: function () {
        this._super();
        busyNodes(this);
    },
    update: function () {
        if (++this._frames !== 10) return;
        if (boot <= SWEEP.restarts) {
            say("RESTART " + boot);
            __restartVM();
            return;
        }
        say("END");
        director.end();
    },
    onExit: function () {
        // The game's last hook: what it makes and lets go here is parked
        // while script runs, and must go while GL and the caches still live.
        for (var i = 0; i < 20; ++i) {
            var parked = new lk.Sprite();
            parked.setTextureRect(lk.rect(0, 0, 8, 8));
            var target = new lk.RenderTexture(16, 16);
            target.begin();
            target.end();
            this.addChild(parked);
            this.removeChild(parked);
        }
        this._super();
    }
});

var classes = makeEveryClass();
playSounds();
startConnections();
director.runWithScene(new Game());
