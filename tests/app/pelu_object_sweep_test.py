#!/usr/bin/env python3
"""No engine object a script hands over and lets go is used after it dies:
every bound function that takes an engine object (or a list of them) is
called once with fresh objects the script then drops; frames later every
getter of the object called (or made) and the engine's own use of it run,
then it goes too.

Usage:
  pelu_object_sweep_test.py PELU WORK_DIR
      the whole sweep, checked against the list of its sites;
  pelu_object_sweep_test.py PELU WORK_DIR --only 'lk.Sprite.setBatchNode(lark::SpriteBatchNode *)'
      one site, to find what crashes;
  pelu_object_sweep_test.py PELU WORK_DIR --skip SITE [--skip SITE ...]
      the sweep without those sites (to find the next crash);
  pelu_object_sweep_test.py PELU WORK_DIR --write-list
      runs the sweep and writes the list of sites and what each reached;
  pelu_object_sweep_test.py PELU WORK_DIR --list
      prints the sites the reference gives, without running pelu.

The sites come from the script API reference (docs/script-api/*.md), which
the bindings generator writes from its tables, with each object argument's
kind as its object_parameters table gives it ("holds", "watches", "borrows",
"internal"). pelu_object_sweep.js does the work; pelu_object_sweep_sites.txt
lists every site with what the call reached ("done", or "refused" with the
error's first words).

A run fails on a sanitizer report, a signal, a run that did not reach its
end line, a call the script time limit had to stop, an error placed
nowhere, an engine-internal argument a call took, a site of the reference
the run did not reach, a site reached that the list does not name, or a
listed site the reference no longer has or whose call now ends otherwise.
"""
import argparse
import os
import re
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from api_pages import Pages, native_kind, script_kind  # noqa: E402
from pelu_checks import check, failures, report  # noqa: E402
from pelu_sweep_test import run_checked_sweep, tagged_lines  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
SWEEP_JS = os.path.join(HERE, "pelu_object_sweep.js")
SITES_LIST = os.path.join(HERE, "pelu_object_sweep_sites.txt")
RUN_TIMEOUT = 900

OWNERSHIP = (("kept by the engine", "holds"), ("used during the call only", "borrows"),
             ("kept without a retain", "watches"), ("engine-internal", "internal"))


def object_class(pages, text):
    """The script class of a native parameter that is one engine object
    (`lark::Node *`), or None."""
    bare = text.replace("const ", "").strip()
    match = re.fullmatch(r"([\w:]+) \*( ?&)?", bare)
    if not match:
        return None
    path = pages.native_to_script.get(match.group(1))
    if path is None or pages.classes[path]["plain"]:
        return None
    return path


def object_list_class(pages, text):
    """The script class of a native parameter that is a list of engine
    objects (`const lark::Vector<lark::FiniteTimeAction *> &`), or None."""
    match = re.search(r"(?:Vector|vector)<\s*([\w:]+) \*\s*>", text)
    if not match:
        return None
    path = pages.native_to_script.get(match.group(1))
    return path if path is not None and not pages.classes[path]["plain"] else None


def script_object_class(pages, text):
    """The script class a hand-written form's parameter names (`lk.Node`,
    `lk.Node or null`, `Array of lk.Touch`), as (kind, path) or None."""
    match = re.match(r"(Array of )?((?:lk|lkui|lks|sk|jsb)\.\w+)", text)
    if not match or match.group(2) not in pages.classes or pages.classes[match.group(2)]["plain"]:
        return None
    return ("engines" if match.group(1) else "engine", match.group(2))


def ownership_notes(piece):
    """{argument index: kind} from a signature's notes in the reference."""
    found = {}
    for number, text in re.findall(r"argument (\d+) is ([^;)]*)", piece):
        for phrase, kind in OWNERSHIP:
            if text.startswith(phrase):
                found[int(number) - 1] = kind
    return found


def load_sites(root):
    """Every site: {label, owner, name, how, args: [{kind, path?}], owned}."""
    pages = Pages(root)
    sites, seen = [], set()
    for row in pages.rows:
        if row.base_kind not in ("method", "static", "function"):
            continue
        how = row.base_kind if row.owner in pages.classes else "object"
        pieces = row.calls.split("<br>")
        made = False
        for declarer, name, params in row.native_signatures():
            args, labels = [], []
            for text in params:
                path = object_class(pages, text)
                listed = object_list_class(pages, text)
                if path:
                    args.append({"kind": "engine", "path": path})
                elif listed:
                    args.append({"kind": "engines", "path": listed})
                else:
                    args.append({"kind": native_kind(text)})
                labels.append(text)
            if not any(a["kind"] in ("engine", "engines", "spread") for a in args):
                continue
            piece = next((p for p in pieces if "%s::%s(%s)" % (declarer, name, ", ".join(params)) in p), "")
            label = "%s.%s(%s)" % (row.owner, row.name, ", ".join(labels))
            owned = ownership_notes(piece)
            sites.append({"label": label, "owner": row.owner, "name": row.name, "how": how, "args": args,
                          "owned": {str(k): v for k, v in owned.items()}})
            made = True
        if made:
            continue
        for name, params in row.script_forms():
            required = [p for p in params if not p[2]]
            args = []
            for pname, text, _ in required:
                found = script_object_class(pages, text)
                if found and pname.startswith("..."):
                    # A rest parameter: two objects in its place.
                    args.append({"kind": "spread", "path": found[1]})
                elif found:
                    args.append({"kind": found[0], "path": found[1]})
                else:
                    args.append({"kind": script_kind(pname, text)})
            if not any(a["kind"] in ("engine", "engines", "spread") for a in args):
                continue
            label = "%s.%s(%s)" % (row.owner, name, ", ".join("%s: %s" % (p[0], p[1]) for p in required))
            sites.append({"label": label, "owner": row.owner, "name": name, "how": how, "args": args, "owned": {}})
    unique = []
    for site in sites:
        if site["label"] not in seen:
            seen.add(site["label"])
            unique.append(site)
    return pages, unique


