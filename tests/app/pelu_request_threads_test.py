#!/usr/bin/env python3
"""Threads started per request: one the system refuses is a failure the game
hears of, and restarts with requests in flight leave no thread behind.

Usage: pelu_request_threads_test.py PELU_EXECUTABLE WORK_DIR

The peer is a Python HTTP server on 127.0.0.1 started here: /slow answers
after a second, /hang holds a request without answering until the client
goes (at most a minute), /open tells how many other connections are still
open (held requests, game-server connections, which send nothing).

- refusals: pelu runs with --refuse-threads, which refuses threads as the
  system does at its limit (e.g. under an address-space limit). main.js sends
  40 XMLHttpRequests to /slow in one frame while only 30 request threads may
  start: 30 load, the other 10 each end in onerror (status 0, readyState 1),
  and the log names the cause once for each. A WebSocket, a Socket.IO
  connection, a game-server connection of each kind, an update package's
  unpack and a jsb.loadRemoteImg download, whose threads are all refused,
  each end in their error callback.
  The run ends with status 0, nothing escapes as an exception.
- restarts: main.js boots 101 times; each boot but the last sends a request
  to /hang, opens a game-server connection to the server that it never
  releases, loads an image from /hang with jsb.loadRemoteImg, and asks for a
  restart (`__restartVM()`) a frame or two later. The last boot asks /open
  until no connection is left: the requests and image downloads of the
  games before it were cancelled and their connections closed when their
  engine went, so the server sees them go. No handler of an old game ever
  runs, pelu's thread count stays near where it started (a thread kept per
  request or connection of each restart would add a hundred or two), and
  the run ends with status 0.
"""
import os
import shutil
import subprocess
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, write  # noqa: E402

RUN_TIMEOUT = 240
# Requests sent in one frame, and how many of their threads may start.
REQUESTS = 40
STARTED = 30
RESTARTS = 100
# Threads pelu may gain over its first boot while it restarts: the requests
# cancelled in the last second or so, and the engine's own comings and goings.
THREAD_GROWTH_LIMIT = 40

REFUSALS_JS = r"""
var PORT = @PORT@;
var left = @REQUESTS@ + 6;
function done(what) {
    log(what);
    if (--left === 0) {
        log("ALL DONE");
        lk.Director.getInstance().end();
    }
}

function sendAll() {
    for (var i = 0; i < @REQUESTS@; i++) {
        (function (n) {
            var xhr = new XMLHttpRequest();
            xhr.open("GET", "http://127.0.0.1:" + PORT + "/slow?" + n);
            xhr.onload = function () { done("LOAD " + n + " " + xhr.status + " " + xhr.responseText); };
            xhr.onerror = function () { done("XHR ERROR " + n + " status " + xhr.status + " state " + xhr.readyState); };
            xhr.send();
        })(i);
    }
    log("SENT " + @REQUESTS@);

    var ws = new WebSocket("ws://127.0.0.1:" + PORT + "/ws");
    ws.onopen = function () { done("WS OPEN"); };
    ws.onerror = function () { log("WS ERROR"); };
    ws.onclose = function () { done("WS CLOSE"); };

    var sio = SocketIO.connect("http://127.0.0.1:" + PORT);
    sio.on("connect", function () { done("SIO CONNECT"); });
    sio.on("error", function (why) { done("SIO ERROR " + why); });

    var mm = jsb.MessageManager.createManager();
    mm.setCallback(function (manager, result) { done("MM CONNECT " + result); });
    mm.create("127.0.0.1", PORT);

    var sm = jsb.SocketManager.createSocketManager();
    sm.setCallback(function (manager, status) {
        done("SM STATUS " + status);
        manager.release();
    }, function () {});
    sm.create("127.0.0.1", PORT);

    var updater = jsb.AssetsUpdateMgr.create(
        function (manager, code) { done("UPDATE ERROR " + code); },
        function () {},
        function (manager, code) { log("UPDATE SUCCESS " + code); });
    updater.setUncompressPath("@UNPACK@");
    updater.uncompress();

    jsb.loadRemoteImg("http://127.0.0.1:" + PORT + "/slow?image", function (loaded) {
        done("IMAGE " + loaded);
    });
}

// All in one frame, once a scene runs (a socket's close reaches a game
// that runs one).
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleOnce(sendAll, 0);
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""

RESTARTS_JS = r"""
var PORT = @PORT@;
var store = sys.localStorage;
var boot = Number(store.getItem("boot") || 0) + 1;
store.setItem("boot", String(boot));
log("BOOT " + boot);

