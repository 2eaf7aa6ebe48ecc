#!/usr/bin/env python3
"""A game's saves, as a game maker's main.js makes them, run by pelu:

  kills    a game saving 16 MB every frame, killed 100 times at random
           moments: the save is always the old one or the new one whole, at
           most one temporary stands beside it, and none once it saved again.
  storage  sys.localStorage on a full 256 KiB disk (a tmpfs of the test's
           own, in a mount namespace): the saved item is read, also one a
           killed run left in the store's log; a write fails and the game
           can tell by reading it back.
  texts    property-list keys "épée" and "中文" read back equal (and the file
           holds them as UTF-8 for any reader); a text holding a NUL reads
           back whole; a localStorage key longer than any text can be stored
           gives null and no error in all three calls.
  updates  an update package whose unpack cannot remove its staging folder
           (an I/O error injected by strace) reports error 3 to the game, and
           the next unpack finishes it; two manifest assets naming one file
           are fetched once and the update completes.

Usage: pelu_saves_test.py PELU_EXECUTABLE WORK_DIR --part kills|storage|texts|updates
Exit 77 (skipped) when the part needs what this machine lacks (a mount
namespace for storage, strace for updates), saying so.
"""
import argparse
import hashlib
import io
import json
import os
import plistlib
import random
import shutil
import signal
import subprocess
import sys
import time
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, report, write  # noqa: E402
from pelu_updater_restart_test import Peer  # noqa: E402

SKIPPED = 77
SAVE_BYTES = 16 << 20
TEMPORARY_PREFIX = ".lktmp-"


def environment(data_home):
    return dict(os.environ, XDG_DATA_HOME=data_home, ALSOFT_DRIVERS="null")


def game(work, name, main_js):
    folder = os.path.join(work, name)
    shutil.rmtree(folder, ignore_errors=True)
    write(os.path.join(folder, "main.js"), main_js)
    return folder


def temporaries(folder):
    return [name for name in os.listdir(folder) if name.startswith(TEMPORARY_PREFIX)]


def temporary_name_for(name):
    """The temporary the engine's writer uses for a file of this name: FNV-1a
    of the name, as 16 hex digits."""
    value = 14695981039346656037
    for byte in name.encode():
        value ^= byte
        value = (value * 1099511628211) % (1 << 64)
    return "%s%016x" % (TEMPORARY_PREFIX, value)


# ------------------------------------------------------------------ kills

SAVING_JS = """
var files = lk.FileUtils.getInstance();
var path = files.getWritablePath() + "progress.bin";
var saves = 0;
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        var text = String.fromCharCode(97 + saves % 26).repeat(@BYTES@);
        if (!files.writeStringToFile(text, path)) log("SAVE FAILED");
        log("SAVED " + (++saves));
        if (@ONCE@) lk.Director.getInstance().end();
    }
});
lk.Director.getInstance().runWithScene(new Game());
""".replace("@BYTES@", str(SAVE_BYTES))


def whole_save(path):
    """The letter a 16 MB save is made of; None when there is no save, "torn"
    when the file is no whole save."""
    if not os.path.exists(path):
        return None
    with open(path, "rb") as f:
        data = f.read()
    if len(data) != SAVE_BYTES or data.count(data[:1]) != SAVE_BYTES:
        return "torn"
    return data[:1].decode()


