#!/usr/bin/env python3
"""Writes the script bindings of one engine module from its table.

The table (a JSON file beside this script) names the module's script
namespace, binding-name prefix and registration function, the engine headers
it covers, the classes it leaves out (each with its reason), the methods it
leaves out and the renames. Optional module settings: "include_roots" (the
source folders whose headers the generated code includes for the types it
names; default ["lark"]), "extra_includes" (headers parsed for the classes
they define but not bound), "external_classes" (Ref classes another module
binds, passed to and from scripts here), "constructor_arguments" (classes
whose script constructor takes the native constructor's arguments) and
"script_names" (a class's script name where it is not the class's own short
name; binding function names keep the native name), "record_pointers"
(plain records, by qualified name, that results and callback arguments
hand to scripts as snapshot objects through jsbg_to overloads declared in
the module's own header), "value_records" (plain records, by qualified
name, passed by value both ways as plain script objects through jsbg_from
and jsbg_to overloads declared in the module's own header),
"conversion_headers" (the headers, included by every unit, that declare
those overloads next to the records' namespace) and "lifecycle_methods"
(script names of the node life-cycle steps: every binding of such a name,
on any class of the module, is the engine's own step like a
"native_defaults" entry, so the host never takes it for a script
override), "base_modules" (the output names of modules registered before
this one whose classes may be bases here: their class manifests, written
beside their code, give a class its parent prototype across modules and
the methods it inherits from there) and "hand_written" (per class, the
functions a hand-written registration installs on its prototype or
constructor in place of generated ones, each with the form scripts call;
"inherited" ones hold on every derived class of every module, so no
generated copy may shadow them; lark::Ref's retain, release and autorelease
are the host's counted natives in every module, REF_COUNT_FUNCTIONS) and
"class_notes" (per class, a paragraph the script API reference shows under
its heading: what holds for the class beyond its functions) and
"object_parameters" (per method, {argument name: kind} of its object
arguments, OBJECT_PARAMETER_KINDS: "holds" (the engine retains what it
keeps), "watches" (kept without a retain, forgotten when it dies),
"borrows" (used during the call only) or "internal" (plumbing the engine
sets itself: a script's call is refused with one log line), all but
"holds" followed by ": why"; every object argument that the engine's
sources keep (--stores, object_stores.py) must have one, and one listed as
held must be kept with a retain, or the generation fails; an override keeps
its base's entry) and
"non_null_arguments" (per method, the
names of the object arguments the native cannot take as null: a script's
null is refused like any argument that does not convert) and
"owned_results" (per method, the references its result carries that the
script owns and gives back with `release`: they count as its retains) and
"argument_domains" (per method, {argument name: kind} of the arguments the
engine or a driver uses as a size, a count or an object it cannot do
without, ARGUMENT_DOMAINS: a value outside the kind is refused with a log
line naming the binding and the argument, then the binding's argument
error; a method overriding a listed one, in any module, keeps its rule).
Object arguments
of the classes in NON_NULL_CLASSES are never null, whatever the table says.
An enumerated argument takes only the numbers its enumeration declares (any
combination of them for a set of one-bit flags, any number for an
enumeration without enumerators); another number is refused with a log line
naming the binding and the enumeration. The headers are read with libclang; every public
method of every class found there that derives from lark::Ref (and every
plain class the table lists) is bound, except methods whose argument or
result types have no script conversion and methods taking a C variable
argument list (or a started one): those are listed, with the reason, in the
generated report. A conversion that may run script (a getter, valueOf) may
let natives die, so after such conversions the bindings look `this` and the
Ref arguments converted before them up again and refuse dead ones. A base class that is a class-template
specialisation (the parse shows no members of it) is read through its
template, with the template's parameters replaced by the specialisation's
arguments: its static creators make the derived class.

Output (all deterministic, rewritten only when the text changes):
  <name>.hpp            the registration function's declaration
  <name>_classes.hpp    the class entries the units define
  <name>_<i>.cpp        the bindings, split into --units translation units
  <name>_register.cpp   the registration function (base classes first)
  <name>_report.txt     what is bound, excluded and skipped, and why
  <name>_api.md         the module's script API reference
  <name>_classes.json   the class manifest: each bound class's script name,
                        parent, C++ bases and bound methods, for modules
                        registered later and for the tests
and, with --depfile, a make-style list of every header the parse read.
"""

import argparse
import glob
import json
import os
import re
import sys

try:
    import clang.cindex as ci
except ImportError:  # an interpreter beside the system one (pyenv)
    sys.path.append("/usr/lib/python3/dist-packages")
    import clang.cindex as ci

K = ci.CursorKind
T = ci.TypeKind

# Records converted to and from plain script objects, by qualified name.
RECORDS = {
    "lark::Vec2", "lark::Vec3", "lark::Vec4", "lark::Quaternion", "lark::Size", "lark::Rect",
    "lark::Color3B", "lark::Color4B", "lark::Color4F", "lark::BlendFunc", "lark::AffineTransform",
    "lark::Mat4", "lark::Value",
    # Text descriptions: the label conversions' script objects.
    "lark::FontDefinition", "lark::TTFConfig",
}
# Builtins: (argument type, result type) as written in the generated code.
BUILTINS = {
    T.BOOL: "bool", T.SCHAR: "signed char", T.CHAR_S: "signed char", T.UCHAR: "unsigned char",
    T.SHORT: "short", T.USHORT: "unsigned short", T.INT: "int", T.UINT: "unsigned int",
    T.LONG: "long", T.ULONG: "unsigned long", T.LONGLONG: "long long", T.FLOAT: "float",
    T.DOUBLE: "double",
}
# Classes whose objects no bound function takes as null: every native that
# takes one reads it.
NON_NULL_CLASSES = {
    "lark::Touch": "a touch handler reads the touch it is handed",
}
# lark::Ref's counting, for every Ref class of every module: the host's
# counted natives, so that a script never releases (now or at the end of the
# frame) what it did not retain and frees an object its owners still hold.
REF_COUNT_FUNCTIONS = {
    "retain": {
        "inherited": True, "args": 0, "native": "js_lark_retain",
        "header": "lark/scripting/js-bindings/manual/JSBCoreRegistration.h",
        "form": "`retain() -> undefined`: keeps the object past the frame (see the lifetime rule on the index page); "
                "counted, so that `release` never frees what the script did not retain",
    },
    "release": {
        "inherited": True, "args": 0, "native": "js_lark_release",
        "header": "lark/scripting/js-bindings/manual/JSBCoreRegistration.h",
        "form": "`release() -> undefined`: gives back one `retain`; refused without a matching one",
    },
    "autorelease": {
        "inherited": True, "args": 0, "native": "js_lark_autorelease",
        "header": "lark/scripting/js-bindings/manual/JSBCoreRegistration.h",
        "form": "`autorelease() -> undefined`: gives back one `retain` at the end of the frame; refused without a "
                "matching one",
    },
}
# Kinds of "argument_domains": the C++ types each applies to, the constant
# the generated check names (JSBDomain in JSBGeneratedSupport.h), and what
# the script API reference says of the argument.
ARGUMENT_DOMAINS = {
    "size": ({"float", "double", "int", "unsigned int", "long", "lark::Size"}, "kSize",
             "a size: finite, not negative"),
    "count": ({"int", "unsigned int", "long", "unsigned long", "long long", "short", "unsigned short"}, "kCount",
              "a count: not negative"),
    "non_null": (None, None, "an object, never null"),
    # "length:<argument>": the number of bytes the native reads from that
    # text argument (an earlier one), so never more than it holds.
    "length": ({"int", "unsigned int", "long", "unsigned long"}, None, "a length: not negative, at most the bytes "
               "of argument %d"),
    # A file's path, read whole: one holding a NUL character is refused,
    # since the file system would read it only up to the NUL, another file.
    "path": ({"std::string"}, None, "a path, refused when it holds a NUL character (it would name another file)"),
}


# Kinds of "object_parameters": what the engine does with an object argument
# a method keeps past the call, and what the script API reference says.
OBJECT_PARAMETER_KINDS = {
    # Retained while kept and released when let go: a script may drop its own.
    "holds": "kept by the engine (retained until it lets it go)",
    # Used during the call only (what the sources seem to keep, they give
    # back before the call returns).
    "borrows": "used during the call only",
    # Kept without a retain and forgotten when it dies (its own destructor
    # takes it out): the entry says how, after a colon.
    "watches": "kept without a retain and forgotten when it dies",
    # Plumbing the engine sets itself (addChild sets a child's parent): a
    # script's call is refused with one log line.
    "internal": "engine-internal: refused from script",
}


def ownership_kind(rule):
    """The kind of an "object_parameters" entry ("internal: why" ->
    "internal")."""
    return rule.split(":", 1)[0].strip()


def domain_kind(rule):
    """The kind of an "argument_domains" rule ("size", "length:text" ->
    "length")."""
    return rule.split(":", 1)[0]
# Script property names a method may not take.
RESERVED_NAMES = {"constructor", "ctor", "prototype", "__proto__", "_ctor"}


class Unsupported(Exception):
    """A type without a script conversion; the text says which."""


def qualified_name(cursor):
    parts = []
    while cursor is not None and cursor.kind != K.TRANSLATION_UNIT:
        if cursor.spelling:
            parts.append(cursor.spelling)
        cursor = cursor.semantic_parent
    return "::".join(reversed(parts))


def is_public_decl(cursor):
    """A declaration reachable by name from outside its classes."""
    while cursor is not None and cursor.kind != K.TRANSLATION_UNIT:
        parent = cursor.semantic_parent
        if parent is not None and parent.kind in (K.CLASS_DECL, K.STRUCT_DECL, K.CLASS_TEMPLATE):
            if cursor.access_specifier != ci.AccessSpecifier.PUBLIC:
                return False
        cursor = parent
    return True


