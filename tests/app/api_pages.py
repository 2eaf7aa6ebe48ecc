"""Reads the script API reference (docs/script-api/*.md) the way the sweeps
need it: every class with its native class, parent and facts, and every row
of every function table, with the rows that do not parse named rather than
dropped.

The pages are written by the bindings generator from its tables (and by
tools/bindings/script_api.py from the hand-written forms); the test command
keeps them current, so what the sweeps read is what the bindings are.
"""
import glob
import os
import re

# Native parameter types as the script values the sweep passes.
CALLBACK_MARKS = ("std::function<", "(called with (")


def native_kind(param):
    if any(mark in param for mark in CALLBACK_MARKS):
        return "callback"
    bare = param.replace("const ", "").replace("&", "").strip()
    if "std::string" in bare or "basic_string" in bare:
        return "string"
    if bare in ("bool",):
        return "bool"
    if re.fullmatch(r"(unsigned |signed )?(int|float|double|long|short|char|u?int\d+_t|size_t|ssize_t)", bare):
        return "number"
    if bare.endswith("Node *"):
        return "node"
    if re.search(r"\b(Vec2|Point)\b", bare):
        return "point"
    if re.search(r"\bSize\b", bare):
        return "size"
    if re.search(r"\bRect\b", bare):
        return "rect"
    if re.search(r"Color[34][BF]\b", bare):
        return "color"
    if "ValueMap" in bare:
        return "map"
    if "Vector<" in bare or "std::vector" in bare:
        return "list"
    if bare.endswith("*"):
        return "null"
    # Enumerations and other plain values.
    return "number"


def script_kind(name, text):
    text = text.strip()
    if "url" in name.lower() and text.startswith("string"):
        # Nothing leaves the machine: a port on this one that refuses.
        return "url"
    if text.startswith("function"):
        return "callback"
    if text.startswith("string"):
        return "string"
    if text.startswith("number"):
        return "number"
    if text.startswith("boolean"):
        return "bool"
    if text.startswith("lk.Node") or text.startswith("lkui.Widget"):
        return "node"
    if text.startswith("{width"):
        return "size"
    if text.startswith("{x"):
        return "point"
    if text.startswith("object"):
        return "object"
    return "null"


FUNCTION_TABLE_HEAD = "| function | kind | args | calls |"
FUNCTION_KINDS = ("method", "static", "function", "script hook", "property", "constant")


def split_top(text, separator=","):
    """Splits at separators outside brackets of any kind."""
    parts, depth, current = [], 0, ""
    for ch in text:
        if ch in "(<[{":
            depth += 1
        elif ch in ")>]}":
            depth -= 1
        if ch == separator and depth == 0:
            parts.append(current.strip())
            current = ""
        else:
            current += ch
    if current.strip():
        parts.append(current.strip())
    return parts


def split_cells(line):
    """The cells of a table row; a "|" inside backticks belongs to its cell."""
    cells, current, quoted = [], "", False
    body = line.strip()
    if body.startswith("|"):
        body = body[1:]
    if body.endswith("|"):
        body = body[:-1]
    for ch in body:
        if ch == "`":
            quoted = not quoted
        if ch == "|" and not quoted:
            cells.append(current.strip())
            current = ""
        else:
            current += ch
    cells.append(current.strip())
    return cells