def part_kills(pelu, work):
    data_home = os.path.join(work, "data")
    shutil.rmtree(data_home, ignore_errors=True)
    saves = os.path.join(data_home, "lark")
    folder = game(work, "saver", SAVING_JS.replace("@ONCE@", "false"))
    rng = random.Random(84)
    kills = 0
    for round in range(100):
        log_path = os.path.join(work, "kills.log")
        with open(log_path, "w") as out:
            process = subprocess.Popen([pelu, "--headless", "--frames", "0", "--resources", folder],
                                       stdout=out, stderr=subprocess.STDOUT, env=environment(data_home))
        # Killed once it has saved (or is saving) again: somewhere in a save.
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline and process.poll() is None:
            with open(log_path, errors="replace") as f:
                if "SAVED 1" in f.read():
                    break
            time.sleep(0.01)
        time.sleep(rng.uniform(0, 0.25))
        if process.poll() is None:
            process.send_signal(signal.SIGKILL)
            kills += 1
        process.wait()
        found = whole_save(os.path.join(saves, "progress.bin"))
        check(found != "torn", f"kill {round}: the save is torn")
        check(len(temporaries(saves)) <= 1, f"kill {round}: temporaries {temporaries(saves)}")
    check(kills == 100, f"only {kills} of the 100 runs were killed while saving")
    # Left by saves of other files killed long ago, never saved again, one in
    # a subfolder: the next start removes them (the writer marks its
    # temporaries). Files that are not the engine's stay, also one the game
    # named like a temporary.
    abandoned = [os.path.join(saves, temporary_name_for("settings.json")),
                 os.path.join(saves, "levels", temporary_name_for("level3.json"))]
    for path in abandoned:
        write(path, "half a save")
        os.setxattr(path, "user.lark.temporary", b"whole-file-write")
    write(os.path.join(saves, ".lktmp-mine"), "the game's own file")
    named_like_one = temporary_name_for("stars.json")
    write(os.path.join(saves, named_like_one), "the game's own file too")
    # Saved again: one save, whole, and nothing else of the game's.
    once = game(work, "saver-once", SAVING_JS.replace("@ONCE@", "true"))
    status, out = bounded_run(pelu, "--headless", "--frames", "0", "--resources", once, env=environment(data_home))
    check(status == 0 and "SAVED 1" in out, f"the last run exits {status}: {out[-1500:]}")
    check(whole_save(os.path.join(saves, "progress.bin")) == "a", "the last save is not whole")
    check(not any(os.path.exists(path) for path in abandoned), "an abandoned temporary is left")
    check(sorted(temporaries(saves)) == sorted([".lktmp-mine", named_like_one]),
          f"temporaries left after the game started and saved again: {temporaries(saves)}")
    return report("a game killed 100 times during 16 MB saves keeps one whole save and no temporary: ok")


# ---------------------------------------------------------------- storage

STORAGE_JS = """
var store = sys.localStorage;
if ("@MODE@" === "save") {
    store.setItem("progress", "level 7");
    log("STORED " + store.getItem("progress"));
    if ("@KILL@" === "kill") { log("KILL ME"); while (true) {} }
} else {
    log("READ " + store.getItem("progress"));
    store.setItem("new game", "level 1".repeat(40000));
    log("NEW GAME STORED " + (store.getItem("new game") === "level 1".repeat(40000)));
    log("READ AGAIN " + store.getItem("progress"));
}
lk.Director.getInstance().end();
"""


def namespace_runner():
    """The unshare command that gives a mount namespace here, or None."""
    ways = [["unshare", "-m"]] if os.geteuid() == 0 else []
    ways.append(["unshare", "-r", "-m"])
    for way in ways:
        try:
            probe = subprocess.run(way + ["sh", "-c", 'mount -t tmpfs -o size=4096 tmpfs "$0"', "/mnt"],
                                   capture_output=True, timeout=30)
        except (OSError, subprocess.TimeoutExpired):
            continue
        if probe.returncode == 0:
            return way
    return None


def storage_run(pelu, work, mode, kill=False):
    folder = game(work, "storage-" + mode, STORAGE_JS.replace("@MODE@", mode).replace("@KILL@",
                                                                                   "kill" if kill else ""))
    data_home = os.path.join(work, "data")
    if kill:
        # Killed as it loops, its item still in the store's log.
        process = subprocess.Popen([pelu, "--headless", "--script-time-limit", "600", "--frames", "0",
                                    "--resources", folder], stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                   text=True, env=environment(data_home))
        out = ""
        for line in process.stdout:
            out += line
            if "KILL ME" in line:
                break
        process.kill()
        process.wait()
        return 0, out
    return bounded_run(pelu, "--headless", "--frames", "0", "--resources", folder, env=environment(data_home))


