#!/usr/bin/env python3
"""A game that restarts its scripts while an updater works: the
manifest-driven updater (`lk.AssetsManager`) during its check (the version
file still arriving), during the asset downloads (one asset still arriving)
and during the unpack (between the last ASSET_DOWNLOADED and
UPDATE_COMPLETE), and the hot-update manager (`jsb.AssetsUpdateMgr`) during
its package download. The old game's updater stops with the old game: pelu
ends the run with status 0, the transfer under way is cut (the server sees
the connection go before the file is out), no event of the old updater
reaches the new game (which listens under the old updater's event name, kept
in sys.localStorage), the old updater puts nothing in the new game's search
paths, and the new game's own updater on the same folder brings the content
up to date, after which the game reads the updated files. A third game, after
one more restart, reads the shipped files until it has made its updater and
the updated ones from then on.

Usage: pelu_updater_restart_test.py PELU_EXECUTABLE WORK_DIR

The server's side is an HTTP peer on 127.0.0.1 in this process. The first
request of each slowed file trickles its bytes over a few seconds (the window
the game restarts in); later requests are answered at once. The new game
stays until the trickle would have ended. Each run is bounded in time, and
the game gives up after 20 s of frames.
"""
import hashlib
import io
import json
import os
import shutil
import sys
import threading
import time
import zipfile
from concurrent.futures import ThreadPoolExecutor
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, failures, report, write  # noqa: E402

RUN_TIMEOUT = 90
TRICKLE_SECONDS = 4.0

NEW_A = "a of version 2"
NEW_B = "b of version 2, from the package"
BIG = bytes(range(256)) * 1024


def package_bytes():
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("packed/b.txt", NEW_B)
        # Enough work for the unpack to still run when the restart comes.
        for i in range(40):
            archive.writestr("packed/filler-%02d.bin" % i, os.urandom(64 << 10))
    return out.getvalue()


def md5(data):
    return hashlib.md5(data).hexdigest()