def specialised_template(decl):
    """The class template a specialisation instantiates, or None."""
    if decl is None or decl.kind not in (K.CLASS_DECL, K.STRUCT_DECL):
        return None
    template = ci.conf.lib.clang_getSpecializedCursorTemplate(decl)
    if template is None or template.kind != K.CLASS_TEMPLATE:
        return None
    return template


def template_parameters(template):
    """{canonical spelling of a type parameter: its index} of a class
    template (non-type parameters count in the index too)."""
    params = [p for p in template.get_children()
              if p.kind in (K.TEMPLATE_TYPE_PARAMETER, K.TEMPLATE_NON_TYPE_PARAMETER,
                            K.TEMPLATE_TEMPLATE_PARAMETER)]
    return {p.type.get_canonical().spelling: i for i, p in enumerate(params)
            if p.kind == K.TEMPLATE_TYPE_PARAMETER}


def has_tokens(cursor, *spellings):
    tokens = [t.spelling for t in cursor.get_tokens()]
    return any(tokens[i:i + len(spellings)] == list(spellings) for i in range(len(tokens)))


def has_default(parm):
    """A parameter with a default argument carries its expression."""
    return any(child.kind.is_expression() for child in parm.get_children())


class Model:
    """The classes of the module's headers and what the table makes of them."""

    def __init__(self, table, root, tu):
        self.table = table
        self.root = root
        self.headers = [os.path.normpath(os.path.join(root, h)) for h in table["headers"]]
        header_set = set(self.headers)
        self.classes = {}  # qualified name -> definition cursor, in header order
        self._collect(tu.cursor, header_set)
        self._ref_cache = {}
        self.template_substitutions = {}  # (class, template) -> {parameter: argument}

    def _collect(self, cursor, header_set):
        for child in cursor.get_children():
            if child.kind == K.NAMESPACE and child.spelling:
                self._collect(child, header_set)
            elif child.kind in (K.CLASS_DECL, K.STRUCT_DECL) and child.is_definition() and child.spelling:
                path = child.location.file and os.path.abspath(child.location.file.name)
                if path in header_set:
                    self.classes.setdefault(qualified_name(child), child)

    def file_of(self, cursor):
        path = os.path.abspath(cursor.location.file.name)
        return os.path.relpath(path, self.root)

    def public_bases(self, cursor):
        """Public base classes. A base that is a class-template
        specialisation is seen as its template (the parse shows members of
        the template, not of the specialisation), followed by the template's
        own bases with its parameters replaced by the specialisation's
        arguments; the replacements are kept for binding the template's
        methods."""
        bases = []
        owner = qualified_name(cursor)
        for child in cursor.get_children():
            if child.kind == K.CXX_BASE_SPECIFIER and child.access_specifier == ci.AccessSpecifier.PUBLIC:
                self._add_base(owner, child.type, {}, bases)
        return bases

    def _add_base(self, owner, t, substitutions, bases):
        c = t.get_canonical()
        if c.spelling in substitutions:
            t = c = substitutions[c.spelling].get_canonical()
        decl = c.get_declaration()
        template = specialised_template(decl)
        if template is not None:
            arguments = [c.get_template_argument_type(i) for i in range(c.get_num_template_arguments())]
        elif decl.kind == K.CLASS_TEMPLATE:
            # A template named with a template's parameters, inside it.
            template = decl
            arguments = [t.get_template_argument_type(i) for i in range(max(0, t.get_num_template_arguments()))]
            arguments = [substitutions.get(a.get_canonical().spelling, a) for a in arguments]
        else:
            definition = decl.get_definition() or decl
            if definition.kind in (K.CLASS_DECL, K.STRUCT_DECL):
                bases.append(definition)
            return
        template = template.get_definition() or template
        inner = {spelling: arguments[i] for spelling, i in template_parameters(template).items()
                 if i < len(arguments)}
        self.template_substitutions[(owner, template.get_usr())] = inner
        bases.append(template)
        for child in template.get_children():
            if child.kind == K.CXX_BASE_SPECIFIER and child.access_specifier == ci.AccessSpecifier.PUBLIC:
                self._add_base(owner, child.type, inner, bases)

    def template_arguments(self, owners, template):
        """{template parameter: type} of `template` as the first of the
        `owners` (a class, then its ancestors) that derives from it sees
        them."""
        for owner in owners:
            found = self.template_substitutions.get((owner, template.get_usr()))
            if found is not None:
                return found
        return {}

    def is_ref(self, cursor):
        name = qualified_name(cursor)
        if name == "lark::Ref":
            return True
        if name not in self._ref_cache:
            self._ref_cache[name] = False
            self._ref_cache[name] = any(self.is_ref(b) for b in self.public_bases(cursor))
        return self._ref_cache[name]


def load_manifests(table, folder):
    """The classes of the base modules, merged: {qualified name: entry}, and
    the hand-written names that hold on every class derived from an owner:
    {owner: set of names}, and the object arguments their methods refuse as
    null: {method: [argument names]}."""
    classes, inherited_hand_written, non_null, domains, ownership = {}, {}, {}, {}, {}
    for name in table.get("base_modules", []):
        path = os.path.join(folder, name + "_classes.json")
        if not os.path.exists(path):
            sys.exit("bindings: the base module %s has no class manifest at %s (generate it first)" % (name, path))
        with open(path, encoding="utf-8") as f:
            manifest = json.load(f)
        for cls, entry in manifest["classes"].items():
            entry = dict(entry)
            entry["methods"] = {js: [{"key": tuple(k)} for k in keys] for js, keys in entry["methods"].items()}
            classes.setdefault(cls, entry)
        for owner, functions in manifest.get("inherited_hand_written", {}).items():
            for js_name, spec in functions.items():
                inherited_hand_written.setdefault(owner, {}).setdefault(js_name, spec)
        for method, names in manifest.get("non_null_arguments", {}).items():
            non_null.setdefault(method, names)
        for method, rule in manifest.get("argument_domains", {}).items():
            domains.setdefault(method, rule)
        for method, rule in manifest.get("object_parameters", {}).items():
            ownership.setdefault(method, rule)
    return classes, inherited_hand_written, non_null, domains, ownership


