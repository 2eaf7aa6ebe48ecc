#!/usr/bin/env python3
"""What the engine keeps of an object argument is found in its sources, and
the bindings generator refuses a kept one its table does not account for.

Usage: object_stores_test.py OBJECT_STORES GENERATOR

A small source tree of its own: a class whose setters keep an argument raw,
through a retaining helper template, in a container, in a stored lambda, in
an override, through a creator that hands a member function's address to a
template; and whose other methods only hold it for the call (a local hold,
a local list, a lambda called at once, a qualified call of a base method
that keeps nothing). Checks the facts found for each, then the generation:
refused with no table entries (naming each kept argument), refused with a
raw store listed as held, and written with a full table, the engine's own
plumbing refused from script."""
import json
import os
import subprocess
import sys
import tempfile

stores_tool, generator = sys.argv[1:3]

HEADER = """#pragma once
#include <functional>
#include <vector>
namespace lark {
class Ref {
public:
    virtual ~Ref() {}
    void retain() { ++_count; }
    void release() { --_count; }
private:
    int _count = 1;
};
template <typename T>
void assignRetained(T*& field, T* value) {
    if (value != nullptr) value->retain();
    if (field != nullptr) field->release();
    field = value;
}
template <typename T, typename Base, typename... Args>
T* make(bool (Base::*init)(Args...), Args... args) {
    T* made = new T();
    (made->*init)(args...);
    return made;
}
class Hold {
public:
    explicit Hold(Ref* object) : _object(object) { _object->retain(); }
    ~Hold() { _object->release(); }
private:
    Ref* _object;
};
class Item : public Ref {};
class Toy : public Ref {
public:
    static Toy* create(Item* item);
    bool initWithItem(Item* item);
    void setRaw(Item* item);
    void setHeld(Item* item);
    void addItem(Item* item);
    void inspect(Item* item);
    void later(Item* item);
    void soon(Item* item);
    virtual void adopt(Item* item);
private:
    Item* _raw = nullptr;
    Item* _held = nullptr;
    std::vector<Item*> _items;
    std::function<void()> _later;
};
class Keeper : public Toy {
public:
    void adopt(Item* item) override;
    void adoptAsToy(Item* item);
private:
    Item* _kept = nullptr;
};
}  // namespace lark
"""

SOURCE = """#include "lark/toy/Toy.h"
namespace lark {
Toy* Toy::create(Item* item) { return make<Toy>(&Toy::initWithItem, item); }
bool Toy::initWithItem(Item* item) { setHeld(item); return true; }
void Toy::setRaw(Item* item) { _raw = item; }
void Toy::setHeld(Item* item) { assignRetained(_held, item); }
void Toy::addItem(Item* item) { item->retain(); _items.push_back(item); }
void Toy::inspect(Item* item) {
    Hold hold(item);
    std::vector<Item*> local;
    local.push_back(item);
}
void Toy::later(Item* item) { _later = [item]() { (void)item; }; }
void Toy::soon(Item* item) {
    auto call = [item]() { return item != nullptr; };
    call();
}
void Toy::adopt(Item*) {}
void Keeper::adopt(Item* item) { _kept = item; }
void Keeper::adoptAsToy(Item* item) { Toy::adopt(item); }
}  // namespace lark
"""

# name -> (kept, retained) of argument 0; None: not kept.
EXPECTED = {
    "lark::Toy::create": (True, True),
    "lark::Toy::initWithItem": (True, True),
    "lark::Toy::setRaw": (True, False),
    "lark::Toy::setHeld": (True, True),
    "lark::Toy::addItem": (True, True),
    "lark::Toy::inspect": None,
    "lark::Toy::later": (True, False),
    "lark::Toy::soon": None,
    "lark::Toy::adopt": (True, False),  # an override keeps it
    "lark::Keeper::adopt": (True, False),
    "lark::Keeper::adoptAsToy": None,  # calls Toy's own, which keeps nothing
}

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def table(path, ownership):
    spec = {"module": "toy", "script_namespace": "toy", "binding_prefix": "js_toy_",
            "register_function": "register_all_toy", "output_name": "jsb_toy_auto",
            "headers": ["lark/toy/Toy.h"], "object_parameters": ownership}
    with open(path, "w", encoding="utf-8") as f:
        json.dump(spec, f)
    return path


