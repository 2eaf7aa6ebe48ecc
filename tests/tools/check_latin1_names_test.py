#!/usr/bin/env python3
"""The Latin-1 names check passes the sources as they are, refuses a call
that gives the script engine engine text as a Latin-1 name, passes a fixed
ASCII literal, and refuses a listed expression that is no longer used.

    check_latin1_names_test.py PATH/TO/check-latin1-names.py
"""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

CHECK = None
ROOT = None


def run(root):
    result = subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True)
    return result.returncode, result.stdout


class Latin1NamesCheckTest(unittest.TestCase):
    def setUp(self):
        self.scratch = tempfile.mkdtemp(prefix="latin1-check-")
        keep = shutil.ignore_patterns("*.py", "*.js", "*.md", "*.txt", "*.json", "*.png", "*.fbs", "*.glsl",
                                      "*.vert", "*.frag", "*.plist")
        for top in ("lark", "app"):
            shutil.copytree(os.path.join(ROOT, top), os.path.join(self.scratch, top), ignore=keep)

    def tearDown(self):
        shutil.rmtree(self.scratch)

    def add(self, path, text):
        with open(os.path.join(self.scratch, path), "w", encoding="utf-8") as f:
            f.write(text)

    def test_the_sources_pass(self):
        code, out = run(self.scratch)
        self.assertEqual(code, 0, out)

    def test_engine_text_as_a_latin1_name_is_refused(self):
        self.add("lark/Keys.cpp", 'void f(JSContext* cx, JS::HandleObject o, const std::string& key,\n'
                                  '       JS::HandleValue v) {\n'
                                  '    JS_SetProperty(cx, o,\n'
                                  '                   key.c_str(), v);\n'
                                  '    JS_DefineProperty(cx, o, "fixed", v, 0);  // a literal passes\n'
                                  '    JS_NewStringCopyN(cx, "\\xC3\\xA9", 2);\n'
                                  '}\n')
        code, out = run(self.scratch)
        self.assertEqual(code, 1, out)
        self.assertIn("lark/Keys.cpp:3: JS_SetProperty reads `key.c_str()` as Latin-1", out)
        self.assertIn("lark/Keys.cpp:6: JS_NewStringCopyN", out)
        self.assertNotIn(":5:", out)

    def test_a_listed_expression_no_longer_used_is_refused(self):
        os.remove(os.path.join(self.scratch, "lark/scripting/js-bindings/manual/network/JSBWebSocket.cpp"))
        code, out = run(self.scratch)
        self.assertEqual(code, 1, out)
        self.assertIn("`names[state]` is listed as a fixed ASCII name but no longer passed", out)


if __name__ == "__main__":
    CHECK = os.path.abspath(sys.argv.pop(1))
    ROOT = os.path.dirname(os.path.dirname(CHECK))
    unittest.main()