class Binder:
    """Decides what each class binds and writes the code."""

    def __init__(self, model, foreign=None, foreign_hand_written=None, foreign_non_null=None, foreign_domains=None,
                 foreign_ownership=None, stores=None):
        self.m = model
        # Classes other modules bind, registered before this one.
        self.foreign = foreign or {}
        t = model.table
        self.prefix = t["binding_prefix"]
        self.namespace = t["script_namespace"]
        self.excluded_classes = t.get("exclude_classes", {})
        self.plain_classes = t.get("plain_classes", {})
        self.excluded_methods = t.get("exclude_methods", {})
        self.renames = t.get("renames", {})
        self.native_defaults = t.get("native_defaults", {})
        self.external = set(t.get("external_classes", []))
        self.constructor_arguments = t.get("constructor_arguments", [])
        self.include_roots = t.get("include_roots", ["lark"])
        self.script_names = t.get("script_names", {})
        self.record_pointers = set(t.get("record_pointers", []))
        self.value_records = set(t.get("value_records", []))
        self.conversion_headers = t.get("conversion_headers", [])
        self.lifecycle = set(t.get("lifecycle_methods", []))
        self.hand_written = t.get("hand_written", {})
        # The base modules' too: a class here rebinds their methods.
        self.non_null_arguments = dict(foreign_non_null or {})
        self.non_null_arguments.update(t.get("non_null_arguments", {}))
        self.argument_domains = dict(foreign_domains or {})
        self.argument_domains.update(t.get("argument_domains", {}))
        self.object_parameters = dict(foreign_ownership or {})
        self.object_parameters.update(t.get("object_parameters", {}))
        # What the engine's own sources keep of each function's arguments
        # (object_stores.py): {usr: {"stored": {index: {where, retained}}}}.
        self.stores = stores if stores is not None else {}
        # (method, argument, what is wrong) of every object argument whose
        # keeping the table does not account for: reported together.
        self.unclassified = []
        # Qualified enumeration name -> (sorted distinct values, is a flag set)
        # of every enumeration an argument takes.
        self.enum_values = {}
        # The enumerations the bindings of the unit being written check.
        self.unit_enums = set()
        # Owner -> {name: spec} of the hand-written functions that hold on
        # every derived class (this table's and the base modules').
        self.inherited_hand_written = {"lark::Ref": dict(REF_COUNT_FUNCTIONS)}
        for owner, functions in (foreign_hand_written or {}).items():
            for js_name, spec in functions.items():
                self.inherited_hand_written.setdefault(owner, {}).setdefault(js_name, spec)
        for owner, functions in self.hand_written.items():
            for js_name, spec in functions.items():
                if spec.get("inherited"):
                    self.inherited_hand_written.setdefault(owner, {})[js_name] = spec
        self.skipped = []  # (class, method signature, reason)
        self.replaced = []  # (class, script name, owner of the hand-written function)
        self.substitutions = {}  # template parameter -> argument, while binding a template's methods
        self.unbound_plain = []
        self._check_table()
        self.bound = {}
        for name, cursor in model.classes.items():
            if name in self.excluded_classes:
                continue
            if model.is_ref(cursor) or name in self.plain_classes:
                self.bound[name] = cursor
            else:
                self.unbound_plain.append(name)
        short = {}
        for name in self.bound:
            other = short.setdefault(self.script_name(name), name)
            if other != name:
                sys.exit("bindings: %s and %s share a script name; rename or exclude one" % (other, name))

    def _check_table(self):
        # The table names only what exists: a stale entry is an error.
        names = set(self.m.classes)
        for section in ("exclude_classes", "plain_classes", "constructor_arguments", "script_names",
                        "value_records", "class_notes"):
            for name in self.m.table.get(section, {}):
                if name not in names:
                    sys.exit("bindings: %s lists %s, which the headers do not define" % (section, name))
        # Methods a listed class inherits (lark::Ref's own) may be named by
        # their declaring base.
        declared = dict(self.m.classes)
        for cursor in self.m.classes.values():
            for base in self.ancestors(cursor):
                declared.setdefault(qualified_name(base), base)
        for owner in self.m.table.get("hand_written", {}):
            if owner not in declared:
                sys.exit("bindings: hand_written lists %s, which the headers do not define" % owner)
        for section in ("exclude_methods", "renames", "native_defaults", "non_null_arguments", "owned_results",
                        "argument_domains", "object_parameters"):
            for key in self.m.table.get(section, {}):
                cls, _, method = key.rpartition("::")
                cursor = declared.get(cls)
                if cursor is None or not any(c.spelling == method for c in cursor.get_children()
                                             if c.kind == K.CXX_METHOD):
                    sys.exit("bindings: %s lists %s, which the headers do not declare" % (section, key))
        for key, names in self.m.table.get("non_null_arguments", {}).items():
            cls, _, method = key.rpartition("::")
            params = {p.spelling for c in declared[cls].get_children() if c.kind == K.CXX_METHOD and
                      c.spelling == method for p in c.get_arguments()}
            for name in names:
                if name not in params:
                    sys.exit("bindings: non_null_arguments lists %s of %s, which no overload takes" % (name, key))
        for key, rule in self.m.table.get("object_parameters", {}).items():
            cls, _, method = key.rpartition("::")
            params = {p.spelling for c in declared[cls].get_children() if c.kind == K.CXX_METHOD and
                      c.spelling == method for p in c.get_arguments()}
            for name, kind in rule.items():
                if name not in params:
                    sys.exit("bindings: object_parameters lists %s of %s, which no overload takes" % (name, key))
                if ownership_kind(kind) not in OBJECT_PARAMETER_KINDS:
                    sys.exit("bindings: object_parameters gives %s of %s the kind %s, which is none of %s"
                             % (name, key, kind, ", ".join(sorted(OBJECT_PARAMETER_KINDS))))
                if ownership_kind(kind) in ("watches", "borrows", "internal") and ":" not in kind:
                    sys.exit("bindings: object_parameters gives %s of %s the kind %s without saying why "
                             "(\"%s: ...\")" % (name, key, kind, kind))
        for key, rule in self.m.table.get("argument_domains", {}).items():
            cls, _, method = key.rpartition("::")
            params = {p.spelling for c in declared[cls].get_children() if c.kind == K.CXX_METHOD and
                      c.spelling == method for p in c.get_arguments()}
            for name, kind in rule.items():
                if name not in params:
                    sys.exit("bindings: argument_domains lists %s of %s, which no overload takes" % (name, key))
                if domain_kind(kind) == "count" and ":" in kind and not kind.split(":", 1)[1].isdigit():
                    sys.exit("bindings: argument_domains gives %s of %s the kind %s: a count's bound is a number"
                             % (name, key, kind))
                if domain_kind(kind) == "length" and kind.split(":", 1)[-1] not in params:
                    sys.exit("bindings: argument_domains makes %s of %s the length of %s, which no overload takes"
                             % (name, key, kind.split(":", 1)[-1]))
                if domain_kind(kind) not in ARGUMENT_DOMAINS:
                    sys.exit("bindings: argument_domains gives %s of %s the kind %s, which is none of %s"
                             % (name, key, kind, ", ".join(sorted(ARGUMENT_DOMAINS))))

    # --- types ---------------------------------------------------------------------------

    def _record_name(self, t):
        decl = t.get_canonical().get_declaration()
        return qualified_name(decl), decl

    def value_type(self, t, direction):
        """(kind, code type) for a value of type t; raises Unsupported."""
        c = self.substituted(t.get_canonical())
        if c.kind in BUILTINS:
            if "ssize_t" in t.spelling or "ptrdiff_t" in t.spelling:
                # Signed sizes (indices, counts) travel as 32-bit integers:
                # numbers, not the decimal text 64-bit integers become.
                return "int", "int"
            return "builtin", BUILTINS[c.kind]
        if c.kind == T.ENUM:
            decl = c.get_declaration()
            if not is_public_decl(decl):
                raise Unsupported("enum %s is not public" % qualified_name(decl))
            name = qualified_name(decl)
            if name not in self.enum_values:
                values = sorted({child.enum_value for child in decl.get_children()
                                 if child.kind == K.ENUM_CONSTANT_DECL})
                # A set of one-bit flags (with or without a zero for none),
                # combined by the callers.
                bits = [v for v in values if v != 0]
                flags = len(bits) >= 3 and all(v > 0 and v & (v - 1) == 0 for v in bits)
                self.enum_values[name] = (values, flags)
            return "enum", name
        if c.kind == T.POINTER:
            pointee = c.get_pointee()
            const_pointee = pointee.is_const_qualified()
            pointee = self.substituted(pointee)
            if pointee.kind in (T.CHAR_S, T.SCHAR) and pointee.is_const_qualified():
                return "builtin", "const char*"
            if pointee.kind == T.RECORD:
                name, decl = self._record_name(pointee)
                definition = decl.get_definition()
                const = "const " if const_pointee or pointee.is_const_qualified() else ""
                if definition is not None and self.m.is_ref(definition):
                    if direction == "result" and name not in self.bound and name != "lark::Ref" and \
                            name not in self.external:
                        raise Unsupported("result class %s is not bound" % name)
                    return "ref", (const + name + "*", name)
                if name in self.bound and direction == "result":
                    return "plain", (const + name + "*", name)
                if name in self.record_pointers and direction == "result":
                    # A snapshot object made by the module's own conversion.
                    return "builtin", const + name + "*"
                raise Unsupported("pointer to %s (not a bound Ref class)" % name)
            raise Unsupported("pointer type %s" % t.spelling)
        if c.kind == T.RECORD:
            name, decl = self._record_name(c)
            if name in RECORDS or name in self.value_records:
                return "builtin", name
            if name in ("std::basic_string", "std::__cxx11::basic_string"):
                return "builtin", "std::string"
            args = [c.get_template_argument_type(i).get_canonical() for i in range(c.get_num_template_arguments())]
            if name == "std::vector" and args:
                element = args[0]
                element_name = qualified_name(element.get_declaration()) if element.kind == T.RECORD else ""
                if element_name in ("std::basic_string", "std::__cxx11::basic_string"):
                    return "builtin", "std::vector<std::string>"
                if element_name == "lark::Value":
                    return "builtin", "lark::ValueVector"
                if direction == "result":
                    # Numbers and bound objects come back as arrays.
                    if element.kind in (T.INT, T.FLOAT):
                        return "builtin", "std::vector<%s>" % BUILTINS[element.kind]
                    if element.kind == T.POINTER and element.get_pointee().kind == T.RECORD:
                        element_name, element_decl = self._record_name(element.get_pointee())
                        definition = element_decl.get_definition()
                        if definition is not None and self.m.is_ref(definition) and element_name in self.bound:
                            return "builtin", "std::vector<%s*>" % element_name
                if direction == "argument":
                    if element.kind == T.INT:
                        return "builtin", "std::vector<int>"
                    if element.kind == T.FLOAT:
                        return "builtin", "std::vector<float>"
                    if element_name == "lark::Vec2":
                        return "builtin", "std::vector<lark::Vec2>"
                raise Unsupported("%s has no %s conversion" % (t.spelling, direction))
            if name == "std::unordered_map" and len(args) >= 2 and args[1].kind == T.RECORD and \
                    qualified_name(args[1].get_declaration()) == "lark::Value":
                if args[0].kind == T.INT:
                    return "builtin", "lark::ValueMapIntKey"
                if args[0].kind == T.RECORD and "basic_string" in qualified_name(args[0].get_declaration()):
                    return "builtin", "lark::ValueMap"
            if name == "std::map" and direction == "argument" and len(args) >= 2 and \
                    all(a.kind == T.RECORD and "basic_string" in qualified_name(a.get_declaration())
                        for a in args[:2]):
                return "builtin", "std::map<std::string, std::string>"
            if name == "lark::Vector" and args and args[0].kind == T.POINTER:
                element = args[0].get_pointee()
                element_name, element_decl = self._record_name(element)
                definition = element_decl.get_definition()
                # Results hand out script objects of the element class, which
                # this module or another one (an external class) registers.
                if definition is not None and self.m.is_ref(definition) and \
                        (direction == "argument" or element_name in self.bound or element_name in self.external):
                    return "vector", ("lark::Vector<%s*>" % element_name, element_name)
            if name == "std::function" and direction == "argument" and args:
                return "function", self.callback_type(args[0], t)
            raise Unsupported("%s has no %s conversion" % (t.spelling, direction))
        raise Unsupported("%s has no %s conversion" % (t.spelling, direction))

    def substituted(self, t):
        """A template parameter of the class being bound replaced by its
        argument (the template seen through a specialisation)."""
        spelling = t.get_canonical().spelling
        if spelling.startswith("const "):
            spelling = spelling[len("const "):]
        found = self.substitutions.get(spelling)
        return found.get_canonical() if found is not None else t

    def callback_type(self, proto, original):
        if proto.kind != T.FUNCTIONPROTO:
            raise Unsupported("callback %s" % original.spelling)
        params = []
        for a in proto.argument_types():
            kind, code = self.param_type(a, "result", callback=True)
            params.append(code if isinstance(code, str) else code[0])
            self.used_types.append(a)
        r = proto.get_result()
        if r.kind == T.VOID:
            result = "void"
        else:
            kind, code = self.value_type(r, "argument")
            if kind in ("function", "vector"):
                raise Unsupported("callback result %s" % r.spelling)
            result = code if isinstance(code, str) else code[0]
            self.used_types.append(r)
        return "std::function<%s(%s)>" % (result, ", ".join(params))

    def param_type(self, t, direction, callback=False):
        """Kind and code type of a parameter (or callback parameter)."""
        if t.kind == T.RVALUEREFERENCE:
            raise Unsupported("rvalue reference %s" % t.spelling)
        if t.kind == T.LVALUEREFERENCE:
            pointee = t.get_pointee()
            if not pointee.is_const_qualified() and direction == "argument":
                raise Unsupported("non-const reference %s (an out-argument)" % t.spelling)
            kind, code = self.value_type(pointee, direction)
            if callback:
                return kind, "const %s&" % (code if isinstance(code, str) else code[0])
            return kind, code
        kind, code = self.value_type(t, direction)
        if callback and kind in ("plain", "function"):
            raise Unsupported("callback argument %s" % t.spelling)
        return kind, code

    # --- methods -------------------------------------------------------------------------

    def signature(self, method, declarer):
        """A bindable signature of one method, or Unsupported."""
        self.used_types = []
        if method.type.is_function_variadic():
            # The native reads its list up to a null it would never get.
            raise Unsupported("a variable argument list (a hand-written binding takes the items)")
        params = []
        required = 0
        non_null = set()
        method_key = "%s::%s" % (qualified_name(method.semantic_parent), method.spelling)
        named_non_null = self.non_null_arguments.get(method_key, [])
        rules = self.domains_of(method)
        ownership = self.ownership_of(method)
        domains = {}
        for i, parm in enumerate(method.get_arguments()):
            if "va_list" in parm.type.spelling or "__va_list_tag" in parm.type.get_canonical().spelling:
                raise Unsupported("an argument list already started (va_list)")
            kind, code = self.param_type(parm.type, "argument")
            params.append((kind, code))
            if kind == "ref" and (code[1] in NON_NULL_CLASSES or parm.spelling in named_non_null):
                non_null.add(i)
            rule = rules.get(i)
            if rule == "non_null":
                if kind != "ref":
                    sys.exit("bindings: argument_domains makes %s of %s non_null, which is no object"
                             % (parm.spelling, method_key))
                non_null.add(i)
            elif rule is not None:
                ctype = code if isinstance(code, str) else code[0]
                if domain_kind(rule) == "length" and int(rule.split(":")[1]) >= i:
                    sys.exit("bindings: argument_domains makes %s of %s the length of a later argument"
                             % (parm.spelling, method_key))
                if ctype not in ARGUMENT_DOMAINS[domain_kind(rule)][0]:
                    sys.exit("bindings: argument_domains makes %s of %s a %s, which its type %s cannot be"
                             % (parm.spelling, method_key, rule, ctype))
                domains[i] = rule
            self.used_types.append(parm.type)
            if not has_default(parm):
                required = i + 1
        r = method.result_type
        if r.kind == T.VOID:
            result = ("void", None)
        else:
            result = self.param_type(r, "result")
            self.used_types.append(r)
        key = tuple(p.type.get_canonical().spelling for p in method.get_arguments())
        owned = self.m.table.get("owned_results", {}).get(method_key, 0)
        kept = self.kept_arguments(method, params, ownership)
        return {
            "ownership": kept,
            "name": method.spelling, "declarer": declarer, "params": params, "required": required,
            "non_null": non_null, "domains": domains, "owned": owned,
            "result": result, "static": method.is_static_method(), "key": key,
            "types": list(self.used_types),
            "text": "%s(%s)%s" % (method.spelling, ", ".join(callback_spelling(p.type) for p in method.get_arguments()),
                                  value_result_note(r)),
        }

    def domains_of(self, method):
        """{argument index: domain kind} of a method: the table's rule for
        its own class, else for the nearest base declaring the method with
        the same argument types (an override keeps the rule, whatever it
        names its arguments)."""
        types = [p.type.get_canonical().spelling for p in method.get_arguments()]
        owner = method.semantic_parent
        for source in [owner] + self.ancestors(owner):
            rule = self.argument_domains.get("%s::%s" % (qualified_name(source), method.spelling))
            if rule is None:
                continue
            for declared in source.get_children():
                if declared.kind != K.CXX_METHOD or declared.spelling != method.spelling:
                    continue
                params = list(declared.get_arguments())
                if [p.type.get_canonical().spelling for p in params] != types:
                    continue
                names = [p.spelling for p in params]
                found = {}
                for name, kind in rule.items():
                    if name not in names:
                        continue
                    if domain_kind(kind) == "length":
                        # The text by its index: an override may name it otherwise.
                        kind = "length:%d" % names.index(kind.split(":", 1)[1])
                    found[names.index(name)] = kind
                return found
        return {}

    def ownership_of(self, method):
        """{argument index: object_parameters kind} of a method, found as
        domains_of finds its rule (an override keeps its base's)."""
        types = [p.type.get_canonical().spelling for p in method.get_arguments()]
        owner = method.semantic_parent
        for source in [owner] + self.ancestors(owner):
            rule = self.object_parameters.get("%s::%s" % (qualified_name(source), method.spelling))
            if rule is None:
                continue
            for declared in source.get_children():
                if declared.kind != K.CXX_METHOD or declared.spelling != method.spelling:
                    continue
                params = list(declared.get_arguments())
                if [p.type.get_canonical().spelling for p in params] != types:
                    continue
                names = [p.spelling for p in params]
                return {names.index(name): kind for name, kind in rule.items() if name in names}
        return {}

    def kept_arguments(self, method, params, ownership):
        """{argument index: kind} of the object arguments the table
        classifies; an object the engine's sources keep with no entry, or
        keep without a retain while the entry says the engine holds it, is
        noted for the report that fails the generation."""
        stored = self.stores.get(method.get_usr(), {}).get("stored", {})
        method_key = "%s::%s" % (qualified_name(method.semantic_parent), method.spelling)
        names = [p.spelling for p in method.get_arguments()]
        kept = {}
        for i, (kind, code) in enumerate(params):
            rule = ownership.get(i)
            if kind != "ref":
                continue
            fact = stored.get(str(i))
            if rule is None:
                if fact is not None:
                    self.unclassified.append((method_key, names[i], "kept with no entry: %s" % fact["where"]))
                continue
            if ownership_kind(rule) == "holds" and fact is not None and not fact["retained"]:
                self.unclassified.append((method_key, names[i], "listed as held but kept without a retain: %s"
                                          % fact["where"]))
            kept[i] = rule
        return kept

    def public_methods(self, cursor):
        for child in cursor.get_children():
            if child.kind != K.CXX_METHOD or child.access_specifier != ci.AccessSpecifier.PUBLIC:
                continue
            if child.spelling.startswith("operator") or has_tokens(child, "=", "delete"):
                continue
            yield child

    def js_parent(self, cursor):
        """The nearest base bound here or in a base module: its prototype is
        the class's prototype parent."""
        for base in self.m.public_bases(cursor):
            if qualified_name(base) in self.bound or qualified_name(base) in self.foreign:
                return base
            found = self.js_parent(base)
            if found is not None:
                return found
        return None

    def ancestors(self, cursor):
        out, queue = [], list(self.m.public_bases(cursor))
        while queue:
            base = queue.pop(0)
            if qualified_name(base) not in [qualified_name(a) for a in out]:
                out.append(base)
                queue.extend(self.m.public_bases(base))
        return out

    def bind_class(self, name, cursor, bound_sigs):
        """The bindings of one class: {js name: [signatures]} for methods and statics."""
        parent = self.js_parent(cursor)
        closure = set()
        if parent is not None:
            closure = {qualified_name(parent)} | {qualified_name(a) for a in self.ancestors(parent)}
        sources = [cursor] + [a for a in self.ancestors(cursor) if qualified_name(a) not in closure]
        methods, statics = {}, {}
        # A name declared nearer the class hides a template's methods of
        # that name (the template's are called through the class).
        hidden = set()
        for source in sources:
            source_name = qualified_name(source)
            # A template's members belong to the class that instantiates
            # it: its static creators make that class.
            seen_through = source.kind == K.CLASS_TEMPLATE
            owners = [name] + [qualified_name(a) for a in self.ancestors(cursor)]
            self.substitutions = self.m.template_arguments(owners, source) if seen_through else {}
            declarer = name if seen_through else source_name
            declared = {c.spelling for c in source.get_children() if c.kind == K.CXX_METHOD}
            for method in self.public_methods(source):
                if method.is_static_method() and source is not cursor and not seen_through:
                    continue
                if seen_through and method.spelling in hidden:
                    continue
                key = "%s::%s" % (source_name, method.spelling)
                if key in self.excluded_methods:
                    continue
                js_name = self.renames.get(key, method.spelling)
                if js_name in RESERVED_NAMES:
                    self.skipped.append((name, method.spelling, "its name is reserved on script objects"))
                    continue
                written = None if key in self.renames else \
                    self.hand_written_owner(name, cursor, js_name, method.is_static_method())
                if written is not None:
                    owner, spec = written
                    self.replaced.append((name, js_name, owner))
                    if not spec.get("native"):
                        continue
                    # The hand-written native stands where the generated
                    # binding would (classes without a base that has it).
                    sig = {"name": method.spelling, "js": js_name, "native": spec["native"],
                           "header": spec.get("header"), "declarer": source_name, "params": [],
                           "required": spec.get("args", 0), "result": ("void", None), "static": False,
                           "key": tuple(p.type.get_canonical().spelling for p in method.get_arguments()),
                           "types": [], "text": "%s (hand-written %s)" % (method.displayname, spec["native"]),
                           "form": spec.get("form")}
                    group = methods.setdefault(js_name, [])
                    if all(s["key"] != sig["key"] for s in group):
                        group.append(sig)
                    continue
                try:
                    sig = self.signature(method, declarer)
                except Unsupported as reason:
                    if source is cursor or seen_through:
                        self.skipped.append((name, method.displayname, str(reason)))
                    continue
                sig["js"] = js_name
                table = statics if sig["static"] else methods
                group = table.setdefault(js_name, [])
                if all(s["key"] != sig["key"] for s in group):
                    group.append(sig)
            hidden |= declared
        self.substitutions = {}
        # Names the prototype chain already binds with every signature are
        # inherited; the others are bound here with the chain's signatures too
        # (a derived declaration hides the base's overloads in C++).
        inherited = {}
        chain = parent
        while chain is not None:
            chain_name = qualified_name(chain)
            chain_sigs = bound_sigs.get(chain_name)
            if chain_sigs is None:
                chain_sigs = self.foreign.get(chain_name, {}).get("methods", {})
            for js_name, sigs in chain_sigs.items():
                inherited.setdefault(js_name, []).extend(sigs)
            chain = self.js_parent(chain)
        result = {}
        for js_name, sigs in methods.items():
            base_sigs = inherited.get(js_name, [])
            base_keys = {s["key"] for s in base_sigs}
            # A renamed method is the class's own even where a base binds a
            # method of that name and signature.
            renamed = any("%s::%s" % (s["declarer"], s["name"]) in self.renames for s in sigs)
            if base_sigs and all(s["key"] in base_keys for s in sigs) and not renamed:
                continue
            own_keys = {s["key"] for s in sigs}
            result[js_name] = sigs + [self.full_signature(parent, js_name, s) for s in base_sigs
                                      if s["key"] not in own_keys]
            result[js_name] = [s for s in result[js_name] if s is not None]
        for js_name in list(statics):
            # A table rename onto an instance method's name asks for both: the
            # static lives on the constructor, the method on the prototype.
            if any("%s::%s" % (s["declarer"], s["name"]) in self.renames for s in statics[js_name]):
                continue
            if js_name in result:
                self.skipped.append((name, js_name, "a static function with an instance method's name"))
                del statics[js_name]
        return parent, result, statics

    def hand_written_owner(self, cls, cursor, js_name, static):
        """The class whose hand-written function of this name holds on
        `cls` (itself, or a base whose function holds on every derived
        class), or None."""
        own = self.hand_written.get(cls, {}).get(js_name)
        if own is not None and bool(own.get("static")) == static:
            return cls, own
        if static:
            return None
        for base in self.ancestors(cursor):
            spec = self.inherited_hand_written.get(qualified_name(base), {}).get(js_name)
            if spec is not None:
                return qualified_name(base), spec
        return None

    def full_signature(self, parent, js_name, sig):
        """A base's signature with everything needed to call it: those of a
        base module carry only their key, so the method is found again
        among the parent's chain."""
        if "params" in sig or "native" in sig:
            return sig
        for source in [parent] + self.ancestors(parent):
            for method in self.public_methods(source):
                if method.spelling != js_name or method.is_static_method():
                    continue
                key = tuple(p.type.get_canonical().spelling for p in method.get_arguments())
                if key != sig["key"]:
                    continue
                try:
                    found = self.signature(method, qualified_name(source))
                except Unsupported:
                    return None
                found["js"] = js_name
                return found
        return None

    # --- code ----------------------------------------------------------------------------

    def script_name(self, cls):
        """The class's name on its script namespace."""
        return self.script_names.get(cls, cls.split("::")[-1])

    def binding_name(self, cls, js_name, suffix=""):
        return "%s%s_%s%s" % (self.prefix, cls.split("::")[-1], js_name, suffix)

    def call_expression(self, cls, sig, count):
        args = ", ".join("a%d" % i for i in range(count))
        if sig["static"]:
            return "%s::%s(%s)" % (sig["declarer"], sig["name"], args)
        target = "self" if sig["declarer"] == cls else "static_cast<%s*>(self)" % sig["declarer"]
        return "%s->%s(%s)" % (target, sig["name"], args)

    def result_statement(self, sig, expression):
        kind, code = sig["result"]
        if kind == "void":
            return "%s;\n        args.rval().setUndefined();" % expression
        if kind == "ref" and sig.get("owned"):
            return ('%s result = %s;\n        jsbg_to_ref(cx, result, "%s", args.rval());\n'
                    '        jsbg_credit_script_retains(result, %d);' % (code[0], expression, code[1], sig["owned"]))
        if kind == "ref":
            return 'jsbg_to_ref(cx, %s, "%s", args.rval());' % (expression, code[1])
        if kind == "plain":
            return 'jsbg_to_plain(cx, %s, "%s", args.rval());' % (expression, code[1])
        if kind == "int":
            # A signed size is its low 32 bits as a number: the native type
            # (long) would otherwise pick the 64-bit conversion to text.
            return "jsbg_to(cx, static_cast<int>(%s), args.rval());" % expression
        return "jsbg_to(cx, %s, args.rval());" % expression

    def conversions(self, sig, count, indent, owner, quiet=False):
        lines = []
        for i in range(count):
            kind, code = sig["params"][i]
            ctype = code if isinstance(code, str) else code[0]
            lines.append("%s%s a%d{};" % (indent, ctype, i))
        checks = []
        # A refusal of an overload that does not fit is silent: the next one
        # is tried.
        binding = "nullptr" if quiet else "__func__"
        for i in range(count):
            kind, code = sig["params"][i]
            if kind == "function":
                checks.append("jsbg_from_function(cx, args[%d], %s, &a%d)" % (i, owner, i))
            elif kind == "enum" and self.enum_values[code][0]:
                self.unit_enums.add(code)
                checks.append("jsbg_from_enum(cx, args[%d], &a%d, %s, %s)" % (i, i, enum_constant(code), binding))
            elif i in sig.get("non_null", ()):
                checks.append("(jsbg_from(cx, args[%d], &a%d) && jsbg_not_null(a%d, %s, %d))"
                              % (i, i, i, binding, i + 1))
            elif i in sig.get("domains", {}) and domain_kind(sig["domains"][i]) == "path":
                checks.append("jsbg_path_from(cx, args[%d], &a%d, %s, %d)" % (i, i, binding, i + 1))
            elif i in sig.get("domains", {}) and domain_kind(sig["domains"][i]) == "length":
                text = int(sig["domains"][i].split(":")[1])
                checks.append("(jsbg_from(cx, args[%d], &a%d) && jsbg_length_fits(a%d, a%d, %s, %d))"
                              % (i, i, i, text, binding, i + 1))
            elif i in sig.get("domains", {}):
                rule = sig["domains"][i]
                most = ", %s" % rule.split(":", 1)[1] if ":" in rule else ""
                checks.append("(jsbg_from(cx, args[%d], &a%d) && jsbg_in_domain(a%d, JSBDomain::%s, %s, %d%s))"
                              % (i, i, i, ARGUMENT_DOMAINS[domain_kind(rule)][1], binding, i + 1, most))
            else:
                checks.append("jsbg_from(cx, args[%d], &a%d)" % (i, i))
        return lines, checks

    @staticmethod
    def runs_script(param):
        """A conversion that may call script (getters, valueOf, toString),
        which may let natives die."""
        kind, code = param
        return kind not in ("ref", "function") and code != "bool"

    def revalidation(self, cls, sig, count, low, this_ref, indent):
        """After conversions that ran script: `this` and the Ref arguments
        converted before them are looked up again, so a native the script
        let die is reported, never called."""
        params = sig["params"][:count]
        last = max([i for i, p in enumerate(params) if self.runs_script(p)], default=-1)
        refs = [i for i in range(last) if params[i][0] == "ref"]
        lines = []
        if last < 0 or (not this_ref and not refs):
            return lines
        lines.append("%s// Script ran in the conversions: natives it let die are refused." % indent)
        if this_ref:
            lines.append("%sself = jsbg_this<%s>(args);" % (indent, cls))
            lines.append('%sJSB_PRECONDITION2(self != nullptr, cx, false, "%%s : Invalid Native Object", __func__);'
                         % indent)
        if refs:
            for i in refs:
                guard = "" if i < low else "if (argc > %d) " % i
                lines.append("%s%sok &= jsbg_from(cx, args[%d], &a%d);" % (indent, guard, i, i))
            lines.append("%sJSB_CHECK_ARGUMENTS(ok, cx, __func__);" % indent)
        return lines

    def checked_conversions(self, sig, low, high, owner):
        """The arguments of one signature converted, the optional ones only
        when given; a failed conversion fails the binding."""
        lines, checks = self.conversions(sig, high, "        ", owner)
        if checks:
            lines.append("        bool ok = true;")
            for i, check in enumerate(checks):
                guard = "" if i < low else "if (argc > %d) " % i
                lines.append("        %sok &= %s;" % (guard, check))
            lines.append("        JSB_CHECK_ARGUMENTS(ok, cx, __func__);")
        return lines

    @staticmethod
    def internal_rules(sig, count):
        """The "internal" entries of the arguments a call of `count`
        arguments gives (one left to its default is not handed over)."""
        return [rule for i, rule in sorted(sig.get("ownership", {}).items())
                if ownership_kind(rule) == "internal" and i < count]

    def wrap_call(self, cls, sig, count):
        internal = self.internal_rules(sig, count)
        if internal:
            instead = internal[0].split(":", 1)[1].strip() if ":" in internal[0] else "not for scripts"
            return ('jsbg_refuse_internal("%s.%s.%s", "%s");\n        args.rval().setUndefined();'
                    % (self.namespace, self.script_name(cls), sig["js"], instead.replace('"', '\\"')))
        expression = self.call_expression(cls, sig, count)
        key = "%s::%s" % (sig["declarer"], sig["name"])
        prefix = ""
        if key in self.native_defaults or sig["js"] in self.lifecycle:
            # The engine's own step, not an event back to the script.
            prefix = "const ScriptingCore::NativeStepForScript nativeStep;\n        "
        return prefix + self.result_statement(sig, expression)

    def argument_constructor(self, cls, cursor):
        """The constructor and `ctor` of a class whose script constructor
        takes the arguments of its widest public native constructor."""
        candidates = [c for c in cursor.get_children()
                      if c.kind == K.CONSTRUCTOR and c.access_specifier == ci.AccessSpecifier.PUBLIC and
                      not has_tokens(c, "=", "delete") and
                      not any(p.type.get_canonical().get_declaration() == cursor or
                              p.type.get_pointee().get_canonical().get_declaration() == cursor
                              for p in c.get_arguments())]
        if not candidates:
            sys.exit("bindings: constructor_arguments lists %s, which has no public constructor" % cls)
        constructor = max(candidates, key=lambda c: len(list(c.get_arguments())))
        try:
            sig = self.signature(constructor, cls)
        except Unsupported as reason:
            sys.exit("bindings: the constructor of %s cannot be bound: %s" % (cls, reason))
        low, high = sig["required"], len(sig["params"])
        short = cls.split("::")[-1]
        out = []
        for suffix, maker in (("constructor", "jsb_construct_new_ref"), ("ctor", "jsb_ctor_new_ref")):
            lines = ["bool %s%s_%s(JSContext* cx, unsigned argc, JS::Value* vp) {" % (self.prefix, short, suffix),
                     "    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);",
                     "    if (argc >= %d && argc <= %d) {" % (low, high)]
            lines.extend(self.checked_conversions(sig, low, high, "nullptr"))
            lines.extend(self.revalidation(cls, sig, high, low, False, "        "))
            lines.append("        %s* native = nullptr;" % cls)
            lines.append("        switch (argc) {")
            for count in range(low, high + 1):
                label = "default" if count == high else "case %d" % count
                lines.append("        %s:" % label)
                lines.append("            native = new (std::nothrow) %s(%s);" %
                             (cls, ", ".join("a%d" % i for i in range(count))))
                lines.append("            break;")
            lines.append("        }")
            lines.append('        return %s(cx, args, native, "%s", __func__);' % (maker, cls))
            lines.append("    }")
            lines.append("    return jsb_wrong_argument_count(cx, __func__, argc, %d);" % low)
            lines.append("}")
            out.append("\n".join(lines))
        return "\n\n".join(out), sig["types"]

    def function_body(self, cls, js_name, sigs, plain, suffix=""):
        lines = ["bool %s(JSContext* cx, unsigned argc, JS::Value* vp) {" % self.binding_name(cls, js_name, suffix),
                 "    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);"]
        static = sigs[0]["static"]
        if not static:
            if plain:
                lines.append('    JSBG_THIS_PLAIN(%s, self, "%s");' % (cls, cls))
            else:
                lines.append("    JSBG_THIS(%s, self);" % cls)
        needs_owner = any(p[0] == "function" for s in sigs for p in s["params"])
        owner = "owner" if needs_owner else "nullptr"
        if needs_owner:
            if static:
                lines.append("    JS::RootedObject owner(cx);")
            else:
                lines.append("    JS::RootedObject owner(cx, &args.thisv().toObject());")
        if len(sigs) == 1:
            sig = sigs[0]
            low, high = sig["required"], len(sig["params"])
            if low == high:
                lines.append("    if (argc == %d) {" % low)
            elif low == 0:
                lines.append("    if (argc <= %d) {" % high)
            else:
                lines.append("    if (argc >= %d && argc <= %d) {" % (low, high))
            if self.internal_rules(sig, low):
                # Refused before any argument is read (a conversion could run
                # script for a call that does nothing).
                lines.append("        " + self.wrap_call(cls, sig, high))
                lines.append("        return true;")
                lines.append("    }")
                lines.append("    return jsb_wrong_argument_count(cx, __func__, argc, %d);" % low)
                lines.append("}")
                return "\n".join(lines)
            lines.extend(self.checked_conversions(sig, low, high, owner))
            lines.extend(self.revalidation(cls, sig, high, low, not static and not plain, "        "))
            if low == high:
                lines.append("        " + self.wrap_call(cls, sig, high))
            else:
                lines.append("        switch (argc) {")
                for count in range(low, high + 1):
                    label = "default" if count == high else "case %d" % count
                    lines.append("        %s:" % label)
                    lines.append("        " + self.wrap_call(cls, sig, count).replace("\n", "\n    ") +
                                 "\n            break;")
                lines.append("        }")
            lines.append("        return true;")
            lines.append("    }")
            lines.append("    return jsb_wrong_argument_count(cx, __func__, argc, %d);" % low)
        else:
            attempts = []
            for sig in sigs:
                for count in range(sig["required"], len(sig["params"]) + 1):
                    attempts.append((count, sig))
            attempts.sort(key=lambda a: a[0])
            for count, sig in attempts:
                lines.append("    if (argc == %d) {" % count)
                decls, checks = self.conversions(sig, count, "        ", owner, quiet=True)
                lines.extend(decls)
                if checks:
                    lines.append("        bool ok = true;")
                    for check in checks:
                        lines.append("        ok &= %s;" % check)
                    lines.append("        if (jsb_accept_arguments(cx, ok)) {")
                    lines.extend(self.revalidation(cls, sig, count, count, not static and not plain,
                                                   "            "))
                    lines.append("            " + self.wrap_call(cls, sig, count).replace("\n", "\n    "))
                    lines.append("            return true;")
                    lines.append("        }")
                    # What script a conversion ran threw stands; a refusal
                    # lets the next form try.
                    lines.append("        if (jsb_conversion_script_threw(cx)) {")
                    lines.append("            return false;")
                    lines.append("        }")
                    lines.append("        jsbg_clear_pending(cx);")
                else:
                    lines.append("        " + self.wrap_call(cls, sig, count))
                    lines.append("        return true;")
                lines.append("    }")
            lines.append("    return jsb_no_matching_overload(cx, __func__);")
        lines.append("}")
        return "\n".join(lines)


