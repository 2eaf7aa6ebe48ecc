#!/usr/bin/env python3
"""What the README and the script API pages promise a game maker, shown by
the main.js a game maker would write, run headless by pelu.

Usage: pelu_documented_behaviour_test.py PELU_EXECUTABLE WORK_DIR

- widgets: an `lkui.Text` made with a font file at size 48 and then given a
  system font is as tall as one made with that system font at 48; a rich
  text's line feed starts the next element at the row's left edge (its used
  width is that of its widest line); `new lkui.RichElementText(tag, colour,
  opacity, text, font, size)` makes an element, a form that fails throws at
  `new` and leaves nothing usable (a subclass's `this` after a `_super`
  that threw stands for nothing, and is refused when pushed); the same holds
  for every class made with `new` whose initialiser refuses its arguments;
  `lk.Scheduler.schedule(callback, target, interval)` without a key fires,
  and `unschedule(target, callback)` stops it; `PageView.scrollToPage` asked
  before the first layout comes to rest on the page, and page and list
  indices are numbers; a character the font lacks is said once per font.
- skeleton: an end listener that sets a new animation on its own track, with
  mixes, on two tracks, while the game sets animations every frame: one end
  per track and frame, the listener's animation plays, the game's set gives
  null, and the run is never stopped for time.
- background: sounds of `jsb.AudioEngine.play2d` pause when the application
  enters the background and resume when it returns; one the game paused
  itself stays paused.
- globals: a main.js that declares a function named like one of the engine's
  global functions (`log`) fails as the script API page says.
"""
import math
import os
import shutil
import struct
import sys
import wave

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))

import skeleton_description as skeletons  # noqa: E402
from pelu_checks import ATTEMPT_JS, bounded_run, check, report, write  # noqa: E402
from skeleton_atlas import atlas_text, page_png  # noqa: E402
from skeleton_json import document  # noqa: E402

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

WIDGETS_JS = ATTEMPT_JS + r"""
var scene = new lk.Scene();
var white = lk.color(255, 255, 255);

// A text given a system font after a font file keeps its size.
var fromFile = new lkui.Text("Hello", "font.ttf", 48);
fromFile.setFontName("DejaVu Sans");
var made = new lkui.Text("Hello", "DejaVu Sans", 48);
log("TEXT " + fromFile.getFontSize() + " " + Math.round(fromFile.getContentSize().height) + " " +
    Math.round(made.getContentSize().height));

// Rich text: the element after a line feed starts at the left edge.
function richText(texts) {
    var rich = new lkui.RichText();
    rich.ignoreContentAdaptWithSize(false);
    rich.setContentSize(lk.size(600, 100));
    texts.forEach(function (text, i) {
        rich.pushBackElement(new lkui.RichElementText(i, white, 255, text, "font.ttf", 20));
    });
    rich.formatText();
    return rich;
}
var broken = richText(["abcdefgh\nx", "y"]);
var oneLine = richText(["abcdefgh"]);
log("RICH " + Math.round(broken.getCustomWidth()) + " " + Math.round(oneLine.getCustomWidth()));

// A form that fails throws at new, and leaves nothing usable.
attempt("short element", function () { new lkui.RichElementText(1, white, 255, "text"); });
var leaked = null;
var Leaky = lkui.RichElementText.extend({
    ctor: function () {
        leaked = this;
        try {
            this._super(1, white, 255, "text");
        } catch (e) {
            log("SUPER THREW");
        }
    }
});
new Leaky();
log("LEAKED VALID " + __isObjectValid(leaked));
attempt("push the leaked element", function () { broken.pushBackElement(leaked); });

// Every class made with new: an initialiser that refuses leaves no object.
var threw = 0;
var usable = [];
[["lk", lk], ["lkui", lkui], ["sk", sk], ["lks", lks]].forEach(function (pair) {
    Object.getOwnPropertyNames(pair[1]).sort().forEach(function (name) {
        var cls = pair[1][name];
        if (typeof cls !== "function" || !cls.prototype || typeof cls.extend !== "function" ||
            typeof cls.prototype._ctor !== "function") {
            return;
        }
        var caught = null;
        var Sub = cls.extend({
            ctor: function () {
                caught = this;
                try {
                    this._super("no/such/file.png", "nor/this.png", "nor/that.png");
                    caught = null;
                } catch (e) {
                    threw++;
                }
            }
        });
        try {
            new Sub();
        } catch (e) {
            caught = null;  // refused before any object was made for it
        }
        if (caught !== null && __isObjectValid(caught)) {
            usable.push(pair[0] + "." + name);
        }
    });
});
log("CONSTRUCTORS THAT THREW " + threw + " LEFT USABLE [" + usable.join(",") + "]");

// A keyed schedule without its key.
var scheduler = lk.Director.getInstance().getScheduler();
var target = {};
var fired = 0;
function tick() { fired++; }
scheduler.schedule(tick, target, 0.1);

// Pages scrolled to before any layout; indices are numbers.
var pages = new lkui.PageView();
pages.setContentSize(lk.size(300, 300));
for (var i = 0; i < 3; i++) {
    var page = new lkui.Layout();
    page.setContentSize(lk.size(300, 300));
    pages.addPage(page);
}
scene.addChild(pages);
pages.scrollToPage(2);
var list = new lkui.ListView();
var items = [new lkui.Widget(), new lkui.Widget(), new lkui.Widget()];
items.forEach(function (item) { list.pushBackCustomItem(item); });
var index = list.getIndex(items[1]);
var selected = list.getCurSelectedIndex();
log("LIST " + typeof index + " " + index + " " + typeof selected + " " + selected);

// A character the font lacks, at two sizes.
scene.addChild(lk.Label.createWithTTF({fontFilePath: "font.ttf", fontSize: 20}, "a\u4E2Db"));
scene.addChild(lk.Label.createWithTTF({fontFilePath: "font.ttf", fontSize: 30}, "\u6587c"));

var frames = 0;
var firedBefore = -1;
var Game = lk.Layer.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        frames++;
        if (frames === 60) {
            firedBefore = fired;
            scheduler.unschedule(target, tick);
        }
        if (frames === 100) {
            var pageIndex = pages.getCurrentPageIndex();
            log("PAGE " + typeof pageIndex + " " + pageIndex + " " + Math.round(pages.getInnerContainerPosition().x));
            log("FIRED " + firedBefore + " " + fired);
            lk.Director.getInstance().end();
        }
    }
});
scene.addChild(new Game());
lk.Director.getInstance().runWithScene(scene);
"""

