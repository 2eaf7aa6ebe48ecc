#!/usr/bin/env python3
"""pelu for the people who make games with it: small hostile game files
that used to buy gigabytes after or beside their read are refused or read
within their bounds, each in a run of its own whose peak memory stays far
below what they asked for; the honest large files beside them still read
and draw.

Usage: pelu_texture_limits_test.py PELU_EXECUTABLE WORK_DIR

Hostile: one 4096 x 4096 all-zero RGBA PNG named twelve ways by sprites
(img/z.png, img/./z.png, img/././z.png, ...), one texture; the same of
8192 x 8192 (some 260 KB), refused from its header each time;
an 85-byte KTX of an unknown internal format declaring 6407 x 8456 pixels,
refused; eight and thirty empty 4096 x 4096 TMX layers (under 3 KB),
read keeping no cells; a full 4096 x 4096 layer of gzip data (some 90 KB),
refused by the map's bound on tiles; a particle file whose embedded image
is compressed twice (some 1.2 KB), refused by what its bytes buy; a builder
document keying 200,000 sounds to one instant, of which one frame starts
32. Honest: a
4096 x 4096 picture drawn on the screen and a 4096 x 4096 map of scattered
tiles drawn.

Each hostile run must end with status 0 in seconds, say what it refused,
and peak far below what the file asked for: the figures are printed. The
Release figures (under 300 MB, 250 MB for the named image) are measured by
hand. In a sanitizer build (AddressSanitizer, ThreadSanitizer) resident
memory is mostly the sanitizer's own (shadow memory, quarantine), so the
bound there is on what the run asked the allocator for, as pelu
--heap-report counts it; elsewhere on the peak resident memory.
"""
import base64
import gzip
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

from builder_descriptions import tag  # noqa: E402
from builder_files import document, node  # noqa: E402
from pelu_checks import check, report, write  # noqa: E402
from png_pixels import write_png  # noqa: E402

# The bound each run is held to, far below the gigabytes asked for: on the
# peak resident memory, or in a sanitizer build on the heap asked for.
PEAK_LIMIT_MB = 900
HEAP_PEAK_LIMIT_MB = 400


def chunk(kind, body):
    return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))


def zero_png(side, channels=1):
    """A PNG of side x side pixels of zeros (grey, or RGBA with 4
    channels), compressed row by row."""
    compressor = zlib.compressobj(9)
    row = b"\0" * (side * channels + 1)
    body = b"".join(compressor.compress(row) for _ in range(side)) + compressor.flush()
    header = struct.pack(">IIBBBBB", side, side, 8, 6 if channels == 4 else 0, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) + chunk(b"IEND", b"")


def unknown_ktx():
    """85 bytes: a KTX header of internal format 0x1234 and 6407 x 8456
    pixels, one level of one byte."""
    header = b"\xabKTX 11\xbb\r\n\x1a\n" + struct.pack("<13I", 0x04030201, 0, 1, 0, 0x1234, 0x1907, 6407, 8456,
                                                      0, 0, 1, 1, 0)
    return header + struct.pack("<I", 17) + b"\0" * 17


TILESET = ('<tileset firstgid="1" name="t" tilewidth="8" tileheight="8">'
           '<image source="tiles.png" width="16" height="16"/></tileset>')


def tmx(side, layers):
    return ('<?xml version="1.0"?><map version="1.0" orientation="orthogonal" width="%d" height="%d" '
            'tilewidth="8" tileheight="8">%s%s</map>' % (side, side, TILESET, "".join(layers)))


def empty_layers_tmx(count):
    return tmx(4096, ['<layer name="e%d" width="4096" height="4096"><data/></layer>' % i for i in range(count)])


def gzip_layer(words_of_rows, side):
    """A layer of side x side cells, Base64 of gzip of its words, the rows
    given by words_of_rows(y) as bytes."""
    compressor = zlib.compressobj(9, zlib.DEFLATED, 31)
    body = b"".join(compressor.compress(words_of_rows(y)) for y in range(side)) + compressor.flush()
    return ('<layer name="g" width="%d" height="%d"><data encoding="base64" compression="gzip">%s</data></layer>'
            % (side, side, base64.b64encode(body).decode()))


def full_layer_tmx():
    row = struct.pack("<I", 1) * 4096
    return tmx(4096, [gzip_layer(lambda y: row, 4096)])


