#!/usr/bin/env python3
"""pelu for the people who make games with it: a list, a text or a buffer
past what the engine takes is refused at the call that hands it over, as
the function's argument error the script catches at its own line, with one
log line naming what was refused; the game goes on. Values at and below the
bounds cross whole.

Usage: pelu_lengths_test.py PELU_EXECUTABLE WORK_DIR

Checks, in one run of a main.js: lists whose length claims 2^32 - 1
elements (each with a first element of the kind the function takes) given
to generated functions (ActionManager.resumeTargets,
Animation.createWithSpriteFrames, Menu.createWithArray, an armature
animation's playWithNames and playWithIndexes, ActionFrame.setTweenParameters)
and to hand-written ones (the WebSocket constructor's protocols,
gl.vertexAttrib4fv, FileUtils.setSearchPaths and setSearchResolutionsOrder);
a sparse list of 10^8 and a list holding one 1 MiB text in 2^20 slots given
to writeValueVectorToFile; 100 texts of 1 MiB as search paths; a text of
5 x 10^8 characters given to a label, the file writer, a WebSocket, require
and the platform bridge; 100 MiB of data sent on a WebSocket; a typed array
and a String object given as maps; a draw of 10^9 points; a sequence of
1,025 actions; a list and a text given where a number belongs (which the
engine refuses with the error it would raise after joining or reading
them through). Each raises the function's argument error at main.js and its
line, and the engine log has the cause on the line before the binding's
error line (or, where the function raises its own message, somewhere); no
file is written. The same list uncaught in a frame's update is reported at
main.js and its line and later frames run. Accepted: 2^20 numbers written to
a property list (read back by Python's own reader), a JSON text of more
than 10 MB written, stored in local storage and read back, a text of
exactly 64 MiB written, search paths set to 10,000 entries, 10 MB sent on a
WebSocket, a ByteArray grown to 16 MB by writeString. The run ends with
status 0, and its peak memory stays far below what any of the refused
values would have asked for.
"""
import json
import os
import plistlib
import resource
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import (ATTEMPT_RESULT_JS, cause_logged_before, check, check_refused_in_update,  # noqa: E402
                         file_writing_game, refused_in_update_js, report, run, tagged_lines)

