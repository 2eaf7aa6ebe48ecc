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

A source or header that passed is not parsed again while the compiler, its
command and the contents of the files it read stay the same. Like the
compiler cache, the stamps are shared by every clone and build folder
(paths below the tree and the build are recorded relative to them), in
--stamps, by default $LARK_SELF_CONTAINED_DIR or ~/.cache/lark/self-contained;
a fresh clone parses only what differs from what an earlier run saw pass.
Stamps unused for 30 days are deleted. Prints the first errors of each file
that fails and exits 1 when any does.

    tools/check-self-contained.py --build DIR [--root DIR] [--jobs N] [--sources FOLDER ...]
                                  [--headers FOLDER ...] [--stamps DIR | --no-stamps]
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
import tempfile
import threading
import time

INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.MULTILINE)
HEADER_SUFFIXES = (".h", ".hpp")
ERROR_LINES = 12
STAMP_DAYS = 30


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

    def key(self, places, compiler):
        """Names the unit whatever folders the tree and the build lie in."""
        text = [compiler, places.relative(self.path)] + [places.relative_in(argument) for argument in self.arguments]
        return hashlib.sha256("\0".join(text).encode()).hexdigest()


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


class Places:
    """Writes paths below the tree or the build relative to them, and back."""

    def __init__(self, root, build):
        # The build may lie inside the tree: the longer prefix first.
        self.prefixes = sorted([("@build@", build), ("@root@", root)], key=lambda pair: -len(pair[1]))

    def relative(self, path):
        for mark, prefix in self.prefixes:
            if path == prefix or path.startswith(prefix + os.sep):
                return mark + path[len(prefix):]
        return path

    def relative_in(self, argument):
        for mark, prefix in self.prefixes:
            argument = argument.replace(prefix + os.sep, mark + os.sep)
        return argument

    def absolute(self, recorded):
        for mark, prefix in self.prefixes:
            if recorded.startswith(mark):
                return prefix + recorded[len(mark):]
        return recorded


class Digests:
    """The content digest of each file, read once a run."""

    def __init__(self):
        self.known = {}
        self.lock = threading.Lock()

    def of(self, path):
        with self.lock:
            if path in self.known:
                return self.known[path]
        try:
            with open(path, "rb") as data:
                digest = hashlib.sha256(data.read()).hexdigest()
        except OSError:
            digest = None
        with self.lock:
            self.known[path] = digest
        return digest


def compiler_identity(arguments):
    """The compiler's own version line: a pass under another compiler is no pass."""
    try:
        result = subprocess.run([arguments[0], "--version"], capture_output=True, text=True, check=False)
    except OSError:
        return arguments[0]
    return arguments[0] + "\0" + result.stdout.splitlines()[0] if result.stdout else arguments[0]


class Stamps:
    """What passed, with the content digest of each file it read."""

    def __init__(self, folder, places):
        self.folder = folder
        self.places = places
        self.digests = Digests()
        self.compilers = {}
        self.reused = 0
        if folder:
            os.makedirs(folder, exist_ok=True)

    def compiler(self, unit):
        if unit.arguments[0] not in self.compilers:
            self.compilers[unit.arguments[0]] = compiler_identity(unit.arguments)
        return self.compilers[unit.arguments[0]]

    def path(self, unit):
        return os.path.join(self.folder, unit.key(self.places, self.compiler(unit)) + ".json")

    def lists_precompiled_inputs(self, unit):
        """gcc names the headers inside a precompiled header only when asked (clang has no such option)."""
        return "clang" not in self.compiler(unit)

    def fresh(self, unit):
        if not self.folder:
            return False
        stamp_path = self.path(unit)
        try:
            with open(stamp_path, encoding="utf-8") as stamp:
                recorded = json.load(stamp)
        except (OSError, ValueError):
            return False
        if not isinstance(recorded, dict):
            return False
        for name, digest in recorded.items():
            if self.digests.of(os.path.join(unit.directory, self.places.absolute(name))) != digest:
                return False
        try:
            os.utime(stamp_path)
        except OSError:
            pass
        self.reused += 1
        return True

    def record(self, unit, depfile):
        if not self.folder:
            return
        names = set(read_depfile(depfile)) | {unit.path}
        for argument in unit.arguments:
            # The precompiled header is named by its source text: the .gch
            # itself differs from build to build.
            if argument.endswith(".hxx"):
                names.add(argument)
        state = {}
        for name in names:
            if name.endswith(".gch"):
                continue
            full = os.path.normpath(os.path.join(unit.directory, name))
            digest = self.digests.of(full)
            if digest is not None:
                state[self.places.relative(full)] = digest
        # Written whole, then renamed: two checks may share the folder.
        handle, temporary = tempfile.mkstemp(dir=self.folder, suffix=".tmp")
        with os.fdopen(handle, "w", encoding="utf-8") as stamp:
            json.dump(state, stamp)
        os.replace(temporary, self.path(unit))

    def forget_old(self):
        """Deletes the stamps no run has used for a while, as a cache would."""
        if not self.folder:
            return
        oldest = time.time() - STAMP_DAYS * 24 * 3600
        for name in os.listdir(self.folder):
            full = os.path.join(self.folder, name)
            try:
                if os.path.getmtime(full) < oldest:
                    os.remove(full)
            except OSError:
                pass


