#!/usr/bin/env python3
"""pelu for the people who make games with it: what a file costs is judged
before it is paid. Small hostile files that used to buy gigabytes, minutes
or a crash are refused (or drawn empty) with one line each, in a run of
their own whose peak memory stays far below what they asked for; the honest
large files beside them still load.

Usage: pelu_file_costs_test.py PELU_EXECUTABLE LARKJSC_EXECUTABLE WORK_DIR

Hostile: a 41 KB FLAC of an hour of silence preloaded and played as an
effect (635 MB of samples), refused from its header; a 4 KB TrueType font
whose letters are 16,000 units on an em of 16 (20,000-pixel squares at 20
points), its 40 letters drawn empty; a map and eight tileset documents
naming each other eight times (8^8 tilesets from 3 KB), refused by the
map's bound on tilesets; armatures whose eight bones each show an armature
of the next level, eight levels deep (8 + 8^2 + ... + 8^7 armatures from a
few kilobytes of JSON), made up to the build's bound; a particle file
asking for 1,048,576 particles, refused; a compiled script whose envelope
names another engine build, refused before it is decoded (its source runs).

Honest: the same hour of silence as background music, streamed and
playing; a 4096 x 4096 picture; an armature of 300 bones showing a weapon
armature; a text in the same tiny font with squares of 12 units; and, in a
run of its own, a 1024 x 1024 map filled whole.

Each run must end with status 0 and say what it refused; each hostile run
must peak far below what its file asked for: within 200 MB above an empty
game's own peak in the same build, so that a sanitizer build's shadow
memory and quarantine count on both sides. The figures are printed; the
Release ones are measured by hand.
"""
import base64
import json
import os
import plistlib
import struct
import subprocess
import sys
import time
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
sys.path.insert(0, os.path.join(HERE, "..", "fixtures"))

import silent_flac  # noqa: E402
import tiny_truetype  # noqa: E402
from pelu_checks import check, report, write  # noqa: E402
from png_pixels import write_png  # noqa: E402

# Above an empty game's peak: what a hostile run may add at most. The files
# asked for 635 MB to gigabytes.
HOSTILE_MARGIN_MB = 200

LETTERS = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn"

CASES = {
    "empty": "log('EMPTY');",
    "effect": """
var audio = jsb.SimpleAudioEngine.getInstance();
audio.preloadEffect("hour.flac");
var id = audio.playEffect("hour.flac", false);
log("EFFECT " + (id >= 0xFEEDBAB ? "refused" : "played " + id));
""",
    "font": """
var scene = new lk.Scene();
var label = lk.Label.createWithTTF({fontFilePath: "huge.ttf", fontSize: 20}, LETTERS);
scene.addChild(label);
label.setPosition(200, 200);
lk.Director.getInstance().runWithScene(scene);
log("FONT " + label.getString().length + " letters");
""",
    "tilesets": """
log("TILESETS " + (lk.TMXTiledMap.create("bomb.tmx") ? "made" : "refused"));
""",
    "armature": """
lks.ArmatureDataManager.getInstance().addArmatureFileInfo("nested.json");
var armature = lks.Armature.create("level0");
log("ARMATURE " + (armature ? "made" : "none"));
""",
    "particles": """
log("PARTICLES " + (lk.ParticleSystemQuad.create("million.plist") ? "made" : "refused"));
""",
    "jsc": """
require("lib.js");
log("JSC " + LIB);
""",
    "honest": """
var scene = new lk.Scene();
var audio = jsb.SimpleAudioEngine.getInstance();
audio.playBackgroundMusic("hour.flac", true);
var picture = lk.Sprite.create("big.png");
log("PICTURE " + (picture ? picture.getContentSize().width : "none"));
if (picture) { picture.setScale(0.05); picture.setPosition(100, 100); scene.addChild(picture); }
lks.ArmatureDataManager.getInstance().addArmatureFileInfo("hero.json");
var hero = lks.Armature.create("hero");
log("HERO " + (hero ? "made" : "none"));
if (hero) { hero.setPosition(300, 300); scene.addChild(hero); }
var text = lk.Label.createWithTTF({fontFilePath: "honest.ttf", fontSize: 20}, "Honest");
text.setPosition(400, 100);
scene.addChild(text);
lk.Director.getInstance().runWithScene(scene);
var frames = 0;
scene.schedule(function () {
    if (++frames === 30) log("MUSIC " + (audio.isBackgroundMusicPlaying() ? "playing" : "stopped"));
}, 0);
""",
    "map": """
var scene = new lk.Scene();
var map = lk.TMXTiledMap.create("full.tmx");
log("MAP " + (map ? map.getChildrenCount() + " layers" : "none"));
if (map) { map.setScale(0.05); scene.addChild(map); }
lk.Director.getInstance().runWithScene(scene);
""",
}

