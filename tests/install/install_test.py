#!/usr/bin/env python3
"""The engine installs and a program outside the tree builds against it.

Usage: install_test.py BUILD_DIR WORK_DIR OUTSIDE_PROJECT_DIR

Installs the build into a fresh prefix under WORK_DIR (`cmake --install`),
checks that pelu, larkjsc, the boot scripts, the headers, the libraries and
the package file are there, runs the installed pelu on a folder holding only
main.js (it finds the boot scripts from its own place), then configures and
builds the outside project with find_package(Lark) against the prefix, with
the compiler the build used, and runs it headless; the program makes every
class an editor file may name by that name.
"""
import importlib.util
import os
import shutil
import subprocess
import sys
import tempfile

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def run(args, **kwargs):
    result = subprocess.run(args, capture_output=True, text=True, timeout=600, **kwargs)
    return result.returncode, result.stdout + result.stderr


def gtest_runner():
    """tools/run-gtest.py as a module: its handling of the leak checker's
    tracer crash serves the outside program too."""
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "run-gtest.py")
    spec = importlib.util.spec_from_file_location("run_gtest", path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


def run_outside(program, cwd):
    """Runs the outside program; when it did all it should but the leak
    checker's tracer crashed at exit (a layout-dependent fault of the
    sanitizer runtime here), once more without scanning thread-local
    storage, as the test binaries are."""
    status, out = run([program], cwd=cwd)
    runner = gtest_runner()
    if status != 0 and runner.TRACER_FAILURE in out and runner.LEAK_REPORT not in out and \
            "outside: script scene running" in out:
        with tempfile.TemporaryDirectory() as workdir:
            status, out = run([program], cwd=cwd, env=runner.without_thread_local_scan(os.environ, workdir))
    return status, out


def cache_value(build, key):
    with open(os.path.join(build, "CMakeCache.txt"), encoding="utf-8") as f:
        for line in f:
            if line.startswith(key + ":"):
                return line.split("=", 1)[1].strip()
    return ""


def main():
    build, work, outside = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    prefix = os.path.join(work, "prefix")
    status, out = run(["cmake", "--install", build, "--prefix", prefix])
    if status != 0:
        print("cmake --install failed:\n" + out[-2000:])
        return 1
    for rel in ["bin/pelu", "bin/larkjsc", "share/lark/boot/script/jsb_prepare.js",
                "share/lark/boot/script/jsb_boot.js", "include/lark/scene/Node.h",
                "include/lark/scripting/js-bindings/auto/jsb_lark_auto.hpp", "lib/liblark_base.a",
                "lib/liblark_scripting.a", "lib/cmake/Lark/LarkConfig.cmake", "lib/cmake/Lark/LarkTargets.cmake"]:
        check(os.path.exists(os.path.join(prefix, rel)), f"{rel} is not installed")

    game = os.path.join(work, "game")
    os.makedirs(game)
    with open(os.path.join(game, "main.js"), "w", encoding="utf-8") as f:
        f.write("var A = lk.Class.extend({ v: function () { return 'installed'; } });\n"
                "log('GAME ' + new A().v());\nlk.Director.getInstance().runWithScene(new lk.Scene());\n")
    status, out = run([os.path.join(prefix, "bin", "pelu"), "--headless", "--frames", "2", "--resources", game])
    check(status == 0 and "GAME installed" in out, f"the installed pelu does not boot a main.js: {out[-600:]}")

    project = os.path.join(work, "outside-build")
    configure = ["cmake", "-S", outside, "-B", project, "-G", "Ninja", "-DCMAKE_PREFIX_PATH=" + prefix,
                 "-DCMAKE_BUILD_TYPE=" + (cache_value(build, "CMAKE_BUILD_TYPE") or "RelWithDebInfo")]
    for key in ("CMAKE_CXX_COMPILER", "CMAKE_C_COMPILER"):
        value = cache_value(build, key)
        if value:
            configure.append("-D%s=%s" % (key, value))
    status, out = run(configure)
    check(status == 0, "configuring the outside project failed:\n" + out[-2000:])
    if status == 0:
        status, out = run(["cmake", "--build", project, "-j", "2"])
        check(status == 0, "building the outside project failed:\n" + out[-3000:])
    if status == 0:
        status, out = run_outside(os.path.join(project, "outside"), project)
        check(status == 0 and "outside: 38/38 names made" in out and "outside: script scene running" in out
              and "centre 255,0,0" in out,
              f"the outside program failed ({status}):\n{out[-2000:]}")

    if failures:
        print("\n".join(failures))
        return 1
    # Several hundred megabytes of libraries: kept only to look at a failure.
    shutil.rmtree(work, ignore_errors=True)
    print("installed engine: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
