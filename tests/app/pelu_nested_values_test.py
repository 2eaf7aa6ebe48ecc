#!/usr/bin/env python3
"""pelu for the people who make games with it: a list or object that holds
itself, or one nested deeper than a property list can be, given to an engine
function that copies it (a value, list or map argument) is refused at that
call, where the report names the game's file and line and the function, and
the game goes on; values that hold one object twice without holding
themselves, and values nested as deep as allowed, are copied whole.

Usage: pelu_nested_values_test.py PELU_EXECUTABLE WORK_DIR

Checks: a main.js hands a list that holds itself, an object that holds
itself, a list and an object each holding the other, a list nested 20,000
deep and one nested 97 deep to the file writers (writeValueVectorToFile,
writeToFile, writeValueMapToFile) and to other functions that copy values
(a tile-map object group's and map's properties, a setting's value, a menu's
column counts): each raises "<binding> : Error processing arguments" with
main.js and the call's line, the engine log has the binding's error line and
the reason, and no file is written. The same mistake uncaught in a frame's
update is reported at main.js and its line, and later frames still run; the
run ends with status 0. A value holding one object in several places and a
list nested 96 deep are written, and the files (read by Python's own
property-list reader) hold what the script gave; read back into the script,
the 96 levels are all there.
"""
import os
import plistlib
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import (ATTEMPT_RESULT_JS, cause_logged_before, check, check_refused_in_update,  # noqa: E402
                         file_writing_game, refused_in_update_js, report, run, tagged_lines)

# Each refused call on a line of its own, tagged "// @label"; the test finds
# the line by the tag. OUT is replaced by the folder the files go to.
MAIN_JS = ATTEMPT_RESULT_JS + """
var files = lk.FileUtils.getInstance();
var OUT = "@OUT@/";
function nested(depth) {
    var list = [];
    for (var i = 1; i < depth; ++i) list = [list];
    return list;
}
function depthOf(list) {
    var depth = 0;
    while (list instanceof Array) { ++depth; list = list[0]; }
    return depth;
}
var selfList = [1, "a"];
selfList.push(selfList);
var selfObject = {name: "me"};
selfObject.me = selfObject;
var mixed = {list: [1, {}]};
mixed.list[1].back = mixed;
var deepInside = {a: [{b: 1}, [2, [3, {c: selfObject}]]]};
var tooDeep = nested(20000);
var justTooDeep = nested(97);
var menu = new lk.Menu();
attempt("listSelf", function () {
    return files.writeValueVectorToFile(selfList, OUT + "listSelf.plist");  // @listSelf
});
attempt("listDeep", function () {
    return files.writeValueVectorToFile(tooDeep, OUT + "listDeep.plist");  // @listDeep
});
attempt("list97", function () {
    return files.writeValueVectorToFile(justTooDeep, OUT + "list97.plist");  // @list97
});
attempt("mapSelf", function () {
    return files.writeToFile(selfObject, OUT + "mapSelf.plist");  // @mapSelf
});
attempt("mapMixed", function () {
    return files.writeToFile(mixed, OUT + "mapMixed.plist");  // @mapMixed
});
attempt("mapDeep", function () {
    return files.writeToFile({deep: tooDeep}, OUT + "mapDeep.plist");  // @mapDeep
});
attempt("mapDeepInside", function () {
    return files.writeValueMapToFile(deepInside, OUT + "mapDeepInside.plist");  // @mapDeepInside
});
attempt("objectGroup", function () {
    new lk.TMXObjectGroup().setProperties(selfObject);  // @objectGroup
});
attempt("tileProperties", function () {
    new lk.TMXMapInfo().setTileProperties({7: selfList});  // @tileProperties
});
attempt("setting", function () {
    lk.Configuration.getInstance().setValue("nested.values", mixed);  // @setting
});
attempt("menu", function () {
    menu.alignItemsInColumns(1, tooDeep);  // @menu
});

var shared = {n: 1, s: "x"};
var dag = [shared, shared, [shared, {again: shared}]];
log("DAG LIST " + files.writeValueVectorToFile(dag, OUT + "dag.plist"));
log("DAG MAP " + files.writeToFile({first: shared, second: [shared, shared]}, OUT + "dagMap.plist"));
log("DEEP 96 " + files.writeValueVectorToFile(nested(96), OUT + "deep96.plist"));
log("READ BACK " + depthOf(files.getValueVectorFromFile(OUT + "deep96.plist")));
lk.Configuration.getInstance().setValue("nested.values", nested(96));
log("SETTING BACK " + depthOf(lk.Configuration.getInstance().getValue("nested.values")));
""" + refused_in_update_js('files.writeValueVectorToFile(selfList, OUT + "inUpdate.plist");')