def type_headers(model, types, out, roots):
    """The engine headers declaring the classes and enums the types name."""
    for t in types:
        seen = t
        while seen.kind in (T.LVALUEREFERENCE, T.RVALUEREFERENCE, T.POINTER):
            seen = seen.get_pointee()
        c = seen.get_canonical()
        candidates = [c]
        if c.kind == T.RECORD:
            candidates += [c.get_template_argument_type(i) for i in range(c.get_num_template_arguments())]
        for candidate in candidates:
            while candidate.kind in (T.POINTER, T.LVALUEREFERENCE):
                candidate = candidate.get_pointee()
            decl = candidate.get_canonical().get_declaration()
            definition = decl.get_definition() or decl
            if definition.location.file is None:
                continue
            path = os.path.abspath(definition.location.file.name)
            if any(path.startswith(os.path.join(model.root, r) + os.sep) for r in roots):
                out.add(os.path.relpath(path, model.root))


def write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def find_resource_include():
    found = sorted(glob.glob("/usr/lib/llvm-*/lib/clang/*/include"))
    return ["-isystem", found[-1]] if found else []


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--table", required=True)
    parser.add_argument("--root", required=True, help="source root (the headers' include root)")
    parser.add_argument("--out", required=True, help="output folder")
    parser.add_argument("--units", type=int, default=4)
    parser.add_argument("--depfile")
    parser.add_argument("--manifests", help="folder of the base modules' class manifests (default: --out)")
    parser.add_argument("--stores", help="what the engine's functions keep of their arguments (object_stores.py)")
    args = parser.parse_args()

    root = os.path.abspath(args.root)
    with open(args.table, encoding="utf-8") as f:
        table = json.load(f)
    name = table["output_name"]
    umbrella = "".join('#include "%s"\n' % h for h in table["headers"] + table.get("extra_includes", []))
    os.chdir(root)  # the parse reports included files relative to the include root
    index = ci.Index.create()
    tu = index.parse("%s_umbrella.cpp" % name,
                     args=["-x", "c++", "-std=c++17", "-I" + root] + find_resource_include() +
                     ["-isystem" + d for d in table.get("system_include_dirs", [])],
                     unsaved_files=[("%s_umbrella.cpp" % name, umbrella)],
                     options=ci.TranslationUnit.PARSE_SKIP_FUNCTION_BODIES)
    errors = [d for d in tu.diagnostics if d.severity >= ci.Diagnostic.Error]
    if errors:
        for d in errors:
            print("bindings: %s" % d, file=sys.stderr)
        sys.exit(1)

    model = Model(table, root, tu)
    foreign, foreign_hand_written, foreign_non_null, foreign_domains, foreign_ownership = load_manifests(
        table, os.path.abspath(args.manifests or args.out))
    stores = None
    if args.stores:
        with open(args.stores, encoding="utf-8") as f:
            stores = json.load(f)
    binder = Binder(model, foreign, foreign_hand_written, foreign_non_null, foreign_domains, foreign_ownership,
                    stores)

    # Base classes first; otherwise in header order.
    ordered, placed = [], set()

    def place(cls):
        if cls in placed:
            return
        parent = binder.js_parent(binder.bound[cls])
        if parent is not None and qualified_name(parent) in binder.bound:
            place(qualified_name(parent))
        placed.add(cls)
        ordered.append(cls)

    for cls in binder.bound:
        place(cls)

    bound_sigs, entries = {}, []
    for cls in ordered:
        cursor = binder.bound[cls]
        parent, methods, statics = binder.bind_class(cls, cursor, bound_sigs)
        bound_sigs[cls] = methods
        plain = cls in binder.plain_classes
        concrete = (not plain and not cursor.is_abstract_record() and
                    (has_public_default_constructor(cursor) or cls in binder.constructor_arguments))
        entries.append({"cls": cls, "cursor": cursor, "parent": qualified_name(parent) if parent else None,
                        "methods": methods, "statics": statics, "plain": plain, "concrete": concrete})
    if binder.unclassified:
        # Every object the engine keeps is held (retained) by it, or the
        # method is the engine's own: a new setter that keeps a raw pointer
        # fails the build here instead of a game at run time.
        for method, argument, problem in sorted(set(binder.unclassified)):
            print("bindings: %s: argument %s is %s" % (method, argument, problem), file=sys.stderr)
        sys.exit("bindings: %d object arguments the engine keeps are not classified in object_parameters of %s "
                 "(holds, borrows or internal)" % (len(set(binder.unclassified)), os.path.basename(args.table)))

    # Units balanced by the number of bindings, deterministically.
    units = [[] for _ in range(args.units)]
    weights = [0] * args.units
    for entry in entries:
        i = weights.index(min(weights))
        units[i].append(entry)
        weights[i] += 2 + sum(len(s) for s in entry["methods"].values()) + \
            sum(len(s) for s in entry["statics"].values())

    os.makedirs(args.out, exist_ok=True)
    banner = ("// Generated by tools/bindings/generate_bindings.py from tools/bindings/%s: do not edit.\n"
              % os.path.basename(args.table))
    reg = table["register_function"]
    ns = table["script_namespace"]
    native_defaults = table.get("native_defaults", {})
    # (method, binding) of every binding the host must know as the engine's
    # own step; one method may have several (classes of other modules'
    # bases bind their own copies).
    default_bindings = []
    for entry in entries:
        for js_name, sigs in sorted(entry["methods"].items()):
            for sig in sigs:
                key = "%s::%s" % (sig["declarer"], sig["name"])
                method = None
                if key in native_defaults and key.startswith(entry["cls"] + "::"):
                    method = native_defaults[key]
                elif js_name in binder.lifecycle:
                    method = js_name
                pair = (method, binder.binding_name(entry["cls"], js_name))
                if method is not None and pair not in default_bindings:
                    default_bindings.append(pair)
    default_bindings.sort()

    write_if_changed(os.path.join(args.out, name + ".hpp"), banner + (
        "// The script classes of the engine module, registered on `%s`.\n"
        "#pragma once\n\n#include <jsapi.h>\n\n"
        "void %s(JSContext* cx, JS::HandleObject global);\n") % (ns, reg))

    class_header = [banner, "#pragma once\n\n",
                    '#include "lark/scripting/js-bindings/manual/JSBGeneratedSupport.h"\n\n']
    for entry in entries:
        class_header.append("extern const JSBGeneratedClass %s_class_%s;\n" % (name, entry["cls"].split("::")[-1]))
    for i, _ in enumerate(default_bindings):
        class_header.append("extern const JSNative %s_default_%d;\n" % (name, i))
    write_if_changed(os.path.join(args.out, name + "_classes.hpp"), "".join(class_header))

    index_of = {entry["cls"]: i for i, entry in enumerate(entries)}
    for u, unit in enumerate(units):
        write_if_changed(os.path.join(args.out, "%s_%d.cpp" % (name, u)),
                         unit_source(binder, model, unit, index_of, banner, name, default_bindings))

    registration = [banner, '#include "%s.hpp"\n\n#include "%s_classes.hpp"\n\n' % (name, name),
                    "namespace {\n\n// Base classes first.\nconst JSBGeneratedClass* const kClasses[] = {\n"]
    for entry in entries:
        registration.append("    &%s_class_%s,\n" % (name, entry["cls"].split("::")[-1]))
    registration.append("};\n\n}  // namespace\n\n")
    registration.append("void %s(JSContext* cx, JS::HandleObject global) {\n" % reg)
    if default_bindings:
        registration.append("    const JSBNativeDefault nativeDefaults[] = {\n")
        for i, (method, _) in enumerate(default_bindings):
            registration.append('        {"%s", %s_default_%d},\n' % (method, name, i))
        registration.append(
            "    };\n"
            '    jsbg_register_module(cx, global, "%s", kClasses, static_cast<int>(std::size(kClasses)), '
            "nativeDefaults,\n"
            "                         static_cast<int>(std::size(nativeDefaults)));\n}\n" % ns)
    else:
        registration.append(
            '    jsbg_register_module(cx, global, "%s", kClasses, static_cast<int>(std::size(kClasses)), nullptr, 0);\n'
            "}\n" % ns)
    write_if_changed(os.path.join(args.out, name + "_register.cpp"), "".join(registration))

    write_if_changed(os.path.join(args.out, name + "_classes.json"), class_manifest(binder, entries, table))
    write_if_changed(os.path.join(args.out, name + "_report.txt"), report(binder, entries, table))
    write_if_changed(os.path.join(args.out, name + "_api.md"), api_reference(binder, entries, table, args.table))

    if args.depfile:
        deps = {os.path.abspath(inc.include.name) for inc in tu.get_includes()}
        deps = sorted(d for d in deps if d.startswith(root + os.sep))
        target = os.path.join(os.path.abspath(args.out), name + "_register.cpp")
        with open(args.depfile, "w", encoding="utf-8") as f:
            f.write("%s: \\\n  %s\n" % (target, " \\\n  ".join(d.replace(" ", "\\ ") for d in deps)))