class Row:
    """One row of a function table: the function's name, its kind cell
    ("method", "static, hand-written", ...), its args cell and its calls
    cell, under the class (or object) heading `owner` of `page`."""

    def __init__(self, page, number, owner, cells):
        self.page = page
        self.number = number
        self.owner = owner
        self.name = cells[0].strip("`")
        self.kind = cells[1]
        self.args = cells[2]
        self.calls = cells[3]

    @property
    def where(self):
        return "%s:%d" % (os.path.relpath(self.page), self.number)

    @property
    def base_kind(self):
        return self.kind.split(",")[0].strip()

    def native_signatures(self):
        """[(declaring class, method name, [parameter type text])] of the
        native signatures the calls cell names."""
        found = []
        for piece in self.calls.split("<br>"):
            match = re.match(r"\s*`([\w:]+)::(~?\w+)\(", piece)
            if not match:
                continue
            inside = piece[match.end():]
            depth, end = 1, len(inside)
            for i, ch in enumerate(inside):
                depth += ch == "("
                depth -= ch == ")"
                if depth == 0:
                    end = i
                    break
            found.append((match.group(1), match.group(2), split_top(inside[:end])))
        return found

    def script_forms(self):
        """[(name, [(parameter name, type text, optional)])] of the script
        forms the calls cell gives (`name(a: number[, b: string]) -> ...`)."""
        found = []
        for piece in re.findall(r"`(\w+)\(([^`]*?)\)(?: -> [^`]*)?`", self.calls):
            name, inside = piece
            if name != self.name:
                continue
            params = []
            optional = False
            for param in split_top(inside.replace("[", ",[").replace("]", "")):
                if param.startswith("["):
                    optional = True
                    param = param[1:].strip()
                if ":" not in param:
                    continue
                pname, text = param.split(":", 1)
                params.append((pname.strip(), text.split("=")[0].strip(), optional))
            found.append((name, params))
        return found


class Pages:
    """The whole reference: classes {script path: facts} and rows."""

    def __init__(self, root):
        self.classes = {}  # script path -> {"native", "parent", "concrete", "plain", "page"}
        self.native_to_script = {}
        self.rows = []
        self.unparsed = []  # (where, line, why)
        for page in sorted(glob.glob(os.path.join(root, "docs", "script-api", "*.md"))):
            self._read(page)

    def _read(self, page):
        owner, in_functions = None, False
        with open(page, encoding="utf-8") as f:
            lines = f.read().split("\n")
        for number, line in enumerate(lines, 1):
            heading = re.match(r"^## `([\w.$]+)`", line)
            if heading:
                owner, in_functions = heading.group(1), False
                continue
            if line.startswith("## "):
                owner, in_functions = None, False
                continue
            facts = re.match(r"^native `([\w:]+)`(.*)$", line)
            if facts and owner is not None:
                rest = facts.group(2)
                parent = re.search(r"extends `([\w.]+)`", rest)
                self.classes[owner] = {
                    "native": facts.group(1), "parent": parent.group(1) if parent else None,
                    "concrete": "constructible with `new`" in rest, "plain": "not reference counted" in rest,
                    "page": os.path.basename(page)}
                self.native_to_script.setdefault(facts.group(1), owner)
                continue
            if line.strip() == FUNCTION_TABLE_HEAD:
                in_functions = True
                continue
            if not line.startswith("|"):
                in_functions = False
                continue
            if not in_functions or line.startswith("|---"):
                continue
            where = "%s:%d" % (os.path.relpath(page), number)
            cells = split_cells(line)
            if owner is None:
                self.unparsed.append((where, line, "a function row under no class heading"))
            elif len(cells) != 4:
                self.unparsed.append((where, line, "%d cells, not 4" % len(cells)))
            elif not re.fullmatch(r"`[\w$]+`", cells[0]):
                self.unparsed.append((where, line, "the function cell is no name in backticks"))
            elif cells[1].split(",")[0].strip() not in FUNCTION_KINDS:
                self.unparsed.append((where, line, "the kind %r is none of %s" % (cells[1], FUNCTION_KINDS)))
            else:
                row = Row(page, number, owner, cells)
                if row.kind in ("method", "static") and "`ctor()`" not in row.calls and "`extend(" not in row.calls and \
                        not row.native_signatures():
                    self.unparsed.append((where, line, "a generated function whose calls name no native signature"))
                    continue
                self.rows.append(row)

    def ancestors(self, path):
        """The class and its bound bases, nearest first."""
        chain = []
        while path is not None and path in self.classes and path not in chain:
            chain.append(path)
            path = self.classes[path]["parent"]
        return chain
