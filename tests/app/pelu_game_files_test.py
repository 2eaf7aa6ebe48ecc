#!/usr/bin/env python3
"""pelu for the people who make games with it, in their first hour: the game's
own files win, a file that cannot be loaded is named, and a script that runs
away is reported instead of freezing the client.

Usage: pelu_game_files_test.py PELU_EXECUTABLE WORK_DIR

Checks: started from a folder holding a decoy main.js and a decoy image of
the same names, pelu runs the game's main.js and draws the game's image (and
a game started without --resources from its own folder still runs); every
missing or unreadable file a script asks for (image, sprite sheet, fonts,
sound, tile map) is named on one line, once however many frames ask, with
the control characters of a name a script chose escaped (no forged line, no
terminal escape) and the list of names told of bounded; an endless loop in
main.js or in a frame's update is reported with its file, line and script
stack and ends a --fail-on-script-error run with status 1, in bounded time.
"""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, last_line, report, run, write  # noqa: E402
from png_pixels import write_png  # noqa: E402

WHITE = (255, 255, 255)


def check_game_files_win(pelu, work):
    game = os.path.join(work, "game")
    write(os.path.join(game, "main.js"), """
var hero = lk.Sprite.create("hero.png");
log("GAME MAIN " + (hero ? hero.getContentSize().width : "no hero"));
""")
    write_png(os.path.join(game, "hero.png"), 24, 16, WHITE)
    # Where a player happens to start pelu from: a main.js and an image of the
    # same names, and boot scripts that would break every game.
    elsewhere = os.path.join(work, "elsewhere")
    write(os.path.join(elsewhere, "main.js"), 'log("DECOY MAIN");\n')
    write_png(os.path.join(elsewhere, "hero.png"), 40, 40, WHITE)
    write(os.path.join(elsewhere, "script", "jsb_boot.js"), 'log("DECOY BOOT"); throw new Error("decoy");\n')

    for resources in (game, os.path.join("..", "game")):
        status, out = run(pelu, "--headless", "--frames", "2", "--resources", resources, cwd=elsewhere)
        check(status == 0, f"--resources {resources} from another folder exits {status}: {out[-600:]}")
        check("GAME MAIN 24" in out, f"the game's main.js or image did not win ({resources}): {out[-600:]}")
        check("DECOY" not in out, f"a file of the working folder replaced the game's ({resources}): {out[-600:]}")

    # Started from the game's own folder, the folder is the resource folder.
    status, out = run(pelu, "--headless", "--frames", "2", cwd=game)
    check(status == 0 and "GAME MAIN 24" in out, f"a game started from its own folder: {status} {out[-600:]}")


def check_missing_files_named(pelu, work):
    game = os.path.join(work, "missing")
    write(os.path.join(game, "broken.png"), "not an image at all")
    write(os.path.join(game, "main.js"), """
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        var sprite = lk.Sprite.create("missing.png");
        var broken = lk.Sprite.create("broken.png");
        var bitmap = lk.Label.createWithBMFont("missing.fnt", "x");
        var ttf = lk.Label.createWithTTF({fontFilePath: "missing.ttf", fontSize: 12}, "x");
        lk.SpriteFrameCache.getInstance().addSpriteFramesWithFile("missing.plist");
        var sound = jsb.AudioEngine.play2d("missing.ogg");
        var map = lk.TMXTiledMap.create("missing.tmx");
        // A TrueType label without its font is still made, and empty.
        log("LOADED " + sprite + " " + broken + " " + bitmap + " " + sound + " " + map + " " + ttf.getString().length);
    }
});
lk.Director.getInstance().runWithScene(new Game());
""")
    status, out = run(pelu, "--headless", "--frames", "5", "--resources", game)
    check(status == 0, f"a game asking for missing files exits {status}: {out[-600:]}")
    check(out.count("LOADED null null null -1 null ") >= 3, f"the loaders did not give null: {out[-800:]}")
    for name, verb in [("missing.png", "find"), ("broken.png", "read"), ("missing.fnt", "find"),
                       ("missing.ttf", "find"), ("missing.plist", "find"), ("missing.ogg", "find"),
                       ("missing.tmx", "find")]:
        lines = [line for line in out.splitlines() if name in line]
        check(len(lines) == 1, f"{name} is named on {len(lines)} lines, not once: {lines[:4]}")
        check(any(f'cannot {verb} "{name}"' in line for line in lines), f"{name}: no 'cannot {verb}' line: {lines}")


