#!/usr/bin/env python3
"""Finds, in the engine's own sources, the functions that keep an object
pointer they are handed.

The binding generator must know, for every object a bound method takes,
whether the engine keeps it past the call; a table that says so by hand
goes stale with the next setter. So this reads the bodies of every engine
function (libclang, one parse per source folder) and follows each pointer
parameter through its uses:

- stored: assigned to a field, a global, a static, through a reference or
  pointer parameter (`T*& field`) or a subscript that is not a local one;
  inserted into a container that is not a local one (push_back, insert,
  emplace, pushBack, ...); captured by a lambda (a closure may outlive the
  call); or handed to a function or constructor that stores it (a virtual
  one counts with every override the sources define);
- retained: `retain()` called on it (or on a local copy of it), or handed to
  a function that retains it.

A local copy (`Sprite* s = dynamic_cast<Sprite*>(node)`) is followed like
the parameter itself. Standard-library calls that are not containers' are
taken as passing the value through (`std::move`, `std::make_pair`).

The result is one JSON file: for each function, by libclang USR, its
qualified name and, for each pointer parameter it stores, whether it also
retains it and one example of where. The facts of each folder are cached
under the digest of every file its parse read, so a build re-reads only
the folders whose sources or headers changed. The cache serves every clone
(paths are kept relative to the tree), like the compiler cache: it lives in
$LARK_OBJECT_STORES_CACHE, else ~/.cache/lark/object-stores, else beside the
output when neither can be written.

Usage: object_stores.py --root SRC --out FILE [--depfile FILE] [--jobs N]
                        [--flag=-I... --flag=-D... ...] FOLDER...
(folders relative to SRC)
"""

import argparse
import glob
import hashlib
import json
import multiprocessing
import os
import sys

try:
    import clang.cindex as ci
except ImportError:  # an interpreter beside the system one (pyenv)
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as ci

K = ci.CursorKind
T = ci.TypeKind

# Bump when the facts below change meaning: cached folders are read again.
FACTS_VERSION = 6
# How many contents of one folder the shared cache keeps facts for.
KEPT_FACTS_PER_FOLDER = 12

FUNCTION_KINDS = (K.CXX_METHOD, K.FUNCTION_DECL, K.CONSTRUCTOR, K.FUNCTION_TEMPLATE)
# Expressions a value passes through unchanged.
TRANSPARENT = (K.UNEXPOSED_EXPR, K.PAREN_EXPR, K.CSTYLE_CAST_EXPR, K.CXX_STATIC_CAST_EXPR,
               K.CXX_DYNAMIC_CAST_EXPR, K.CXX_REINTERPRET_CAST_EXPR, K.CXX_CONST_CAST_EXPR,
               K.CXX_FUNCTIONAL_CAST_EXPR, K.CONDITIONAL_OPERATOR, K.INIT_LIST_EXPR, K.CXX_NEW_EXPR)
# Methods of containers that keep what they are given.
CONTAINER_STORES = {"push_back", "push_front", "emplace", "emplace_back", "emplace_front", "emplace_hint",
                    "insert", "insert_or_assign", "try_emplace", "pushBack", "pushFront", "replace", "assign",
                    "fill", "resize", "setObject"}


def qualified_name(cursor):
    parts = []
    while cursor is not None and cursor.kind != K.TRANSLATION_UNIT:
        if cursor.spelling:
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def operator_of(binary):
    """The operator token of a binary expression (libclang 14 does not say)."""
    children = list(binary.get_children())
    if len(children) != 2:
        return None
    end = children[0].extent.end.offset
    for token in binary.get_tokens():
        if token.extent.start.offset >= end:
            return token.spelling
    return None


def parameters(function):
    """A function's parameters (libclang lists none for a function
    template's own cursor: its children hold them)."""
    if function.kind == K.FUNCTION_TEMPLATE:
        return [c for c in function.get_children() if c.kind == K.PARM_DECL]
    return list(function.get_arguments())


