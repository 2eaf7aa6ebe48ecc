#!/usr/bin/env python3
"""A game folder holding only main.js and its images, as a new game maker
writes one: a menu of widgets that moves with actions and a skeleton
character moved with `runAction`, drawn headless by pelu and checked in the
screenshot.

Usage: pelu_widget_game_test.py PELU_EXECUTABLE WORK_DIR

The script subclasses `lkui.Button` with `extend` (its ctor calls
`this._super(file)`), sizes the buttons with `setContentSize(w, h)`, lays
them out in a vertical `lkui.Layout` with a solid background, and moves the
layout and one button with `lk.MoveBy`; the character is an
`sk.SkeletonAnimation` made with `new` from a JSON skeleton and its text
atlas (written by the project's skeleton writers), playing "walk" and
carried across the screen by `lk.MoveTo`. After one second at a fixed step
every piece must show its colour where the actions left it, and the places
they left must show the background.
"""
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))

import skeleton_description as skeletons  # noqa: E402
from pelu_checks import check, report, run, write  # noqa: E402
from png_pixels import pixel, read_png, write_png  # noqa: E402
from skeleton_atlas import atlas_text, page_png  # noqa: E402
from skeleton_json import document  # noqa: E402

MAIN_JS = r"""
var scene = new lk.Scene();
scene.addChild(new lk.LayerColor(lk.color(0, 0, 0, 255)));

// The menu: three buttons of one subclass in a vertical layout with a
// grey background, 40 points from the left and bottom.
var MenuButton = lkui.Button.extend({
    ctor: function (file, name) {
        this._super(file);
        this.setScale9Enabled(true);
        this.setContentSize(120, 40);
        this.setName(name);
    }
});
var menu = new lkui.Layout();
menu.setLayoutType(1);  // vertical
menu.setBackGroundColorType(1);
menu.setBackGroundColor(lk.color(90, 90, 90));
menu.setContentSize(160, 180);
menu.setPosition(40, 40);
["yellow.png", "cyan.png", "magenta.png"].forEach(function (file, i) {
    var button = new MenuButton(file, file);
    var parameter = lkui.LinearLayoutParameter.create();
    parameter.setGravity(6);  // centred horizontally
    parameter.setMargin(0, i === 0 ? 10 : 15, 0, 0);
    button.setLayoutParameter(parameter);
    menu.addChild(button);
});
scene.addChild(menu);
menu.runAction(lk.MoveBy.create(0.5, {x: 300, y: 0}));
// The last button slides further right inside the menu once the menu
// stopped: a sequence of a delay and a move.
menu.getChildByName("magenta.png").runAction(
    lk.Sequence.create(lk.DelayTime.create(0.6), lk.MoveBy.create(0.2, {x: 100, y: 0})));

// The character.
var hero = new sk.SkeletonAnimation("hero.json", "hero.atlas", 1);
hero.setAnimation(0, "walk", true);
hero.setPosition(150, 450);
hero.runAction(lk.MoveTo.create(0.5, {x: 700, y: 400}));
scene.addChild(hero);

var ready = 0;
hero.schedule(function () { ready++; });
lk.Director.getInstance().runWithScene(scene);
log("GAME built: " + (hero instanceof lk.Node) + " " + (menu instanceof lk.Node) + " " +
    (menu.getChildByName("yellow.png") instanceof MenuButton));
"""

YELLOW, CYAN, MAGENTA = (240, 220, 30), (30, 210, 220), (220, 40, 200)
GREY, BLACK = (90, 90, 90), (0, 0, 0)
TOLERANCE = 8


def near(colour, expected):
    return all(abs(c - e) <= TOLERANCE for c, e in zip(colour, expected))


def make_game(folder):
    write(os.path.join(folder, "main.js"), MAIN_JS)
    for name, colour in (("yellow", YELLOW), ("cyan", CYAN), ("magenta", MAGENTA)):
        write_png(os.path.join(folder, name + ".png"), 24, 24, colour)
    pages = skeletons.drawing_atlas()
    files = {"hero.json": document(skeletons.drawing()), "hero.atlas": atlas_text(pages)}
    for page in pages:
        width, height = page["image"]
        files[page["name"]] = page_png(width, height, page)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    game = os.path.join(work, "game")
    make_game(game)
    shot = os.path.join(work, "game.png")
    status, out = run(pelu, "--headless", "--fixed-step", "--frames", "60", "--screenshot", shot,
                      "--resources", game)
    check(status == 0, "pelu exited %d: %s" % (status, out[-2000:]))
    check("GAME built: true true true" in out, "the game did not build its scene: %s" % out[-2000:])
    if status != 0 or not os.path.exists(shot):
        return report("")
    image = read_png(shot)

    def expect(x, y, colour, what):
        seen = pixel(image, x, y)
        check(near(seen, colour), "%s at (%d, %d): %s, expected %s" % (what, x, y, seen, colour))

    # The menu moved 300 to the right: its background spans x 340-500,
    # y 40-220; the buttons (120 x 40, centred) stack from its top.
    expect(350, 50, GREY, "the menu's background")
    expect(420, 195, YELLOW, "the first button")
    expect(420, 140, CYAN, "the second button")
    # The third button slid 100 further, out of the menu's right side.
    expect(520, 85, MAGENTA, "the third button, moved on its own")
    expect(420, 85, GREY, "the third button's old place")
    # Where the menu started is background again.
    expect(60, 50, BLACK, "the menu's starting place")
    # The character stands at (700, 400): red 32 x 32 left of it, green
    # 32 x 16 right of it, the blue triangle above.
    expect(660, 400, (255, 0, 0), "the character's red region")
    expect(740, 400, (0, 255, 0), "the character's green region")
    expect(700, 440, (0, 0, 255), "the character's blue mesh")
    expect(110, 450, BLACK, "the character's starting place")
    return report("ok: widgets and a skeleton, moved by actions, drawn where they went")


if __name__ == "__main__":
    sys.exit(main())