def has_public_default_constructor(cursor):
    constructors = [c for c in cursor.get_children() if c.kind == K.CONSTRUCTOR]
    if not constructors:
        return True
    for c in constructors:
        if c.access_specifier == ci.AccessSpecifier.PUBLIC and not has_tokens(c, "=", "delete") and \
                all(has_default(p) for p in c.get_arguments()):
            return True
    return False


def enum_constant(qualified):
    """The name of a unit's description of an enumeration's values."""
    return "kValuesOf_" + qualified.replace("::", "_")


def enum_definitions(binder):
    """The descriptions of the enumerations the unit's bindings check."""
    out = []
    for qualified in sorted(binder.unit_enums):
        values, flags = binder.enum_values[qualified]
        constant = enum_constant(qualified)
        out.append("constexpr int %s_list[] = {%s};\n" % (constant, ", ".join(str(v) for v in values)))
        out.append('constexpr JSBEnumValues %s = {"%s", %s_list, %d, %s};\n'
                   % (constant, qualified, constant, len(values), "true" if flags else "false"))
    return "".join(out) + ("\n" if out else "")


def unit_source(binder, model, unit, index_of, banner, name, exported):
    headers = set()
    body = []
    tables = []
    binder.unit_enums = set()
    for entry in unit:
        cls, short = entry["cls"], entry["cls"].split("::")[-1]
        headers.add(model.file_of(entry["cursor"]))
        binding = binder.prefix + short
        if entry["concrete"] and cls in binder.constructor_arguments:
            constructors, types = binder.argument_constructor(cls, entry["cursor"])
            type_headers(model, types, headers, binder.include_roots)
            body.append(constructors)
        elif entry["concrete"]:
            body.append('JSBG_CONSTRUCTORS(%s, %s, "%s")' % (binding, cls, cls))
        else:
            body.append('JSBG_NO_CONSTRUCTOR(%s, "%s.%s")' % (binding, binder.namespace, binder.script_name(cls)))
        method_specs, static_specs = [], []
        if entry["concrete"]:
            method_specs.append('    JS_FN("ctor", %s_ctor, 0, kProp),' % binding)
        for table_name, specs in ((entry["methods"], method_specs), (entry["statics"], static_specs)):
            for js_name in sorted(table_name):
                sigs = table_name[js_name]
                # A static sharing an instance method's name gets a function
                # name of its own.
                suffix = "_static" if table_name is entry["statics"] and js_name in entry["methods"] else ""
                natives = [s for s in sigs if "native" in s]
                if natives:
                    # A hand-written native: declared by its own header.
                    headers.add(natives[0]["header"])
                    specs.append('    JS_FN("%s", %s, %d, kProp),' % (js_name, natives[0]["native"],
                                                                       natives[0]["required"]))
                    continue
                for sig in sigs:
                    type_headers(model, sig["types"], headers, binder.include_roots)
                    declarer = model.classes.get(sig["declarer"])
                    if declarer is not None:
                        headers.add(model.file_of(declarer))
                body.append(binder.function_body(cls, js_name, sigs, entry["plain"], suffix))
                nargs = min(s["required"] for s in sigs)
                specs.append('    JS_FN("%s", %s, %d, kProp),' %
                             (js_name, binder.binding_name(cls, js_name, suffix), nargs))
        tables.append("const JSFunctionSpec k%sMethods[] = {\n%s\n    JS_FS_END};" % (short, "\n".join(method_specs))
                      if method_specs else "const JSFunctionSpec k%sMethods[] = {JS_FS_END};" % short)
        tables.append("const JSFunctionSpec k%sStatics[] = {\n%s\n    JS_FS_END};" % (short, "\n".join(static_specs))
                      if static_specs else "const JSFunctionSpec k%sStatics[] = {JS_FS_END};" % short)
    headers.update(binder.conversion_headers)
    out = [banner, '#include "%s_classes.hpp"\n\n' % name]
    out.append('#include "lark/scripting/js-bindings/manual/ScriptingCore.h"\n')
    for h in sorted(headers):
        out.append('#include "%s"\n' % h)
    # Not permanent: the hand-written registrations that run after this
    # module replace some of these functions with their own attributes.
    out.append("\nnamespace {\n\nconstexpr unsigned kProp = JSPROP_ENUMERATE;\n\n")
    out.append(enum_definitions(binder))
    out.append("\n\n".join(body))
    out.append("\n\n")
    out.append("\n".join(tables))
    out.append("\n\n}  // namespace\n\n")
    # The engine's own bindings of the methods a script may override, for
    # the registration to name.
    for i, (_, binding) in enumerate(exported):
        if any(binding.startswith(binder.prefix + e["cls"].split("::")[-1] + "_") for e in unit):
            out.append("extern const JSNative %s_default_%d = %s;\n" % (name, i, binding))
    for entry in unit:
        cls, short = entry["cls"], entry["cls"].split("::")[-1]
        binding = binder.prefix + short
        # A parent of this module by index; one of a base module by the
        # type name its registration entered.
        parent = index_of.get(entry["parent"], -1) if entry["parent"] else -1
        foreign_parent = '"%s"' % entry["parent"] if entry["parent"] and parent < 0 else "nullptr"
        out.append('const JSBGeneratedClass %s_class_%s = {"%s", "%s", %s, %s, k%sMethods, k%sStatics, %s, %d, %s};\n'
                   % (name, short, binder.script_name(cls), cls, "false" if entry["plain"] else "true",
                      "%s_constructor" % binding, short, short,
                      "true" if entry["concrete"] else "false", parent, foreign_parent))
    return "".join(out)


