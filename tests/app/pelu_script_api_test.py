#!/usr/bin/env python3
"""Every function scripts can call is on its class's page of the script API
reference: a pelu run asks the script host itself what is callable, and each
function found must be listed under its owner in docs/script-api/*.md; so
must every accessor property of a class's prototype (the members of the
script globals and of the editor's data records).

Usage: pelu_script_api_test.py PELU_EXECUTABLE ROOT WORK_DIR [--refuses]

The main.js of the run walks the namespaces `lk`, `lkui`, `lks`, `sk`,
`jsb`, `gl` and `sys`, the global object (less the language's own globals),
and the objects they hold: the functions of a namespace or object are listed
under its path, a class's static functions and its prototype's methods
under the class, with its prototype's accessor properties. A page section
`## \`OWNER\`` lists an owner's functions in its table; kinds "function" and
"static" answer the walk's functions and statics, "method" its methods and
"property" its properties.

With --refuses, the check is shown to refuse a reference with one function
removed (hand-written ones, then a generated one) and to pass the whole
reference, from one walk.
"""
import glob
import json
import os
import re
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, run, write  # noqa: E402

HARNESS = r"""(function () {
    // Standard ECMAScript and engine globals: not part of the game API.
    var STANDARD = ["AggregateError", "Array", "ArrayBuffer", "BigInt", "BigInt64Array", "BigUint64Array",
        "Boolean", "DataView", "Date", "Error", "EvalError", "FinalizationRegistry", "Float32Array",
        "Float64Array", "Function", "Infinity", "Int16Array", "Int32Array", "Int8Array", "InternalError", "Intl",
        "JSON", "Map", "Math", "NaN", "Number", "Object", "Promise", "Proxy", "RangeError", "ReferenceError",
        "Reflect", "RegExp", "Set", "SharedArrayBuffer", "String", "Symbol", "SyntaxError", "TypeError",
        "URIError", "Uint16Array", "Uint32Array", "Uint8Array", "Uint8ClampedArray", "WeakMap", "WeakRef",
        "WeakSet", "WebAssembly", "Atomics", "decodeURI", "decodeURIComponent", "encodeURI",
        "encodeURIComponent", "escape", "eval", "globalThis", "isFinite", "isNaN", "parseFloat", "parseInt",
        "undefined", "unescape", "uneval"];
    var NAMESPACES = ["lk", "lkui", "lks", "sk", "jsb", "gl", "sys"];
    var seen = [];
    function say(owner, kind, names) {
        log("APIWALK " + JSON.stringify({owner: owner, kind: kind, names: names}));
    }
    function own(o, skip) {
        var fns = [], objects = [];
        Object.getOwnPropertyNames(o).sort().forEach(function (k) {
            if (skip.indexOf(k) >= 0) return;
            var d = Object.getOwnPropertyDescriptor(o, k);
            if (!d || !("value" in d)) return;
            if (typeof d.value === "function") fns.push(k);
            else if (d.value && typeof d.value === "object") objects.push(k);
        });
        return {fns: fns, objects: objects};
    }
    // The accessor properties of a prototype, less the host's own markers.
    function accessors(o) {
        return Object.getOwnPropertyNames(o).sort().filter(function (k) {
            var d = Object.getOwnPropertyDescriptor(o, k);
            return d && !("value" in d) && k.indexOf("__") !== 0;
        });
    }
    function isClass(name, f) {
        var p = f.prototype;
        return (p && typeof p === "object" && Object.prototype.hasOwnProperty.call(p, "_className")) ||
            /^[A-Z]/.test(name);
    }
    // An object that holds functions: its own functions are listed as
    // `function`s of its path, each class as statics and methods, and each
    // object it holds the same way.
    function walk(path, o, depth) {
        if (seen.indexOf(o) >= 0 || depth > 3) return;
        seen.push(o);
        var skip = path === "globalThis" ? STANDARD.concat(NAMESPACES) : [];
        var found = own(o, skip);
        var plain = [];
        found.fns.forEach(function (k) {
            var f = o[k];
            var full = path === "globalThis" ? k : path + "." + k;
            if (!isClass(k, f)) { plain.push(k); return; }
            if (seen.indexOf(f) >= 0) return;
            seen.push(f);
            say(full, "static", own(f, ["prototype"]).fns);
            var p = f.prototype;
            if (p && typeof p === "object") {
                say(full, "method", own(p, ["constructor"]).fns);
                say(full, "property", accessors(p));
            }
        });
        say(path, "function", plain);
        found.objects.forEach(function (k) {
            walk(path === "globalThis" ? k : path + "." + k, o[k], depth + 1);
        });
    }
    NAMESPACES.forEach(function (ns) {
        if (globalThis[ns]) walk(ns, globalThis[ns], 0);
        else log("APIWALK MISSING " + ns);
    });
    walk("globalThis", globalThis, 0);
    log("APIWALK END");
})();
"""