def part_storage_inside(pelu, work):
    """In the namespace: XDG_DATA_HOME/lark is a 256 KiB tmpfs."""
    saves = os.path.join(work, "data", "lark")
    for killed in (False, True):
        what = "a killed run's" if killed else "a saved"
        for name in os.listdir(saves):
            os.remove(os.path.join(saves, name))
        status, out = storage_run(pelu, work, "save", kill=killed)
        check("STORED level 7" in out, f"{what} item was not stored: {out[-1500:]}")
        if killed:
            check(os.path.exists(os.path.join(saves, "jsb.sqlite-wal")), "the killed run left no log")
        # The disk fills up.
        filler = os.open(os.path.join(saves, "filler"), os.O_WRONLY | os.O_CREAT | os.O_APPEND)
        try:
            while True:
                os.write(filler, b"f" * 4096)
        except OSError:
            pass
        try:
            while True:
                os.write(filler, b"f")
        except OSError:
            pass
        os.close(filler)
        status, out = storage_run(pelu, work, "read")
        check(status == 0, f"{what} store on a full disk: the run exits {status}")
        check("READ level 7" in out, f"{what} item is not read on a full disk: {out[-2000:]}")
        check("NEW GAME STORED false" in out, f"a write on a full disk reads back as stored: {out[-1500:]}")
        check("READ AGAIN level 7" in out, f"the saved item is lost after a failed write: {out[-1500:]}")
    return report("local storage on a full 256 KiB disk reads what was saved: ok")


def part_storage(pelu, work):
    if os.environ.get("LARK_SAVES_INSIDE") == "1":
        return part_storage_inside(pelu, work)
    runner = namespace_runner()
    if runner is None:
        print("skipped: no mount namespace with a tmpfs can be made here (unshare -m, or unshare -rm as a user)")
        return SKIPPED
    saves = os.path.join(work, "data", "lark")
    os.makedirs(saves, exist_ok=True)
    script = 'mount -t tmpfs -o size=%d tmpfs "$0" && exec "$@"' % (256 << 10)
    env = dict(os.environ, LARK_SAVES_INSIDE="1")
    result = subprocess.run(runner + ["sh", "-c", script, saves, sys.executable, os.path.abspath(__file__), pelu,
                                      work, "--part", "storage"], capture_output=True, text=True, env=env,
                            timeout=600)
    print(result.stdout + result.stderr)
    return result.returncode


# ------------------------------------------------------------------ texts

TEXTS_JS = """
var files = lk.FileUtils.getInstance();
var dir = files.getWritablePath();
var map = {"épée": "sword", "中文": "文字", "plain": "ascii"};
log("WRITTEN " + files.writeToFile(map, dir + "keys.plist"));
var read = files.getValueMapFromFile(dir + "keys.plist");
var keys = Object.keys(read).sort();
log("KEYS " + JSON.stringify(keys));
log("EQUAL " + (read["épée"] === "sword" && read["中文"] === "文字" && keys.length === 3));
log("NUL WRITTEN " + files.writeToFile({"s": "a\\u0000b"}, dir + "nul.plist"));
var nul = files.getValueMapFromFile(dir + "nul.plist");
log("NUL READ " + JSON.stringify(nul["s"]));

var store = sys.localStorage;
var long = "k".repeat(64 * 1024 * 1024 + 1);
function attempt(label, call) {
    try { log(label + " " + JSON.stringify(call())); } catch (e) { log(label + " THREW " + e.message); }
}
attempt("LONG SET", function () { return store.setItem(long, "v"); });
attempt("LONG GET", function () { return store.getItem(long); });
attempt("LONG REMOVE", function () { return store.removeItem(long); });
store.setItem("épée", "中文");
log("UTF8 ITEM " + store.getItem("épée"));
lk.Director.getInstance().end();
"""


