#!/usr/bin/env python3
"""What a game saves is what it reads back, through every file writer a
script reaches, in the main.js a game maker would write: a scene subclass
made with `extend` saves from an action's callFunc, reads back from a
`scheduleOnce` and a render texture saves its picture.

Usage: pelu_saved_values_test.py PELU_EXECUTABLE WORK_DIR

Checks:
- maps with index-named keys (stars per level: {1: 3, 2: 2, 10: 1, best: 7}),
  keys objects use ("length", "__proto__", "constructor", "toString", the
  empty key), texts holding NULs, control characters, markup and characters
  past the BMP, numbers at the edges (-0, the largest and smallest doubles,
  infinities, NaN) and nesting, written by writeToFile, writeValueMapToFile
  and writeValueVectorToFile, read back by getValueMapFromFile and
  getValueVectorFromFile: equal, and each map a plain object whose own
  properties are exactly the saved keys ("__proto__" an own property, the
  prototype untouched); Python's own property-list reader reads the files
  alike;
- writeStringToFile of a text holding a NUL writes it whole (the file's
  bytes are the text's UTF-8); writeDataToFile of no bytes leaves an empty
  file that getDataFromFile reads as an empty Uint8Array (a missing file is
  null);
- what no file holds as it is (a null or undefined element or value, a
  function, a Date, a text or key with a lone surrogate half, a path holding
  a NUL) gets false and one log line naming it and its place, and no file;
  removeFile of a path holding a NUL is refused as an argument error, and
  the file the path names up to the NUL stays;
- a stored property list an earlier writer made, with raw NULs in texts and
  a real past the double range, reads with its other keys (`level`) kept;
- a render texture's save callback gets (texture, path, true) when the file
  was written and (texture, path, false) with a log line when its folder
  does not exist.
The run ends with status 0 and no script error.
"""
import math
import os
import plistlib
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import bounded_run, check, report, write  # noqa: E402

