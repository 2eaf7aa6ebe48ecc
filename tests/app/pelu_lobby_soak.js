// The lobby soak's game (pelu_lobby_soak_test.py writes the values in
// @...@): a lobby as games run one, for DURATION seconds across restarts.
// It checks for updates every 4 s (a jsb.AssetsUpdateMgr made, its package
// downloaded, then its one release), and meanwhile goes round its network
// objects, against well-behaved and misbehaving peers alike: requests that
// load, hang (given up after a second) or answer a header that never ends;
// WebSockets that echo or that meet a server which is no WebSocket server;
// Socket.IO connections; game sockets to a server that holds them and to a
// port where nobody listens; image downloads. Every RESTART_SECONDS it
// restarts its scripts with objects in flight. Lines: "BOOT <n>", "ROUNDS
// <n>" now and then, "SOAK END" once DURATION has passed.
var HTTP = "http://127.0.0.1:@HTTP_PORT@";
var WS = "ws://127.0.0.1:@WS_PORT@/echo";
var SIO = "http://127.0.0.1:@SIO_PORT@";
var GAME_PORT = @GAME_PORT@;
var DEAD_PORT = @DEAD_PORT@;
var STORAGE = "@STORAGE@";
var DURATION = @DURATION@;
var RESTART_SECONDS = @RESTART_SECONDS@;

var store = sys.localStorage;
var boot = Number(store.getItem("boot") || 0) + 1;
store.setItem("boot", String(boot));
if (boot === 1) store.setItem("started", String(Date.now()));
var started = Number(store.getItem("started"));
var bootedAt = Date.now();
var rounds = 0;
log("BOOT " + boot);

function request(path, abortAfter) {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", HTTP + path);
    xhr.send();
    if (abortAfter) lobby.scheduleOnce(function () { xhr.abort(); }, abortAfter);
}

function socket(url) {
    var ws = new WebSocket(url);
    ws.onopen = function () { ws.send("hello"); };
    ws.onmessage = function () { ws.close(); };
}

function gameSocket(port) {
    var manager = jsb.SocketManager.createSocketManager();
    var ended = false;
    manager.setCallback(function (m, status) {
        if (status === 1) {
            lobby.scheduleOnce(function () {
                if (!ended) m.close();
            }, 0.5);
        } else if (status === 3 && !ended) {
            ended = true;
            m.release();
        }
    }, function () {});
    manager.create("127.0.0.1", port);
}

function socketIO() {
    var client = SocketIO.connect(SIO);
    if (client === null) return;
    client.on("connect", function () {
        lobby.scheduleOnce(function () { client.disconnect(); }, 0.3);
    });
}

function checkForUpdates() {
    var manager = jsb.AssetsUpdateMgr.create(
        function (m) { m.release(); },
        function () {},
        function (m, code) {
            if (code === 4) m.release();
        });
    manager.setShowLog(false);
    manager.setWriteablePath(STORAGE + "packages");
    manager.download(HTTP + "/package.zip");
}

function round() {
    rounds++;
    if (rounds % 20 === 0) log("ROUNDS " + rounds + " boot " + boot);
    request("/echo");
    request("/hang", 1);
    request("/garbage");
    socket(WS);
    socket("ws://127.0.0.1:@HTTP_PORT@/echo");
    socketIO();
    gameSocket(GAME_PORT);
    gameSocket(DEAD_PORT);
    jsb.loadRemoteImg(HTTP + "/image.png", function () {});
}

function tick() {
    var now = Date.now();
    if (now - started >= DURATION * 1000) {
        log("SOAK END after " + boot + " boots");
        lk.Director.getInstance().end();
        return;
    }
    if (now - bootedAt >= RESTART_SECONDS * 1000) {
        __restartVM();
    }
}

var Lobby = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.schedule(round, 0.5);
        this.schedule(checkForUpdates, 4);
        this.schedule(tick, 0.25);
    }
});
var lobby = new Lobby();
lk.Director.getInstance().runWithScene(lobby);
