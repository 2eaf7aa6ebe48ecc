#!/usr/bin/env python3
"""The forms of the functions scripts call that no binding table describes:
the hand-written bindings of every module (the client's included), the
functions the boot scripts define, the script globals, and what a script
object provides for the engine to call (listener properties, data sources,
delegates). They are kept in one reviewed file, tools/bindings/script_forms.txt,
which script_api.py reads to put each function on its class's page.

The file, line by line:

    # a comment
    == OWNER                  a class (lk.TableView), namespace (lk, gl),
                              object (sys.localStorage) or `globalThis`
    > text                    about the owner (Markdown; lines join into
                              paragraphs, an empty ">" ends one, and lines
                              starting "|" or "- " stay lines: tables, lists)
    KIND NAME [NATIVE]        an entry; KIND is one of
                                function  a function of a namespace or object
                                static    a function of a class
                                method    a function of the class's objects
                                new       the `_ctor` hook that serves `new OWNER(...)`
                                hook      a function the script object provides
                                          and the engine calls
                                property  a value the script reads or sets
                              NATIVE names the native function that serves it
                              (it must be in the binding sources), `script`
                              for a function a boot script defines, or
                              `generated` for more about a generated function
                              (added to its row)
      (ARGS) -> RESULT        one form of the entry (indented, starting with "(");
                              optional arguments in [ ], one form per line
      text                    more about the entry (indented)
"""
import os
import re

KINDS = {
    "function": "function",
    "static": "static",
    "method": "method",
    "new": "method",
    "hook": "script hook",
    "property": "property",
}
NO_FUNCTIONS = "No functions of its own."
CALLABLE = {"function", "static", "method", "new"}
SOURCE_GLOBS = ["lark/scripting/js-bindings/manual", "app"]


class FormsError(Exception):
    pass


class Entry:
    def __init__(self, owner, kind, name, native, line):
        self.owner, self.kind, self.name, self.native, self.line = owner, kind, name, native, line
        self.forms, self.notes = [], []

    def page_kind(self):
        """The kind column of the entry's row."""
        base = KINDS[self.kind]
        if self.kind not in CALLABLE:
            return base
        return base + (", boot script" if self.native == "script" else ", hand-written")


class Owner:
    def __init__(self, name, line):
        self.name, self.line = name, line
        self.text, self.entries = [], []


def parse(text, path="script_forms.txt"):
    """[Owner] in file order; raises FormsError naming the line of a fault."""
    owners, owner, entry = [], None, None
    seen = set()
    for number, raw in enumerate(text.splitlines(), 1):
        line = raw.rstrip()
        where = "%s:%d" % (path, number)
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        if line.startswith("== "):
            owner = Owner(line[3:].strip(), number)
            if any(o.name == owner.name for o in owners):
                raise FormsError("%s: %s is described twice" % (where, owner.name))
            owners.append(owner)
            entry = None
            continue
        if owner is None:
            raise FormsError("%s: an entry before the first owner (== NAME)" % where)
        if line.startswith("> ") or line == ">":
            owner.text.append(line[2:])
            continue
        if line.startswith(" "):
            if entry is None:
                raise FormsError("%s: a form or note outside an entry" % where)
            body = line.strip()
            (entry.forms if body.startswith("(") else entry.notes).append(body)
            continue
        words = line.split()
        if words[0] not in KINDS or len(words) not in (2, 3):
            raise FormsError("%s: expected KIND NAME [NATIVE], KIND one of %s: %s" %
                             (where, ", ".join(KINDS), line))
        kind, name = words[0], words[1]
        native = words[2] if len(words) == 3 else None
        if kind in CALLABLE and native is None:
            raise FormsError("%s: %s %s names no native function (or `script`)" % (where, kind, name))
        key = (owner.name, KINDS[kind].split(",")[0], name)
        if key in seen:
            raise FormsError("%s: %s %s of %s is described twice" % (where, kind, name, owner.name))
        seen.add(key)
        entry = Entry(owner.name, kind, name, native, number)
        owner.entries.append(entry)
    for o in owners:
        for e in o.entries:
            if e.kind in CALLABLE and not e.forms:
                raise FormsError("%s:%d: %s %s of %s gives no form" % (path, e.line, e.kind, e.name, o.name))
    return owners


def load(root):
    path = os.path.join(root, "tools", "bindings", "script_forms.txt")
    with open(path, encoding="utf-8") as f:
        return parse(f.read(), os.path.relpath(path, root))


def binding_sources(root):
    """{relative path: text} of the hand-written binding sources."""
    out = {}
    for top in SOURCE_GLOBS:
        for folder, _, files in os.walk(os.path.join(root, top)):
            for name in files:
                if name.endswith((".cpp", ".h")):
                    path = os.path.join(folder, name)
                    with open(path, encoding="utf-8") as f:
                        out[os.path.relpath(path, root)] = f.read()
    return out


DECLARED = [
    re.compile(r"JS_(?:FN|FS)\(\s*\"([^\"]+)\"\s*,\s*([\w:<>]+)\s*,\s*(\d+)"),
    re.compile(r"JS_DefineFunction\(\s*\w+\s*,\s*\w+\s*,\s*\"([^\"]+)\"\s*,\s*([\w:<>]+)\s*,\s*(\d+)"),
]


