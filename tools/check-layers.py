#!/usr/bin/env python3
"""Refuses an include of a higher layer and a source outside its layer's folder.

Reads the layer table (lark/layers.txt): each layer is one folder, and a file
belongs to the layer whose folder holds it. Checks that every source below
lark/ lies in some layer's folder, and that each include of a file in a layer's
folder (`#include "lark/X/..."`) names the file's own layer or one it uses.
Prints one line per offence and exits 1 when there is any; exits 2 on a table
that names an unknown or later layer, gives a layer no folder or several, or
lets one layer's folder hold another's.

    tools/check-layers.py [--root DIR] [--table FILE] [--print-layer FILE...]
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')
SOURCE_SUFFIXES = (".h", ".hpp", ".cpp", ".c", ".inl")
ENGINE_ROOT = "lark"


class TableError(Exception):
    pass


def read_table(path):
    """The layers in file order: a list of {name, uses, folder}."""
    layers = []
    current = None
    with open(path, encoding="utf-8") as table:
        for number, raw in enumerate(table, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            section = re.fullmatch(r"\[([A-Za-z0-9_]+)\]", line)
            if section:
                current = {"name": section.group(1), "uses": [], "folder": None, "line": number}
                layers.append(current)
                continue
            entry = re.fullmatch(r"(uses|folder)\s*=\s*(.*)", line)
            if not entry or current is None:
                raise TableError(f"{path}:{number}: not a layer entry: {raw.strip()}")
            values = entry.group(2).split()
            if entry.group(1) == "uses":
                current["uses"] = values
            elif len(values) != 1 or "*" in values[0]:
                raise TableError(f"{path}:{number}: layer '{current['name']}' needs exactly one folder")
            else:
                current["folder"] = values[0].rstrip("/")
    names = set()
    for layer in layers:
        if layer["name"] in names:
            raise TableError(f"{path}: layer '{layer['name']}' is declared twice")
        if layer["folder"] is None:
            raise TableError(f"{path}:{layer['line']}: layer '{layer['name']}' has no folder")
        for used in layer["uses"]:
            if used not in names:
                raise TableError(
                    f"{path}: layer '{layer['name']}' uses '{used}', which is not a layer declared above it"
                )
        names.add(layer["name"])
    for layer in layers:
        for other in layers:
            if other is not layer and inside(other["folder"], layer["folder"]):
                raise TableError(
                    f"{path}: the folder {other['folder']} of layer '{other['name']}' lies inside "
                    f"{layer['folder']}, the folder of layer '{layer['name']}'"
                )
    return layers


def inside(path, folder):
    return path == folder or path.startswith(folder + "/")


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
    """The layer whose folder holds a repository-relative path, or None."""
    for layer in layers:
        if inside(path, layer["folder"]):
            return layer["name"]
    return None


def source_files(root, layers):
    """Every source below the engine root and the layers' own folders."""
    tops = sorted({ENGINE_ROOT} | {layer["folder"].split("/", 1)[0] for layer in layers})
    for top in tops:
        for folder, subfolders, files in os.walk(os.path.join(root, top)):
            subfolders.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def check(root, table_path):
    """The offending lines, as printable texts."""
    layers = read_table(table_path)
    allowed = allowed_layers(layers)
    tops = {ENGINE_ROOT} | {layer["folder"].split("/", 1)[0] for layer in layers}
    problems = []
    for path in source_files(root, layers):
        layer = layer_of(path, layers)
        if layer is None:
            problems.append(f"{path}: lies outside every layer's folder (move it into its layer's folder)")
            continue
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as source:
            for number, line in enumerate(source, 1):
                match = INCLUDE.match(line)
                if not match or match.group(1).split("/", 1)[0] not in tops:
                    continue
                included = match.group(1)
                target = layer_of(included, layers)
                if target is None:
                    problems.append(f"{path}:{number}: includes {included}, which lies outside every layer's folder")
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
        print(f"check-layers: {len(problems)} offence(s) against the layering", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