def scattered_layer_tmx():
    """A 4096 x 4096 map with a tile on every 64th cell of every 16th row:
    16,384 tiles, the kind of large sparse world a game draws."""
    side = 4096
    tiled = b"".join(struct.pack("<I", 1 + x % 4 if x % 64 == 0 else 0) for x in range(side))
    empty = b"\0" * (4 * side)
    return tmx(side, [gzip_layer(lambda y: tiled if y % 16 == 0 else empty, side)])


def twice_compressed_particle():
    """A particle file whose embedded 4096 x 4096 picture is gzip inside
    gzip: some 1.2 KB for 16 MB of pixels."""
    inner = gzip.compress(zero_png(4096), mtime=0)
    data = base64.b64encode(gzip.compress(inner, mtime=0)).decode()
    return plistlib.dumps({"maxParticles": 5, "particleLifespan": 1.0, "textureFileName": "missing.png",
                           "textureImageData": data})


def instant_sounds_document(count):
    """An auto-played builder document whose sequence keys `count` sounds to
    one instant (0.1 s): some 9 bytes each."""
    sounds = [(0.1, "sounds/click.wav", 1, 0, 1)] * count
    return document({"sequences": [{"duration": 1, "name": "noise", "id": 0, "sounds": sounds}],
                     "auto_play": 0, "root": node("LKNode", [tag(2)])})


NAMES = ["img/z.png", "img/./z.png", "img/././z.png", "img/./././z.png", "img//z.png", "./img/z.png",
         "img/x/../z.png", "img/./x/../z.png", "./img/./z.png", "img/.//z.png", "img///z.png", "./img//z.png"]

CASES = {
    "named": """
var made = [];
NAMES.forEach(function (name) { var s = lk.Sprite.create(name); if (s) made.push(s); });
var textures = {};
made.forEach(function (s) { textures[s.getTexture().getName()] = true; });
log("NAMED " + made.length + " sprites of " + Object.keys(textures).length + " textures");
""",
    "named8192": """
var made = [];
NAMES.forEach(function (name) { var s = lk.Sprite.create(name.replace("z.png", "huge.png")); if (s) made.push(s); });
log("HUGE " + made.length + " sprites");
""",
    "ktx": """
log("KTX " + (lk.Sprite.create("bomb.ktx") ? "made" : "refused"));
""",
    "empty8": """
var map = lk.TMXTiledMap.create("empty8.tmx");
log("EMPTY8 " + (map ? map.getChildrenCount() + " layers" : "no map"));
""",
    "empty30": """
var map = lk.TMXTiledMap.create("empty30.tmx");
log("EMPTY30 " + (map ? map.getChildrenCount() + " layers" : "no map"));
""",
    "fulllayer": """
log("FULL " + (lk.TMXTiledMap.create("full.tmx") ? "made" : "refused"));
""",
    "particle": """
log("PARTICLE " + (lk.ParticleSystemQuad.create("twice.plist") ? "made" : "refused"));
""",
    "sounds": """
var root = lk._Reader.create().load("sounds");
var scene = new lk.Scene();
if (root) scene.addChild(root);
lk.Director.getInstance().runWithScene(scene);
log("SOUNDS " + (root ? "read" : "refused"));
""",
    "honest": """
var scene = new lk.Scene();
var picture = lk.Sprite.create("big.png");
log("PICTURE " + (picture ? picture.getContentSize().width : "none"));
if (picture) { picture.setScale(0.1); picture.setPosition(200, 200); scene.addChild(picture); }
var map = lk.TMXTiledMap.create("scattered.tmx");
log("MAP " + (map ? map.getChildrenCount() + " layers" : "no map"));
if (map) { map.setScale(0.05); scene.addChild(map); }
lk.Director.getInstance().runWithScene(scene);
""",
}

EXPECTED = {
    "named": "NAMED 12 sprites of 1 textures",
    "named8192": "HUGE 0 sprites",
    "ktx": "KTX refused",
    "empty8": "EMPTY8 0 layers",
    "empty30": "EMPTY30 0 layers",
    "fulllayer": "FULL refused",
    "particle": "PARTICLE refused",
    "sounds": "SOUNDS read",
    "honest": "PICTURE 4096",
}

