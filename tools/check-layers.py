#!/usr/bin/env python3
"""Refuses an include of a higher layer.

Reads the layer table (lark/layers.txt), finds the layer of every source
file under the table's paths, and checks each `#include "lark/..."` against
the layers that file's layer may use. Prints one line per offending include
and exits 1 when there is any; also refuses a table that names an unknown
or later layer, and a source that no layer owns.

    tools/check-layers.py [--root DIR] [--table FILE] [--print-layer FILE...]
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"](lark/[^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl")


class TableError(Exception):
    pass


def read_table(path):
    """The layers in file order: a list of (name, uses, paths)."""
    layers = []
    current = None
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            section = re.fullmatch(r"\[([A-Za-z0-9_]+)\]", line)
            if section:
                current = {"name": section.group(1), "uses": [], "paths": []}
                layers.append(current)
                continue
            entry = re.fullmatch(r"(uses|paths)\s*=\s*(.*)", line)
            if not entry or current is None:
                raise TableError(f"{path}:{number}: not a layer entry: {raw.strip()}")
            current[entry.group(1)] = entry.group(2).split()
    names = set()
    for layer in layers:
        if layer["name"] in names:
            raise TableError(f"{path}: layer '{layer['name']}' is declared twice")
        for used in layer["uses"]:
            if used not in names:
                raise TableError(
                    f"{path}: layer '{layer['name']}' uses '{used}', which is not a layer declared above it"
                )
        names.add(layer["name"])
    return layers


def allowed_layers(layers):
    """For each layer, itself and every layer it reaches through `uses`."""
    allowed = {}
    for layer in layers:
        reach = {layer["name"]}
        for used in layer["uses"]:
            reach |= allowed[used]
        allowed[layer["name"]] = reach
    return allowed


def layer_of(path, layers):
    """The layer owning a repository-relative path, by its longest match."""
    stem = os.path.splitext(path)[0]
    best, best_length = None, -1
    for layer in layers:
        for owned in layer["paths"]:
            if owned.endswith("*"):
                matches = stem.startswith(owned[:-1])
            else:
                matches = stem == owned or stem.startswith(owned + "/")
            if matches and len(owned) > best_length:
                best, best_length = layer["name"], len(owned)
    return best


def source_files(root, layers):
    tops = sorted({owned.split("/", 1)[0] for layer in layers for owned in layer["paths"]})
    for top in tops:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root, table_path):
    """The offending lines, as printable texts."""
    layers = read_table(table_path)
    allowed = allowed_layers(layers)
    problems = []
    for path in source_files(root, layers):
        layer = layer_of(path, layers)
        if layer is None:
            problems.append(f"{path}: no layer owns this file (add its folder to {table_path})")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                included = match.group(1)
                target = layer_of(included, layers)
                if target is None:
                    problems.append(f"{path}:{number}: includes {included}, which no layer owns")
                elif target not in allowed[layer]:
                    problems.append(
                        f"{path}:{number}: layer '{layer}' includes {included} of the higher layer '{target}'"
                    )
    return problems


def main(argv):
    parser = argparse.ArgumentParser(description="Refuses an include of a higher layer.")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--root", default=os.path.dirname(here), help="repository root")
    parser.add_argument("--table", help="layer table (default: ROOT/lark/layers.txt)")
    parser.add_argument("--print-layer", nargs="+", metavar="FILE", help="print the layer of each file and stop")
    args = parser.parse_args(argv)
    table = args.table or os.path.join(args.root, "lark", "layers.txt")
    try:
        if args.print_layer:
            layers = read_table(table)
            for path in args.print_layer:
                print(f"{path} {layer_of(path, layers)}")
            return 0
        problems = check(args.root, table)
    except (TableError, OSError) as error:
        print(f"check-layers: {error}", file=sys.stderr)
        return 2
    for problem in problems:
        print(problem)
    if problems:
        print(f"check-layers: {len(problems)} include(s) break the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