function get(path, onload, onerror) {
    var xhr = new XMLHttpRequest();
    xhr.open("GET", "http://127.0.0.1:" + PORT + path);
    xhr.onload = function () { onload(xhr); };
    xhr.onerror = function () { onerror(xhr); };
    xhr.send();
}

// The last boot asks the server every few frames, one question at a time.
var started = Date.now();
var asking = false;
function ask() {
    asking = true;
    get("/open", function (xhr) {
        asking = false;
        var open = Number(xhr.responseText);
        if (open === 0 || Date.now() - started > 20000) {
            log("OPEN " + open);
            lk.Director.getInstance().end();
        }
    }, function () {
        log("OPEN unknown: /open failed");
        lk.Director.getInstance().end();
    });
}

var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        if (boot <= @RESTARTS@) {
            // A frame or two after the request went out.
            this.scheduleOnce(function () { __restartVM(); }, 0.02);
        } else {
            this.schedule(function () {
                if (!asking) {
                    ask();
                }
            }, 0.15);
        }
    }
});

if (boot <= @RESTARTS@) {
    var mine = boot;
    get("/hang?" + boot,
        function () { log("LATE LOAD of boot " + mine + " in boot " + boot); },
        function () { log("LATE ERROR of boot " + mine + " in boot " + boot); });
    // A game-server connection of its own, never released by the game.
    var connection = jsb.SocketManager.createSocketManager();
    connection.setCallback(function (manager, status) {
        if (status !== 1) {
            log("LATE STATUS " + status + " of boot " + mine + " in boot " + boot);
        }
    }, function () {});
    connection.create("127.0.0.1", PORT);
    jsb.loadRemoteImg("http://127.0.0.1:" + PORT + "/hang?image" + boot, function (loaded) {
        log("LATE IMAGE " + loaded + " of boot " + mine + " in boot " + boot);
    });
}
lk.Director.getInstance().runWithScene(new Game());
"""


class Peer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self):
        super().__init__(("127.0.0.1", 0), Handler)
        self.lock = threading.Lock()
        self.held = 0
        self.held_most = 0
        self.connections = 0
        self.slow_served = 0
        threading.Thread(target=self.serve_forever, daemon=True).start()

    @property
    def port(self):
        return self.server_address[1]


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self, text):
        payload = text.encode()
        self.send_response(200)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    # A game-server connection sends nothing: it is held until it goes.
    timeout = 60

    def setup(self):
        super().setup()
        with self.server.lock:
            self.server.connections += 1

    def finish(self):
        super().finish()
        with self.server.lock:
            self.server.connections -= 1

    def do_GET(self):
        path, _, query = self.path.partition("?")
        peer = self.server
        if path == "/slow":
            time.sleep(1)
            with peer.lock:
                peer.slow_served += 1
            self.answer("slow " + query)
        elif path == "/hang":
            with peer.lock:
                peer.held += 1
                peer.held_most = max(peer.held_most, peer.held)
            try:
                # Nothing more comes from the client: this returns when it goes.
                self.connection.settimeout(60)
                self.connection.recv(1)
            except OSError:
                pass
            finally:
                with peer.lock:
                    peer.held -= 1
            self.close_connection = True
        elif path == "/open":
            # Every connection but this one.
            with peer.lock:
                held = peer.connections - 1
            self.answer(str(held))
        else:
            self.send_error(404)


def threads_of(pid):
    """pelu's thread count, or None once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("Threads:"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def run_watched(pelu, args, data_home, watch):
    """Runs pelu (its local storage under data_home), calling watch(pid,
    lines) every 50 ms while it runs; its status (None when it had to be
    killed) and output."""
    env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=data_home)
    process = subprocess.Popen([pelu, *args], stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                               errors="replace", env=env)
    lines = []
    reader = threading.Thread(target=lambda: lines.extend(line.rstrip("\n") for line in process.stdout),
                              daemon=True)
    reader.start()
    deadline = time.monotonic() + RUN_TIMEOUT
    while process.poll() is None and time.monotonic() < deadline:
        watch(process.pid, lines)
        time.sleep(0.05)
    status = process.poll()
    if status is None:
        process.kill()
        process.wait()
    reader.join(timeout=10)
    return status, "\n".join(lines)