# What each refusal says, on one line.
REFUSALS = {
    "named8192": "more than one image may take",
    "ktx": "not one of the ATC formats",
    "fulllayer": "tiles in all",
    "particle": "its own bytes buy",
    "sounds": "200000 sounds came in one step",
}


def make_game(folder):
    os.makedirs(os.path.join(folder, "img", "x"), exist_ok=True)
    with open(os.path.join(folder, "img", "z.png"), "wb") as f:
        f.write(zero_png(4096, 4))
    with open(os.path.join(folder, "img", "huge.png"), "wb") as f:
        f.write(zero_png(8192, 4))
    with open(os.path.join(folder, "big.png"), "wb") as f:
        f.write(zero_png(4096))
    with open(os.path.join(folder, "bomb.ktx"), "wb") as f:
        f.write(unknown_ktx())
    write(os.path.join(folder, "empty8.tmx"), empty_layers_tmx(8))
    write(os.path.join(folder, "empty30.tmx"), empty_layers_tmx(30))
    write(os.path.join(folder, "full.tmx"), full_layer_tmx())
    write(os.path.join(folder, "scattered.tmx"), scattered_layer_tmx())
    write_png(os.path.join(folder, "tiles.png"), 16, 16, (200, 100, 50))
    with open(os.path.join(folder, "twice.plist"), "wb") as f:
        f.write(twice_compressed_particle())
    with open(os.path.join(folder, "sounds.lkbi"), "wb") as f:
        f.write(instant_sounds_document(200000))


def peak_of(pelu, folder, name):
    """Runs the case in a child that reports its own child's peak."""
    code = ("import resource, subprocess, sys\n"
            "r = subprocess.run(sys.argv[1:], capture_output=True)\n"
            "sys.stdout.buffer.write(r.stdout + r.stderr)\n"
            "print('PEAK_KB', resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)\n"
            "sys.exit(r.returncode)\n")
    write(os.path.join(folder, "main.js"), "var NAMES = %r;\n" % NAMES + CASES[name])
    started = time.monotonic()
    result = subprocess.run([sys.executable, "-c", code, pelu, "--headless", "--fixed-step", "--frames", "12",
                             "--heap-report", "--resources", folder], capture_output=True, text=True, timeout=240)
    seconds = time.monotonic() - started
    out = result.stdout + result.stderr
    peaks = [int(line.split()[1]) for line in out.splitlines() if line.startswith("PEAK_KB ")]
    return result.returncode, out, seconds, (peaks[0] // 1024 if peaks else -1), heap_peak_mb(out)


def heap_peak_mb(out):
    """The heap peak pelu --heap-report counted through a sanitizer's
    allocator, in MB; None in a build without one."""
    for line in out.splitlines():
        if "pelu: heap peak " in line and "the sanitizer's allocator" in line:
            return int(line.split("pelu: heap peak ", 1)[1].split()[0]) // (1024 * 1024)
    return None


def main():
    pelu, work = sys.argv[1], sys.argv[2]
    folder = os.path.join(work, "game")
    make_game(folder)
    figures = []
    for name in CASES:
        status, out, seconds, peak_mb, heap_mb = peak_of(pelu, folder, name)
        figures.append(f"{name} {peak_mb} MB" + (f" (heap {heap_mb} MB)" if heap_mb is not None else "") +
                       f" {seconds:.1f} s")
        check(status == 0, f"{name}: pelu exits {status}: {out[-1500:]}")
        check(EXPECTED[name] in out, f"{name}: no '{EXPECTED[name]}': {out[-1500:]}")
        if name in REFUSALS:
            check(REFUSALS[name] in out, f"{name}: no line says '{REFUSALS[name]}': {out[-1500:]}")
        if heap_mb is not None:
            check(0 < heap_mb < HEAP_PEAK_LIMIT_MB, f"{name}: pelu's heap peaked at {heap_mb} MB")
        else:
            check(0 < peak_mb < PEAK_LIMIT_MB, f"{name}: pelu's memory peaked at {peak_mb} MB")
        if name == "honest":
            check("MAP 1 layers" in out, f"honest: the scattered map did not read: {out[-1500:]}")
            check("Texture memory:" not in out, f"honest: a texture was refused: {out[-1500:]}")
    return report("pelu hostile game files within their bounds: ok (" + "; ".join(figures) + ")")


if __name__ == "__main__":
    sys.exit(main())
