#!/usr/bin/env python3
"""The layer check refuses what breaks the layering and passes what keeps it.

Runs tools/check-layers.py on small trees written here:
    check_layers_test.py PATH/TO/check-layers.py
"""

import os
import subprocess
import sys
import tempfile
import textwrap
import unittest

CHECK = None

TABLE = textwrap.dedent(
    """\
    [ground]
    uses =
    paths = lark/ground

    [middle]
    uses = ground
    paths = lark/middle lark/ground/Lifted lark/ground/Raised*

    [top]
    uses = middle
    paths = lark/top
    """
)


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


def run_check(root):
    return subprocess.run(
        [sys.executable, CHECK, "--root", root], capture_output=True, text=True, timeout=60, check=False
    )


class LayerCheckTest(unittest.TestCase):
    def tree(self, files, table=TABLE):
        root = tempfile.mkdtemp(prefix="layers-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root], check=False))
        write(root, "lark/layers.txt", table)
        for path, text in files.items():
            write(root, path, text)
        return root

    def test_downward_and_transitive_includes_pass(self):
        root = self.tree(
            {
                "lark/ground/Value.h": "#pragma once\n",
                "lark/middle/Node.h": '#include "lark/ground/Value.h"\n',
                "lark/top/Game.cpp": '#include "lark/middle/Node.h"\n#include "lark/ground/Value.h"\n',
            }
        )
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_an_include_of_a_higher_layer_fails_and_is_printed(self):
        root = self.tree(
            {
                "lark/ground/Value.h": "#pragma once\n",
                "lark/ground/Value.cpp": '#include "lark/ground/Value.h"\n\n#include "lark/top/Game.h"\n',
                "lark/top/Game.h": "#pragma once\n",
            }
        )
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn(
            "lark/ground/Value.cpp:3: layer 'ground' includes lark/top/Game.h of the higher layer 'top'",
            result.stdout,
        )

    def test_a_file_listed_by_itself_belongs_to_its_own_layer(self):
        # lark/ground/Lifted sits in the ground folder but belongs to the
        # middle layer: ground may not include it, middle's files may.
        root = self.tree(
            {
                "lark/ground/Lifted.h": "#pragma once\n",
                "lark/ground/Value.cpp": '#include "lark/ground/Lifted.h"\n',
                "lark/middle/Node.cpp": '#include "lark/ground/Lifted.h"\n',
            }
        )
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("lark/ground/Value.cpp:1:", result.stdout)
        self.assertNotIn("lark/middle/Node.cpp", result.stdout)

    def test_a_name_prefix_claims_every_file_it_starts(self):
        root = self.tree(
            {
                "lark/ground/RaisedHigh.cpp": "\n",
                "lark/ground/Value.cpp": '#include "lark/ground/RaisedHigh.h"\n',
                "lark/middle/Node.cpp": '#include "lark/ground/Raised.h"\n',
            }
        )
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("lark/ground/Value.cpp:1: layer 'ground' includes lark/ground/RaisedHigh.h", result.stdout)
        self.assertNotIn("lark/middle/Node.cpp", result.stdout)

    def test_angle_bracket_includes_are_checked_too(self):
        root = self.tree({"lark/ground/Value.cpp": "#include <lark/top/Game.h>\n", "lark/top/Game.h": ""})
        self.assertEqual(run_check(root).returncode, 1)

    def test_a_source_no_layer_owns_fails(self):
        root = self.tree({"lark/elsewhere/Stray.cpp": "\n"})
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("lark/elsewhere/Stray.cpp: no layer owns this file", result.stdout)

    def test_a_table_that_uses_a_later_layer_is_refused(self):
        table = "[ground]\nuses = top\npaths = lark/ground\n\n[top]\nuses = ground\npaths = lark/top\n"
        root = self.tree({"lark/ground/Value.h": ""}, table=table)
        result = run_check(root)
        self.assertEqual(result.returncode, 2)
        self.assertIn("uses 'top', which is not a layer declared above it", result.stderr)


if __name__ == "__main__":
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