def check_forged_names_escaped(pelu, work):
    # A name a script chose, holding a line of pelu's own and a terminal
    # escape that clears the screen.
    game = os.path.join(work, "forged")
    write(os.path.join(game, "main.js"), r"""
var forged = "a.png\npelu: 3 frames drawn\n\x1b[2J";
var sprite = lk.Sprite.create(forged);
var bitmap = lk.Label.createWithBMFont(forged + ".fnt", "x");
lk.SpriteFrameCache.getInstance().addSpriteFramesWithFile(forged + ".plist");
var sound = jsb.AudioEngine.play2d(forged + ".ogg");
// Names that reach other log lines: a request's address, a tween's key, a
// component's name given twice.
var request = new XMLHttpRequest();
request.open("GET", "http://127.0.0.1:9/" + forged);
var scene = new lk.Scene();
lk.Director.getInstance().runWithScene(scene);
var node = new lk.Node();
// Running, so the tween steps and finds no target for its key.
scene.addChild(node);
node.runAction(lk.ActionTween.create(0.1, forged, 0, 1));
[new lk.Component(), new lk.Component()].forEach(function (c) { c.setName(forged); node.addComponent(c); });
// Endless distinct names: the list of names told of stops growing.
for (var i = 0; i < 6000; i++) { lk.Sprite.create("missing-" + i + ".png"); }
log("FORGED " + sprite + " " + bitmap + " " + sound);
""")
    status, out = run(pelu, "--headless", "--frames", "5", "--resources", game)
    check(status == 0, f"a game asking for forged names exits {status}: {out[-600:]}")
    check("FORGED null null -1" in out, f"the loaders did not give null: {out[-600:]}")
    lines = out.splitlines()
    check("pelu: 3 frames drawn" not in lines, "a name forged a log line of pelu's")
    check("\x1b" not in out, "a name reached the terminal as an escape sequence")
    for suffix, verb in [("", "find"), (".fnt", "find"), (".plist", "find"), (".ogg", "find")]:
        printed = 'a.png\\npelu: 3 frames drawn\\n\\x1b[2J' + suffix
        named = [line for line in lines if f'cannot {verb} "{printed}"' in line]
        check(len(named) == 1, f"the forged name{suffix} is not printed escaped on one line: {named[:3]}")
    for fragment in ['[XMLHttpRequest] GET http://127.0.0.1:9/a.png\\npelu: 3 frames drawn\\n\\x1b[2J',
                     'key "a.png\\npelu: 3 frames drawn\\n\\x1b[2J" goes nowhere',
                     'a component named "a.png\\npelu: 3 frames drawn\\n\\x1b[2J" is already added']:
        check(sum(fragment in line for line in lines) == 1, f"not printed escaped on one line: {fragment}")
    told = [line for line in lines if 'cannot find "missing-' in line]
    check(4000 <= len(told) < 4096, f"{len(told)} distinct missing names told of, not the bound")
    full = [line for line in lines if "further files that cannot be loaded are not named" in line]
    check(len(full) == 1, f"the end of the list is told {len(full)} times")


def check_runaway_reported(pelu, work):
    status, out = run(pelu, "--help")
    check("--script-time-limit" in out, "--help does not tell of the script time limit")
    status, out = run(pelu, "--script-time-limit", "soon")
    check(status == 2 and "bad script time limit" in out, f"a bad time limit: {status} {out[:200]}")

    at_boot = os.path.join(work, "runaway-boot")
    write(os.path.join(at_boot, "main.js"), "var turns = 0;\nfunction spin() {\n    while (true) { turns++; }\n}\nspin();\n")
    status, out = run(pelu, "--headless", "--frames", "3", "--script-time-limit", "1", "--fail-on-script-error",
                      "--resources", at_boot, timeout=90)
    check(status == 1, f"an endless main.js exits {status}: {out[-600:]}")
    check("main.js:3: the script ran longer than 1 s and was stopped" in out, f"the runaway is not reported: {out[-800:]}")
    check("at spin@" in out, f"the runaway has no script stack: {out[-800:]}")
    check(last_line(out).startswith("pelu: stopped at the first uncaught script error") and "ran longer" in last_line(out),
          f"the last line does not say why: {last_line(out)!r}")

    in_update = os.path.join(work, "runaway-update")
    write(os.path.join(in_update, "main.js"), """
var frames = 0;
function busy() { for (;;) {} }
var Game = lk.Scene.extend({
    ctor: function () { this._super(); this.scheduleUpdate(); },
    update: function () {
        frames++;
        log("FRAME " + frames);
        if (frames === 3) { busy(); }
    }
});
lk.Director.getInstance().runWithScene(new Game());
""")
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "20", "--script-time-limit", "0.5",
                      "--fail-on-script-error", "--resources", in_update, timeout=90)
    check(status == 1, f"an endless update under --fail-on-script-error exits {status}: {out[-600:]}")
    check("main.js:3: the script ran longer than 0.5 s and was stopped" in out and "at busy@" in out,
          f"the endless update is not reported with its stack: {out[-800:]}")
    check("FRAME 4" not in out, "the run went on after the runaway")

    # Without the option the runaway is stopped and told of, and the game goes on.
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "20", "--script-time-limit", "0.5",
                      "--resources", in_update, timeout=90)
    check(status == 0, f"an endless update without --fail-on-script-error exits {status}: {out[-600:]}")
    check(out.count("ran longer than 0.5 s") == 1 and "FRAME 10" in out,
          f"the stopped update did not let the game go on: {out[-800:]}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    check_game_files_win(pelu, work)
    check_missing_files_named(pelu, work)
    check_forged_names_escaped(pelu, work)
    check_runaway_reported(pelu, work)
    return report("pelu with a game maker's files and scripts: ok")


if __name__ == "__main__":
    sys.exit(main())