# Each refused call on a line of its own, tagged "// @label"; the test finds
# the line by the tag. OUT is replaced by the folder the files go to.
MAIN_JS = ATTEMPT_RESULT_JS + """
var files = lk.FileUtils.getInstance();
var OUT = "@OUT@/";
function claiming(first, length) {
    var list = [first];
    list.length = length;
    return list;
}
var ALL = 4294967295;
var MIB = "y".repeat(1 << 20);
var HUGE_TEXT = "x".repeat(500000000);
var armature = new lks.ArmatureAnimation();
var socket = new WebSocket("ws://127.0.0.1:9");
attempt("resumeTargets", function () {
    lk.Director.getInstance().getActionManager().resumeTargets(claiming(new lk.Node(), ALL));  // @resumeTargets
});
attempt("spriteFrames", function () {
    return lk.Animation.createWithSpriteFrames(claiming(new lk.SpriteFrame(), ALL));  // @spriteFrames
});
attempt("menuItems", function () {
    return lk.Menu.createWithArray(claiming(new lk.MenuItem(), ALL));  // @menuItems
});
attempt("playWithNames", function () {
    armature.playWithNames(claiming("walk", ALL), 0, true);  // @playWithNames
});
attempt("playWithIndexes", function () {
    armature.playWithIndexes(claiming(0, ALL), 0, true);  // @playWithIndexes
});
attempt("tweenParameters", function () {
    new lks.ActionFrame().setTweenParameters(claiming(0.5, ALL));  // @tweenParameters
});
attempt("protocols", function () {
    return new WebSocket("ws://127.0.0.1:9", claiming("chat", ALL));  // @protocols
});
attempt("vertexAttrib", function () {
    gl.vertexAttrib4fv(0, claiming(1, ALL));  // @vertexAttrib
});
attempt("searchPaths", function () {
    files.setSearchPaths(claiming("res", ALL));  // @searchPaths
});
attempt("resolutions", function () {
    files.setSearchResolutionsOrder(claiming("hd", ALL));  // @resolutions
});
attempt("sparse", function () {
    var list = ["a", 1, {b: 2}];
    list.length = 100000000;
    return files.writeValueVectorToFile(list, OUT + "sparse.plist");  // @sparse
});
attempt("oneTextEverywhere", function () {
    var list = new Array(1 << 20).fill(MIB);
    return files.writeValueVectorToFile(list, OUT + "oneTextEverywhere.plist");  // @oneTextEverywhere
});
attempt("searchTexts", function () {
    files.setSearchPaths(new Array(100).fill(MIB));  // @searchTexts
});
attempt("labelText", function () {
    new lk.LabelTTF().setString(HUGE_TEXT);  // @labelText
});
attempt("fileText", function () {
    return files.writeStringToFile(HUGE_TEXT, OUT + "fileText.txt");  // @fileText
});
attempt("socketText", function () {
    socket.send(HUGE_TEXT);  // @socketText
});
attempt("socketData", function () {
    socket.send(new ArrayBuffer(100 << 20));  // @socketData
});
attempt("requirePath", function () {
    return require(HUGE_TEXT);  // @requirePath
});
attempt("bridgeText", function () {
    return new JavaScriptObjCBridge().callStaticMethod("ZODudovozi", "jsCall:", HUGE_TEXT);  // @bridgeText
});
attempt("typedMap", function () {
    return files.writeToFile(new Uint8Array(1 << 21), OUT + "typedMap.plist");  // @typedMap
});
attempt("stringMap", function () {
    return files.writeToFile(new String(HUGE_TEXT), OUT + "stringMap.plist");  // @stringMap
});
attempt("draw", function () {
    gl.drawArrays(0, 0, 1e9);  // @draw
});
attempt("listAsNumber", function () {
    new lk.Node().setPositionX(claiming(1, ALL));  // @listAsNumber
});
attempt("textAsNumber", function () {
    new lk.Node().setTag(HUGE_TEXT);  // @textAsNumber
});
var delays = [];
for (var i = 0; i < 1025; ++i) delays.push(lk.DelayTime.create(0.01));
attempt("sequence", function () {
    return lk.Sequence.create(delays);  // @sequence
});

var numbers = [];
for (var n = 0; n < (1 << 20); ++n) numbers.push(n);
log("NUMBERS " + files.writeValueVectorToFile(numbers, OUT + "numbers.plist"));
var levels = [];
for (var l = 0; l < 40000; ++l) {
    levels.push({id: l, name: "level " + l, stars: [l % 3, l % 5, l % 7], best: "player-" + (l * 7919)});
}
var json = JSON.stringify({levels: levels, note: "y".repeat(8 << 20)});
log("JSON BYTES " + json.length);
log("JSON FILE " + files.writeStringToFile(json, OUT + "save.json"));
sys.localStorage.setItem("save", json);
var stored = sys.localStorage.getItem("save");
log("JSON STORED " + (stored === json));
log("JSON READ " + JSON.parse(files.getStringFromFile(OUT + "save.json")).levels.length);
log("EXACT TEXT " + files.writeStringToFile("z".repeat(64 << 20), OUT + "exact.txt"));
var searchPaths = files.getSearchPaths();
files.setSearchPaths(new Array(10000).fill("res"));
log("SEARCH PATHS " + (files.getSearchPaths().length >= 10000));
files.setSearchPaths(searchPaths);
socket.send(new ArrayBuffer(10 << 20));
log("SENT 10 MB");
var bytes = new jsb.ByteArray((1 << 24) / 4);
var chunk = "b".repeat(65535);
while (bytes.getLength() + 2 + chunk.length <= (1 << 24)) bytes.writeString(chunk);
log("BYTEARRAY " + bytes.getLength());
""" + refused_in_update_js('files.setSearchPaths(claiming("res", ALL));')