def callback_spelling(t):
    """A parameter's type as the reference shows it: a named callback type
    with the function type behind it, so that a script sees what its
    function is called with."""
    shown = t.spelling
    canonical = t.get_canonical().spelling
    called = re.search(r"std::function<(.*?) \((.*)\)>", canonical)
    if called and "std::function<" not in shown:
        shown += " (called with (%s), returning %s)" % (called.group(2), called.group(1))
    return shown


def value_result_note(t):
    """What the reference says of a result that is a value map or list:
    scripts receive a map as an Array with named properties."""
    canonical = t.get_canonical().spelling
    if re.match(r"(const )?std::unordered_map<.*, lark::Value", canonical):
        return " -> value map (an Array with named properties)"
    if re.match(r"(const )?std::vector<lark::Value", canonical):
        return " -> value list (its maps are Arrays with named properties)"
    if re.match(r"(const )?lark::Value( &)?$", canonical):
        return " -> value (a map arrives as an Array with named properties)"
    return ""


def api_reference(binder, entries, table, table_path):
    """The script API of the module as a Markdown page: each class on its
    namespace with its functions, their declared argument counts (the
    function's `length`: the fewest arguments any overload takes) and the
    C++ methods they call."""
    ns = table["script_namespace"]
    lines = ["# Script API: module `%s` (`%s`)" % (table["module"], ns), "",
             "Generated by tools/bindings/generate_bindings.py from tools/bindings/%s; do not edit "
             "(`tools/bindings/script_api.py --write` writes it again; the test command checks it is current)."
             % os.path.basename(table_path), "",
             "Classes in registration order, base classes first. *args* is the declared argument count "
             "(the script function's `length`); where overloads take other counts they are listed.", ""]
    for e in entries:
        script = "%s.%s" % (ns, binder.script_name(e["cls"]))
        lines.append("## `%s`" % script)
        lines.append("")
        facts = ["native `%s`" % e["cls"]]
        if e["parent"] in binder.foreign:
            parent = binder.foreign[e["parent"]]
            facts.append("extends `%s.%s` (module `%s`)" % (parent["namespace"], parent["script"], parent["namespace"]))
        elif e["parent"]:
            facts.append("extends `%s.%s`" % (ns, binder.script_name(e["parent"])))
        facts.append("constructible with `new`" if e["concrete"] else "no constructor (`new` raises a TypeError)")
        if e["plain"]:
            facts.append("not reference counted")
        lines.append("; ".join(facts) + ".")
        lines.append("")
        if e["cls"] in table.get("class_notes", {}):
            lines += [table["class_notes"][e["cls"]], ""]
        rows = []
        for kind, table_of in (("method", e["methods"]), ("static", e["statics"])):
            for js_name in sorted(table_of):
                sigs = table_of[js_name]
                declared = min(s["required"] for s in sigs)
                # A hand-written native standing in takes its declared count.
                counts = sorted({c for s in sigs for c in (
                    [s["required"]] if "native" in s else range(s["required"], len(s["params"]) + 1))})
                shown = str(declared) if counts == [declared] else "%d (%s)" % (
                    declared, ", ".join(str(c) for c in counts))
                natives = "<br>".join("`%s::%s`%s%s" % (s["declarer"], s["text"], ": " + s["form"] if s.get("form") else "",
                                                         domain_note(s))
                                      for s in sigs)
                rows.append("| `%s` | %s | %s | %s |" % (js_name, kind, shown, natives))
        # Functions a hand-written binding installs instead: the forms
        # scripts really call.
        for js_name, spec in sorted(binder.hand_written.get(e["cls"], {}).items()):
            kind = "static" if spec.get("static") else "method"
            rows.append("| `%s` | %s, hand-written%s | %d | %s |" % (
                js_name, kind, ", every derived class" if spec.get("inherited") else "", spec.get("args", 0),
                spec["form"]))
        if e["concrete"]:
            # What every constructible class gets from its registration: the
            # native half of a script subclass's construction, and `extend`.
            rows.append("| `ctor` | method | 0 | `ctor()`: makes the native object and binds it to `this`; a "
                        "script subclass's `ctor` reaches it through `this._super(...)` |")
            rows.append("| `extend` | static | 1 | `extend(props: object) -> class`: a script subclass "
                        "(`lk.Class.extend`); its constructor runs `ctor` with the arguments of `new` |")
        if rows:
            lines += ["| function | kind | args | calls |", "|---|---|---|---|"] + rows
        else:
            lines.append("No functions of its own.")
        lines.append("")
    enums = enumerations(entries)
    if enums:
        lines += ["## Enumerations", "", "The numbers scripts pass and receive for the enumerated arguments and "
                  "results above.", ""]
        for qualified, values in enums:
            named = ", ".join("%s %d" % v for v in values)
            # An enumeration without enumerators takes any value of its type.
            lines.append("- `%s`: %s" % (qualified, named or "any integer (no named values)"))
        lines.append("")
    return "\n".join(lines)