class Peer:
    """Serves {path: bytes}; the first request of each path in `slowed`
    trickles its bytes over TRICKLE_SECONDS."""

    def __init__(self):
        self.files = {}
        self.slowed = set()
        self.requests = {}
        # path: how each request's reply ended, "sent" or "cut"
        self.outcomes = {}
        self.lock = threading.Lock()
        peer = self

        class Handler(BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_GET(self):
                path = self.path.split("?")[0]
                with peer.lock:
                    seen = peer.requests.get(path, 0)
                    peer.requests[path] = seen + 1
                body = peer.files.get(path)
                if body is None:
                    self.send_response(404)
                    self.send_header("Content-Length", "0")
                    self.end_headers()
                    return
                self.send_response(200)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                outcome = "sent"
                try:
                    if path in peer.slowed and seen == 0:
                        steps = 40
                        chunk = max(1, len(body) // steps)
                        for start in range(0, len(body), chunk):
                            self.wfile.write(body[start:start + chunk])
                            self.wfile.flush()
                            time.sleep(TRICKLE_SECONDS / steps)
                    else:
                        self.wfile.write(body)
                except (BrokenPipeError, ConnectionResetError):
                    # The old game's downloader went away with it.
                    outcome = "cut"
                    self.close_connection = True
                with peer.lock:
                    peer.outcomes.setdefault(path, []).append(outcome)

        self.server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


MAIN_JS = """var MODE = "@MODE@";
var PACKAGE_URL = "@PACKAGE_URL@";
var LINGER_MS = @LINGER_MS@;
var store = sys.localStorage;
var boots = Number(store.getItem("boots") || 0) + 1;
store.setItem("boots", String(boots));
var bootTime = Date.now();
var director = lk.Director.getInstance();
var dispatcher = director.getEventDispatcher();
var files = lk.FileUtils.getInstance();
var storage = files.getWritablePath() + "updates/";
log("BOOT " + boots);

function restart(why) {
    log("RESTART ASKED " + why);
    __restartVM();
}

function storageSearched() {
    return files.getSearchPaths().some(function (path) { return path.indexOf(storage) === 0; });
}

// lk.AssetsManager: restarts in its check, its downloads or its unpack.
function startManifestUpdate(first, done) {
    var manager = new lk.AssetsManager("project.manifest", storage);
    // As games do: the updater outlives the frame it was made in.
    manager.retain();
    var downloaded = 0;
    var listener = lk.EventListenerAssetsManager.create(manager, function (event) {
        var code = event.getEventCode();
        if (first) {
            log("FIRST GAME EVENT " + code + " " + event.getAssetId());
            if (MODE === "check" && code === 5 && event.getAssetId() === "@version") {
                restart("while the version file arrives");
            } else if (code === 6 && MODE === "download" && ++downloaded === 2) {
                restart("while big.bin arrives");
            } else if (code === 6 && MODE === "unpack" && ++downloaded === 3) {
                restart("after the last asset, before the unpack ends");
            }
            return;
        }
        if (code !== 5) {
            log("SECOND GAME EVENT " + code + " " + event.getAssetId() + " " + event.getMessage());
        }
        if (code === 8 || code === 1 || code === 2 || code === 7 || code === 9 || code === 10) {
            dispatcher.removeEventListener(listener);
            manager.release();
            done(code === 8, ["a.txt", "packed/b.txt"]);
        }
    });
    dispatcher.addEventListenerWithFixedPriority(listener, 1);
    if (first) {
        store.setItem("oldEventName", manager.getEventName());
    }
    if (first && MODE === "check") {
        manager.checkUpdate();
    } else {
        manager.update();
    }
}

// jsb.AssetsUpdateMgr: restarts while its package arrives.
function startPackageUpdate(first, done) {
    var asked = false;
    var manager = jsb.AssetsUpdateMgr.create(function (m, code) {
        log((first ? "FIRST" : "SECOND") + " GAME ERROR " + code);
        if (!first) {
            done(false, []);
        }
    }, function (m, percent) {
        if (first && !asked) {
            asked = true;
            restart("while the package arrives");
        }
    }, function (m, code) {
        log((first ? "FIRST" : "SECOND") + " GAME SUCCESS " + code);
        if (!first && code === 4) {
            m.uncompress();
        } else if (!first && code === 6) {
            m.release();
            done(true, [storage + "packed/b.txt"]);
        }
    });
    manager.setShowLog(false);
    manager.setUncompressPath(storage);
    manager.download(PACKAGE_URL);
}

var start = MODE === "package" ? startPackageUpdate : startManifestUpdate;

function secondBoot() {
    var oldName = store.getItem("oldEventName");
    if (oldName) {
        dispatcher.addCustomListener(oldName, function (event) {
            log("OLD UPDATER EVENT REACHED THE NEW GAME " + event.getEventName());
        });
    }
    var frames = 0, finished = false;
    var Game = lk.Scene.extend({
        ctor: function () {
            this._super();
            this.scheduleUpdate();
        },
        update: function () {
            ++frames;
            // The old game's updater has had its chances to act by now.
            if (frames <= 30 && storageSearched()) {
                log("OLD UPDATER CHANGED THE SEARCH PATHS in frame " + frames);
            }
            if (frames === 30) {
                start(false, function (completed, paths) {
                    log(completed ? "SECOND UPDATE COMPLETED" : "SECOND UPDATE FAILED");
                    paths.forEach(function (path) {
                        log("READS " + path.replace(storage, "") + ": " + files.getStringFromFile(path));
                    });
                    finished = true;
                });
            }
            // The new game stays until the old transfer would have ended;
            // a third game reads what the update installed.
            if (finished && Date.now() - bootTime > LINGER_MS) {
                finished = false;
                if (MODE === "package") {
                    director.end();
                } else {
                    restart("to read the update in a new game");
                }
            } else if (frames === 1200) {
                log("GAVE UP");
                director.end();
            }
        }
    });
    director.runWithScene(new Game());
}

// Updated files win once the game has made its updater.
function thirdBoot() {
    log("BEFORE ITS UPDATER THE GAME READS a.txt: " + files.getStringFromFile("a.txt"));
    var manager = new lk.AssetsManager("project.manifest", storage);
    log("WITH ITS UPDATER THE GAME READS a.txt: " + files.getStringFromFile("a.txt"));
    director.end();
}

if (boots === 1) {
    start(true);
} else if (boots === 2) {
    secondBoot();
} else {
    thirdBoot();
}
"""

ERRORS = ("ERROR: AddressSanitizer", "ERROR: LeakSanitizer", "runtime error:", "Error:", "is undefined",
          "failed to evaluate")

# The mode, the path the peer slows, and the line the first game logs when it
# asks for the restart.
MODES = {
    "check": ("/check/version.manifest", "RESTART ASKED while the version file arrives"),
    "download": ("/download/pkg/big.bin", "RESTART ASKED while big.bin arrives"),
    "unpack": (None, "RESTART ASKED after the last asset, before the unpack ends"),
    "package": ("/package/pkg/pack.zip", "RESTART ASKED while the package arrives"),
}


def serve_mode(peer, mode, package):
    base = "http://127.0.0.1:%d/%s/" % (peer.port, mode)
    assets = {"a.txt": {"md5": md5(NEW_A.encode())},
              "pack.zip": {"md5": md5(package), "compressed": True},
              "big.bin": {"md5": md5(BIG)}}
    remote = {"version": "2.0", "packageUrl": base + "pkg/", "remoteManifestUrl": base + "project.manifest",
              "remoteVersionUrl": base + "version.manifest", "assets": assets}
    version = {key: remote[key] for key in ("version", "packageUrl", "remoteManifestUrl", "remoteVersionUrl")}
    peer.files["/%s/project.manifest" % mode] = json.dumps(remote).encode()
    peer.files["/%s/version.manifest" % mode] = json.dumps(version).encode()
    peer.files["/%s/pkg/a.txt" % mode] = NEW_A.encode()
    peer.files["/%s/pkg/pack.zip" % mode] = package
    peer.files["/%s/pkg/big.bin" % mode] = BIG
    slowed = MODES[mode][0]
    if slowed:
        peer.slowed.add(slowed)
    shipped = dict(remote, version="1.0", assets={"a.txt": {"md5": "shipped"}})
    return json.dumps(shipped)


def run_mode(pelu, work, peer, mode, package):
    folder = os.path.join(work, mode)
    shutil.rmtree(folder, ignore_errors=True)
    game = os.path.join(folder, "game")
    shipped = serve_mode(peer, mode, package)
    main_js = (MAIN_JS.replace("@MODE@", mode)
               .replace("@PACKAGE_URL@", "http://127.0.0.1:%d/%s/pkg/pack.zip" % (peer.port, mode))
               .replace("@LINGER_MS@", str(int((TRICKLE_SECONDS + 2) * 1000))))
    write(os.path.join(game, "main.js"), main_js)
    write(os.path.join(game, "project.manifest"), shipped)
    write(os.path.join(game, "a.txt"), "a as shipped")
    write(os.path.join(game, "packed", "b.txt"), "b as shipped")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(folder, "data"), ALSOFT_DRIVERS="null")
    return bounded_run(pelu, "--headless", "--fail-on-script-error", "--frames", "0", "--resources", game,
                       timeout=RUN_TIMEOUT, env=env)


def check_mode(peer, mode, status, out):
    before = len(failures)
    lines = out.splitlines()
    check(status == 0, f"{mode}: the run exits {status}")
    boots = [line for line in lines if line.startswith("BOOT ")]
    expected = ["BOOT 1", "BOOT 2"] if mode == "package" else ["BOOT 1", "BOOT 2", "BOOT 3"]
    check(boots == expected, f"{mode}: boots {boots}, not {expected}")
    slowed, asked = MODES[mode]
    check(asked in lines and "BOOT 2" in lines and lines.index(asked) < lines.index("BOOT 2"),
          f"{mode}: the restart was not asked where the test wants it")
    second = lines.index("BOOT 2") if "BOOT 2" in lines else len(lines)
    check(not any(line.startswith("FIRST GAME") for line in lines[second:]),
          f"{mode}: the first game heard its updater after the restart")
    for line in lines:
        check(not line.startswith("OLD UPDATER"), f"{mode}: {line}")
    check("SECOND UPDATE COMPLETED" in lines, f"{mode}: the new game's update did not complete")
    if mode != "package":
        check(f"READS a.txt: {NEW_A}" in lines, f"{mode}: the new game does not read the updated a.txt")
        check("BEFORE ITS UPDATER THE GAME READS a.txt: a as shipped" in lines,
              f"{mode}: a game that has not made its updater yet reads an updated file")
        check(f"WITH ITS UPDATER THE GAME READS a.txt: {NEW_A}" in lines,
              f"{mode}: a game that made its updater does not read the updated file")
    check(f"READS packed/b.txt: {NEW_B}" in lines, f"{mode}: the new game does not read the unpacked packed/b.txt")
    if slowed:
        outcomes = peer.outcomes.get(slowed, [])
        check(outcomes[:1] == ["cut"], f"{mode}: the old game's transfer of {slowed} was not cut: {outcomes}")
    for error in ERRORS:
        check(error not in out, f"{mode}: the run printed {error!r}")
    if len(failures) > before:
        failures.append(f"{mode}: the run's last lines:\n" + "\n".join(lines[-40:]))


def main():
    pelu, work = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    package = package_bytes()
    peer = Peer()
    try:
        with ThreadPoolExecutor(max_workers=len(MODES)) as pool:
            results = list(pool.map(lambda mode: (mode, *run_mode(pelu, work, peer, mode, package)), MODES))
    finally:
        peer.close()
    for mode, status, out in results:
        check_mode(peer, mode, status, out)
    return report("a game restarts while its updaters check, download and unpack: ok")


if __name__ == "__main__":
    sys.exit(main())
