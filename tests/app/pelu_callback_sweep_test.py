#!/usr/bin/env python3
"""No callback crashes pelu: every function a script hands the engine and
every engine hook a script can override, each given a callback that does
the worst a game could do from inside it, is called and survived.

Usage:
  pelu_callback_sweep_test.py PELU WORK_DIR --behaviour B [--shard K --shards N]
      the sites of shard K of N, with callbacks of behaviour B;
  pelu_callback_sweep_test.py PELU WORK_DIR --behaviour B --only lk.Node.enumerateChildren
      one site (as the run names it), to find what crashes;
  pelu_callback_sweep_test.py PELU WORK_DIR --list
      prints the sites.

The sites come from the script API reference (docs/script-api/*.md, which
the bindings generator writes from its tables and the hand-written forms
file, and which the test command keeps current): every function whose
native signature takes a callback (std::function or a callback type) or
whose hand-written form takes a `function`, and every script hook (listener
properties, delegates, data sources, script draws); and the overridable
methods the bindings give defaults for (tools/bindings/lark_core.json:
onEnter, onExit, cleanup and the transitions of every node class, update of
nodes, actions and components, a component's onAdd and onRemove), in each
class scripts reach.

The behaviours (pelu_callback_sweep.js does the work):
  remove   removes its target, the target's parent and the running scene
           from the tree, drops them and collects garbage;
  replace  registers another callback (or none) in its own place, then throws;
  reenter  calls back into what is calling it: the same registration again,
           the action manager's step, a nested event dispatch;
  end      ends the singleton it belongs to (a class's destroyInstance or
           end) and gives the director a new action manager, scheduler and
           event dispatcher, then takes the old ones back.

A run fails on a sanitizer report, a signal, a run that did not reach its
end line, a call the script time limit had to stop, an error placed
nowhere, or fewer sites whose callback was called than the floor below.
"""
import argparse
import glob
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report  # noqa: E402
from pelu_sweep_test import crash_report, run_sweep_game  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SWEEP_JS = os.path.join(HERE, "pelu_callback_sweep.js")
BEHAVIOURS = ("remove", "replace", "reenter", "end")
RUN_TIMEOUT = 500
# Sites whose callback the sweep's driving reaches, at least, in a whole
# run of one behaviour (all shards): fewer means the driving stopped
# reaching callbacks, and the sweep would pass without testing them.
CALLED_FLOOR = 850

# Native parameter types as the script values the sweep passes.
CALLBACK_MARKS = ("std::function<", "(called with (")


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


def native_forms(calls):
    """The argument kinds of each native signature in a row that takes a callback."""
    forms = []
    for signature in calls.split("<br>"):
        signature = signature.strip().strip("`")
        if not any(mark in signature for mark in CALLBACK_MARKS):
            continue
        opened = signature.find("(")
        if opened < 0:
            continue
        inside = signature[opened + 1:]
        depth, end = 1, 0
        for end, ch in enumerate(inside):
            depth += ch == "("
            depth -= ch == ")"
            if depth == 0:
                break
        params = split_top(inside[:end])
        kinds = [native_kind(p) for p in params]
        if "callback" in kinds:
            forms.append(kinds)
    return forms


def script_forms(calls):
    """The required argument kinds of each hand-written form that takes a function."""
    forms = []
    for form in calls.split("<br>"):
        match = re.match(r"`?\w+\(([^)]*)\)", form.strip())
        if not match or "function" not in match.group(1):
            continue
        required = match.group(1).split("[")[0]
        kinds = []
        for param in split_top(required):
            if ":" in param:
                name, text = param.split(":", 1)
                kinds.append(script_kind(name, text))
        optional = match.group(1)[len(required):]
        if "callback" not in kinds and "function" in optional:
            # An optional callback (saveToFile's): passed in its place.
            for param in split_top(optional.replace("[", "").replace("]", "")):
                if ":" in param:
                    name, text = param.split(":", 1)
                    kinds.append(script_kind(name, text.split("=")[0]))
                    if kinds[-1] == "callback":
                        break
        if "callback" in kinds:
            forms.append(kinds)
    return forms