MAIN_JS = r"""
var files = lk.FileUtils.getInstance();
var OUT = "@OUT@/";

// Equal as a save must be: same kinds, same own keys, numbers by Object.is
// (so -0 and NaN count), maps plain objects and lists Arrays.
function same(a, b) {
    if (typeof a !== typeof b) return false;
    if (typeof a === "number") return Object.is(a, b);
    if (typeof a !== "object" || a === null || b === null) return a === b;
    if (Array.isArray(a) !== Array.isArray(b)) return false;
    if (!Array.isArray(b) && Object.getPrototypeOf(b) !== Object.prototype) return false;
    var ka = Object.getOwnPropertyNames(a).sort(), kb = Object.getOwnPropertyNames(b).sort();
    if (ka.join("\u0001") !== kb.join("\u0001")) return false;
    for (var i = 0; i < ka.length; ++i) {
        if (!same(Object.getOwnPropertyDescriptor(a, ka[i]).value, Object.getOwnPropertyDescriptor(b, ka[i]).value))
            return false;
    }
    return true;
}

function withProto(map) {
    Object.defineProperty(map, "__proto__", {value: {hp: 1}, enumerable: true, writable: true, configurable: true});
    return map;
}

var CASES = {
    stars: {1: 3, 2: 2, 10: 1, best: 7},
    names: withProto({length: 4, constructor: "c", toString: "t", hasOwnProperty: 1, "": "empty key", valueOf: []}),
    texts: {nul: "a\u0000b", only: "\u0000", empty: "", blank: " \t\n", crlf: "a\r\nb\r", bell: "\u0007\u001f",
            markup: "<![CDATA[x]]>&amp;</string>", wide: "\u00e9\u4e2d\ud83d\ude00", "k\u0000ey": "nul in a key"},
    numbers: {negzero: -0, max: 1.7976931348623157e308, min: 5e-324, inf: Infinity, ninf: -Infinity, nan: NaN,
              third: 1 / 3, big: 9007199254740993, neg: -2147483649},
    nested: {levels: [{1: 3}, [], {}, [[["deep"]]], {list: [true, false, 0]}], flag: true}
};

var SaveScene = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.hero = new lk.Sprite();
        this.addChild(this.hero);
    },
    onEnter: function () {
        this._super();
        var self = this;
        this.hero.runAction(lk.Sequence.create(lk.DelayTime.create(0.05), lk.CallFunc.create(function () { self.save(); })));
    },
    save: function () {
        Object.keys(CASES).forEach(function (name) {
            var value = CASES[name];
            log("SAVED " + name + " map " + files.writeToFile(value, OUT + name + ".plist"));
            log("SAVED " + name + " map2 " + files.writeValueMapToFile(value, OUT + name + ".map.plist"));
            log("SAVED " + name + " list " + files.writeValueVectorToFile([value, [value]], OUT + name + ".list.plist"));
        });
        log("SAVED text " + files.writeStringToFile("a\u0000b\u00e9", OUT + "text.txt"));
        log("SAVED empty " + files.writeDataToFile(new Uint8Array(0), OUT + "empty.bin"));
        this.refuse("nullElement", function (p) { return files.writeValueVectorToFile([1, null], p); });
        this.refuse("undefinedValue", function (p) { return files.writeToFile({a: 1, b: undefined}, p); });
        this.refuse("function", function (p) { return files.writeValueMapToFile({level: {onWin: function () {}}}, p); });
        this.refuse("date", function (p) { return files.writeToFile({when: new Date(0)}, p); });
        this.refuse("loneText", function (p) { return files.writeToFile({name: "x\ud800"}, p); });
        this.refuse("loneKey", function (p) { var m = {}; m["k\udc00"] = 1; return files.writeToFile(m, p); });
        this.refuse("loneString", function (p) { return files.writeStringToFile("x\udfff", p); });
        this.refuse("nulPath", function (p) { return files.writeStringToFile("x", p + "\u0000.txt"); });
        this.refuse("nulPathData", function (p) { return files.writeDataToFile(new Uint8Array(1), p + "\u0000.bin"); });
        // The other file functions refuse such a path as an argument error.
        files.writeStringToFile("kept", OUT + "keep");
        try {
            files.removeFile(OUT + "keep\u0000.old");
            log("REMOVED");
        } catch (e) {
            log("REMOVE REFUSED " + e.message);
        }
        log("KEEP " + files.isFileExist(OUT + "keep"));
        this.scheduleOnce(this.readBack, 0.1);
    },
    refuse: function (name, save) {
        log("REFUSED " + name + " " + save(OUT + name));
    },
    readBack: function () {
        Object.keys(CASES).forEach(function (name) {
            var value = CASES[name];
            var map = files.getValueMapFromFile(OUT + name + ".plist");
            var map2 = files.getValueMapFromFile(OUT + name + ".map.plist");
            var list = files.getValueVectorFromFile(OUT + name + ".list.plist");
            log("BACK " + name + " map " + same(value, map));
            log("BACK " + name + " map2 " + same(value, map2));
            log("BACK " + name + " list " + same([value, [value]], list));
        });
        var names = files.getValueMapFromFile(OUT + "names.plist");
        log("PROTO " + (Object.getPrototypeOf(names) === Object.prototype) + " " + names.length + " " +
            JSON.stringify(Object.getOwnPropertyDescriptor(names, "__proto__").value) + " " + Object.keys(names).length);
        var stars = files.getValueMapFromFile(OUT + "stars.plist");
        var total = 0;
        for (var level in stars) if (level !== "best") total += stars[level];
        log("STARS " + total + " " + JSON.stringify(Object.assign({}, stars)));
        var text = files.getStringFromFile(OUT + "text.txt");
        log("TEXT " + (text === "a\u0000b\u00e9") + " " + Array.from(files.getDataFromFile(OUT + "text.txt")).join(","));
        var empty = files.getDataFromFile(OUT + "empty.bin");
        log("EMPTY " + (empty instanceof Uint8Array) + " " + (empty && empty.length) + " " +
            files.getDataFromFile(OUT + "missing.bin"));
        var old = files.getValueMapFromFile(OUT + "old.plist");
        log("OLD " + old.level + " " + JSON.stringify(old.name) + " " + old.big + " " + old.tiny);
        this.shoot();
    },
    shoot: function () {
        var rt = lk.RenderTexture.create(32, 32);
        this.addChild(rt);
        rt.beginWithClear(1, 0, 0, 1);
        rt.end();
        var writable = files.getWritablePath();
        rt.saveToFile("shot.png", 1, true, function (texture, path, written) {
            log("SHOT " + (texture === rt) + " " + path.split("/").pop() + " " + written);
        });
        // The path is taken when the save is asked for: a folder that is not there.
        files.setWritablePath(OUT + "no/such/folder/");
        rt.saveToFile("lost.png", 1, true, function (texture, path, written) {
            log("LOST " + (texture === rt) + " " + path.split("/").pop() + " " + written);
        });
        files.setWritablePath(writable);
        this.scheduleOnce(function () { log("DONE"); lk.Director.getInstance().end(); }, 0.1);
    }
});

lk.Director.getInstance().runWithScene(new SaveScene());
"""

