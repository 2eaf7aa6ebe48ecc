#!/usr/bin/env python3
"""The script API reference in docs/: one page per generated module (written
by the bindings generator from its table) and one for the hand-written
bindings (manual_api.py), with an index, docs/script-api.md.

    script_api.py --root ROOT --write    writes the pages
    script_api.py --root ROOT --check    exits 1, naming the pages that
                                         differ, when they are not current

The test command runs --check, as it checks the generated bindings.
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

import manual_api  # noqa: E402


def pages(root):
    """{relative path: text} of every page."""
    out = {}
    index = ["# Script API reference", "",
             "What scripts reach, generated from the binding tables (`tools/bindings/*.json`) and the "
             "hand-written bindings' function tables by `tools/bindings/script_api.py --write`; the test "
             "command checks the pages are current.", ""]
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
                out["docs/script-api/%s.md" % name] = f.read()
            index.append("- [`%s` on `%s`](script-api/%s.md) (generated, `tools/bindings/%s`)" %
                         (spec["module"], spec["script_namespace"], name, os.path.basename(table)))
    out["docs/script-api/manual.md"] = manual_api.page(root)
    index.append("- [hand-written bindings](script-api/manual.md) (`lark/scripting/js-bindings/manual`, "
                 "`app/`)")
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
    for rel, text in pages(root).items():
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
