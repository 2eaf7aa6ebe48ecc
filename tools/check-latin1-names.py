#!/usr/bin/env python3
"""Refuses script keys and strings made from engine text by a Latin-1 call.

The script engine's calls that take a name or a text as `const char*`
(JS_GetProperty, JS_SetProperty, JS_DefineProperty, JS_NewStringCopyN,
JS_AtomizeString and the others below) read it as Latin-1, one byte a
character, up to a NUL: UTF-8 text from a file, a map or a script ("épée",
"中文") comes out as other characters. Engine text goes through the UTF-8
helpers of JSConversions.h (jsb_set_utf8_property, std_string_to_jsval, ...).

Every call of those functions in the sources must pass a string literal of
ASCII characters, or an expression listed below with the reason it is always
a fixed ASCII name. A new call that passes anything else fails the check
until it uses the UTF-8 helpers or is listed here; a listed expression no
longer found fails it too, so the list stays true.

    check-latin1-names.py --root SOURCE_ROOT
"""
import argparse
import os
import re
import sys

# Function: index of the argument read as Latin-1 text.
LATIN1_ARGUMENT = {
    "JS_GetProperty": 2,
    "JS_SetProperty": 2,
    "JS_DefineProperty": 2,
    "JS_HasProperty": 2,
    "JS_HasOwnProperty": 2,
    "JS_AlreadyHasOwnProperty": 2,
    "JS_DeleteProperty": 2,
    "JS_GetOwnPropertyDescriptor": 2,
    "JS_DefineFunction": 2,
    "JS_DefineObject": 2,
    "JS_NewStringCopyN": 1,
    "JS_NewStringCopyZ": 1,
    "JS_NewLatin1String": 1,
    "JS_AtomizeString": 1,
    "JS_AtomizeStringN": 1,
    "JS_AtomizeAndPinString": 1,
    "JS_AtomizeAndPinStringN": 1,
}

# (file below the root, argument as written): why it is a fixed ASCII name.
ALLOWED = {
    ("lark/scripting/js-bindings/manual/JSTextConversions.cpp", "text"):
        "c_string_to_jsval: only after textIsAscii said every byte is ASCII",
    ("lark/scripting/js-bindings/manual/JSTextConversions.cpp", "name.data()"):
        "jsb_utf8_to_id: ASCII, or bytes that are no UTF-8, read one a character on purpose",
    ("lark/scripting/js-bindings/manual/ScriptingCoreEvents.cpp", "text.data()"):
        "passConfigToScript: only a configuration text that is no UTF-8, byte for byte on purpose",
    ("lark/scripting/js-bindings/manual/ui/JSBUIBindings.cpp", "kMarginSides[i]"):
        "the margin record's fixed keys",
    ("lark/scripting/js-bindings/manual/skeleton/JSBTrackEntry.cpp", "name"):
        "the track entry's fixed property names",
    ("lark/scripting/js-bindings/manual/skeleton/JSBSkeletonRecords.cpp", "name"):
        "the skeleton records' fixed field names",
    ("lark/scripting/js-bindings/manual/JSRecordConversions.cpp", "key"):
        "the math and colour records' fixed keys",
    ("lark/scripting/js-bindings/manual/JSRecordConversions.cpp", "kKeys[i]"):
        "the OBB record's fixed keys",
    ("lark/scripting/js-bindings/manual/JSBClassRegistration.cpp", "spec.name"):
        "a class name of the binding tables",
    ("lark/scripting/js-bindings/manual/JSFontConversions.cpp", "key"):
        "the font definition's fixed keys",
    ("lark/scripting/js-bindings/manual/JSFontConversions.cpp", "keys[i]"):
        "the colour record's fixed keys",
    ("lark/scripting/js-bindings/manual/JSGeometryFunctions.cpp", "function.name"):
        "the point functions' fixed names",
    ("lark/scripting/js-bindings/manual/ThrownValueText.cpp", "name"):
        "an error's fixed property names (\"name\", \"message\")",
    ("lark/scripting/js-bindings/manual/network/JSBWebSocket.cpp", "names[state]"):
        "the ready states' fixed names",
    ("lark/scripting/js-bindings/manual/DefaultFunctions.cpp", "version"):
        "the engine's version text",
    ("lark/scripting/js-bindings/manual/JSNumberConversions.cpp", "text"):
        "the decimal text of a number",
    ("lark/scripting/js-bindings/manual/JSBScriptDelegate.h", "property"):
        "the delegates' fixed property names",
    ("lark/scripting/js-bindings/manual/JSBActionWrapping.cpp", "name"):
        "the action records' fixed keys",
    ("lark/scripting/js-bindings/manual/JSBCoreRegistration.cpp", "spec->name.string()"):
        "a function name of the binding tables",
    ("lark/scripting/js-bindings/manual/JSBCoreRegistration.cpp", "name"):
        "a namespace or class name of the binding tables",
    ("lark/scripting/js-bindings/manual/JSBNodeFastCalls.cpp", "name"):
        "the node methods' fixed names",
    ("app/ios/shell/ScriptNotifier.cpp", "std::move(_ascii)"):
        "a notification's JSON text, kept in that buffer only when every byte is ASCII",
}