ARGUMENTS = "Error processing arguments"
LIST = "a list of 4294967295 elements is refused"
TEXT = "a text of 500000000 characters is refused"

# label: (the error's message, the binding's log name or None when the
# function raises its own message without that line, the cause logged)
REFUSED = {
    "resumeTargets": ("js_lark_ActionManager_resumeTargets : " + ARGUMENTS, "js_lark_ActionManager_resumeTargets",
                      LIST),
    "spriteFrames": ("js_lark_Animation_createWithSpriteFrames : " + ARGUMENTS,
                     "js_lark_Animation_createWithSpriteFrames", LIST),
    "menuItems": ("js_lark_Menu_createWithArray : " + ARGUMENTS, "js_lark_Menu_createWithArray", LIST),
    "playWithNames": ("js_larkstudio_ArmatureAnimation_playWithNames : " + ARGUMENTS,
                      "js_larkstudio_ArmatureAnimation_playWithNames", LIST),
    "playWithIndexes": ("js_larkstudio_ArmatureAnimation_playWithIndexes : " + ARGUMENTS,
                        "js_larkstudio_ArmatureAnimation_playWithIndexes", LIST),
    "tweenParameters": ("js_larkstudio_ActionFrame_setTweenParameters : " + ARGUMENTS,
                        "js_larkstudio_ActionFrame_setTweenParameters", LIST),
    "protocols": (ARGUMENTS, "js_lark_extension_WebSocket_constructor", LIST),
    "vertexAttrib": (ARGUMENTS, "JSB_glVertexAttrib4fv", LIST),
    "searchPaths": ("js_lark_FileUtils_setSearchPaths : " + ARGUMENTS, "js_lark_LKFileUtils_setSearchPaths", LIST),
    "resolutions": ("js_lark_FileUtils_setSearchResolutionsOrder : " + ARGUMENTS,
                    "js_lark_LKFileUtils_setSearchResolutionsOrder", LIST),
    "sparse": ("js_lark_FileUtils_writeValueVectorToFile : " + ARGUMENTS, "js_lark_FileUtils_writeValueVectorToFile",
               "a list of 100000000 elements is refused"),
    "oneTextEverywhere": ("js_lark_FileUtils_writeValueVectorToFile : " + ARGUMENTS,
                          "js_lark_FileUtils_writeValueVectorToFile",
                          "a script value of more than 67108864 bytes of text and data is refused"),
    "searchTexts": ("js_lark_FileUtils_setSearchPaths : " + ARGUMENTS, "js_lark_LKFileUtils_setSearchPaths",
                    "a script value of more than 67108864 bytes of text and data is refused"),
    "labelText": ("js_lark_LabelTTF_setString : " + ARGUMENTS, "js_lark_LabelTTF_setString", TEXT),
    "fileText": ("js_lark_FileUtils_writeStringToFile : " + ARGUMENTS, "js_lark_FileUtils_writeStringToFile", TEXT),
    "socketText": (ARGUMENTS, "js_lark_extension_WebSocket_send", TEXT),
    "socketData": (ARGUMENTS, "js_lark_extension_WebSocket_send", "data of 104857600 bytes is refused"),
    "requirePath": (ARGUMENTS, "jsb_execute_script", TEXT),
    "bridgeText": ("js_lark_JSObjCBridge : call result code: -1", None, TEXT),
    "typedMap": ("js_lark_FileUtils_writeToFile : " + ARGUMENTS, "js_lark_FileUtils_writeToFile",
                 "a list of 2097152 elements is refused"),
    "stringMap": ("js_lark_FileUtils_writeToFile : " + ARGUMENTS, "js_lark_FileUtils_writeToFile",
                  "a list of 500000000 elements is refused"),
    "draw": (ARGUMENTS, "JSB_glDrawArrays", "1000000000 vertices are refused"),
    "sequence": (ARGUMENTS, "js_lark_LKSequence_create", "a list of 1025 actions is refused"),
    # Read as a number, a list is joined and a text read through: refused
    # at once, as the error the engine would raise in the end.
    "listAsNumber": ("a list of 4294967295 elements is too long to be joined into a text", None, LIST),
    "textAsNumber": ("a text of 500000000 characters is too long to be read as a number", None, TEXT),
}