def domain_note(sig):
    """What the reference says of the arguments a binding checks before the
    engine uses them ("argument 1 is a size: finite, not negative")."""
    notes = []
    for i, kind in sorted(sig.get("domains", {}).items()):
        text = ARGUMENT_DOMAINS[domain_kind(kind)][2]
        if domain_kind(kind) == "length":
            text = text % (int(kind.split(":")[1]) + 1)
        elif ":" in kind:
            text += ", at most %s" % kind.split(":", 1)[1]
        notes.append("argument %d is %s" % (i + 1, text))
    notes += ["argument %d is %s" % (i + 1, ARGUMENT_DOMAINS["non_null"][2]) for i in sorted(sig.get("non_null", ()))]
    for i, rule in sorted(sig.get("ownership", {}).items()):
        text = OBJECT_PARAMETER_KINDS[ownership_kind(rule)]
        if ":" in rule:
            text += " (%s)" % rule.split(":", 1)[1].strip()
        notes.append("argument %d is %s" % (i + 1, text))
    return " (%s)" % "; ".join(notes) if notes else ""


def enumerations(entries):
    """[(qualified name, [(enumerator, value)])] of every enumeration the
    bound functions take or give, by name."""
    found = {}
    for e in entries:
        for table_of in (e["methods"], e["statics"]):
            for sigs in table_of.values():
                for sig in sigs:
                    for t in sig["types"]:
                        while t.kind in (T.LVALUEREFERENCE, T.RVALUEREFERENCE, T.POINTER):
                            t = t.get_pointee()
                        c = t.get_canonical()
                        if c.kind != T.ENUM:
                            continue
                        decl = c.get_declaration()
                        found.setdefault(qualified_name(decl), [
                            (child.spelling, child.enum_value) for child in decl.get_children()
                            if child.kind == K.ENUM_CONSTANT_DECL])
    return sorted(found.items())


