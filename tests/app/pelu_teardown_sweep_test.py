#!/usr/bin/env python3
"""No hook that runs while its object is removed or destroyed can leave the
engine holding freed memory: every hook a script overrides on the way out
(a node's onExitTransitionDidStart, onExit and cleanup, a component's onExit
and onRemove) and every listener whose callback takes its node out, in
every class scripts reach that has it, runs an action on its object, adopts
it (adds it to a live node), and retains and releases it.

Usage:
  pelu_teardown_sweep_test.py PELU WORK_DIR
      the whole sweep, checked against the list of its sites;
  pelu_teardown_sweep_test.py PELU WORK_DIR --only 'lk.Sprite#cleanup removeFromParent'
      one site, to find what crashes;
  pelu_teardown_sweep_test.py PELU WORK_DIR --write-list
      runs the sweep and writes the list of sites and what each reached.

The hooks come from the bindings generator's table (tools/bindings/
lark_core.json, "native_defaults": the methods scripts override whose engine
step the bindings keep); pelu_teardown_sweep.js says which ways out each
site takes. pelu_teardown_sweep_sites.txt lists every site with the
behaviours whose hook ran ("none" where no hook may run: objects never
shown die without script).

A run fails on a sanitizer report, a signal, a run that did not reach its
end line, a hook the script time limit had to stop, an error placed
nowhere, a listed site the run did not reach as the list says, or a site
the list does not name.
"""
import argparse
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, failures, report  # noqa: E402
from pelu_sweep_test import run_checked_sweep, tagged_lines  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SWEEP_JS = os.path.join(HERE, "pelu_teardown_sweep.js")
SITES_LIST = os.path.join(HERE, "pelu_teardown_sweep_sites.txt")
RUN_TIMEOUT = 900

# The hooks that run on the way out, of those the table lists.
LEAVING = {"lark::Node": ("onExitTransitionDidStart", "onExit", "cleanup"),
           "lark::Component": ("onExit", "onRemove")}
LISTENERS = ("touch", "custom")


def leaving_hooks(root):
    with open(os.path.join(root, "tools", "bindings", "lark_core.json"), encoding="utf-8") as f:
        defaults = json.load(f)["native_defaults"]
    hooks = {"lark::Node": [], "lark::Component": []}
    for native, method in sorted(defaults.items()):
        owner = native.rsplit("::", 1)[0]
        if owner in LEAVING and method in LEAVING[owner]:
            hooks[owner].append(method)
    for owner, names in LEAVING.items():
        check(sorted(hooks[owner]) == sorted(names), "the table lists %s of %s, not %s"
              % (hooks[owner], owner, list(names)))
    return hooks


def tagged(out, tag):
    return tagged_lines(out, "TDSWEEP " + tag)


def read_list(path):
    listed = {}
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            for line in f:
                if line.strip() and not line.startswith("#"):
                    label, reached = line.rstrip("\n").split("\t", 1)
                    listed[label] = reached
    return listed


def write_list(path, reached):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The teardown sweep's sites (pelu_teardown_sweep_test.py --write-list writes it): a class,\n"
                "# its hook (or listener) and the way its objects leave, and the behaviours whose hook ran\n"
                "# (action, adopt, retain); none where no hook may run.\n")
        for label in sorted(reached):
            f.write("%s\t%s\n" % (label, reached[label]))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--only")
    parser.add_argument("--write-list", action="store_true")
    args = parser.parse_args()
    hooks = leaving_hooks(ROOT)
    config = {"nodeHooks": hooks["lark::Node"], "componentHooks": hooks["lark::Component"],
              "listeners": list(LISTENERS), "only": args.only}
    out = run_checked_sweep(args.pelu, args.work, SWEEP_JS, config, RUN_TIMEOUT, "TDSWEEP ")
    for failed in tagged(out, "STEP "):
        check(False, "a step of the sweep failed: %s" % failed)
    check("<no file>" not in out, "an error was placed nowhere:\n%s" % out[-2000:])
    reached = {}
    for entry in tagged(out, "REACHED "):
        label, behaviours = entry.split("\t", 1)
        reached[label] = behaviours
    started = tagged(out, "START ")
    count = int(started[0].split()[0]) if started else 0
    check(count > 0, "the sweep found no site (the game did not start?):\n%s" % out[-2000:])
    check(len(reached) == count, "%d sites ended of the %d the sweep took" % (len(reached), count))
    if args.write_list:
        if not failures:
            write_list(SITES_LIST, reached)
        return report("ok: wrote %d sites to %s" % (len(reached), SITES_LIST))
    if args.only is None:
        listed = read_list(SITES_LIST)
        for label, behaviours in sorted(reached.items()):
            if label not in listed:
                check(False, "%s: a site the list does not name (reached: %s): write the list again with "
                      "--write-list" % (label, behaviours))
            elif listed[label] != behaviours:
                check(False, "%s: the list says its hook ran for %s, the run for %s"
                      % (label, listed[label], behaviours))
        for label in sorted(set(listed) - set(reached)):
            check(False, "%s: listed, but the sweep did not reach it" % label)
    return report("ok: teardown sweep: %d sites" % len(reached))


if __name__ == "__main__":
    sys.exit(main())
