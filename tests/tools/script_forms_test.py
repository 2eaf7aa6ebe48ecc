#!/usr/bin/env python3
"""The forms file of the hand-written script functions is read strictly:
faults are refused with their line, a native no binding source has is
named, and the forms land on the generated page of their class (in place of
a generated row of the same name, or added to it for `generated`).

Usage: script_forms_test.py TOOLS_BINDINGS_DIR"""
import sys

sys.path.insert(0, sys.argv[1])

import script_forms  # noqa: E402

failures = []


def refused(text, words):
    try:
        script_forms.parse(text)
    except script_forms.FormsError as e:
        if not all(w in str(e) for w in words):
            failures.append("refused without naming %s: %s" % (words, e))
        return
    failures.append("accepted: %r" % text)


# (text, words the refusal names)
FAULTS = [
    ("== lk.A\nmethod f js_f\n", ["f", "no form"]),
    ("== lk.A\nmethod f\n  () -> undefined\n", ["names no native"]),
    ("== lk.A\nsometimes f js_f\n  ()\n", ["expected KIND"]),
    ("method f js_f\n  ()\n", ["before the first owner"]),
    ("== lk.A\n  ()\n", ["outside an entry"]),
    ("== lk.A\n== lk.A\n", ["lk.A", "twice"]),
    ("== lk.A\nmethod f js_f\n  ()\nmethod f js_g\n  ()\n", ["f", "twice"]),
]
for text, words in FAULTS:
    refused(text, words)

owners = script_forms.parse("""== lk.A
> About A.
method f js_f
  (x: number) -> undefined
  A note.
method g generated
  (callback: function(index: number))
static h script
  () -> lk.A
""")
stale = script_forms.stale_natives(owners, {"a.cpp": "JS_FN(\"f\", js_other, 1, 0)"})
if [line for line, _ in stale] != [3]:
    failures.append("a native no source has is not named: %s" % stale)
if script_forms.stale_natives(owners, {"a.cpp": "JS_FN(\"f\", js_f, 1, 0)"}):
    failures.append("a native the sources have is called stale")

PAGE = """# page

## `lk.A`

native `A`; constructible with `new`.

| function | kind | args | calls |
|---|---|---|---|
| `f` | method | 0 | `A::f()` |
| `g` | method | 1 | `A::g(std::function<void (int)>)` |
| `k` | method | 0 | `A::k()` |

## `lk.B`

native `B`.

No functions of its own.
"""
merged, placed = script_forms.merge_module_page(PAGE, owners, {"js_f": "1"})
rows = [line for line in merged.splitlines() if line.startswith("| `")]
expected = ["| `g` | method | 1 | `A::g(std::function<void (int)>)`<br>`g(callback: function(index: number))` |",
            "| `k` | method | 0 | `A::k()` |",
            "| `f` | method, hand-written | 1 | `f(x: number) -> undefined`<br>A note. |",
            "| `h` | static, boot script | - | `h() -> lk.A` |"]
if rows != expected or placed != {"lk.A"} or "About A." not in merged or "## `lk.B`" not in merged:
    failures.append("merged page:\n" + merged)
# Owner text: paragraphs joined, tables and lists kept line by line.
texts = script_forms.parse("""== lk.C
> One
> paragraph.
>
> | a | b |
> |---|---|
>
> - an item
> - another
""")
if script_forms.owner_text(texts[0]) != ["One paragraph.", "", "| a | b |", "|---|---|", "", "- an item",
                                        "- another", ""]:
    failures.append("owner text: %s" % script_forms.owner_text(texts[0]))

try:
    script_forms.merge_module_page(PAGE.replace("| `g` |", "| `q` |"), owners, {})
    failures.append("a generated entry without its row is accepted")
except script_forms.FormsError as e:
    if "g" not in str(e):
        failures.append("a generated entry without its row is refused without its name: %s" % e)

if failures:
    print("\n".join(failures))
    sys.exit(1)
print("the forms file is read strictly and merged onto the pages")