EXPECTED = {
    "empty": "EMPTY",
    "effect": "EFFECT refused",
    "font": "FONT 40 letters",
    "tilesets": "TILESETS refused",
    "armature": "ARMATURE made",
    "particles": "PARTICLES refused",
    "jsc": "JSC from source",
    "honest": "MUSIC playing",
    "map": "MAP 1 layers",
}

# What each refusal says, on one line a refused call.
REFUSALS = {
    "effect": ("the setting lark.audio.sound_limit_mb", 2),  # preloadEffect, then playEffect
    "font": ("20000 x 20000 pixels, larger than a 512 x 512 page", 1),
    "tilesets": ("more than 4096 tilesets", 1),
    "armature": ("more than 8192 bones and displays", 1),
    "particles": ("asks for 1.04858e+06 particles (0 to 65536)", 1),
    "jsc": ("written by another build of the engine", 1),
}

# Honest files load whatever the build; only the hostile ones are held to a
# bound (a sanitizer build multiplies what honest large files hold).
HONEST = ("honest", "map")


def nested_armatures():
    """Eight levels of armatures, each of eight bones showing the next level."""
    armatures, animations = [], []
    for level in range(8):
        bones = []
        for i in range(8):
            display = ({"name": "level%d" % (level + 1), "displayType": 1, "skin_data": []} if level < 7 else
                       {"name": "", "displayType": 5, "skin_data": []})
            bones.append({"name": "b%d" % i, "parent": "", "z": i, "x": 0, "y": 0, "kX": 0, "kY": 0, "cX": 1,
                          "cY": 1, "display_data": [display]})
        armatures.append({"__type": "ArmatureData", "version": 1.1, "name": "level%d" % level, "bone_data": bones})
        animations.append({"name": "level%d" % level, "mov_data": []})
    return {"content_scale": 1.0, "armature_data": armatures, "animation_data": animations, "texture_data": [],
            "config_file_path": []}


def hero_armature():
    """A big honest armature: 300 bones of two displays, three showing a weapon."""
    bones = []
    for i in range(300):
        displays = [{"name": "", "displayType": 5, "skin_data": []}, {"name": "", "displayType": 5, "skin_data": []}]
        if i % 100 == 0:
            displays.append({"name": "weapon", "displayType": 1, "skin_data": []})
        bones.append({"name": "b%d" % i, "parent": "b%d" % (i - 1) if i else "", "z": i, "x": 1, "y": 0, "kX": 0,
                      "kY": 0, "cX": 1, "cY": 1, "display_data": displays})
    weapon = [{"name": "blade", "parent": "", "z": 0, "x": 0, "y": 0, "kX": 0, "kY": 0, "cX": 1, "cY": 1,
               "display_data": [{"name": "", "displayType": 5, "skin_data": []}]}]
    return {"content_scale": 1.0,
            "armature_data": [{"__type": "ArmatureData", "version": 1.1, "name": "hero", "bone_data": bones},
                              {"__type": "ArmatureData", "version": 1.1, "name": "weapon", "bone_data": weapon}],
            "animation_data": [{"name": "hero", "mov_data": []}, {"name": "weapon", "mov_data": []}],
            "texture_data": [], "config_file_path": []}


TILESET = '<tileset name="%s" tilewidth="8" tileheight="8"><image source="tiles.png"/></tileset>'


def tileset_documents(folder):
    """t0.tsx .. t7.tsx, each a tileset and eight references to the next."""
    for level in range(8):
        body = TILESET % ("t%d" % level)
        if level < 7:
            body += ('<tileset firstgid="1" source="t%d.tsx"/>' % (level + 1)) * 8
        write(os.path.join(folder, "t%d.tsx" % level), '<?xml version="1.0"?><group>%s</group>' % body)
    names = '<tileset firstgid="1" source="t0.tsx"/>' * 8
    write(os.path.join(folder, "bomb.tmx"),
          '<?xml version="1.0"?><map version="1.0" orientation="orthogonal" width="1" height="1" tilewidth="8" '
          'tileheight="8">%s</map>' % names)


def full_map():
    """A 1024 x 1024 layer whose every cell holds a tile."""
    row = struct.pack("<I", 1) * 1024
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    body = b"".join(compressor.compress(row) for _ in range(1024)) + compressor.flush()
    return ('<?xml version="1.0"?><map version="1.0" orientation="orthogonal" width="1024" height="1024" '
            'tilewidth="8" tileheight="8"><tileset firstgid="1" name="t" tilewidth="8" tileheight="8">'
            '<image source="tiles.png" width="16" height="16"/></tileset><layer name="full" width="1024" '
            'height="1024"><data encoding="base64" compression="gzip">%s</data></layer></map>'
            % base64.b64encode(body).decode())


