// The lobby of the allocation-failure test (pelu_thread_failures_test.py
// writes the values in @...@): it uses each network object once, one after
// the other, and then does the whole round again; each step logs
// "ROUND <round> <kind> ok" or "ROUND <round> <kind> failed <how>" as its
// documented callbacks tell it. Run with one place of the engine's threads
// failing an allocation (--fail-allocation): the step that meets it fails,
// every other step of both rounds goes through, and the run ends with "LOBBY
// END".
var HTTP = "http://127.0.0.1:@HTTP_PORT@";
var WS = "ws://127.0.0.1:@WS_PORT@/echo";
var SIO = "http://127.0.0.1:@SIO_PORT@";
var GAME_PORT = @GAME_PORT@;
var STORAGE = "@STORAGE@";

var round = 1;

function result(kind, failure) {
    log("ROUND " + round + " " + kind + (failure ? " failed " + failure : " ok"));
}

// Each step: run(next) uses one object and calls next() once its end is
// reported.
var STEPS = [
    ["XMLHttpRequest", function (next) {
        var xhr = new XMLHttpRequest();
        xhr.open("GET", HTTP + "/echo");
        xhr.onload = function () {
            result("XMLHttpRequest", xhr.status === 200 && xhr.responseText === "ok" ? null : "status " + xhr.status);
        };
        xhr.onerror = function () { result("XMLHttpRequest", "onerror"); };
        xhr.onloadend = function () { next(); };
        xhr.send();
    }],
    ["WebSocket", function (next) {
        var ws = new WebSocket(WS);
        var echoed = false;
        var failure = null;
        ws.onopen = function () { ws.send("hello"); };
        ws.onmessage = function (event) {
            echoed = event.data === "hello";
            ws.close();
        };
        ws.onerror = function () { failure = "onerror"; };
        ws.onclose = function () {
            result("WebSocket", failure || (echoed ? null : "closed without its echo"));
            next();
        };
    }],
    ["SocketIO", function (next) {
        var client = SocketIO.connect(SIO);
        var ended = false;
        var end = function (failure) {
            if (ended) return;
            ended = true;
            result("SocketIO", failure);
            next();
        };
        if (client === null) {
            end("no client");
            return;
        }
        client.on("connect", function () {
            client.disconnect();
            end(null);
        });
        client.on("error", function (why) { end("error " + why); });
    }],
    ["SocketManager", function (next) {
        var manager = jsb.SocketManager.createSocketManager();
        var opened = false;
        var closing = false;
        var ended = false;
        manager.setCallback(function (m, status) {
            if (status === 1) {
                opened = true;
                // Held a moment, so that its thread reads from the server.
                lobby.scheduleOnce(function () {
                    if (!ended && m.getReadyState() === 1) {
                        closing = true;
                        m.close();
                    }
                }, 0.2);
            } else if (status === 3) {
                ended = true;
                result("SocketManager", opened && closing ? null : "status 3" + (opened ? " after 1" : ""));
                m.release();
                next();
            }
        }, function () {});
        manager.create("127.0.0.1", GAME_PORT);
    }],
    ["MessageManager", function (next) {
        var manager = jsb.MessageManager.createManager();
        manager.setCallback(function (m, connected) {
            result("MessageManager", connected === 1 ? null : "result " + connected);
            m.close();
            next();
        });
        manager.create("127.0.0.1", GAME_PORT);
    }],
    ["AssetsUpdateMgr", function (next) {
        var ended = false;
        var end = function (manager, failure) {
            if (ended) return;
            ended = true;
            result("AssetsUpdateMgr", failure);
            manager.release();
            next();
        };
        var manager = jsb.AssetsUpdateMgr.create(
            function (m, code) { end(m, "error " + code); },
            function () {},
            function (m, code) {
                if (code === 4) m.uncompress();
                if (code === 6) end(m, null);
            });
        manager.setShowLog(false);
        manager.setWriteablePath(STORAGE + "packages" + round);
        manager.setUncompressPath(STORAGE + "unpacked" + round);
        manager.download(HTTP + "/package.zip");
    }],
    ["loadRemoteImg", function (next) {
        var url = HTTP + "/image.png?" + round;
        jsb.loadRemoteImg(url, function (loaded) {
            result("loadRemoteImg", loaded ? null : "false");
            next();
        });
    }],
];

var stepIndex = 0;

function runStep() {
    if (stepIndex === STEPS.length) {
        if (round === 2) {
            log("LOBBY END");
            lk.Director.getInstance().end();
            return;
        }
        round = 2;
        stepIndex = 0;
    }
    var step = STEPS[stepIndex++];
    var called = false;
    step[1](function () {
        if (called) return;
        called = true;
        // The next step in a later frame, as a game's menu would.
        lobby.scheduleOnce(function () { runStep(); }, 0);
    });
}

var Lobby = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleOnce(runStep, 0);
    }
});
var lobby = new Lobby();
lk.Director.getInstance().runWithScene(lobby);