SOURCE_SUFFIXES = (".cpp", ".h")
SEARCHED = ("lark", "app")
CALL = re.compile(r"\b(" + "|".join(sorted(LATIN1_ARGUMENT, key=len, reverse=True)) + r")\s*\(")


def strip_comments(text):
    """The text with comments blanked (kept line for line) and strings kept."""
    out = []
    i = 0
    while i < len(text):
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = len(text) if end < 0 else end
            out.append(" " * (end - i))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = len(text) if end < 0 else end + 2
            out.append("".join(c if c == "\n" else " " for c in text[i:end]))
            i = end
        elif text[i] in "\"'":
            quote = text[i]
            j = i + 1
            while j < len(text) and text[j] != quote:
                j += 2 if text[j] == "\\" else 1
            out.append(text[i:j + 1])
            i = j + 1
        else:
            out.append(text[i])
            i += 1
    return "".join(out)


def arguments(text, start):
    """The top-level arguments of the call whose "(" is at start."""
    depth = 0
    args = []
    current = []
    i = start
    while i < len(text):
        c = text[i]
        if c in "\"'":
            j = i + 1
            while j < len(text) and text[j] != c:
                j += 2 if text[j] == "\\" else 1
            current.append(text[i:j + 1])
            i = j + 1
            continue
        if c in "([{":
            depth += 1
            if depth > 1:
                current.append(c)
        elif c in ")]}":
            depth -= 1
            if depth == 0:
                args.append("".join(current).strip())
                return args
            current.append(c)
        elif c == "," and depth == 1:
            args.append("".join(current).strip())
            current = []
        else:
            current.append(c)
        i += 1
    return args


def is_ascii_literal(argument):
    if not re.fullmatch(r'"(?:[^"\\]|\\.)*"', argument):
        return False
    return all(ord(c) < 0x80 for c in argument) and "\\x" not in argument and "\\u" not in argument


def check(root):
    problems = []
    used = set()
    for top in SEARCHED:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in sorted(files):
                if not name.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, name)
                relative = os.path.relpath(path, root)
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = strip_comments(f.read())
                for match in CALL.finditer(text):
                    function = match.group(1)
                    args = arguments(text, match.end() - 1)
                    index = LATIN1_ARGUMENT[function]
                    if len(args) <= index:
                        continue  # a declaration or a call of another overload
                    argument = " ".join(args[index].split())
                    if is_ascii_literal(argument):
                        continue
                    if (relative, argument) in ALLOWED:
                        used.add((relative, argument))
                        continue
                    line = text.count("\n", 0, match.start()) + 1
                    problems.append(f"{relative}:{line}: {function} reads `{argument}` as Latin-1: use the UTF-8 "
                                    "helpers of JSConversions.h, or list it in tools/check-latin1-names.py with "
                                    "why it is a fixed ASCII name")
    for stale in sorted(set(ALLOWED) - used):
        problems.append(f"{stale[0]}: `{stale[1]}` is listed as a fixed ASCII name but no longer passed to a "
                        "Latin-1 call: take it off the list")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--root", required=True)
    options = parser.parse_args()
    problems = check(options.root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} Latin-1 call(s) given engine text")
        return 1
    print("every Latin-1 call of the script engine is given a fixed ASCII name")
    return 0


if __name__ == "__main__":
    sys.exit(main())