def grey_png(side):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    compressor = zlib.compressobj(9)
    row = b"\0" * (side + 1)
    data = b"".join(compressor.compress(row) for _ in range(side)) + compressor.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", data) + chunk(b"IEND", b"")


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def foreign_jsc(larkjsc, work, folder):
    """lib.jsc compiled by this build's larkjsc, its envelope then naming
    another build (hash recomputed: only the build name tells)."""
    source = os.path.join(work, "lib_for_jsc.js")
    write(source, "var LIB = 'from jsc';\n")
    compiled = os.path.join(work, "lib.jsc")
    result = subprocess.run([larkjsc, "--name", "lib.js", source, compiled], capture_output=True, text=True,
                            timeout=60)
    check(result.returncode == 0, f"larkjsc failed: {result.stdout}{result.stderr}")
    with open(compiled, "rb") as f:
        image = f.read()
    check(image[:8] == b"LKJSC\0\2\0", "larkjsc writes no build-naming envelope")
    (id_size,) = struct.unpack("<Q", image[8:16])
    payload = image[16 + id_size + 16:]
    other = b"lark-stencil lark-0.9 JavaScript-C91.0 64-bit"
    with open(os.path.join(folder, "lib.jsc"), "wb") as f:
        f.write(b"LKJSC\0\2\0" + struct.pack("<Q", len(other)) + other +
                struct.pack("<QQ", len(payload), fnv1a64(payload)) + payload)
    write(os.path.join(folder, "lib.js"), "var LIB = 'from source';\n")


def make_game(larkjsc, work, folder):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "hour.flac"), "wb") as f:
        f.write(silent_flac.silence(3600))
    with open(os.path.join(folder, "huge.ttf"), "wb") as f:
        f.write(tiny_truetype.font(16, 16000, 16))
    with open(os.path.join(folder, "honest.ttf"), "wb") as f:
        f.write(tiny_truetype.font(16, 12, 16))
    write_png(os.path.join(folder, "tiles.png"), 16, 16, (200, 100, 50))
    tileset_documents(folder)
    write(os.path.join(folder, "nested.json"), json.dumps(nested_armatures()))
    write(os.path.join(folder, "hero.json"), json.dumps(hero_armature()))
    with open(os.path.join(folder, "million.plist"), "wb") as f:
        f.write(plistlib.dumps({"maxParticles": 1048576, "particleLifespan": 1.0, "textureFileName": "none.png"}))
    with open(os.path.join(folder, "big.png"), "wb") as f:
        f.write(grey_png(4096))
    write(os.path.join(folder, "full.tmx"), full_map())
    foreign_jsc(larkjsc, work, folder)


def peak_of(pelu, folder, name):
    """Runs the case in a child that reports its own child's peak."""
    code = ("import resource, subprocess, sys\n"
            "r = subprocess.run(sys.argv[1:], capture_output=True)\n"
            "sys.stdout.buffer.write(r.stdout + r.stderr)\n"
            "print('PEAK_KB', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
            "sys.exit(r.returncode)\n")
    write(os.path.join(folder, "main.js"), "var LETTERS = %r;\n" % LETTERS + CASES[name])
    env = dict(os.environ)
    env.setdefault("ALSOFT_DRIVERS", "null")
    started = time.monotonic()
    result = subprocess.run([sys.executable, "-c", code, pelu, "--headless", "--fixed-step", "--frames", "40",
                             "--resources", folder], capture_output=True, text=True, timeout=600, env=env)
    seconds = time.monotonic() - started
    out = result.stdout + result.stderr
    peaks = [int(line.split()[1]) for line in out.splitlines() if line.startswith("PEAK_KB ")]
    return result.returncode, out, seconds, (peaks[0] // 1024 if peaks else -1)


def main():
    pelu, larkjsc, work = sys.argv[1], sys.argv[2], sys.argv[3]
    folder = os.path.join(work, "game")
    make_game(larkjsc, work, folder)
    figures = []
    baseline = None
    for name in CASES:
        status, out, seconds, peak_mb = peak_of(pelu, folder, name)
        figures.append(f"{name} {peak_mb} MB {seconds:.1f} s")
        check(status == 0, f"{name}: pelu exits {status}: {out[-1500:]}")
        check(EXPECTED[name] in out, f"{name}: no '{EXPECTED[name]}': {out[-1500:]}")
        if name == "empty":
            baseline = peak_mb
            continue
        if name in REFUSALS:
            text, count = REFUSALS[name]
            lines = [line for line in out.splitlines() if text in line]
            check(len(lines) == count, f"{name}: {len(lines)} lines say '{text}', not {count}: {out[-1500:]}")
        if name == "honest":
            for expected in ("PICTURE 4096", "HERO made"):
                check(expected in out, f"honest: no '{expected}': {out[-1500:]}")
        if name in HONEST:
            for refusal in ("Texture memory:", "Sound memory:", "larger than a", "TMX: the map is refused",
                            "Armature: \""):
                check(refusal not in out, f"{name}: '{refusal}' was refused: {out[-1500:]}")
            continue
        check(0 < peak_mb < baseline + HOSTILE_MARGIN_MB,
              f"{name}: pelu's memory peaked at {peak_mb} MB, an empty game's at {baseline} MB")
    return report("pelu files judged before they are paid: ok (" + "; ".join(figures) + ")")


if __name__ == "__main__":
    sys.exit(main())
