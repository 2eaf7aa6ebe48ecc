#!/usr/bin/env python3
"""The bindings generator writes the same files twice from the same table,
and refuses a table that names a class the headers do not define or a
method no class of the headers (nor a base of one) declares. The reference
it writes shows the hand-written functions' forms and every enumeration's
values.

Usage: bindings_generator_test.py GENERATOR TABLE ROOT [MANIFESTS]
(MANIFESTS: the folder holding the base modules' class manifests, for a
table that has base modules)."""
import filecmp
import json
import os
import subprocess
import sys
import tempfile

generator, table, root = sys.argv[1:4]
manifests = sys.argv[4] if len(sys.argv) > 4 else None


def run(table_path, out):
    extra = ["--manifests", manifests] if manifests else []
    return subprocess.run([sys.executable, "-B", generator, "--table", table_path, "--root", root,
                           "--out", out, "--units", "3"] + extra, capture_output=True, text=True)


with tempfile.TemporaryDirectory() as tmp:
    first, second = os.path.join(tmp, "a"), os.path.join(tmp, "b")
    for out in (first, second):
        result = run(table, out)
        if result.returncode != 0:
            sys.exit("generator failed: " + result.stderr)
    names = sorted(os.listdir(first))
    if names != sorted(os.listdir(second)) or not names:
        sys.exit("different file sets: %s" % names)
    _, mismatch, errors = filecmp.cmpfiles(first, second, names, shallow=False)
    if mismatch or errors:
        sys.exit("not deterministic: %s %s" % (mismatch, errors))

    # The reference shows a hand-written function in the forms scripts can
    # call, and the numbers of every enumeration a bound function takes.
    with open(table, encoding="utf-8") as f:
        described = json.load(f)
    reference = "".join(open(os.path.join(first, n), encoding="utf-8").read() for n in names if n.endswith("_api.md"))
    for cls, functions in described.get("hand_written", {}).items():
        for name, entry in functions.items():
            if entry.get("form") and entry["form"] not in reference:
                sys.exit("the reference lacks the hand-written form of %s.%s: %s" % (cls, name, entry["form"]))
    for line in reference.splitlines():
        if line.startswith("- `") and line.rstrip().endswith(":"):
            sys.exit("an enumeration listed without its values: " + line)

    stale = described
    stale["exclude_classes"]["lark::NoSuchClass"] = "a stale entry"
    stale_path = os.path.join(tmp, "stale.json")
    with open(stale_path, "w", encoding="utf-8") as f:
        json.dump(stale, f)
    result = run(stale_path, os.path.join(tmp, "c"))
    if result.returncode == 0 or "lark::NoSuchClass" not in result.stderr:
        sys.exit("a stale table entry was accepted")

    # Methods may be named by the base that declares them, but only methods
    # it does declare.
    with open(table, encoding="utf-8") as f:
        stale = json.load(f)
    stale["exclude_methods"]["lark::Ref::noSuchMethod"] = "a stale entry"
    with open(stale_path, "w", encoding="utf-8") as f:
        json.dump(stale, f)
    result = run(stale_path, os.path.join(tmp, "d"))
    if result.returncode == 0 or "lark::Ref::noSuchMethod" not in result.stderr:
        sys.exit("a stale method entry was accepted")
print("ok")