SKELETON_JS = r"""
var scene = new lk.Scene();
var hero = new sk.SkeletonAnimation("hero.json", "hero.atlas", 1);
hero.setMix("walk", "jump", 0.2);
hero.setMix("jump", "walk", 0.2);
hero.setAnimation(0, "walk", true);
hero.setAnimation(1, "walk", true);
var ends = 0;
hero.setEndListener(function (track) {
    ends++;
    hero.setAnimation(track, "jump", true);  // back to the other animation, always
});
scene.addChild(hero);
var frames = 0;
var Game = lk.Layer.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        frames++;
        ends = 0;
        var first = hero.setAnimation(0, "walk", true);
        var second = hero.setAnimation(1, "walk", true);
        log("SKELETON frame " + frames + " ends " + ends + " sets " + first + " " + second + " plays " +
            hero.getCurrent(0).animation.name + " " + hero.getCurrent(1).animation.name);
        if (frames === 20) {
            lk.Director.getInstance().end();
        }
    }
});
scene.addChild(new Game());
lk.Director.getInstance().runWithScene(scene);
"""

BACKGROUND_JS = r"""
var audio = jsb.AudioEngine;
var playing = audio.play2d("tone.wav", true);
var pausedByGame = audio.play2d("tone.wav", true);
function states() { return audio.getState(playing) + " " + audio.getState(pausedByGame); }
var dispatcher = lk.Director.getInstance().getEventDispatcher();
dispatcher.addCustomListener("game_on_hide", function () { log("HIDE " + states()); });
dispatcher.addCustomListener("game_on_show", function () { log("SHOW " + states()); });
var frames = 0;
var Game = lk.Scene.extend({
    ctor: function () {
        this._super();
        this.scheduleUpdate();
    },
    update: function () {
        frames++;
        if (frames === 5) {
            audio.pause(pausedByGame);
        }
        if (frames === 25) {
            log("BEFORE " + states());
        }
        if (frames === 60) {
            log("AFTER " + states());
            lk.Director.getInstance().end();
        }
    }
});
lk.Director.getInstance().runWithScene(new Game());
"""

REDECLARED_JS = r"""
function log(text) {}
lk.Director.getInstance().runWithScene(new lk.Scene());
"""


