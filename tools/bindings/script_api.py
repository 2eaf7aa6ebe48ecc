#!/usr/bin/env python3
"""The script API reference in docs/: one page per generated module (written
by the bindings generator from its table, with the hand-written functions of
its classes added from tools/bindings/script_forms.txt) and one for the
hand-written classes, objects and globals (the rest of that file), with an
index, docs/script-api.md, that begins with tools/bindings/script_api_head.md.

    script_api.py --root ROOT --write    writes the pages
    script_api.py --root ROOT --check    exits 1, naming the pages that
                                         differ, when they are not current

The test command runs --check, as it checks the generated bindings; it also
fails when script_forms.txt names a native function no binding source has.
That every function scripts can call is on a page is checked in a pelu run
(tests/app/pelu_script_api_test.py).
"""
import argparse
import glob
import json
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import script_forms  # noqa: E402


def pages(root):
    """{relative path: text} of every page."""
    out = {}
    with open(os.path.join(HERE, "script_api_head.md"), encoding="utf-8") as f:
        index = f.read().rstrip("\n").split("\n") + [""]
    owners = script_forms.load(root)
    sources = script_forms.binding_sources(root)
    stale = script_forms.stale_natives(owners, sources)
    if stale:
        sys.exit("script_api: tools/bindings/script_forms.txt:\n" +
                 "\n".join("  line %d: %s" % s for s in stale))
    counts = script_forms.declared_counts(sources)
    placed = set()
    with tempfile.TemporaryDirectory() as work:
        tables = {}
        for table in sorted(glob.glob(os.path.join(root, "tools", "bindings", "*.json"))):
            with open(table, encoding="utf-8") as f:
                tables[table] = json.load(f)
        # Base modules first: their class manifests give the others their
        # parents. All write into one folder, where the manifests are found.
        done, order = set(), []
        while len(order) < len(tables):
            ready = [t for t in sorted(tables) if t not in done and
                     set(tables[t].get("base_modules", [])) <= {tables[d]["output_name"] for d in done}]
            if not ready:
                sys.exit("script_api: the tables' base modules form a cycle or name a missing module")
            done.update(ready)
            order.extend(ready)
        for table in order:
            name = tables[table]["output_name"]
            subprocess.run([sys.executable, "-B", os.path.join(HERE, "generate_bindings.py"), "--table", table,
                            "--root", root, "--out", work, "--units", "1"], check=True)
        for table in sorted(tables):
            spec = tables[table]
            name = spec["output_name"]
            with open(os.path.join(work, name + "_api.md"), encoding="utf-8") as f:
                text, placed_here = script_forms.merge_module_page(f.read(), owners, counts)
            out["docs/script-api/%s.md" % name] = text
            placed |= placed_here
            index.append("- [`%s` on `%s`](script-api/%s.md) (generated, `tools/bindings/%s`)" %
                         (spec["module"], spec["script_namespace"], name, os.path.basename(table)))
    out["docs/script-api/manual.md"] = script_forms.hand_written_page(owners, placed, counts)
    index.append("- [hand-written classes, objects and globals](script-api/manual.md) "
                 "(`tools/bindings/script_forms.txt`)")
    out["docs/script-api.md"] = "\n".join(index) + "\n"
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    mode = parser.add_mutually_exclusive_group(required=True)
    mode.add_argument("--write", action="store_true")
    mode.add_argument("--check", action="store_true")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    stale = []
    try:
        written = pages(root)
    except script_forms.FormsError as e:
        print("script_api: %s" % e)
        return 1
    for rel, text in written.items():
        path = os.path.join(root, rel)
        current = None
        if os.path.exists(path):
            with open(path, encoding="utf-8") as f:
                current = f.read()
        if current == text:
            continue
        if args.write:
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(text)
        else:
            stale.append(rel)
    if stale:
        print("script API pages not current (run tools/bindings/script_api.py --root . --write): " +
              ", ".join(stale))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
