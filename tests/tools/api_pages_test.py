#!/usr/bin/env python3
"""The sweeps' reader of the script API pages names every function row it
cannot read instead of dropping it, and reads the rows it can.

    api_pages_test.py   (finds tests/app/api_pages.py beside it)
"""

import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "app"))

from api_pages import Pages  # noqa: E402

PAGE = textwrap.dedent(
    """\
    # Script API: module `m` (`lk`)

    ## `lk.Node`

    native `lark::Node`; constructible with `new`.

    A note with a table of its own, which is not a function table:

    | key | meaning |
    |---|---|
    | `a` | a key |

    | function | kind | args | calls |
    |---|---|---|---|
    | `addChild` | method | 1 (1, 2) | `lark::Node::addChild(lark::Node *)`<br>`lark::Node::addChild(lark::Node *, int32_t)` |
    | `run` | method, hand-written | 1 | `run(f: function) -> undefined`: a form with a `|` inside backticks |
    | `broken` | method | 1 | no signature at all |
    | `short` | method | 1 |
    | `odd` | gadget | 0 | `lark::Node::odd()` |
    | not a name | method | 0 | `lark::Node::x()` |

    ## `lk.Sprite`

    native `lark::Sprite`; extends `lk.Node`; constructible with `new`; not reference counted.
    """
)


class ApiPagesTest(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.TemporaryDirectory()
        folder = os.path.join(self.root.name, "docs", "script-api")
        os.makedirs(folder)
        with open(os.path.join(folder, "m.md"), "w", encoding="utf-8") as f:
            f.write(PAGE)
        self.pages = Pages(self.root.name)

    def tearDown(self):
        self.root.cleanup()

    def test_rows_that_do_not_parse_are_named(self):
        why = {line.split("|")[1].strip(): reason for _, line, reason in self.pages.unparsed}
        self.assertEqual(set(why), {"`broken`", "`short`", "`odd`", "not a name"})
        self.assertIn("no native signature", why["`broken`"])
        self.assertIn("cells", why["`short`"])
        self.assertIn("kind", why["`odd`"])

    def test_rows_that_parse_are_read(self):
        rows = {row.name: row for row in self.pages.rows}
        self.assertEqual(set(rows), {"addChild", "run"})
        self.assertEqual(rows["addChild"].native_signatures(),
                         [("lark::Node", "addChild", ["lark::Node *"]),
                          ("lark::Node", "addChild", ["lark::Node *", "int32_t"])])
        self.assertEqual(rows["run"].script_forms(), [("run", [("f", "function", False)])])
        # The note's table is no function table.
        self.assertNotIn("a", rows)

    def test_classes_carry_their_facts(self):
        self.assertEqual(self.pages.classes["lk.Sprite"]["parent"], "lk.Node")
        self.assertTrue(self.pages.classes["lk.Sprite"]["plain"])
        self.assertEqual(self.pages.native_to_script["lark::Node"], "lk.Node")
        self.assertEqual(self.pages.ancestors("lk.Sprite"), ["lk.Sprite", "lk.Node"])


if __name__ == "__main__":
    unittest.main()