def part_texts(pelu, work):
    data_home = os.path.join(work, "data")
    shutil.rmtree(data_home, ignore_errors=True)
    folder = game(work, "texts", TEXTS_JS)
    status, out = bounded_run(pelu, "--headless", "--frames", "0", "--resources", folder, env=environment(data_home))
    check(status == 0, f"the run exits {status}: {out[-1500:]}")
    lines = out.splitlines()
    check("WRITTEN true" in lines, f"the property list was not written: {out[-1500:]}")
    check('KEYS ["plain","épée","中文"]' in lines, f"the keys read back as {[l for l in lines if l.startswith('KEYS')]}")
    check("EQUAL true" in lines, "the values under the keys do not read back equal")
    path = os.path.join(data_home, "lark", "keys.plist")
    if os.path.exists(path):
        with open(path, "rb") as f:
            on_disk = plistlib.load(f)
        check(on_disk == {"épée": "sword", "中文": "文字", "plain": "ascii"}, f"the file holds {on_disk!r}")
    # XML holds no NUL: such a tree is saved as a binary property list.
    check("NUL WRITTEN true" in lines, "a text holding a NUL was not written")
    check('NUL READ "a\\u0000b"' in lines,
          f"a text holding a NUL does not read back whole: {[line for line in lines if 'NUL' in line]}")
    for label, want in (("LONG SET", "LONG SET undefined"), ("LONG GET", "LONG GET null"),
                        ("LONG REMOVE", "LONG REMOVE undefined")):
        got = [line for line in lines if line.startswith(label)]
        check(got == [want], f"{label}: {got}, not {want!r}")
    check("UTF8 ITEM 中文" in lines, "a UTF-8 key of local storage does not read back")
    return report("property-list keys and texts keep their UTF-8, long keys agree: ok")


# ---------------------------------------------------------------- updates

UPDATES_JS = """
var files = lk.FileUtils.getInstance();
var storage = files.getWritablePath() + "updates/";
function finish(line) { log(line); lk.Director.getInstance().end(); }
if ("@MODE@" === "package") {
    var mgr = jsb.AssetsUpdateMgr.create(function (m, code) { finish("PACKAGE ERROR " + code); },
        function () {},
        function (m, code) {
            if (code === 4) m.uncompress();
            if (code === 6) finish("PACKAGE UNPACKED " + files.getStringFromFile(storage + "made/c.txt"));
        });
    mgr.setShowLog(false);
    mgr.setUncompressPath(storage);
    mgr.download("@URL@pack.zip");
} else {
    var manager = new lk.AssetsManager("project.manifest", storage);
    manager.retain();
    var listener = lk.EventListenerAssetsManager.create(manager, function (event) {
        var code = event.getEventCode();
        if (code !== 5) log("EVENT " + code + " " + event.getAssetId());
        if (code === 8 || code === 9 || code === 1 || code === 2) {
            finish("ENDED " + code + " " + files.getStringFromFile(storage + "shared.txt"));
        }
    });
    lk.Director.getInstance().getEventDispatcher().addEventListenerWithFixedPriority(listener, 1);
    manager.update();
}
"""


def package_bytes():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("made/c.txt", "new c")
        archive.writestr("a.txt", "new a")
    return buffer.getvalue()


