#!/usr/bin/env python3
"""Compiles every batched source and every header of the chosen folders on its own.

The test build compiles its sources in unity batches, so a file may use what
an earlier file of its batch included or declared (a header, an operator
found by argument-dependent lookup, a using-directive) and still build there,
while the file-by-file build (LARK_UNITY=OFF, the default `build`) fails on
it. This check reads the build's compile_commands.json and parses every
source of every batch alone (`-fsyntax-only`, with the flags and the
precompiled header its target compiles it with). The first source of a
batch is no exception: templates are instantiated at the end of the batch,
where argument-dependent lookup also finds what the later sources declared.
Each header below the header folders is parsed alone too, in a file that
includes only it, with the flags of the nearest built source that includes
it.

A source or header that passed is not parsed again while its command and
the files it read stay the same (stamps in BUILD/self-contained/). Prints
the first errors of each file that fails and exits 1 when any does.

    tools/check-self-contained.py --build DIR [--root DIR] [--jobs N] [--sources FOLDER ...]
                                  [--headers FOLDER ...] [--no-stamps]
"""

import argparse
import concurrent.futures
import hashlib
import json
import os
import re
import shlex
import subprocess
import sys

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
HEADER_SUFFIXES = (".h", ".hpp")
ERROR_LINES = 12


def entry_arguments(entry):
    if "arguments" in entry:
        return list(entry["arguments"])
    return shlex.split(entry["command"])


def is_unity_source(path):
    return os.path.basename(os.path.dirname(path)) == "Unity" and os.path.basename(path).startswith("unity_")


def without_output(arguments, source):
    """The compile command less its output, its source and `-c`."""
    kept = []
    skip = False
    for argument in arguments:
        if skip:
            skip = False
            continue
        if argument in ("-o", "-MF", "-MT", "-MQ"):
            skip = True
            continue
        if argument in ("-c", "-MD", "-MMD") or argument == source:
            continue
        kept.append(argument)
    return kept


def unity_members(path):
    with open(path, encoding="utf-8") as unity:
        return INCLUDE.findall(unity.read())


class Unit:
    """One file parsed alone: a batched source, or a header through a stub."""

    def __init__(self, path, compiler_arguments, directory, header):
        self.path = path
        self.arguments = compiler_arguments
        self.directory = directory
        self.header = header

    def key(self):
        return hashlib.sha256("\0".join([self.path] + self.arguments).encode()).hexdigest()


def below(path, folders):
    return any(path == folder or path.startswith(folder + os.sep) for folder in folders)


def collect(build, root, source_folders, header_folders):
    """The units to parse: every batch member, then the headers."""
    with open(os.path.join(build, "compile_commands.json"), encoding="utf-8") as database:
        entries = json.load(database)
    units = []
    flags_by_source = {}
    for entry in entries:
        source = os.path.join(entry["directory"], entry["file"])
        command = without_output(entry_arguments(entry), entry["file"])
        members = unity_members(source) if is_unity_source(source) else [source]
        members = [os.path.realpath(member) for member in members]
        for member in members:
            flags_by_source.setdefault(member, (command, entry["directory"]))
        if is_unity_source(source):
            units += [
                Unit(member, command, entry["directory"], header=False)
                for member in members
                if below(member, source_folders)
            ]
    headers = []
    for folder in header_folders:
        for directory, _, files in os.walk(os.path.join(root, folder)):
            headers += [os.path.join(directory, name) for name in files if name.endswith(HEADER_SUFFIXES)]
    headers = [os.path.realpath(header) for header in headers]
    includers = includers_of(list(flags_by_source) + headers, include_folders(set_of(flags_by_source.values())))
    for header in sorted(headers):
        flags = flags_for_header(header, includers, flags_by_source)
        if flags is None:
            print(f"{os.path.relpath(header, root)}: no built source includes this header; not checked")
            continue
        units.append(Unit(header, flags[0], flags[1], header=True))
    return sorted(units, key=lambda unit: unit.path)


def include_folders(commands):
    """Every -I folder of the commands."""
    folders = []
    for arguments, directory in commands:
        for index, argument in enumerate(arguments):
            if argument == "-I" and index + 1 < len(arguments):
                named = arguments[index + 1]
            elif argument.startswith("-I") and len(argument) > 2:
                named = argument[2:]
            else:
                continue
            folder = os.path.realpath(os.path.join(directory, named))
            if folder not in folders:
                folders.append(folder)
    return folders


