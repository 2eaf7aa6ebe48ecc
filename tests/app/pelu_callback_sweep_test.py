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
import json
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from api_pages import CALLBACK_MARKS, Pages, native_kind, script_kind, split_top  # noqa: E402
from pelu_checks import check, failures, report  # noqa: E402
from pelu_sweep_test import crash_report, run_sweep_game  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SWEEP_JS = os.path.join(HERE, "pelu_callback_sweep.js")
BEHAVIOURS = ("remove", "replace", "reenter", "end")
RUN_TIMEOUT = 500
# Every site with the behaviours whose run reaches its callback: a whole
# run of one behaviour fails on a site it no longer reaches, and on a site
# the list does not name.
SITES_LIST = os.path.join(HERE, "pelu_callback_sweep_sites.txt")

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
    """Every site: {label, owner, name, how, forms, on} from the reference
    pages, and the rows of the pages that do not parse."""
    pages = Pages(root)
    sites, seen = [], set()
    for row in pages.rows:
        label = "%s.%s" % (row.owner, row.name)
        if row.base_kind == "script hook":
            on = "delegate" if re.search(r"On the (delegate|data source)", row.calls) else "object"
            entry = {"label": label, "owner": row.owner, "name": row.name, "how": "hook", "on": on}
        elif row.base_kind in ("method", "static", "function"):
            forms = native_forms(row.calls) + script_forms(row.calls)
            if not forms:
                continue
            how = row.base_kind
            entry = {"label": label, "owner": row.owner, "name": row.name, "how": how, "forms": forms}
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
    return sites, overridable, pages.unparsed


# Sites whose callback an engine thread brings (a loader, the decoding
# pool, a connection): the game waits for it, frames at most, before it
# counts the site.
THREAD_FED = re.compile(r"Async|\.preload$|setFinishCallback|loadRemoteImg|XMLHttpRequest|WebSocket|SocketIO|"
                        r"AssetsManager|AssetsUpdateMgr|Downloader|HttpClient")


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


def throw_line(main_js):
    """The line of main.js where the replace behaviour throws."""
    for number, line in enumerate(main_js.split("\n"), 1):
        if "// @throw" in line:
            return number
    return None


def check_placed(name, out, line):
    """Every error of the replace behaviour is placed at the line of the
    game that threw it, in the engine's report or in a step that caught it;
    none goes nowhere."""
    placed_at = ":%d:" % line
    seen = set()
    for text in out.splitlines():
        match = re.search(r"callback sweep: (\S+)", text)
        if match is None or text.startswith("CBSWEEP THREW") or text.lstrip().startswith("at "):
            continue
        label = match.group(1)
        if text.startswith("CBSWEEP CAUGHT "):
            place = text.split("\t")[1]
            check(place.endswith("main.js:%d" % line), "%s: %s: the error of the replace behaviour was caught "
                  "with the place %s, not main.js:%d" % (name, label, place, line))
        else:
            check("main.js" + placed_at in text, "%s: %s: the error of the replace behaviour was reported at "
                  "another place than main.js:%d: %s" % (name, label, line, text))
        seen.add(label)
    for label in tagged(out, "THREW "):
        check(label in seen, "%s: %s: the error the callback threw went nowhere (neither reported nor caught)"
              % (name, label))


def read_list(path):
    """{label: set of behaviours that reach it} of the checked-in list."""
    listed = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    label, reached = line.rstrip("\n").split("\t", 1)
                    listed[label] = set(reached.split()) - {"none"}
    return listed


def write_list(path, reached):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The callback sweep's sites (pelu_callback_sweep_test.py --write-list writes it): each site\n"
                "# and the behaviours whose run reaches its callback (remove, replace, reenter, end), or none.\n")
        for label in sorted(reached):
            f.write("%s\t%s\n" % (label, " ".join(b for b in BEHAVIOURS if b in reached[label]) or "none"))


def ends(out):
    """{label: called} of the sites a run ended."""
    found = {}
    for entry in tagged(out, "END "):
        label, called = entry.split("\t", 1)
        found[label] = called == "called"
    return found


def check_reach(name, behaviour, out, listed):
    """The run reached every site the list says it reaches, and the list
    names every site the run took."""
    ended = ends(out)
    for label, called in sorted(ended.items()):
        if label not in listed:
            check(False, "%s: %s: a site the list does not name (%s): write the list again with --write-list"
                  % (name, label, "called" if called else "not called"))
        elif behaviour in listed[label] and not called:
            check(False, "%s: %s: its callback was not called, which the list says this behaviour reaches"
                  % (name, label))
    for label in sorted(set(listed) - set(ended)):
        check(False, "%s: %s: listed, but the run did not take it (the reference no longer has it?)"
              % (name, label))
    return ended


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--behaviour", choices=BEHAVIOURS)
    parser.add_argument("--shard", type=int, default=0)
    parser.add_argument("--shards", type=int, default=1)
    parser.add_argument("--only")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--write-list", action="store_true",
                        help="runs every behaviour and writes the list of sites and what reaches each")
    args = parser.parse_args()
    args.pelu = os.path.abspath(args.pelu)
    sites, overridable, unparsed = load_sites(ROOT)
    for where, line, why in unparsed:
        check(False, "%s: a row of the reference does not parse (%s): %s" % (where, why, line))
    if args.list:
        for site in sites:
            print(site["label"], site["how"], site.get("forms", site.get("on")))
        print("overridable:", overridable)
        return 0
    behaviours = BEHAVIOURS if args.write_list else (args.behaviour,)
    whole = args.only is None and args.shards == 1
    listed = read_list(SITES_LIST)
    reached = {}
    summary = []
    for behaviour in behaviours:
        config = {"sites": sites, "overridable": overridable, "behaviour": behaviour, "shard": args.shard,
                  "shards": args.shards, "only": args.only,
                  "threadFed": [site["label"] for site in sites if THREAD_FED.search(site["label"])]}
        status, out = pelu_run(args.pelu, os.path.join(args.work, behaviour), config)
        # The whole output stays beside the game, for the site a failure names.
        with open(os.path.join(args.work, behaviour, "pelu.log"), "w", encoding="utf-8") as f:
            f.write(out)
        name = "%s, shard %d of %d" % (behaviour, args.shard, args.shards)
        swept, called = check_run(name, status, out)
        if behaviour == "replace":
            check_placed(name, out, throw_line(read_main_js(args.work, behaviour)))
        if whole and not args.write_list:
            check_reach(name, behaviour, out, listed)
        for label, was_called in ends(out).items():
            reached.setdefault(label, set())
            if was_called:
                reached[label].add(behaviour)
        summary.append("%s: %d sites, %d called back" % (name, swept, called))
    if args.write_list and whole and not failures:
        write_list(SITES_LIST, reached)
        summary.append("wrote %d sites to %s" % (len(reached), SITES_LIST))
    return report("ok: " + "; ".join(summary))


def read_main_js(work, behaviour):
    with open(os.path.join(work, behaviour, "game", "main.js"), encoding="utf-8") as f:
        return f.read()


if __name__ == "__main__":
    sys.exit(main())