def declared_counts(sources):
    """{native: declared argument count} of the natives installed by
    function tables and single definitions."""
    counts = {}
    for text in sources.values():
        for pattern in DECLARED:
            for m in pattern.finditer(text):
                counts.setdefault(m.group(2), m.group(3))
    return counts


def stale_natives(owners, sources):
    """Entries whose native no binding source names: [(line, text)]."""
    words = set()
    for text in sources.values():
        words.update(re.findall(r"\w+", text))
    return [(e.line, "%s %s of %s names %s, which no binding source has" % (e.kind, e.name, e.owner, e.native))
            for o in owners for e in o.entries
            if e.native not in (None, "script", "generated") and e.native not in words]


def cell(text):
    return text.replace("|", "\\|")


def details(entry):
    """The forms and notes of an entry, as one cell's text."""
    shown = []
    for form in entry.forms:
        call = form
        if entry.kind == "new":
            call = "new %s%s" % (entry.owner, form)
        elif entry.kind in CALLABLE or entry.kind == "hook":
            call = entry.name + form
        shown.append("`%s`" % call)
    text = "<br>".join(shown)
    if entry.notes:
        text += ("<br>" if text else "") + " ".join(entry.notes)
    return text


def row(entry, counts):
    args = counts.get(entry.native, "") if entry.native else ""
    return "| `%s` | %s | %s | %s |" % (entry.name, entry.page_kind(), args or "-", cell(details(entry)))


def owner_text(owner):
    """The owner's text as Markdown lines: text lines join into paragraphs,
    an empty line ends one, and table rows ("|") and list items ("- ") keep
    lines of their own."""
    out, paragraph = [], []

    def end_paragraph():
        if paragraph:
            out.append(" ".join(paragraph))
            paragraph.clear()

    for line in owner.text:
        if not line.strip():
            end_paragraph()
            if out and out[-1]:
                out.append("")
        elif line.startswith(("|", "- ")):
            end_paragraph()
            out.append(line)
        else:
            paragraph.append(line)
    end_paragraph()
    return out + [""] if out else []


def row_key(line):
    """(name, kind) of a page table row."""
    m = re.match(r"\| `([^`]+)` \| (\w+)", line)
    return (m.group(1), m.group(2)) if m else None


def merge_module_page(text, owners, counts):
    """The generated page of a module with the described entries of its
    classes added to their sections; returns (page, names of the owners
    placed)."""
    by_name = {o.name: o for o in owners}
    lines = text.split("\n")
    out, placed, i = [], set(), 0
    while i < len(lines):
        line = lines[i]
        m = re.match(r"## `([^`]+)`$", line)
        owner = by_name.get(m.group(1)) if m else None
        if owner is None:
            out.append(line)
            i += 1
            continue
        placed.add(owner.name)
        # The section: header, facts, blank, then the table (or "No
        # functions of its own.") up to the next blank line.
        end = i + 1
        while end < len(lines) and not lines[end].startswith("## "):
            end += 1
        section = lines[i:end]
        facts = [l for l in section[1:] if l.strip() and not l.startswith("|") and l != NO_FUNCTIONS]
        # A described entry stands in place of a generated row of the same
        # name and kind (the hand-written function installed over it).
        described = {(e.name, KINDS[e.kind].split(",")[0]): e for e in owner.entries}
        rows = []
        for line in section[1:]:
            if not line.startswith("| `"):
                continue
            entry = described.get(row_key(line))
            if entry is None:
                rows.append(line)
            elif entry.native == "generated":
                # More about a generated function: its forms after the
                # C++ call.
                rows.append(line[:-2] + "<br>" + cell(details(entry)) + " |")
        for entry in owner.entries:
            if entry.native == "generated" and not any(row_key(l) == (entry.name, KINDS[entry.kind])
                                                        for l in section):
                raise FormsError("line %d: %s has no generated %s %s" % (entry.line, owner.name, entry.kind,
                                                                          entry.name))
        rows += [row(e, counts) for e in owner.entries if e.native != "generated"]
        out += [section[0], ""] + [f for fact in facts for f in (fact, "")] + owner_text(owner)
        out += ["| function | kind | args | calls |", "|---|---|---|---|"] + rows + [""]
        i = end
    return "\n".join(out), placed


def hand_written_page(owners, placed, counts):
    lines = ["# Script API: hand-written classes, objects and globals", "",
             "Generated by tools/bindings/script_api.py from tools/bindings/script_forms.txt; do not edit "
             "(`tools/bindings/script_api.py --write` writes it again; the test command checks it is "
             "current).", "",
             "What no module's table describes: classes, namespaces and objects installed by the hand-written "
             "bindings (the client's included) and by the boot scripts, the global functions and "
             "constructors, and what a script object provides for the engine to call. The hand-written "
             "functions of generated classes are on their class's page. Forms give the arguments in order "
             "with their types (`[ ]` around the optional ones) and the result; *args* is the declared "
             "argument count (the function's `length`).", ""]
    # The global functions first, then the other globals, then what hangs
    # from a namespace; otherwise in the file's order.
    def rank(owner):
        return 0 if owner.name == "globalThis" else 1 if "." not in owner.name else 2

    for owner in sorted(owners, key=rank):
        if owner.name in placed:
            continue
        lines += ["## `%s`" % owner.name, ""] + owner_text(owner)
        if owner.entries:
            lines += ["| function | kind | args | calls |", "|---|---|---|---|"]
            lines += [row(e, counts) for e in owner.entries]
        lines.append("")
    return "\n".join(lines)