def includers_of(files, folders):
    """For each file that an include of the files names, the files that include it."""
    includers = {}
    for path in sorted(files):
        try:
            with open(path, encoding="utf-8", errors="replace") as text:
                named = INCLUDE.findall(text.read())
        except OSError:
            continue
        for name in named:
            for folder in [os.path.dirname(path)] + folders:
                candidate = os.path.realpath(os.path.join(folder, name))
                if os.path.isfile(candidate):
                    includers.setdefault(candidate, []).append(path)
                    break
    return includers


def set_of(commands):
    unique = {}
    for arguments, directory in commands:
        unique.setdefault((tuple(arguments), directory), (arguments, directory))
    return list(unique.values())


def flags_for_header(header, includers, flags_by_source):
    """The flags of the nearest built source that includes the header, directly or through headers."""
    seen = {header}
    frontier = [header]
    while frontier:
        following = []
        for path in frontier:
            for includer in includers.get(path, []):
                if includer in flags_by_source:
                    return flags_by_source[includer]
                if includer not in seen:
                    seen.add(includer)
                    following.append(includer)
        frontier = following
    return None


def read_depfile(path):
    try:
        with open(path, encoding="utf-8") as depfile:
            text = depfile.read()
    except OSError:
        return []
    text = text.replace("\\\n", " ")
    _, _, listed = text.partition(": ")
    names = re.split(r"(?<!\\)\s+", listed.strip())
    return [name.replace("\\ ", " ") for name in names if name]


def file_state(path):
    try:
        status = os.stat(path)
    except OSError:
        return None
    return [status.st_mtime_ns, status.st_size]


class Stamps:
    """What passed, with the state of each file it read."""

    def __init__(self, folder, enabled):
        self.folder = folder
        self.enabled = enabled
        if enabled:
            os.makedirs(folder, exist_ok=True)

    def path(self, unit):
        return os.path.join(self.folder, unit.key() + ".json")

    def fresh(self, unit):
        if not self.enabled:
            return False
        try:
            with open(self.path(unit), encoding="utf-8") as stamp:
                recorded = json.load(stamp)
        except (OSError, ValueError):
            return False
        return all(file_state(name) == state for name, state in recorded.items())

    def record(self, unit, depfile):
        if not self.enabled:
            return
        names = set(read_depfile(depfile)) | {unit.path}
        for argument in unit.arguments:
            # A precompiled header read through -include is not listed.
            if argument.endswith(".hxx") and os.path.exists(argument + ".gch"):
                names.add(argument + ".gch")
        state = {}
        for name in names:
            full = os.path.normpath(os.path.join(unit.directory, name))
            current = file_state(full)
            if current is not None:
                state[full] = current
        with open(self.path(unit), "w", encoding="utf-8") as stamp:
            json.dump(state, stamp)


def parse_alone(unit, stamps):
    """None when the unit parses alone, else the compiler's first lines."""
    if stamps.fresh(unit):
        return None
    depfile = stamps.path(unit) + ".d"
    arguments = list(unit.arguments) + ["-fsyntax-only"]
    if stamps.enabled:
        arguments += ["-MD", "-MF", depfile]
    if unit.header:
        arguments += ["-x", "c++", "-"]
        stub = '#include "%s"\n' % unit.path
    else:
        arguments.append(unit.path)
        stub = None
    result = subprocess.run(
        arguments, cwd=unit.directory, input=stub, capture_output=True, text=True, check=False
    )
    if result.returncode != 0:
        lines = (result.stderr or result.stdout).splitlines()
        return "\n".join(lines[:ERROR_LINES])
    stamps.record(unit, depfile)
    if os.path.exists(depfile):
        os.remove(depfile)
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a configured and built build folder")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("LARK_JOBS", os.cpu_count() or 2)))
    parser.add_argument("--sources", nargs="*", default=["."], help="folders whose batched sources parse alone")
    parser.add_argument("--headers", nargs="*", default=["tests"], help="folders whose headers parse alone")
    parser.add_argument("--no-stamps", action="store_true", help="parse everything again")
    options = parser.parse_args()

    root = os.path.realpath(options.root)
    # The compiles run in the build's own folders: every path handed to
    # them must hold from there.
    options.build = os.path.realpath(options.build)
    sources = [os.path.realpath(os.path.join(root, folder)) for folder in options.sources]
    units = collect(options.build, root, sources, options.headers)
    stamps = Stamps(os.path.join(options.build, "self-contained"), not options.no_stamps)
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = pool.map(lambda unit: (unit, parse_alone(unit, stamps)), units)
        for unit, error in results:
            if error is not None:
                failures.append(unit)
                kind = "header" if unit.header else "source"
                print(f"{os.path.relpath(unit.path, root)}: this {kind} does not compile on its own:")
                print(error)
    print(f"self-contained check: {len(units) - len(failures)} of {len(units)} files compile on their own")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