REFUSED = {
    "listSelf": "js_lark_FileUtils_writeValueVectorToFile",
    "listDeep": "js_lark_FileUtils_writeValueVectorToFile",
    "list97": "js_lark_FileUtils_writeValueVectorToFile",
    "mapSelf": "js_lark_FileUtils_writeToFile",
    "mapMixed": "js_lark_FileUtils_writeToFile",
    "mapDeep": "js_lark_FileUtils_writeToFile",
    "mapDeepInside": "js_lark_FileUtils_writeValueMapToFile",
    "objectGroup": "js_lark_TMXObjectGroup_setProperties",
    "tileProperties": "js_lark_TMXMapInfo_setTileProperties",
    "setting": "js_lark_Configuration_setValue",
    # Hand-written: the bare text, logged under the binding's name.
    "menu": None,
}

# The reason each refusal gives in the engine log.
REASONS = {
    "listSelf": "holds itself",
    "listDeep": "nested deeper than 96",
    "list97": "nested deeper than 96",
    "mapSelf": "holds itself",
    "mapMixed": "holds itself",
    "mapDeep": "nested deeper than 96",
    "mapDeepInside": "holds itself",
    "objectGroup": "holds itself",
    "tileProperties": "holds itself",
    "setting": "holds itself",
    "menu": "nested deeper than 96",
}


def nested_list(depth):
    value = []
    for _ in range(depth - 1):
        value = [value]
    return value


def read_plist(path):
    with open(path, "rb") as f:
        return plistlib.load(f)


def check_refusals(out, lines, files):
    for label, binding in REFUSED.items():
        seen = [line for line in out.splitlines() if line.startswith(f"REFUSED {label}|")]
        check(not any(line.startswith(f"ACCEPTED {label} ") for line in out.splitlines()),
              f"{label}: the call was accepted")
        if not seen:
            check(False, f"{label}: no script error from the call")
            continue
        message = f"{binding} : Error processing arguments" if binding else "Error processing arguments"
        want = f"REFUSED {label}|{message}|main.js|{lines[label]}"
        check(seen[0] == want, f"{label}: {seen[0]!r}, not {want!r}")
        check(not os.path.exists(os.path.join(files, label + ".plist")), f"{label}: the native wrote its file")
    # Every refusal logs the binding's line with its reason before it.
    out_lines = out.splitlines()
    for label, reason in REASONS.items():
        binding = REFUSED[label] or "js_lark_Menu_alignItemsInColumns"
        check(cause_logged_before(out_lines, binding, reason),
              f"{label}: no '{reason}' line before the binding's error line for {binding}")


def check_copies(out, files):
    for line in ("DAG LIST true", "DAG MAP true", "DEEP 96 true", "READ BACK 96", "SETTING BACK 96"):
        check(line in out, f"missing {line!r}: {out[-1500:]}")
    shared = {"n": 1.0, "s": "x"}
    path = os.path.join(files, "dag.plist")
    if os.path.exists(path):
        want = [shared, shared, [shared, {"again": shared}]]
        check(read_plist(path) == want, f"dag.plist holds {read_plist(path)!r}")
    path = os.path.join(files, "dagMap.plist")
    if os.path.exists(path):
        want = {"first": shared, "second": [shared, shared]}
        check(read_plist(path) == want, f"dagMap.plist holds {read_plist(path)!r}")
    path = os.path.join(files, "deep96.plist")
    if os.path.exists(path):
        check(read_plist(path) == nested_list(96), "deep96.plist is not the list nested 96 deep")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    folder, _, files = file_writing_game(work, MAIN_JS)
    lines = tagged_lines(MAIN_JS)

    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "12", "--resources", folder, timeout=120)
    check(status == 0, f"the game exits {status}: {out[-1500:]}")
    check_refusals(out, lines, files)
    check_copies(out, files)

    # Uncaught in a frame: reported where the call is, and the game goes on.
    check_refused_in_update(out, lines["inUpdate"],
                            "js_lark_FileUtils_writeValueVectorToFile : Error processing arguments")
    check("at update@" in out, f"the frame's error has no script stack: {out[-1500:]}")
    check(not os.path.exists(os.path.join(files, "inUpdate.plist")), "the refused call in the update wrote its file")
    return report("pelu values that hold themselves or nest too deep: ok")


if __name__ == "__main__":
    sys.exit(main())