CASES = ["stars", "names", "texts", "numbers", "nested"]
WRITERS = ["map", "map2", "list"]

# What each refused save names in its log line.
REFUSALS = {
    "nullElement": ("js_lark_FileUtils_writeValueVectorToFile", "element 1: null"),
    "undefinedValue": ("js_lark_FileUtils_writeToFile", 'key "b": undefined'),
    "function": ("js_lark_FileUtils_writeValueMapToFile", 'key "level": key "onWin": a function'),
    "date": ("js_lark_FileUtils_writeToFile", 'key "when": a Date'),
    "loneText": ("js_lark_FileUtils_writeToFile", 'key "name": a text holding a lone surrogate half'),
    "loneKey": ("js_lark_FileUtils_writeToFile", "a key holding a lone surrogate half"),
    "loneString": ("js_lark_FileUtils_writeStringToFile", "the text holds a lone surrogate half"),
    "nulPath": ("js_lark_FileUtils_writeStringToFile", "the path holds a NUL character"),
    "nulPathData": ("js_lark_LKFileUtils_writeDataToFile", "the path holds a NUL character"),
}

# A property list an earlier writer made: raw NULs inside texts, which XML
# cannot carry, and reals past the double range.
OLD_PLIST = (b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0">\n<dict>\n'
             b"\t<key>name</key>\n\t<string>Ann\x00e</string>\n"
             b"\t<key>big</key>\n\t<real>1e400</real>\n"
             b"\t<key>tiny</key>\n\t<real>1e-400</real>\n"
             b"\t<key>level</key>\n\t<integer>7</integer>\n"
             b"</dict>\n</plist>\n")