def member_function_address(expression):
    """The method of an expression `&Class::method`, else None."""
    expression = strip(expression)
    if expression.kind != K.UNARY_OPERATOR:
        return None
    inner = [strip(c) for c in expression.get_children()]
    if len(inner) == 1 and inner[0].kind == K.DECL_REF_EXPR and inner[0].referenced is not None and \
            inner[0].referenced.kind == K.CXX_METHOD:
        return inner[0].referenced
    return None


def member_name(cursor):
    """The member a member expression names (a dependent one has no
    spelling: its last token is the name)."""
    if cursor.spelling:
        return cursor.spelling
    tokens = [t.spelling for t in cursor.get_tokens()]
    return tokens[-1] if tokens else ""


def strip(cursor):
    while cursor.kind in TRANSPARENT[:8]:
        children = list(cursor.get_children())
        if not children:
            break
        cursor = children[-1]
    return cursor


class FunctionFacts:
    """What one function body does with each of its pointer parameters."""

    def __init__(self, root, cursor):
        self.root = root
        self.cursor = cursor
        self.params = {}  # usr of a parameter (or a local copy of it) -> index
        self.stored = {}  # index -> where (text)
        self.retained = set()
        self.edges = []  # (index, callee usr, callee argument index)
        self.local_vars = set()  # usrs of the body's own non-static variables
        self.fields = {}  # index -> usrs of the fields it is assigned to

    def run(self):
        # Every parameter: a callee's std::function or template parameter
        # carries what a caller's lambda captured.
        for i, parm in enumerate(parameters(self.cursor)):
            if parm.spelling:
                self.params[parm.get_usr()] = i
        if not self.params:
            return
        # Locals first: an assignment to one makes a copy, not a store.
        for node in self.cursor.walk_preorder():
            # A local reference names storage elsewhere: not one of them.
            if node.kind == K.VAR_DECL and node.storage_class != ci.StorageClass.STATIC and \
                    node.semantic_parent is not None and node.semantic_parent.kind in FUNCTION_KINDS + (
                        K.LAMBDA_EXPR,) and node.type.kind not in (T.LVALUEREFERENCE, T.RVALUEREFERENCE):
                self.local_vars.add(node.get_usr())
        # Copies may be made before they are used; two passes find those made
        # of copies too.
        for _ in range(2):
            self._visit(self.cursor, [])
        # `_field = p; _field->retain();` retains it too.
        for node in self.cursor.walk_preorder():
            if node.kind == K.MEMBER_REF_EXPR and member_name(node) == "retain":
                inner = list(node.get_children())
                base = strip(inner[0]) if inner else None
                if base is not None and base.kind == K.MEMBER_REF_EXPR and base.referenced is not None:
                    for index, fields in self.fields.items():
                        if base.referenced.get_usr() in fields:
                            self.retained.add(index)

    def _visit(self, cursor, stack):
        for child in cursor.get_children():
            if child.kind == K.DECL_REF_EXPR and child.referenced is not None and \
                    child.referenced.get_usr() in self.params:
                self._use(self.params[child.referenced.get_usr()], child, stack + [cursor])
            self._visit(child, stack + [cursor])

    def _where(self, cursor):
        loc = cursor.location
        path = os.path.relpath(loc.file.name, self.root) if loc.file else "?"
        return "%s:%d" % (path, loc.line)

    def _is_local(self, cursor):
        cursor = strip(cursor)
        if cursor.kind == K.DECL_REF_EXPR and cursor.referenced is not None:
            return cursor.referenced.get_usr() in self.local_vars
        if cursor.kind in (K.ARRAY_SUBSCRIPT_EXPR, K.MEMBER_REF_EXPR, K.CALL_EXPR):
            children = list(cursor.get_children())
            # A member of a local record is local; `this->field` is not, nor
            # a member of what a local pointer points to.
            if cursor.kind == K.MEMBER_REF_EXPR and (not children or
                                                     children[0].type.get_canonical().kind == T.POINTER):
                return False
            return bool(children) and self._is_local(children[0])
        return False

    def _is_local_object(self, cursor):
        """A local object itself (`list.pushBack`), not what a local pointer
        points to (`made->init`)."""
        return strip(cursor).type.get_canonical().kind != T.POINTER and self._is_local(cursor)

    def _store(self, index, cursor, how):
        self.stored.setdefault(index, "%s (%s)" % (self._where(cursor), how))

    def _use(self, index, use, stack):
        """Follows one use of the parameter (or a copy) up its expression."""
        current = use
        for parent in reversed(stack):
            kind = parent.kind
            if kind == K.LAMBDA_EXPR:
                # Captured: the closure is followed on like the value, so a
                # lambda that is only called does not keep it, and one stored
                # (or handed to a function that stores it) does.
                current = parent
                continue
            if kind in TRANSPARENT:
                children = list(parent.get_children())
                if kind == K.CONDITIONAL_OPERATOR and children and children[0] == current:
                    return  # the condition, not the value
                current = parent
                continue
            if kind == K.MEMBER_REF_EXPR:
                # The parameter's own member: `p->retain()` is the one that counts.
                if member_name(parent) == "retain":
                    self.retained.add(index)
                return
            if kind == K.BINARY_OPERATOR:
                children = list(parent.get_children())
                if operator_of(parent) == "=" and len(children) == 2 and children[1] == current:
                    self._assigned(index, children[0], parent)
                return
            if kind == K.VAR_DECL:
                if parent.get_usr() in self.local_vars:
                    self.params[parent.get_usr()] = index  # a copy, followed as the parameter
                else:
                    self._store(index, parent, "kept in a static variable")
                return
            if kind == K.CALL_EXPR:
                if not self._call(index, parent, current):
                    return
                current = parent
                continue
            return

    def _assigned(self, index, target, where):
        target = strip(target)
        if target.kind == K.DECL_REF_EXPR and target.referenced is not None:
            ref = target.referenced
            if ref.get_usr() in self.local_vars:
                self.params[ref.get_usr()] = index
                return
            self._store(index, where, "assigned to %s" % ref.spelling)
            return
        if self._is_local(target):
            return
        if target.kind == K.MEMBER_REF_EXPR and target.referenced is not None:
            self.fields.setdefault(index, set()).add(target.referenced.get_usr())
        self._store(index, where, "assigned to %s" % (target.spelling or "a place outside the call"))

    def _call(self, index, call, current):
        """True when the call's value carries the parameter on (a constructor
        that keeps it, a standard function passing it through)."""
        callee = call.referenced
        args = list(call.get_arguments())
        position = next((i for i, a in enumerate(args) if a == current), None)
        children = list(call.get_children())
        if callee is not None:
            # A member of a class template's specialisation: the template's
            # own definition is the one the parse read.
            template = ci.conf.lib.clang_getSpecializedCursorTemplate(callee)
            if template is not None and template.kind in FUNCTION_KINDS:
                callee = template
            name = callee.spelling
        else:
            # A call the template's parameters leave open: known by its name.
            name = member_name(children[0]) if children and children[0].kind == K.MEMBER_REF_EXPR else ""
        if name == "operator=" and position is not None:
            # An overloaded assignment: the object assigned to is the first
            # child (a member call) or argument.
            target = children[0] if children else None
            if target is not None and target.kind == K.MEMBER_REF_EXPR:
                inner = list(target.get_children())
                target = inner[0] if inner else target
            if target is not None and target != current:
                self._assigned(index, target, call)
            return False
        if position is None:
            return False
        # `createAutoreleased<T>(&T::initWith..., a, b)`: the arguments after
        # a member function's address are that function's.
        for i, argument in enumerate(args[:position]):
            method = member_function_address(argument)
            if method is not None:
                edge = (index, method.get_usr(), position - i - 1, True)
                if edge not in self.edges:
                    self.edges.append(edge)
                return False
        location = callee.location.file if callee is not None else None
        engine = location is not None and os.path.abspath(location.name).startswith(self.root + os.sep)
        if not engine:
            if name in CONTAINER_STORES:
                target = children[0] if children else None
                if target is not None and target.kind == K.MEMBER_REF_EXPR:
                    inner = list(target.get_children())
                    if not inner or self._is_local_object(inner[0]):
                        return False
                self._store(index, call, "inserted by %s" % name)
                return False
            return True  # passed through (std::move, std::make_pair, ...)
        # `Base::method(...)` calls that method; any other call of a virtual
        # one may reach every override.
        qualified = False
        if children and children[0].kind in (K.MEMBER_REF_EXPR, K.DECL_REF_EXPR):
            tokens = [t.spelling for t in children[0].get_tokens()]
            qualified = len(tokens) >= 2 and tokens[-2] == "::"
        if callee.kind == K.CONSTRUCTOR:
            # The object made holds what its constructor keeps: followed on
            # as the value (a local one, a ScopedRetain, keeps nothing).
            return True
        if children and children[0].kind == K.MEMBER_REF_EXPR:
            inner = list(children[0].get_children())
            if inner and self._is_local_object(inner[0]):
                return False  # kept by a local object (a list being built)
        edge = (index, callee.get_usr(), position, not qualified)
        if edge not in self.edges:
            self.edges.append(edge)
        return False