def refusals(pelu, work, peer):
    unpack = os.path.join(work, "unpack")
    os.makedirs(unpack)
    main_js = (REFUSALS_JS.replace("@PORT@", str(peer.port)).replace("@REQUESTS@", str(REQUESTS))
               .replace("@UNPACK@", unpack))
    game = os.path.join(work, "refusals")
    write(os.path.join(game, "main.js"), main_js)
    refused = ["HttpClient:%d" % STARTED, "WebSocket:0", "SocketIO:0", "MessageManager:0", "SocketManager:0",
               "AssetsUpdateMgr:0", "Downloader:0"]
    args = ["--resources", game, "--headless", "--frames", "0", "--fail-on-script-error"]
    for refusal in refused:
        args += ["--refuse-threads", refusal]
    status, out = run_watched(pelu, args, os.path.join(work, "refusals-data"), lambda pid, lines: None)
    tail = out[-4000:]
    check(status == 0, f"refusals: pelu ends with status {status} (a signal when negative): {tail}")
    check("ALL DONE" in out, f"refusals: not every request and connection was answered: {tail}")
    loads = [line for line in out.splitlines() if line.startswith("LOAD ")]
    errors = [line for line in out.splitlines() if line.startswith("XHR ERROR ")]
    check(len(loads) == STARTED and all(" 200 slow " in line for line in loads),
          f"refusals: {len(loads)} requests loaded, not {STARTED}: {tail}")
    check(len(errors) == REQUESTS - STARTED and all(line.endswith("status 0 state 1") for line in errors),
          f"refusals: {len(errors)} requests failed (status 0, readyState 1), not {REQUESTS - STARTED}: {tail}")
    cause = "cannot start a thread for the request: Resource temporarily unavailable"
    check(out.count(cause) == REQUESTS - STARTED,
          f"refusals: the cause of each refused request is not logged once: {out.count(cause)} lines")
    for expected in ["WS ERROR", "WS CLOSE", "SIO ERROR cannot start a thread for the handshake",
                     "MM CONNECT 0", "SM STATUS 3", "UPDATE ERROR 3", "IMAGE false"]:
        check(expected in out, f"refusals: no {expected!r}: {tail}")
    for never in ["WS OPEN", "SIO CONNECT", "UPDATE SUCCESS", "system_error", "terminate called"]:
        check(never not in out, f"refusals: {never!r} in the output: {tail}")
    for line in ["WebSocket: cannot start a service thread", "MessageManager::create: cannot start a thread",
                 "SocketManager: cannot start the connection's thread", "#uncompress: cannot start a thread",
                 "cannot start the download thread"]:
        check(line in out, f"refusals: no line {line!r}: {tail}")
    with peer.lock:
        check(peer.slow_served == STARTED, f"refusals: the server answered {peer.slow_served} requests")


def restarts(pelu, work, peer):
    main_js = RESTARTS_JS.replace("@PORT@", str(peer.port)).replace("@RESTARTS@", str(RESTARTS))
    game = os.path.join(work, "restarts")
    write(os.path.join(game, "main.js"), main_js)
    counts = {"first": None, "most": 0}

    def watch(pid, lines):
        threads = threads_of(pid)
        if threads is None:
            return
        if counts["first"] is None and any(line == "BOOT 1" for line in lines):
            counts["first"] = threads
        counts["most"] = max(counts["most"], threads)

    status, out = run_watched(pelu, ["--resources", game, "--headless", "--frames", "0", "--fail-on-script-error"],
                              os.path.join(work, "restarts-data"), watch)
    tail = out[-4000:]
    check(status == 0, f"restarts: pelu ends with status {status} (a signal when negative): {tail}")
    check(f"BOOT {RESTARTS + 1}" in out, f"restarts: the game did not boot {RESTARTS + 1} times: {tail}")
    check("OPEN 0" in out, f"restarts: requests or connections of old games are still open at the server: {tail}")
    check("LATE " not in out, f"restarts: a handler of an old game ran: {tail}")
    if counts["first"] is not None:
        growth = counts["most"] - counts["first"]
        print(f"restarts: pelu's threads {counts['first']} at the first boot, at most {counts['most']}; "
              f"the server held at most {peer.held_most} requests to /hang at once")
        check(growth <= THREAD_GROWTH_LIMIT,
              f"restarts: pelu grew by {growth} threads over {RESTARTS} restarts (at most {THREAD_GROWTH_LIMIT})")
    else:
        check(False, f"restarts: the first boot was never seen: {tail}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    peer = Peer()
    try:
        refusals(pelu, work, peer)
        restarts(pelu, work, peer)
    finally:
        peer.shutdown()
    return report("pelu request threads: ok")


if __name__ == "__main__":
    sys.exit(main())