def check_files(files):
    """Python's own reader finds in the files what the game saved."""
    with open(os.path.join(files, "stars.plist"), "rb") as f:
        stars = plistlib.load(f)
    check(stars == {"1": 3, "2": 2, "10": 1, "best": 7}, f"stars.plist holds {stars!r}")
    with open(os.path.join(files, "names.plist"), "rb") as f:
        names = plistlib.load(f)
    check(sorted(names) == sorted(["length", "constructor", "toString", "hasOwnProperty", "", "valueOf", "__proto__"]),
          f"names.plist holds the keys {sorted(names)!r}")
    with open(os.path.join(files, "texts.plist"), "rb") as f:
        texts = plistlib.load(f)
    check(texts.get("nul") == "a\x00b" and texts.get("k\x00ey") == "nul in a key" and
          texts.get("wide") == "\u00e9\u4e2d\U0001F600", f"texts.plist holds {texts!r}")
    with open(os.path.join(files, "numbers.plist"), "rb") as f:
        numbers = plistlib.load(f)
    check(math.isnan(numbers.get("nan", 0)) and numbers.get("ninf") == -math.inf and
          math.copysign(1, numbers.get("negzero", 1)) == -1, f"numbers.plist holds {numbers!r}")
    with open(os.path.join(files, "text.txt"), "rb") as f:
        check(f.read() == b"a\x00b\xc3\xa9", "text.txt does not hold the whole text")
    check(os.path.getsize(os.path.join(files, "empty.bin")) == 0, "empty.bin is not empty")
    for name in REFUSALS:
        leftovers = [entry for entry in os.listdir(files) if entry.startswith(name)]
        check(not leftovers, f"{name}: a refused save left {leftovers}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    with open(os.path.join(files, "old.plist"), "wb") as f:
        f.write(OLD_PLIST)
    folder = os.path.join(work, "game")
    write(os.path.join(folder, "main.js"), MAIN_JS.replace("@OUT@", files))
    data_home = os.path.join(work, "data")
    env = dict(os.environ, XDG_DATA_HOME=data_home, ALSOFT_DRIVERS="null")

    status, out = bounded_run(pelu, "--headless", "--fixed-step", "--frames", "0", "--resources", folder,
                              "--fail-on-script-error", timeout=120, env=env)
    lines = out.splitlines()
    check(status == 0, f"the game exits {status}: {out[-2000:]}")
    check("DONE" in lines, f"the game did not finish: {out[-2000:]}")

    for case in CASES:
        for writer in WRITERS:
            check(f"SAVED {case} {writer} true" in lines, f"{case}: {writer} did not save: {out[-2000:]}")
            check(f"BACK {case} {writer} true" in lines, f"{case}: {writer} did not read back equal")
    check('PROTO true 4 {"hp":1} 7' in lines, f"the names map: {[l for l in lines if l.startswith('PROTO')]}")
    check('STARS 6 {"1":3,"2":2,"10":1,"best":7}' in lines, f"stars: {[l for l in lines if l.startswith('STARS')]}")
    check("TEXT true 97,0,98,195,169" in lines, f"text: {[l for l in lines if l.startswith('TEXT')]}")
    check("EMPTY true 0 null" in lines, f"empty data: {[l for l in lines if l.startswith('EMPTY')]}")
    check('OLD 7 "Ann\\u0000e" Infinity 0' in lines, f"old file: {[l for l in lines if l.startswith('OLD')]}")

    for name, (binding, reason) in REFUSALS.items():
        check(f"REFUSED {name} false" in lines, f"{name}: not refused with false")
        said = [line for line in lines if line.startswith(f"{binding} : nothing written to ") and f"/{name}" in line]
        check(len(said) == 1 and reason in said[0], f"{name}: the log says {said!r}, not {reason!r}")

    check("REMOVE REFUSED js_lark_FileUtils_removeFile : Error processing arguments" in lines and "KEEP true" in lines,
          f"removeFile of a NUL-holding path: {[l for l in lines if l.startswith(('REMOVE', 'KEEP'))]}")
    check(any(line.startswith("js_lark_FileUtils_removeFile: argument 1 is a path holding a NUL") for line in lines),
          "no log line for the refused path")
    check("SHOT true shot.png true" in lines, f"shot: {[l for l in lines if l.startswith('SHOT')]}")
    check(os.path.exists(os.path.join(data_home, "lark", "shot.png")), "shot.png was not written")
    check("LOST true lost.png false" in lines, f"lost: {[l for l in lines if l.startswith('LOST')]}")
    check(any(line.startswith("RenderTexture::saveToFile: ") and "lost.png was not written" in line for line in lines),
          "no log line for the save that failed")
    check_files(files)
    return report("pelu saved values read back equal: ok")


if __name__ == "__main__":
    sys.exit(main())