def parse_alone(unit, stamps):
    """None when the unit parses alone, else the compiler's first lines."""
    if stamps.fresh(unit):
        return None
    arguments = list(unit.arguments) + ["-fsyntax-only"]
    depfile = None
    if stamps.folder:
        handle, depfile = tempfile.mkstemp(dir=stamps.folder, suffix=".d")
        os.close(handle)
        arguments += ["-MD", "-MF", depfile]
        if stamps.lists_precompiled_inputs(unit):
            arguments.append("-fpch-deps")
    if unit.header:
        arguments += ["-x", "c++", "-"]
        stub = '#include "%s"\n' % unit.path
    else:
        arguments.append(unit.path)
        stub = None
    result = subprocess.run(
        arguments, cwd=unit.directory, input=stub, capture_output=True, text=True, check=False
    )
    try:
        if result.returncode != 0:
            lines = (result.stderr or result.stdout).splitlines()
            return "\n".join(lines[:ERROR_LINES])
        stamps.record(unit, depfile)
        return None
    finally:
        if depfile and os.path.exists(depfile):
            os.remove(depfile)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, help="a configured and built build folder")
    parser.add_argument("--root", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    parser.add_argument("--jobs", type=int, default=int(os.environ.get("LARK_JOBS", os.cpu_count() or 2)))
    parser.add_argument("--sources", nargs="*", default=["."], help="folders whose batched sources parse alone")
    parser.add_argument("--headers", nargs="*", default=["tests"], help="folders whose headers parse alone")
    parser.add_argument("--stamps", help="the folder of passes shared by every clone and build")
    parser.add_argument("--no-stamps", action="store_true", help="parse everything again, keep no passes")
    options = parser.parse_args()

    root = os.path.realpath(options.root)
    # The compiles run in the build's own folders: every path handed to
    # them must hold from there.
    options.build = os.path.realpath(options.build)
    sources = [os.path.realpath(os.path.join(root, folder)) for folder in options.sources]
    units = collect(options.build, root, sources, options.headers)
    stamps_folder = options.stamps or os.environ.get("LARK_SELF_CONTAINED_DIR") or os.path.join(
        os.path.expanduser("~"), ".cache", "lark", "self-contained"
    )
    stamps = Stamps(None if options.no_stamps else os.path.realpath(stamps_folder), Places(root, options.build))
    failures = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, options.jobs)) as pool:
        results = pool.map(lambda unit: (unit, parse_alone(unit, stamps)), units)
        for unit, error in results:
            if error is not None:
                failures.append(unit)
                kind = "header" if unit.header else "source"
                print(f"{os.path.relpath(unit.path, root)}: this {kind} does not compile on its own:")
                print(error)
    stamps.forget_old()
    print(
        f"self-contained check: {len(units) - len(failures)} of {len(units)} files compile on their own"
        f" ({stamps.reused} passed before with the same files)"
    )
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