# The peak resident memory a run may reach: the accepted values and pelu
# itself (a sanitizer build's shadow memory included), far below what any
# refused value asks for (16 GB for 2^32 - 1 numbers, 1 TiB for the text in
# every slot).
PEAK_LIMIT_MB = 2500


def check_refusals(out, lines, files):
    out_lines = out.splitlines()
    for label, (message, binding, cause) in REFUSED.items():
        seen = [line for line in out_lines if line.startswith(f"REFUSED {label}|")]
        check(not any(line.startswith(f"ACCEPTED {label} ") for line in out_lines), f"{label}: the call was accepted")
        if not seen:
            check(False, f"{label}: no script error from the call")
            continue
        want = f"REFUSED {label}|{message}|main.js|{lines[label]}"
        check(seen[0] == want, f"{label}: {seen[0]!r}, not {want!r}")
        check(not os.path.exists(os.path.join(files, label + ".plist")) and
              not os.path.exists(os.path.join(files, label + ".txt")), f"{label}: the native wrote its file")
        if binding is None:
            check(any(cause in line for line in out_lines), f"{label}: no line says '{cause}'")
            continue
        check(cause_logged_before(out_lines, binding, cause),
              f"{label}: no '{cause}' line before the binding's error line for {binding}")


def check_accepted(out, files):
    for line in ("NUMBERS true", "JSON FILE true", "JSON STORED true", "JSON READ 40000", "EXACT TEXT true",
                 "SEARCH PATHS true", "SENT 10 MB"):
        check(line in out, f"missing {line!r}")
    sizes = [int(line.split()[-1]) for line in out.splitlines() if line.startswith("JSON BYTES ")]
    check(sizes and sizes[0] > 10 * 1000 * 1000, f"the JSON text is not above 10 MB: {sizes}")
    lengths = [int(line.split()[-1]) for line in out.splitlines() if line.startswith("BYTEARRAY ")]
    check(lengths and lengths[0] > (1 << 24) - 65537, f"the ByteArray did not grow to 16 MB: {lengths}")
    path = os.path.join(files, "numbers.plist")
    if os.path.exists(path):
        with open(path, "rb") as f:
            numbers = plistlib.load(f)
        check(len(numbers) == 1 << 20 and numbers[0] == 0 and numbers[-1] == (1 << 20) - 1,
              f"numbers.plist holds {len(numbers)} numbers")
    path = os.path.join(files, "save.json")
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            check(len(json.load(f)["levels"]) == 40000, "save.json does not hold the levels")
    path = os.path.join(files, "exact.txt")
    check(os.path.exists(path) and os.path.getsize(path) == 64 << 20, "exact.txt is not 64 MiB")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    folder, _, files = file_writing_game(work, MAIN_JS)
    lines = tagged_lines(MAIN_JS)
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(work, "data"), ALSOFT_DRIVERS="null")

    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "12", "--resources", folder, timeout=240,
                      env=env)
    check(status == 0, f"the game exits {status}: {out[-1500:]}")
    check_refusals(out, lines, files)
    check_accepted(out, files)

    # Uncaught in a frame: reported where the call is, and the game goes on.
    check_refused_in_update(out, lines["inUpdate"], "js_lark_FileUtils_setSearchPaths : Error processing arguments")

    peak_mb = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss // 1024
    check(peak_mb < PEAK_LIMIT_MB, f"pelu's memory peaked at {peak_mb} MB")
    return report(f"pelu lists, texts and data past what the engine takes: ok (peak {peak_mb} MB)")


if __name__ == "__main__":
    sys.exit(main())
