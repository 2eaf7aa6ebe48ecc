// The thread sweep's game (pelu_thread_sweep_test.py writes the values in
// @...@): every kind of object that owns a thread or a connection is made
// COUNT times, BATCH at a time, each driven to its end and let go as its
// page says; between the kinds the game settles (a full collection, a few
// frames) and says so, so that the test can read pelu's threads and memory.
//
// Lines: "SWEEP <kind> WARM" once a first batch of the kind is done and
// let go (the engine's own threads of that kind exist by then), "SWEEP
// <kind> DONE <made> <failed>" after all of them, "SWEEP END" last.
var HTTP = "http://127.0.0.1:@HTTP_PORT@";
var WS = "ws://127.0.0.1:@WS_PORT@/echo";
var SIO = "http://127.0.0.1:@SIO_PORT@";
var GAME_PORT = @GAME_PORT@;
var COUNT = @COUNT@;
var BATCH = @BATCH@;
var STORAGE = "@STORAGE@";
var ONLY = "@ONLY@";

// Each kind: make(done) makes one object, drives it to its end, lets it
// go and calls done(failed); a third entry, when there is one, is how many
// may be under way at once (the process has one MessageManager, and one
// Socket.IO client for each server).
var KINDS = [
    ["XMLHttpRequest", function (done) {
        var xhr = new XMLHttpRequest();
        xhr.open("GET", HTTP + "/echo");
        xhr.onload = function () { done(xhr.status !== 200); };
        xhr.onerror = function () { done(true); };
        xhr.send();
    }],
    ["WebSocket", function (done) {
        var ws = new WebSocket(WS);
        var failed = false;
        ws.onopen = function () { ws.send("ping"); };
        ws.onmessage = function () { ws.close(); };
        ws.onerror = function () { failed = true; };
        ws.onclose = function () { done(failed); };
    }],
    ["SocketIO", function (done) {
        var client = SocketIO.connect(SIO);
        if (client === null) {
            done(true);
            return;
        }
        var ended = false;
        var end = function (failed) {
            if (!ended) {
                ended = true;
                done(failed);
            }
        };
        client.on("connect", function () {
            client.disconnect();
            end(false);
        });
        client.on("error", function () { end(true); });
    }, 1],
    ["SocketManager", function (done) {
        var manager = jsb.SocketManager.createSocketManager();
        var ended = false;
        manager.setCallback(function (m, status) {
            if (ended) return;
            if (status === 1) {
                m.close();
            }
            if (status === 3) {
                ended = true;
                m.release();
                done(false);
            }
        }, function () {});
        manager.create("127.0.0.1", GAME_PORT);
    }],
    ["MessageManager", function (done) {
        var manager = jsb.MessageManager.createManager();
        manager.setCallback(function (m, result) {
            m.close();
            done(result !== 1);
        });
        manager.create("127.0.0.1", GAME_PORT);
    }, 1],
    ["AssetsUpdateMgr", function (done) {
        var ended = false;
        var finish = function (manager, failed) {
            if (ended) return;
            ended = true;
            manager.release();
            done(failed);
        };
        var manager = jsb.AssetsUpdateMgr.create(
            function (m) { finish(m, true); },
            function () {},
            function (m, code) {
                if (code === 4) finish(m, false);
            });
        manager.setShowLog(false);
        manager.setWriteablePath(STORAGE + "packages");
        manager.download(HTTP + "/package.zip");
    }],
    ["loadRemoteImg", function (done) {
        // A new name each time, so that each is downloaded; the texture the
        // cache keeps under it goes again.
        var url = HTTP + "/image.png?" + (++imageNumber);
        jsb.loadRemoteImg(url, function (loaded) {
            lk.Director.getInstance().getTextureCache().removeTextureForKey(url);
            done(!loaded);
        });
    }],
    ["AssetsManager", function (done) {
        var manager = new lk.AssetsManager("project.manifest", STORAGE + "manifest");
        manager.retain();
        var dispatcher = lk.Director.getInstance().getEventDispatcher();
        var listener = lk.EventListenerAssetsManager.create(manager, function (event) {
            var code = event.getEventCode();
            if (code === 5) return;
            dispatcher.removeEventListener(listener);
            manager.release();
            // Nothing to update or a new version: the check went through.
            done(code !== 3 && code !== 4);
        });
        dispatcher.addEventListenerWithFixedPriority(listener, 1);
        manager.checkUpdate();
    }],
];

var imageNumber = 0;
var kindIndex = -1;
var phase = "";
var made = 0;
var running = 0;
var failed = 0;
// While settling: when the settling ends (a wall-clock time, so that
// threads have time to end however fast frames come).
var settleUntil = 0;
var SETTLE_MS = 1500;

function nextKind() {
    for (;;) {
        kindIndex++;
        if (kindIndex >= KINDS.length) {
            log("SWEEP END");
            lk.Director.getInstance().end();
            return;
        }
        if (ONLY === "" || ONLY === KINDS[kindIndex][0]) break;
    }
    phase = "warm";
    made = 0;
    failed = 0;
}

function batch() {
    return KINDS[kindIndex][2] || BATCH;
}

function target() {
    return phase === "warm" ? batch() : COUNT;
}

function step() {
    if (kindIndex >= KINDS.length) return;
    var kind = KINDS[kindIndex][0];
    if (settleUntil > 0) {
        if (Date.now() < settleUntil) return;
        settleUntil = 0;
        if (phase === "warm") {
            log("SWEEP " + kind + " WARM");
            phase = "counting";
        } else if (phase === "count") {
            log("SWEEP " + kind + " DONE " + made + " " + failed);
            phase = "next";
        }
        // The test reads pelu's threads and memory meanwhile.
        settleUntil = -(Date.now() + 500);
        return;
    }
    if (settleUntil < 0) {
        if (Date.now() < -settleUntil) return;
        settleUntil = 0;
        if (phase === "next") {
            nextKind();
            return;
        }
        if (phase === "counting") {
            phase = "count";
            made = 0;
            failed = 0;
        }
    }
    var make = KINDS[kindIndex][1];
    while (running < batch() && made < target()) {
        made++;
        running++;
        make(function (didFail) {
            running--;
            if (didFail) failed++;
        });
    }
    if (running === 0 && made >= target()) {
        // Let go: a full collection, then time for the threads to end.
        forceGC();
        settleUntil = Date.now() + SETTLE_MS;
    }
}

var Sweep = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.schedule(step, 0);
    }
});
nextKind();
lk.Director.getInstance().runWithScene(new Sweep());
