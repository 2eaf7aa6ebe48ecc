#!/usr/bin/env python3
"""pelu for the people who make games with it: what a game lets go leaves
the texture limit at once, though the objects themselves wait for the
frame's drain; what a game keeps counts against it.

Usage: pelu_let_go_test.py PELU_EXECUTABLE WORK_DIR

Each case is a main.js of its own, run headless with the default limits
(512 MB for all textures, 64 MB for one image):

- a level change in one callback: the old level's five 4096 x 4096 RGBA
  textures shown by sprites (a node of the scene), the old level removed,
  `removeUnusedTextures()`, the new level's five loaded: all five new
  sprites show their textures, none is refused;
- 200 render textures of 1024 x 1024 made, drawn into and dropped in one
  frame (a loop, each pass's texture garbage once the next is made): none
  refused; and one kept and saved while the others come and go is written;
- ten 4096 x 4096 pictures kept by a script as lk.Image, then a texture of
  the same size: what the limit cannot take (two pictures and the texture)
  is refused with one line each.

Checks: every run ends with status 0 and no sanitizer report, the game's
results as the script logs them ("RESULT name: ..."), and the refusals (or
their absence) in the log.
"""
import os
import struct
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from pelu_checks import check, game, report, run  # noqa: E402


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def zero_rgba_png(side):
    """A PNG of side x side transparent RGBA pixels, compressed row by row."""
    compressor = zlib.compressobj(9)
    row = b"\0" * (side * 4 + 1)
    body = b"".join(compressor.compress(row) for _ in range(side)) + compressor.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) + chunk(b"IEND", b"")


LEVEL = """
var director = lk.Director.getInstance();
var scene = new lk.Scene();
director.runWithScene(scene);
var cache = director.getTextureCache();
function level(prefix) {
    var node = new lk.Node();
    var shown = 0;
    for (var i = 0; i < 5; i++) {
        var sprite = new lk.Sprite(prefix + i + ".png");
        if (sprite.getTexture() && sprite.getTexture().getPixelsWide() === 4096) shown++;
        sprite.setScale(0.02);
        sprite.setPosition(100 + i * 100, 300);
        node.addChild(sprite);
    }
    node.shown = shown;
    return node;
}
var current = level("old");
scene.addChild(current);
log("RESULT first: " + current.shown);
scene.scheduleOnce(function () {
    current.removeFromParent();
    cache.removeUnusedTextures();
    current = level("new");
    scene.addChild(current);
    log("RESULT level: " + current.shown);
}, 0.1);
"""

RENDER_TEXTURES = """
var director = lk.Director.getInstance();
var scene = new lk.Scene();
director.runWithScene(scene);
var kept = lk.RenderTexture.create(64, 64);
scene.addChild(kept);
var saved = false;
scene.scheduleOnce(function () {
    var made = 0;
    kept.beginWithClear(0, 1, 0, 1);
    kept.end();
    kept.saveToFile("kept.png", 1, true, function () { saved = true; });
    for (var i = 0; i < 200; i++) {
        var target = lk.RenderTexture.create(1024, 1024);
        if (!target) continue;
        target.beginWithClear(1, 0, 0, 1);
        target.end();
        made++;
    }
    log("RESULT churn: " + made);
    scene.scheduleOnce(function () {
        var files = lk.FileUtils.getInstance();
        log("RESULT saved: " + saved + " " + files.isFileExist(files.getWritablePath() + "kept.png"));
    }, 0.1);
}, 0.1);
"""

IMAGES = """
var images = [];
for (var i = 0; i < 10; i++) {
    var image = new lk.Image();
    if (image.initWithImageFile("big" + i + ".png")) images.push(image);
}
log("RESULT images: " + images.length);
var sprite = lk.Sprite.create("other.png");
log("RESULT texture: " + (sprite ? sprite.getTexture().getPixelsWide() : "none"));
images.length = 0;
"""

CASES = {
    # name -> (main.js, expected RESULT lines, "Texture memory:" lines expected)
    "level_change": (LEVEL, ["first: 5", "level: 5"], 0),
    "render_texture_churn": (RENDER_TEXTURES, ["churn: 200", "saved: true true"], 0),
    # 512 MB hold eight 64 MB images: two more, then the texture, refused.
    "kept_images": (IMAGES, ["images: 8", "texture: none"], 3),
}


def make_game(work, name, main_js):
    folder = game(work, name, {"main.js": main_js})
    picture = zero_rgba_png(4096)
    names = ["old%d.png" % i for i in range(5)] + ["new%d.png" % i for i in range(5)]
    if name == "kept_images":
        names = ["big%d.png" % i for i in range(10)] + ["other.png"]
    if name != "render_texture_churn":
        for file_name in names:
            with open(os.path.join(folder, file_name), "wb") as f:
                f.write(picture)
    return folder


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    os.makedirs(work, exist_ok=True)
    for name, (main_js, expected, refusals) in CASES.items():
        folder = make_game(work, name, main_js)
        # The writable folder the saves go to, one per case.
        env = dict(os.environ, ALSOFT_DRIVERS="null", XDG_DATA_HOME=os.path.join(work, name + "-data"))
        status, out = run(pelu, "--headless", "--fixed-step", "--frames", "30", "--resources", folder,
                          timeout=240, env=env)
        seen = [line.split("RESULT ", 1)[1].strip() for line in out.splitlines() if "RESULT " in line]
        check(status == 0 and "Sanitizer" not in out and "runtime error" not in out,
              f"{name}: pelu exits {status}\n{out[-3000:]}")
        for result in expected:
            check(result in seen, f"{name}: expected RESULT {result!r}, saw {seen}\n{out[-1500:]}")
        refused = out.count("Texture memory:")
        check(refused == refusals, f"{name}: {refused} texture refusals logged, not {refusals}\n{out[-2000:]}")
    return report("pelu what is let go leaves the limits: ok")


if __name__ == "__main__":
    sys.exit(main())
