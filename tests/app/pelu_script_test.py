#!/usr/bin/env python3
"""pelu as a command-line program and as the host of the boot scripts.

Usage: pelu_script_test.py PELU_EXECUTABLE LARKJSC_EXECUTABLE WORK_DIR

Checks --help, usage errors (exit status 2), a resource folder without
main.js, and the boot order of the scripts: jsb_prepare.js,
the registrations, jsb_boot.js, then main.js, with a main.jsc made by
larkjsc preferred to main.js, a damaged .jsc refused in favour of its
source, and a script error reported with its file and line.
"""
import os
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, report, run, write  # noqa: E402


def main():
    pelu, larkjsc, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)

    status, out = run(pelu, "--help")
    check(status == 0, f"--help exits {status}")
    check("usage: pelu" in out and "--frames N" in out and "--resources DIR" in out and "--fixed-step" in out,
          "--help prints the options")

    for args, what in [
        (["--no-such-option"], "unknown option"),
        (["--frames"], "needs a value"),
        (["--resources"], "needs a value"),
        (["--frames", "many"], "bad frame count"),
        (["--size", "big"], "bad size"),
        (["--script"], "unknown option"),
    ]:
        status, out = run(pelu, *args)
        check(status == 2, f"{args} exits {status}, expected 2")
        check(what in out, f"{args} does not say '{what}': {out[:200]}")

    empty = os.path.join(work, "empty")
    os.makedirs(empty)
    status, out = run(pelu, "--headless", "--frames", "2", "--resources", empty)
    check(status != 0, "a folder without main.js exits with success")
    check("has no main.js" in out, "a folder without main.js is not named")

    game = os.path.join(work, "game")
    write(os.path.join(game, "script", "jsb_prepare.js"), "var order = ['prepare'];\n")
    write(os.path.join(game, "script", "jsb_boot.js"),
          "order.push('boot:' + typeof require + ':' + typeof jsb.RefFinalizeHook);\n")
    write(os.path.join(game, "main.js"), "log('main from source');\n")
    main_from_jsc = ("order.push('main');\n"
                     "log('ORDER ' + order.join(' '));\n"
                     "var sum = lk.pAdd({x: 1, y: 2}, {x: 3, y: 4});\n"
                     "var parsed = lk.PlistParser.getInstance().parse('<plist><dict><key>k</key>'\n"
                     "    + '<string>v</string></dict></plist>');\n"
                     "log('BINDINGS ' + sum.x + ',' + sum.y + ' ' + typeof garbageCollect + ' ' + JSON.stringify(parsed));\n"
                     "var bytes = new jsb.ByteArray(); bytes.writeNumber('9007199254740993'); bytes.setPosition(0);\n"
                     "log('GAME SERVER ' + typeof jsb.SocketManager.createSocketManager + ' ' + bytes.readNumber());\n"
                     "require('lib.js');\n"
                     "log('main from jsc');\n")
    write(os.path.join(work, "main_for_jsc.js"), main_from_jsc)
    compiled = subprocess.run([larkjsc, "--name", "main.js", os.path.join(work, "main_for_jsc.js"),
                               os.path.join(game, "main.jsc")], capture_output=True, text=True, timeout=60)
    check(compiled.returncode == 0, f"larkjsc failed: {compiled.stdout}{compiled.stderr}")
    write(os.path.join(game, "lib.js"), "log('lib from source');\nnull.fails;\n")
    with open(os.path.join(game, "lib.jsc"), "wb") as f:
        f.write(b"LKJSC\0\1\0" + b"\xff" * 40)

    status, out = run(pelu, "--headless", "--frames", "3", "--resources", game)
    check(status == 0, f"script mode exits {status}: {out[-400:]}")
    check("ORDER prepare boot:function:function main" in out, f"boot order wrong: {out[-600:]}")
    check("main from jsc" in out and "main from source" not in out, "main.jsc is not preferred to main.js")
    check('BINDINGS 4,6 function {"k":"v"}' in out, f"the registered bindings are missing: {out[-600:]}")
    check("GAME SERVER function 9007199254740993" in out, f"the game-server classes are missing: {out[-600:]}")
    check("lib.jsc is refused" in out and "lib from source" in out, "a damaged lib.jsc is not refused")
    check(os.path.join(game, "lib.js") + ":2:" in out, f"the script error has no file and line: {out[-600:]}")
    check("3 frames drawn" in out, "script mode does not draw its frames")

    return report("pelu script mode and options: ok")


if __name__ == "__main__":
    sys.exit(main())