def write_tone(path, seconds=0.5, frequency=440.0, rate=22050):
    frames = int(seconds * rate)
    samples = (int(12000 * math.sin(2 * math.pi * frequency * i / rate)) for i in range(frames))
    with wave.open(path, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(b"".join(struct.pack("<h", s) for s in samples))


def game(work, name, main_js):
    folder = os.path.join(work, name)
    write(os.path.join(folder, "main.js"), main_js)
    shutil.copy(FONT, os.path.join(folder, "font.ttf"))
    return folder


def lines_starting(out, prefix):
    return [line[len(prefix):].strip() for line in out.splitlines() if line.startswith(prefix)]


def widgets(pelu, work):
    folder = game(work, "widgets", WIDGETS_JS)
    status, out = bounded_run(pelu, "--headless", "--fixed-step", "--frames", "0", "--resources", folder)
    tail = out[-3000:]
    check(status == 0, f"widgets: pelu ended with {status}: {tail}")
    text = lines_starting(out, "TEXT ")
    check(len(text) == 1 and text[0].split()[0] == "48", f"widgets: the text's size: {text}")
    if len(text) == 1:
        size, from_file, made = text[0].split()
        check(from_file == made and int(made) > 40,
              f"widgets: a text given a system font after a file is {from_file} high, one made so {made}")
    rich = lines_starting(out, "RICH ")
    check(len(rich) == 1 and len(set(rich[0].split())) == 1,
          f"widgets: the rich text after a line feed is wider than its widest line: {rich}")
    check("REFUSED short element|Error|" in out,
          f"widgets: a rich element made with too few arguments did not throw at new: {tail}")
    check("ACCEPTED short element" not in out, "widgets: a rich element made with too few arguments was accepted")
    check("SUPER THREW" in out and "LEAKED VALID false" in out,
          f"widgets: a subclass's this stands for a native after its _super threw: {tail}")
    check("REFUSED push the leaked element|" in out,
          f"widgets: the half-made element could be pushed: {tail}")
    sweep = lines_starting(out, "CONSTRUCTORS THAT THREW ")
    check(len(sweep) == 1 and sweep[0].endswith("LEFT USABLE []"),
          f"widgets: constructors that threw left usable objects: {sweep}")
    if len(sweep) == 1:
        check(int(sweep[0].split()[0]) >= 10, f"widgets: only {sweep[0].split()[0]} constructors refused a missing file")
    check("LIST number 1 number -1" in out, f"widgets: list indices are not numbers: {lines_starting(out, 'LIST ')}")
    check("PAGE number 2 -600" in out,
          f"widgets: a scroll to page 2 asked before the first layout: {lines_starting(out, 'PAGE ')}")
    fired = lines_starting(out, "FIRED ")
    if len(fired) == 1:
        before, after = (int(n) for n in fired[0].split())
        check(before >= 8 and after == before,
              f"widgets: a schedule without a key fired {before} times in a second, {after} after its unschedule")
    else:
        check(False, f"widgets: the schedule was never counted: {tail}")
    missing = out.count("has no glyph for character 20013 (U+4E2D)")
    others = out.count("has no glyph for character")
    check(missing == 1 and others == 1, f"widgets: a missing glyph is said {others} times, not once: {tail}")


def skeleton(pelu, work):
    folder = game(work, "skeleton", SKELETON_JS)
    pages = skeletons.drawing_atlas()
    files = {"hero.json": document(skeletons.drawing()), "hero.atlas": atlas_text(pages)}
    for page in pages:
        width, height = page["image"]
        files[page["name"]] = page_png(width, height, page)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as f:
            f.write(data)
    status, out = bounded_run(pelu, "--headless", "--fixed-step", "--frames", "0", "--resources", folder,
                              "--fail-on-script-error")
    tail = out[-3000:]
    check(status == 0, f"skeleton: pelu ended with {status}: {tail}")
    check("was stopped" not in out, f"skeleton: a script was stopped for time: {tail}")
    frames = lines_starting(out, "SKELETON frame ")
    check(len(frames) == 20, f"skeleton: {len(frames)} frames logged, not 20: {tail}")
    for line in frames:
        check(line.endswith("ends 2 sets null null plays jump jump"), f"skeleton: frame {line}")


def background(pelu, work):
    folder = game(work, "background", BACKGROUND_JS)
    write_tone(os.path.join(folder, "tone.wav"))
    env = dict(os.environ, ALSOFT_DRIVERS="null")
    status, out = bounded_run(pelu, "--headless", "--fixed-step", "--frames", "0", "--resources", folder,
                              "--lifecycle", "40:background,50:foreground", env=env)
    tail = out[-3000:]
    check(status == 0, f"background: pelu ended with {status}: {tail}")
    # 1 playing, 2 paused.
    for expected in ["BEFORE 1 2", "HIDE 1 2", "SHOW 2 2", "AFTER 1 2"]:
        check(expected in out, f"background: no {expected!r}: {tail}")


def redeclared(pelu, work):
    folder = game(work, "redeclared", REDECLARED_JS)
    status, out = bounded_run(pelu, "--headless", "--frames", "5", "--resources", folder, "--fail-on-script-error")
    check(status == 1 and "redeclare" in out,
          f"globals: a main.js declaring log did not fail as documented ({status}): {out[-1500:]}")


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    widgets(pelu, work)
    skeleton(pelu, work)
    background(pelu, work)
    redeclared(pelu, work)
    return report("ok: what the README and the script API pages promise holds in a game's main.js")


if __name__ == "__main__":
    sys.exit(main())