def class_manifest(binder, entries, table):
    """The module's classes for the modules registered after it and for
    the tests: script name and namespace, parent (the nearest bound base,
    here or in a base module), every public C++ base in search order, the
    bound methods with their signature keys, the static functions, whether
    the class can be made with `new` and whether it is a node."""
    classes = {}
    for e in entries:
        bases = [qualified_name(b) for b in binder.ancestors(e["cursor"])]
        classes[e["cls"]] = {
            "namespace": table["script_namespace"],
            "script": binder.script_name(e["cls"]),
            "parent": e["parent"],
            "bases": bases,
            "node": "lark::Node" in bases or e["cls"] == "lark::Node",
            "concrete": e["concrete"],
            "plain": e["plain"],
            "methods": {js: [list(s["key"]) for s in sigs] for js, sigs in sorted(e["methods"].items())},
            "statics": sorted(e["statics"]),
        }
    inherited = {owner: dict(sorted(functions.items()))
                 for owner, functions in sorted(binder.inherited_hand_written.items())}
    return json.dumps({"module": table["module"], "namespace": table["script_namespace"], "classes": classes,
                       "inherited_hand_written": inherited,
                       "non_null_arguments": dict(sorted(binder.non_null_arguments.items())),
                       "argument_domains": dict(sorted(binder.argument_domains.items())),
                       "object_parameters": dict(sorted(binder.object_parameters.items()))},
                      indent=1, sort_keys=True) + "\n"


def report(binder, entries, table):
    lines = ["Script bindings of module '%s' (namespace %s, registration %s)" %
             (table["module"], table["script_namespace"], table["register_function"]), ""]
    total = sum(len(e["methods"]) + len(e["statics"]) for e in entries)
    lines.append("Bound classes: %d, bound functions: %d" % (len(entries), total))
    for e in entries:
        renamed = binder.script_name(e["cls"])
        renamed = " as %s" % renamed if renamed != e["cls"].split("::")[-1] else ""
        lines.append("  %s%s%s: %d methods, %d static functions%s" % (
            e["cls"], renamed, " (plain)" if e["plain"] else "", len(e["methods"]), len(e["statics"]),
            "" if e["concrete"] else ", no constructor"))
    lines += ["", "Excluded classes (table):"]
    for cls, reason in sorted(binder.excluded_classes.items()):
        lines.append("  %s: %s" % (cls, reason))
    lines += ["", "Excluded methods (table):"]
    for key, reason in sorted(binder.excluded_methods.items()):
        lines.append("  %s: %s" % (key, reason))
    lines += ["", "Classes not bound: not derived from lark::Ref and not listed as plain classes "
              "(records convert as plain objects; the rest are native helpers):"]
    for cls in sorted(binder.unbound_plain):
        lines.append("  %s" % cls)
    lines += ["", "Functions left to hand-written bindings (the class's own, or one of a base that holds on every "
              "derived class):"]
    for cls, js_name, owner in sorted(set(binder.replaced)):
        lines.append("  %s::%s: hand-written on %s" % (cls, js_name, owner))
    lines += ["", "Methods skipped (no conversion for an argument or the result):"]
    for cls, method, reason in sorted(set(binder.skipped)):
        lines.append("  %s::%s: %s" % (cls, method, reason))
    return "\n".join(lines) + "\n"


if __name__ == "__main__":
    main()