def part_updates(pelu, work):
    if shutil.which("strace") is None:
        print("skipped: strace is not installed (tools/setup.sh installs it)")
        return SKIPPED
    shared = b"the shared file " * 4096
    md5 = hashlib.md5(shared).hexdigest()
    peer = Peer()
    files = peer.files
    files.update({"/pack.zip": package_bytes(), "/pkg/shared.txt": shared, "/pkg/other.txt": b"other"})
    # Slow enough for two transfers of it to overlap.
    peer.slowed.add("/pkg/shared.txt")
    peer.base = "http://127.0.0.1:%d/" % peer.port
    try:
        remote = {"version": "2.0", "packageUrl": peer.base + "pkg/",
                  "assets": {"first": {"md5": md5, "path": "shared.txt"},
                             "second": {"md5": md5, "path": "shared.txt"},
                             "other.txt": {"md5": hashlib.md5(b"other").hexdigest()}}}
        files["/project.manifest"] = json.dumps(remote).encode()
        shipped = {"version": "1.0", "remoteManifestUrl": peer.base + "project.manifest", "assets": {}}
        data_home = os.path.join(work, "data")
        shutil.rmtree(data_home, ignore_errors=True)

        # The package's unpack meets an I/O error removing its journal: the
        # new files stand, but the game hears the failure; the next unpack
        # finishes the staging folder and succeeds.
        folder = game(work, "package", UPDATES_JS.replace("@MODE@", "package").replace("@URL@", peer.base))
        traced = ["strace", "-f", "-qq", "-o", "/dev/null", "-P", "journal", "-e", "trace=unlinkat",
                  "-e", "inject=unlinkat:error=EIO:when=1", pelu]
        env = dict(environment(data_home), ASAN_OPTIONS=os.environ.get("ASAN_OPTIONS", "") + ":detect_leaks=0")
        result = subprocess.run(traced + ["--headless", "--frames", "0", "--resources", folder],
                                capture_output=True, text=True, env=env, timeout=180)
        out = result.stdout + result.stderr
        check("PACKAGE ERROR 3" in out, f"an unpack whose staging folder stays reports: {out[-2000:]}")
        storage = os.path.join(data_home, "lark", "updates")
        staying = [name for name in os.listdir(storage) if name.startswith(".lark-unpack-")]
        check(len(staying) == 1, f"staging folders after the failed removal: {staying}")
        status, out = bounded_run(pelu, "--headless", "--frames", "0", "--resources", folder,
                                  env=environment(data_home))
        check("PACKAGE UNPACKED new c" in out, f"the next unpack does not succeed: {out[-2000:]}")
        staying = [name for name in os.listdir(storage) if name.startswith(".lark-unpack-")]
        check(staying == [], f"staging folders after the next unpack: {staying}")

        # Two assets naming one file: fetched once, the update completes.
        folder = game(work, "manifest", UPDATES_JS.replace("@MODE@", "manifest"))
        write(os.path.join(folder, "project.manifest"), json.dumps(shipped))
        status, out = bounded_run(pelu, "--headless", "--frames", "0", "--resources", folder,
                                  env=environment(data_home))
        lines = out.splitlines()
        check(status == 0, f"the manifest run exits {status}")
        check(any(line.startswith("ENDED 8 the shared file") for line in lines),
              f"the update with two assets naming one file does not complete: {out[-2000:]}")
        check(not any(line.startswith("EVENT 7") or line.startswith("EVENT 9") for line in lines),
              f"an asset failed: {[line for line in lines if line.startswith('EVENT')]}")
        check(sorted(line for line in lines if line.startswith("EVENT 6")) ==
              ["EVENT 6 first", "EVENT 6 other.txt", "EVENT 6 second"],
              f"asset events: {[line for line in lines if line.startswith('EVENT 6')]}")
        check(peer.requests.get("/pkg/shared.txt") == 1,
              f"the shared file was fetched {peer.requests.get('/pkg/shared.txt')} times")
    finally:
        peer.close()
    return report("an unpack and an update report the failures they meet, shared files are fetched once: ok")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--part", required=True, choices=("kills", "storage", "texts", "updates"))
    options = parser.parse_args()
    work = os.path.abspath(options.work)
    os.makedirs(work, exist_ok=True)
    parts = {"kills": part_kills, "storage": part_storage, "texts": part_texts, "updates": part_updates}
    return parts[options.part](options.pelu, work)


if __name__ == "__main__":
    sys.exit(main())
