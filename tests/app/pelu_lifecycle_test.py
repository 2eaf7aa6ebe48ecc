#!/usr/bin/env python3
"""pelu's life cycle as a game script sees it.

Usage: pelu_lifecycle_test.py PELU_EXECUTABLE DEMO_SCRIPT_DIR WORK_DIR

Runs pelu headless with a scripted life cycle (resign, active, background,
foreground) on a game whose main.js names a notification function through
the command bridge and listens for "game_on_hide" and "game_on_show"; the
script's log must show 103, 101, game_on_hide and game_on_show in that order,
each once, and the bridge's replies (command 1 answers the bundle version of
Info.plist in the resource folder).
"""
import os
import shutil
import subprocess
import sys

MAIN_JS = r"""
var bridge = new JavaScriptObjCBridge();
function jsCall(text) { return bridge.callStaticMethod('ZODudovozi', 'jsCall:', text); }
var game = { onNative: function (json) { var n = JSON.parse(json); log('NOTIFY ' + n.code + ' [' + n.vals + ']'); } };
jsCall('5#@$game.onNative');
log('VERSION ' + jsCall('1') + ' ' + jsCall('30'));
var dispatcher = lk.Director.getInstance().getEventDispatcher();
dispatcher.addCustomListener('game_on_hide', function () { log('EVENT game_on_hide'); });
dispatcher.addCustomListener('game_on_show', function () { log('EVENT game_on_show'); });
lk.Director.getInstance().runWithScene(new lk.Scene());
"""

INFO_PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleVersion</key><string>77</string></dict></plist>
"""


def main():
    pelu, boot_scripts, work = sys.argv[1], sys.argv[2], sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    os.makedirs(os.path.join(game, "script"))
    for name in ("jsb_prepare.js", "jsb_boot.js"):
        shutil.copy(os.path.join(boot_scripts, name), os.path.join(game, "script", name))
    with open(os.path.join(game, "main.js"), "w", encoding="utf-8") as f:
        f.write(MAIN_JS)
    with open(os.path.join(game, "Info.plist"), "w", encoding="utf-8") as f:
        f.write(INFO_PLIST)
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    result = subprocess.run([pelu, "--headless", "--resources", game, "--frames", "60",
                             "--lifecycle", "10:resign,20:active,30:background,40:foreground"],
                            capture_output=True, text=True, timeout=120, env=env)
    out = result.stdout + result.stderr
    failures = []
    if result.returncode != 0:
        failures.append(f"pelu exits {result.returncode}")
    seen = [line.strip() for line in out.splitlines() if line.startswith(("NOTIFY", "EVENT", "VERSION"))]
    expected = ["VERSION 77 已登录", "NOTIFY 103 []", "NOTIFY 101 []", "EVENT game_on_hide", "EVENT game_on_show"]
    # The publisher's start-up adds 141 after 1.5 s, which a fast run may not reach.
    seen = [line for line in seen if line != "NOTIFY 141 []"]
    if seen != expected:
        failures.append(f"script saw {seen}, expected {expected}")
    if failures:
        print("\n".join(failures))
        print(out[-4000:])
        return 1
    print("pelu life cycle: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