def overridden(cursor):
    """The methods a method overrides (the python binding of libclang 14 has
    no call for it)."""
    import ctypes
    lib = ci.conf.lib
    if not hasattr(overridden, "ready"):
        lib.clang_getOverriddenCursors.argtypes = [ci.Cursor, ctypes.POINTER(ctypes.POINTER(ci.Cursor)),
                                                  ctypes.POINTER(ctypes.c_uint)]
        lib.clang_getOverriddenCursors.restype = None
        lib.clang_disposeOverriddenCursors.argtypes = [ctypes.POINTER(ci.Cursor)]
        lib.clang_disposeOverriddenCursors.restype = None
        overridden.ready = True
    found = ctypes.POINTER(ci.Cursor)()
    count = ctypes.c_uint(0)
    lib.clang_getOverriddenCursors(cursor, ctypes.byref(found), ctypes.byref(count))
    usrs = [found[i].get_usr() for i in range(count.value)]
    if count.value:
        lib.clang_disposeOverriddenCursors(found)
    return usrs


def folder_sources(root, folder):
    return sorted(glob.glob(os.path.join(root, folder, "**", "*.cpp"), recursive=True))


def facts_cache_dir(beside_output):
    """Where the folders' facts are kept: shared by every clone when a
    user cache can be written, beside the output otherwise."""
    candidates = [os.environ.get("LARK_OBJECT_STORES_CACHE")]
    home = os.path.expanduser("~")
    if home and home != "~":
        candidates.append(os.path.join(os.environ.get("XDG_CACHE_HOME") or os.path.join(home, ".cache"),
                                       "lark", "object-stores"))
    candidates.append(os.path.join(beside_output, "object_stores_cache"))
    for candidate in candidates:
        if not candidate:
            continue
        try:
            os.makedirs(candidate, exist_ok=True)
        except OSError:
            continue
        if os.access(candidate, os.W_OK):
            return candidate
    sys.exit("object stores: no folder to keep the facts in")