def load_sites(root):
    """Every site: {label, owner, name, how, forms, on} from the reference pages."""
    sites, seen = [], set()
    for page in sorted(glob.glob(os.path.join(root, "docs", "script-api", "*.md"))):
        owner = None
        with open(page, encoding="utf-8") as f:
            for line in f:
                heading = re.match(r"^## `([\w.]+)`", line)
                if heading:
                    owner = heading.group(1)
                    continue
                if owner is None or not line.startswith("| `"):
                    continue
                cells = [c.strip() for c in line.strip().strip("|").split("|")]
                if len(cells) < 4:
                    continue
                name, kind, calls = cells[0].strip("`"), cells[1], "|".join(cells[3:])
                label = "%s.%s" % (owner, name)
                if kind == "script hook":
                    on = "delegate" if re.search(r"On the (delegate|data source)", calls) else "object"
                    entry = {"label": label, "owner": owner, "name": name, "how": "hook", "on": on}
                elif kind.startswith(("method", "static", "function")):
                    forms = native_forms(calls) + script_forms(calls)
                    if not forms:
                        continue
                    how = "static" if kind.startswith("static") else (
                        "function" if kind.startswith("function") else "method")
                    entry = {"label": label, "owner": owner, "name": name, "how": how, "forms": forms}
                else:
                    continue
                if label not in seen:
                    seen.add(label)
                    sites.append(entry)
    with open(os.path.join(root, "tools", "bindings", "lark_core.json"), encoding="utf-8") as f:
        defaults = json.load(f)["native_defaults"]
    overridable = {}
    for native, method in defaults.items():
        base = native.split("::")[-2]
        overridable.setdefault(base, []).append(method)
    # A node's update is its scheduled per-frame update.
    overridable.setdefault("Node", []).append("update")
    return sites, overridable


def pelu_run(pelu, work, config):
    return run_sweep_game(pelu, work, SWEEP_JS, config, RUN_TIMEOUT, ("detect_leaks=0",))


def tagged(out, tag):
    prefix = "CBSWEEP " + tag
    return [line[len(prefix):].strip() for line in out.splitlines() if line.startswith(prefix)]


def check_run(name, status, out):
    sites = tagged(out, "SITE ")
    last = sites[-1] if sites else "(none)"
    crash = crash_report(out)
    check(not crash, "%s: a sanitizer report at the site %s:\n%s" % (name, last, crash))
    check(status == 0 or crash, "%s: pelu ended with status %s at the site %s; the output ends:\n%s"
          % (name, status, last, out[-2000:]))
    check(status != 0 or tagged(out, "DONE "), "%s: the run ended without its end line at the site %s:\n%s"
          % (name, last, out[-2000:]))
    for stopped in tagged(out, "STOPPED "):
        check(False, "%s: the site %s ran past the script time limit" % (name, stopped))
    check("<no file>" not in out, "%s: an error was placed nowhere:\n%s" % (name, out[-2000:]))
    done = tagged(out, "DONE ")
    return int(done[0].split()[0]) if done else 0, int(done[0].split()[2]) if done else 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--behaviour", choices=BEHAVIOURS)
    parser.add_argument("--shard", type=int, default=0)
    parser.add_argument("--shards", type=int, default=1)
    parser.add_argument("--only")
    parser.add_argument("--list", action="store_true")
    args = parser.parse_args()
    args.pelu = os.path.abspath(args.pelu)
    sites, overridable = load_sites(ROOT)
    if args.list:
        for site in sites:
            print(site["label"], site["how"], site.get("forms", site.get("on")))
        print("overridable:", overridable)
        return 0
    config = {"sites": sites, "overridable": overridable, "behaviour": args.behaviour, "shard": args.shard,
              "shards": args.shards, "only": args.only}
    status, out = pelu_run(args.pelu, args.work, config)
    name = "%s, shard %d of %d" % (args.behaviour, args.shard, args.shards)
    swept, called = check_run(name, status, out)
    if args.only is None and args.shards == 1:
        check(called >= CALLED_FLOOR, "%s: only %d sites had their callback called (floor %d)"
              % (name, called, CALLED_FLOOR))
    return report("ok: %s: %d sites, %d called back" % (name, swept, called))


if __name__ == "__main__":
    sys.exit(main())
