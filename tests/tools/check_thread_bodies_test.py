#!/usr/bin/env python3
"""The thread-body check refuses a thread or a library callback whose
exceptions would escape, and passes the guarded forms.

Runs tools/check-thread-bodies.py on small trees written here:
    check_thread_bodies_test.py PATH/TO/check-thread-bodies.py
"""

import os
import subprocess
import sys
import tempfile
import unittest

CHECK = None


def write(root, path, text):
    full = os.path.join(root, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w", encoding="utf-8") as out:
        out.write(text)


def run_check(root):
    return subprocess.run([sys.executable, CHECK, "--root", root], capture_output=True, text=True, timeout=60,
                          check=False)


GUARDED_WORKER = """
void Pool::run() {
    for (;;) {
        runCaught("Pool: a task", [&] { next()(); });
    }
}
void Pool::start() {
    ThreadStart::start(_thread, "Pool", [this] { run(); }, &cause);
}
"""

REPORTING_OWNER = """
void Client::open() {
    ThreadStart::startDetached(
        "Client", [this] { connect(); },
        [this](const char* cause) { fail(cause); }, &cause);
}
"""

GUARDED_CALLBACK = """
size_t onBody(char* data, size_t size, size_t count, void* self) {
    return callbackCaught(size_t{0}, [&] { return take(data, size * count); }, [](const char*) {});
}
void Transfer::setUp() { curl_easy_setopt(_handle, CURLOPT_WRITEFUNCTION, &onBody); }
"""


class ThreadBodiesCheckTest(unittest.TestCase):
    def tree(self, files):
        root = tempfile.mkdtemp(prefix="thread-bodies-")
        self.addCleanup(lambda: subprocess.run(["rm", "-rf", root], check=False))
        for path, text in files.items():
            write(root, path, text)
        return root

    def test_guarded_threads_and_callbacks_pass_and_are_listed(self):
        root = self.tree({"lark/base/Pool.cpp": GUARDED_WORKER, "lark/network/Client.cpp": REPORTING_OWNER,
                          "app/net/Transfer.cpp": GUARDED_CALLBACK})
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertIn("lark/base/Pool.cpp:8: thread Pool: guards each piece of its work", result.stdout)
        self.assertIn("lark/network/Client.cpp:3: thread Client: reports a failure of its body", result.stdout)
        self.assertIn("app/net/Transfer.cpp:5: libcurl callback onBody: guarded", result.stdout)
        self.assertIn("3 sites reached, 0 refused", result.stdout)

    def test_what_lets_an_exception_escape_is_refused(self):
        cases = {
            "a raw thread": ("lark/a/Raw.cpp", "void f() { std::thread worker([] { work(); }); worker.detach(); }\n",
                             "lark/a/Raw.cpp:1: std::thread with a body"),
            "a temporary thread": ("lark/a/Temp.cpp", "void f() { t = std::thread(&work); }\n",
                                   "lark/a/Temp.cpp:1: std::thread with a body"),
            "std::async": ("app/b/Async.cpp", "auto r = std::async(work);\n", "app/b/Async.cpp:1: std::async"),
            "pthread_create": ("lark/c/P.cpp", "void f() { pthread_create(&t, 0, body, 0); }\n",
                               "lark/c/P.cpp:1: pthread_create"),
            "a silent owner": ("lark/d/Silent.cpp",
                               'void S::go() {\n  ThreadStart::start(_t, "Silent", [this] { loop(); }, &cause);\n}\n',
                               "lark/d/Silent.cpp:2: thread Silent: nothing reports what its body throws"),
            "a bare curl callback": ("lark/e/C.cpp",
                                     "size_t onData(char* d, size_t s, size_t n, void* u) { return keep(d, s * n); }\n"
                                     "void g() { curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, onData); }\n",
                                     "lark/e/C.cpp:2: libcurl callback onData: its work does not run through"),
            "a bare lws callback": ("lark/f/W.cpp",
                                    "int handle(lws* w, int r) { return react(w, r); }\n"
                                    "void g() { protocols[0].callback = &handle; }\n",
                                    "lark/f/W.cpp:2: libwebsockets callback handle: its work does not run"),
        }
        for name, (path, text, expected) in cases.items():
            with self.subTest(name=name):
                result = run_check(self.tree({path: text}))
                self.assertEqual(result.returncode, 1, result.stdout)
                self.assertIn("REFUSED " + expected, result.stdout)

    def test_empty_threads_comments_and_the_starter_itself_are_not_starts(self):
        root = self.tree({
            "lark/a/Holder.h": "struct H { std::thread thread; std::thread other{}; };\n",
            "lark/a/Holder.cpp": "// std::thread([] {}) would end the process\nW w{std::thread(), load};\n",
            "lark/base/ThreadStart.cpp": "void s() { thread = std::thread(std::move(body)); }\n",
        })
        result = run_check(root)
        self.assertEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    CHECK = sys.argv.pop(1)
    unittest.main()