# Rows a --refuses run takes out of a copy of the pages: (page, owner, name).
# A hand-written function on a generated class's page, one of a global
# class, a generated one, a global class's property.
CUTS = [("jsb_lark_audioengine_auto.md", "jsb.AudioEngine", "play2d"),
        ("manual.md", "XMLHttpRequest", "open"),
        ("jsb_lark_auto.md", "lk.Sprite", "setSpriteFrame"),
        ("manual.md", "XMLHttpRequest", "onreadystatechange")]


def walk(pelu, work):
    """[(owner, kind, name)] of every function the script host offers."""
    game = os.path.join(work, "walk")
    write(os.path.join(game, "main.js"), HARNESS)
    status, out = run(pelu, "--headless", "--frames", "1", "--resources", game)
    found, ended = [], False
    for line in out.splitlines():
        at = line.find("APIWALK ")
        if at < 0:
            continue
        item = line[at + len("APIWALK "):].strip()
        if item == "END":
            ended = True
        elif item.startswith("MISSING "):
            check(False, "the namespace %s is missing" % item.split()[1])
        else:
            entry = json.loads(item)
            found += [(entry["owner"], entry["kind"], name) for name in entry["names"]]
    check(status == 0 and ended, "the walk did not run to its end (status %d): %s" % (status, out[-1500:]))
    return found


KINDS = {"function": "static", "static": "static", "method": "method", "property": "property"}


def listed(docs):
    """{(owner, "method", "static" or "property")} -> {names} from the
    pages' tables."""
    out = {}
    for page in sorted(glob.glob(os.path.join(docs, "*.md"))):
        owner = None
        with open(page, encoding="utf-8") as f:
            for line in f:
                header = re.match(r"## `([^`]+)`", line)
                if line.startswith("## "):
                    owner = header.group(1) if header else None
                    continue
                item = re.match(r"\| `([^`]+)` \| (\w+)", line)
                if owner and item and item.group(2) in KINDS:
                    out.setdefault((owner, KINDS[item.group(2)]), set()).add(item.group(1))
    return out


def missing(found, docs):
    pages = listed(docs)
    return ["%s %s %s" % (owner, kind, name) for owner, kind, name in found
            if name not in pages.get((owner, KINDS[kind]), set())]


def cut(docs, work, page, owner, name):
    """A copy of the pages without the row of one function."""
    copy = os.path.join(work, "cut-" + name)
    shutil.copytree(docs, copy)
    path = os.path.join(copy, page)
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    section, removed = None, 0
    for i, line in enumerate(lines):
        if line.startswith("## "):
            section = line
        elif section == "## `%s`" % owner and line.startswith("| `%s` |" % name):
            lines[i] = ""
            removed += 1
    check(removed == 1, "%s of %s is not on %s once (found %d)" % (name, owner, page, removed))
    with open(path, "w", encoding="utf-8") as f:
        f.write("\n".join(lines))
    return copy


def main():
    args = [a for a in sys.argv[1:] if a != "--refuses"]
    pelu, root, work = args
    refuses = len(args) < len(sys.argv) - 1
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    docs = os.path.join(root, "docs", "script-api")
    found = walk(pelu, work)
    check(len(found) > 1000, "the walk found only %d functions" % len(found))
    absent = missing(found, docs)
    if not refuses:
        check(not absent, "functions and properties scripts can reach that the reference does not list under their owner "
              "(owner, kind, name):\n  " + "\n  ".join(absent))
        return report("every one of %d functions and properties scripts can reach is on its page" % len(found))
    check(not absent, "the whole reference is refused: %s" % absent[:10])
    for page, owner, name in CUTS:
        left = missing(found, cut(docs, work, page, owner, name))
        check([line.split()[-1] for line in left] == [name],
              "without %s of %s the check reports %s" % (name, owner, left or "nothing"))
    return report("the check refuses a reference without %s" % " or ".join(n for _, _, n in CUTS))


if __name__ == "__main__":
    sys.exit(main())