def read_list(path):
    listed = {}
    if not os.path.exists(path):
        return listed
    with open(path, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            label, outcome = line.rstrip("\n").split("\t", 1)
            listed[label] = outcome
    return listed


def write_list(path, outcomes):
    with open(path, "w", encoding="utf-8") as f:
        f.write("# The object-argument sweep's sites (pelu_object_sweep_test.py --write-list writes it):\n"
                "# each bound function taking an engine object, by its native signature, and what its call\n"
                "# with fresh objects the script then drops reached: done, or refused with the error.\n")
        for label in sorted(outcomes):
            f.write("%s\t%s\n" % (label, outcomes[label]))


def tagged(out, tag):
    return tagged_lines(out, "OBJSWEEP " + tag)


INTERNAL_REFUSAL = "refused from script: the engine sets it itself"


def outcomes_of(out):
    """{label: outcome} of the calls the run made; a call refused for an
    engine-internal argument logs its refusal and gives undefined."""
    found, label = {}, None
    for line in out.splitlines():
        if line.startswith("OBJSWEEP SITE "):
            label = line[len("OBJSWEEP SITE "):].strip()
        elif line.startswith("OBJSWEEP CALLED "):
            called, outcome = line[len("OBJSWEEP CALLED "):].strip().split("\t", 1)
            if found.get(called, "").startswith("refused: engine-internal") and outcome == "done":
                outcome = found[called]
            found[called] = outcome
        elif INTERNAL_REFUSAL in line and label is not None:
            found[label] = "refused: engine-internal (logged)"
    return found


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("pelu")
    parser.add_argument("work")
    parser.add_argument("--only")
    parser.add_argument("--skip", action="append", default=[], help="sites whose label holds this text are left out (to find the next crash)")
    parser.add_argument("--list", action="store_true")
    parser.add_argument("--write-list", action="store_true")
    args = parser.parse_args()
    pages, sites = load_sites(ROOT)
    for where, line, why in pages.unparsed:
        check(False, "%s: a row of the reference does not parse (%s): %s" % (where, why, line))
    if args.list:
        for site in sites:
            print(site["label"], site["how"], site["args"], site["owned"])
        print(len(sites), "sites")
        return 0
    chosen = [s for s in sites if (args.only is None or s["label"] == args.only) and not any(text in s["label"] for text in args.skip)]
    config = {"sites": chosen}
    out = run_checked_sweep(args.pelu, args.work, SWEEP_JS, config, RUN_TIMEOUT, "OBJSWEEP ")
    check("<no file>" not in out, "an error was placed nowhere:\n%s" % out[-2000:])
    check(tagged(out, "START ") == ["%d sites" % len(chosen)], "the game did not take the %d sites:\n%s"
          % (len(chosen), out[-2000:]))
    outcomes = outcomes_of(out)
    for site in chosen:
        outcome = outcomes.get(site["label"])
        internal = [i for i, kind in site["owned"].items() if kind == "internal"]
        if outcome is not None and internal:
            check(outcome.startswith("refused"), "%s: took argument %s, which is engine-internal (%s)"
                  % (site["label"], int(internal[0]) + 1, outcome))
    if args.write_list:
        if not failures:
            write_list(SITES_LIST, outcomes)
        return report("ok: wrote %d sites to %s" % (len(outcomes), SITES_LIST))
    if args.only is None and not args.skip:
        listed = read_list(SITES_LIST)
        labels = {s["label"] for s in chosen}
        for site in chosen:
            label = site["label"]
            if label not in outcomes:
                check(False, "%s: the sweep did not reach it (its call was never made)" % label)
            elif label not in listed:
                check(False, "%s: a site the list does not name (%s): write the list again with --write-list"
                      % (label, outcomes[label]))
            elif listed[label].split(":")[0] != outcomes[label].split(":")[0]:
                check(False, "%s: the list says %r, the run %r" % (label, listed[label], outcomes[label]))
        for label in sorted(set(listed) - labels):
            check(False, "%s: listed, but the reference has no such site" % label)
    return report("ok: object sweep: %d sites, %d called" % (len(chosen), len(outcomes)))


if __name__ == "__main__":
    sys.exit(main())