def generate(root, table_path, out, stores):
    return subprocess.run([sys.executable, "-B", generator, "--table", table_path, "--root", root, "--out", out,
                           "--units", "1", "--stores", stores], capture_output=True, text=True)


with tempfile.TemporaryDirectory() as root:
    os.makedirs(os.path.join(root, "lark", "toy"))
    with open(os.path.join(root, "lark", "toy", "Toy.h"), "w", encoding="utf-8") as f:
        f.write(HEADER)
    with open(os.path.join(root, "lark", "toy", "Toy.cpp"), "w", encoding="utf-8") as f:
        f.write(SOURCE)
    stores = os.path.join(root, "out", "stores.json")
    os.makedirs(os.path.dirname(stores))
    # Its own cache: the shared one must never serve (or keep) a toy tree.
    env = dict(os.environ, LARK_OBJECT_STORES_CACHE=os.path.join(root, "cache"))
    result = subprocess.run([sys.executable, "-B", stores_tool, "--root", root, "--out", stores, "--jobs", "1",
                             "lark/toy"], capture_output=True, text=True, env=env)
    if result.returncode != 0:
        sys.exit("object_stores.py failed: " + result.stderr)
    with open(stores, encoding="utf-8") as f:
        found = {}
        for entry in json.load(f).values():
            kept = entry["stored"].get("0")
            found[entry["name"]] = (True, kept["retained"]) if kept else None
    for name, expected in EXPECTED.items():
        check(found.get(name) == expected, "%s: expected %s, found %s" % (name, expected, found.get(name)))

    out = os.path.join(root, "gen")
    result = generate(root, table(os.path.join(root, "none.json"), {}), out, stores)
    check(result.returncode != 0, "generated with kept arguments unclassified")
    for name in ("lark::Toy::setRaw", "lark::Toy::later", "lark::Toy::addItem", "lark::Toy::create"):
        check("%s: argument item is kept with no entry" % name in result.stderr,
              "the refusal does not name %s: %s" % (name, result.stderr))
    check("lark::Toy::inspect" not in result.stderr and "lark::Toy::soon" not in result.stderr,
          "a method that only holds its argument for the call was refused: " + result.stderr)

    full = {"lark::Toy::create": {"item": "holds"}, "lark::Toy::initWithItem": {"item": "holds"},
            "lark::Toy::setHeld": {"item": "holds"}, "lark::Toy::addItem": {"item": "holds"},
            "lark::Toy::later": {"item": "watches: a test's own"}, "lark::Toy::adopt": {"item": "holds"},
            "lark::Toy::setRaw": {"item": "internal: the toy sets it itself"}}
    result = generate(root, table(os.path.join(root, "raw.json"), full), out, stores)
    check(result.returncode != 0 and "lark::Keeper::adopt: argument item is listed as held but kept without a "
          "retain" in result.stderr, "a raw store listed as held was accepted: " + result.stderr)

    full["lark::Toy::adopt"] = {"item": "internal: the toy adopts it itself"}
    result = generate(root, table(os.path.join(root, "full.json"), full), out, stores)
    check(result.returncode == 0, "a full table was refused: " + result.stderr)
    code = "".join(open(os.path.join(out, n), encoding="utf-8").read() for n in os.listdir(out) if n.endswith(".cpp"))
    check('jsbg_refuse_internal("toy.Toy.setRaw", "the toy sets it itself")' in code,
          "the engine's own setter is not refused from script")
    check("->setHeld(a0)" in code, "a held argument's setter is not called")

    result = generate(root, table(os.path.join(root, "why.json"), {"lark::Toy::setRaw": {"item": "internal"}}), out,
                      stores)
    check(result.returncode != 0 and "without saying why" in result.stderr, "an entry without its reason passed")

for failure in failures:
    print("FAIL: " + failure)
print("%d passed, %d failed" % (0 if failures else 1, len(failures)))
sys.exit(1 if failures else 0)