def facts_file_name(folder, clone_free_flags, root, sources):
    """One file per folder and set of its sources' contents: clones whose
    sources differ keep their facts apart instead of overwriting each
    other's."""
    key = hashlib.sha1(json.dumps([FACTS_VERSION, clone_free_flags,
                                   [(p, digest(os.path.join(root, p))) for p in sources]]).encode())
    return "%s-%s.json" % (folder.replace("/", "_"), key.hexdigest()[:16])


def write_facts(path, entry):
    """Written whole or not at all: another build may read the file at
    the same time."""
    temporary = "%s.%d.tmp" % (path, os.getpid())
    with open(temporary, "w", encoding="utf-8") as f:
        json.dump(entry, f)
    os.replace(temporary, path)
    # A folder keeps the facts of its few latest contents (clones and
    # branches in use); older ones go.
    prefix = os.path.basename(path).rsplit("-", 1)[0] + "-"
    kept = sorted((p for p in glob.glob(os.path.join(os.path.dirname(path), prefix + "*.json"))
                   if len(os.path.basename(p)) == len(os.path.basename(path))),
                  key=os.path.getmtime, reverse=True)
    for old in kept[KEPT_FACTS_PER_FOLDER:]:
        try:
            os.remove(old)
        except OSError:
            pass


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def parse_sources(root, name, sources, flags):
    """The sources parsed as one unit; where two of them define the same
    file-local name (the unity build keeps such files apart), the halves
    are parsed apart, down to one file. Returns [(unit, errors)]."""
    umbrella = "".join('#include "%s"\n' % os.path.relpath(s, root) for s in sources)
    path = os.path.join(root, "object_stores_%s.cpp" % name)
    args = ["-x", "c++", "-std=c++17", "-I" + root] + find_resource_include() + flags
    tu = ci.Index.create().parse(path, args=args, unsaved_files=[(path, umbrella)])
    errors = [str(d) for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if not errors or len(sources) == 1:
        return [(tu, errors)]
    half = len(sources) // 2
    return parse_sources(root, name + "_a", sources[:half], flags) + \
        parse_sources(root, name + "_b", sources[half:], flags)


def analyse_folder(job):
    """Facts of every function defined in one folder's sources (and the
    engine headers they include), with the files the parse read."""
    root, folder, flags = job
    sources = folder_sources(root, folder)
    functions, read, errors = {}, set(sources), []
    for tu, unit_errors in parse_sources(root, folder.replace("/", "_"), sources, flags):
        errors += unit_errors
        read |= {os.path.abspath(inc.include.name) for inc in tu.get_includes()}
        for cursor in tu.cursor.walk_preorder():
            if cursor.kind not in FUNCTION_KINDS or not cursor.is_definition():
                continue
            if cursor.location.file is None:
                continue
            path = os.path.abspath(cursor.location.file.name)
            if not path.startswith(root + os.sep):
                continue
            usr = cursor.get_usr()
            if usr in functions:
                continue
            facts = FunctionFacts(root, cursor)
            facts.run()
            functions[usr] = {
                "name": qualified_name(cursor),
                "params": [p.spelling for p in parameters(cursor)],
                "stored": {str(i): w for i, w in facts.stored.items()},
                "retained": sorted(facts.retained),
                "edges": facts.edges,
                "overrides": overridden(cursor) if cursor.kind == K.CXX_METHOD else [],
            }
    read = sorted(p for p in read if p.startswith(root + os.sep))
    return folder, functions, read, errors


def find_resource_include():
    found = sorted(glob.glob("/usr/lib/llvm-*/lib/clang/*/include"))
    return ["-isystem", found[-1]] if found else []


def resolve(functions):
    """Stores and retains followed through every call edge (and virtual
    overrides) until nothing changes: {usr: {index: (where, retained)}}."""
    overriders = {}
    for usr, f in functions.items():
        for base in f["overrides"]:
            overriders.setdefault(base, []).append(usr)

    def targets(usr):
        out, queue = [], [usr]
        while queue:
            u = queue.pop()
            if u in out:
                continue
            out.append(u)
            queue.extend(overriders.get(u, []))
        return out

    stored = {usr: {int(i): w for i, w in f["stored"].items()} for usr, f in functions.items()}
    retained = {usr: set(f["retained"]) for usr, f in functions.items()}
    changed = True
    while changed:
        changed = False
        for usr, f in functions.items():
            for index, callee, position, dispatched in f["edges"]:
                for target in (targets(callee) if dispatched else [callee]):
                    if target not in functions:
                        continue
                    if position in stored[target] and index not in stored[usr]:
                        stored[usr][index] = "through %s: %s" % (functions[target]["name"],
                                                                  stored[target][position])
                        changed = True
                    if position in retained[target] and index not in retained[usr]:
                        retained[usr].add(index)
                        changed = True
    result = {}
    for usr, f in functions.items():
        # A virtual function keeps what any of its overrides keeps.
        merged = {}
        for target in targets(usr):
            for index, where in stored.get(target, {}).items():
                if index >= len(f["params"]):
                    continue
                kept = merged.setdefault(index, {"where": where, "retained": True})
                kept["retained"] = kept["retained"] and index in retained[target]
                if index not in retained[target]:
                    kept["where"] = where
        if merged:
            result[usr] = {"name": f["name"], "params": f["params"],
                           "stored": {str(i): v for i, v in sorted(merged.items())}}
    return result


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--root", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--depfile")
    parser.add_argument("--jobs", type=int, default=min(4, os.cpu_count() or 1))
    parser.add_argument("--system-include", action="append", default=[])
    # A compiler's -I or -D flag (an empty one, of a library without any,
    # is dropped).
    parser.add_argument("--flag", action="append", default=[])
    parser.add_argument("folders", nargs="+")
    args = parser.parse_args()
    root = os.path.abspath(args.root)
    cache_dir = facts_cache_dir(os.path.dirname(os.path.abspath(args.out)))

    flags = ["-isystem" + d for d in args.system_include] + \
        [f for f in args.flag if f not in ("-I", "-D") and not f.startswith("-I$")]
    flags = list(dict.fromkeys(flags))  # the libraries share most of them
    # The flags as every clone of the tree writes them: its own paths under
    # the root, so that one clone's facts serve another.
    clone_free_flags = [f.replace(root, "$ROOT") for f in flags]
    cached, jobs, cache_files = {}, [], {}
    for folder in args.folders:
        sources = [os.path.relpath(s, root) for s in folder_sources(root, folder)]
        cache = os.path.join(cache_dir, facts_file_name(folder, clone_free_flags, root, sources))
        cache_files[folder] = cache
        entry = None
        if os.path.exists(cache):
            try:
                with open(cache, encoding="utf-8") as f:
                    entry = json.load(f)
            except (OSError, ValueError):
                entry = None
        if entry is not None:
            fresh = entry.get("version") == FACTS_VERSION and entry.get("sources") == sources and \
                entry.get("flags") == clone_free_flags and all(
                os.path.exists(os.path.join(root, p)) and digest(os.path.join(root, p)) == d
                for p, d in entry["read"].items())
            if not fresh:
                entry = None
        if entry is None:
            jobs.append((root, folder, flags))
        else:
            cached[folder] = entry
            try:
                os.utime(cache)  # in use: the last a folder's pruning lets go
            except OSError:
                pass

    if jobs:
        with multiprocessing.Pool(max(1, min(args.jobs, len(jobs)))) as pool:
            for folder, functions, read, errors in pool.imap_unordered(analyse_folder, jobs):
                if errors:
                    for e in errors[:20]:
                        print("object stores: %s: %s" % (folder, e), file=sys.stderr)
                    sys.exit("object stores: the sources of %s do not parse" % folder)
                entry = {"version": FACTS_VERSION, "flags": clone_free_flags,
                         "sources": [os.path.relpath(s, root) for s in folder_sources(root, folder)],
                         "read": {os.path.relpath(p, root): digest(p) for p in read},
                         "functions": functions}
                write_facts(cache_files[folder], entry)
                cached[folder] = entry

    functions, read = {}, set()
    for folder in args.folders:
        for usr, f in cached[folder]["functions"].items():
            functions.setdefault(usr, f)
        read |= set(cached[folder]["read"])
    text = json.dumps(resolve(functions), indent=1, sort_keys=True) + "\n"
    old = None
    if os.path.exists(args.out):
        with open(args.out, encoding="utf-8") as f:
            old = f.read()
    if old != text:
        with open(args.out, "w", encoding="utf-8") as f:
            f.write(text)
    else:
        os.utime(args.out)
    if args.depfile:
        # The folders too: a source added to one changes its listing.
        for folder in args.folders:
            for path, _, _ in os.walk(os.path.join(root, folder)):
                read.add(os.path.relpath(path, root))
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write("%s: \\\n  %s\n" % (os.path.abspath(args.out),
                                         " \\\n  ".join(os.path.join(root, p).replace(" ", "\\ ")
                                                        for p in sorted(read))))


if __name__ == "__main__":
    main()
