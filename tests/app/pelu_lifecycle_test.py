#!/usr/bin/env python3
"""pelu's life cycle as a game script sees it.

Usage: pelu_lifecycle_test.py PELU_EXECUTABLE DEMO_SCRIPT_DIR WORK_DIR

Runs pelu headless with a scripted life cycle (resign, active, background,
foreground) on a game whose main.js names a notification function through
the command bridge and listens for "game_on_hide" and "game_on_show"; the
script's log must show 103, 101, game_on_hide and game_on_show in that order,
each once, and the bridge's replies (command 1 answers the bundle version of
Info.plist in the resource folder).

Terminating ends the run: a scripted terminate at frame 10 of 600 delivers
notification 102 to the game (which still runs script then) and ends the run
with status 0 at once, saying so; in a window on a virtual X server of its
own (Xvfb, skipped where it is not installed), SIGTERM does the same, as the
window system turns it into the application's termination.
"""
import os
import re
import shutil
import signal
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, last_line, report  # noqa: E402
from pelu_xserver import Pelu, start_server  # noqa: E402

MAIN_JS = r"""
var bridge = new JavaScriptObjCBridge();
function jsCall(text) { return bridge.callStaticMethod('ZODudovozi', 'jsCall:', text); }
var frames = 0;
var game = { onNative: function (json) {
    var n = JSON.parse(json);
    log('NOTIFY ' + n.code + ' [' + n.vals + ']' + (n.code === '102' ? ' after frame ' + frames : ''));
} };
jsCall('5#@$game.onNative');
log('VERSION ' + jsCall('1') + ' ' + jsCall('30'));
var dispatcher = lk.Director.getInstance().getEventDispatcher();
dispatcher.addCustomListener('game_on_hide', function () { log('EVENT game_on_hide'); });
dispatcher.addCustomListener('game_on_show', function () { log('EVENT game_on_show'); });
var scene = new lk.Scene();
scene.schedule(function () {
    frames++;
    if (frames === 5) { log('READY'); }
}, 0);
lk.Director.getInstance().runWithScene(scene);
"""

INFO_PLIST = """<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict><key>CFBundleVersion</key><string>77</string></dict></plist>
"""

TERMINATE_LINE = "pelu: the application will terminate; the run ends"


def environment():
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    env.pop("WAYLAND_DISPLAY", None)
    return env


def notices(out):
    # The publisher's start-up adds 141 after 1.5 s, which a fast run may not reach.
    seen = [line.strip() for line in out.splitlines() if line.startswith(("NOTIFY", "EVENT", "VERSION"))]
    return [line for line in seen if line != "NOTIFY 141 []"]


def check_scripted_life_cycle(pelu, game):
    result = subprocess.run([pelu, "--headless", "--resources", game, "--frames", "60",
                             "--lifecycle", "10:resign,20:active,30:background,40:foreground"],
                            capture_output=True, text=True, timeout=120, env=environment())
    out = result.stdout + result.stderr
    check(result.returncode == 0, f"pelu exits {result.returncode}: {out[-2000:]}")
    expected = ["VERSION 77 已登录", "NOTIFY 103 []", "NOTIFY 101 []", "EVENT game_on_hide", "EVENT game_on_show"]
    seen = notices(out)
    check(seen == expected, f"script saw {seen}, expected {expected}")


def frames_drawn(out):
    found = re.findall(r"^pelu: (\d+) frames drawn$", out, re.M)
    return int(found[-1]) if found else -1


def check_scripted_terminate(pelu, game):
    result = subprocess.run([pelu, "--headless", "--fixed-step", "--resources", game, "--frames", "600",
                             "--lifecycle", "10:terminate"],
                            capture_output=True, text=True, timeout=120, env=environment())
    out = result.stdout + result.stderr
    check(result.returncode == 0, f"a terminated run exits {result.returncode}: {out[-2000:]}")
    seen = notices(out)
    terminated = [line for line in seen if line.startswith("NOTIFY 102 [] after frame ")]
    check(len(terminated) == 1 and seen[-1] == terminated[0], f"102 did not arrive once, last: {seen}")
    check(TERMINATE_LINE in out, f"the run does not say it ends for the termination: {out[-1500:]}")
    drawn = frames_drawn(out)
    check(0 <= drawn <= 12, f"the run went on after the termination: {drawn} frames drawn: {out[-1500:]}")
    check("only" not in last_line(out), f"a terminated run is failed for its frames: {last_line(out)!r}")


def check_sigterm_in_a_window(pelu, game, work):
    if shutil.which("Xvfb") is None:
        print("pelu life cycle: Xvfb is not installed; SIGTERM in a window is not tried")
        return
    case = os.path.join(work, "sigterm")
    os.makedirs(case, exist_ok=True)
    server, display = start_server(case)
    if server is None:
        check(False, "Xvfb did not start")
        return
    runner = None
    try:
        runner = Pelu(pelu, game, display, os.path.join(case, "data"))
        if not runner.ready.wait(90):
            runner.wait(0)
            check(False, f"SIGTERM in a window: pelu did not come up: {runner.output()[-2000:]}")
            return
        runner.process.send_signal(signal.SIGTERM)
        status = runner.wait(30)
        out = runner.output()
        check(status == 0, f"SIGTERM in a window ends pelu with {status}: {out[-2000:]}")
        check(any(line.startswith("NOTIFY 102 []") for line in notices(out)),
              f"SIGTERM in a window: 102 did not arrive: {out[-2000:]}")
        check(TERMINATE_LINE in out, f"SIGTERM in a window: the run does not say why it ends: {out[-2000:]}")
    finally:
        if runner is not None and runner.process.poll() is None:
            runner.process.kill()
            runner.process.wait()
        server.terminate()
        server.wait()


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
    check_scripted_life_cycle(pelu, game)
    check_scripted_terminate(pelu, game)
    check_sigterm_in_a_window(pelu, game, work)
    return report("pelu life cycle: ok")


if __name__ == "__main__":
    sys.exit(main())
