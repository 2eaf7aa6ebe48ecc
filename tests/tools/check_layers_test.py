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
    folder = lark/ground

    [middle]
    uses = ground
    folder = lark/middle

    [top]
    uses = middle
    folder = lark/top

    [client]
    uses = top
    folder = app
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

    def test_angle_bracket_includes_are_checked_too(self):
        root = self.tree({"lark/ground/Value.cpp": "#include <lark/top/Game.h>\n", "lark/top/Game.h": ""})
        self.assertEqual(run_check(root).returncode, 1)

    def test_a_source_outside_every_layer_folder_fails(self):
        for stray in ("lark/elsewhere/Stray.cpp", "lark/Stray.h"):
            with self.subTest(stray=stray):
                root = self.tree({stray: "\n"})
                result = run_check(root)
                self.assertEqual(result.returncode, 1)
                self.assertIn(f"{stray}: lies outside every layer's folder", result.stdout)

    def test_an_include_outside_every_layer_folder_fails(self):
        root = self.tree({"lark/top/Game.cpp": '#include "lark/elsewhere/Stray.h"\n'})
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("lark/top/Game.cpp:1: includes lark/elsewhere/Stray.h, which lies outside", result.stdout)

    def test_the_client_folder_is_a_layer_too(self):
        root = self.tree(
            {
                "app/Main.cpp": '#include "lark/top/Game.h"\n',
                "lark/top/Game.h": "",
                "lark/top/Game.cpp": '#include "app/Main.h"\n',
            }
        )
        result = run_check(root)
        self.assertEqual(result.returncode, 1)
        self.assertIn("lark/top/Game.cpp:1: layer 'top' includes app/Main.h of the higher layer 'client'", result.stdout)
        self.assertNotIn("app/Main.cpp", result.stdout)

    def test_tables_that_break_the_folder_rule_are_refused(self):
        cases = {
            "uses a later layer": (
                "[ground]\nuses = top\nfolder = lark/ground\n\n[top]\nuses = ground\nfolder = lark/top\n",
                "uses 'top', which is not a layer declared above it",
            ),
            "two folders": ("[ground]\nuses =\nfolder = lark/ground lark/other\n", "needs exactly one folder"),
            "a file-name prefix": ("[ground]\nuses =\nfolder = lark/ground/Value*\n", "needs exactly one folder"),
            "no folder": ("[ground]\nuses =\n", "layer 'ground' has no folder"),
            "the old path list": ("[ground]\nuses =\npaths = lark/ground\n", "not a layer entry"),
            "a folder inside another": (
                "[ground]\nuses =\nfolder = lark/ground\n\n[top]\nuses = ground\nfolder = lark/ground/top\n",
                "lies inside lark/ground, the folder of layer 'ground'",
            ),
        }
        for name, (table, message) in cases.items():
            with self.subTest(name):
                root = self.tree({"lark/ground/Value.h": ""}, table=table)
                result = run_check(root)
                self.assertEqual(result.returncode, 2)
                self.assertIn(message, result.stderr)


if __name__ == "__main__":
    CHECK = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=1)
