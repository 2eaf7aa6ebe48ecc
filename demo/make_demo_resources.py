#!/usr/bin/env python3
"""Stages the demo game: its scripts (every .js file below demo/) and the resources an
editor would have made for it, written here instead: the sprite sheet
(res/sheet.plist + res/sheet.png), the bitmap font of the score
(res/score.fnt + res/score.png), the particle system (res/sparks.plist +
res/spark.png), and the TrueType font of the labels copied from the system
(fonts/DejaVuSans.ttf, Debian's fonts-dejavu-core).

    make_demo_resources.py --list        the files it writes, one a line
    make_demo_resources.py --out DIR     writes them below DIR

The build runs it into build*/demo-game (`pelu --resources build/demo-game`);
tests/app/pelu_screenshot_test.py knows the colours and places used here.
"""

import glob
import os
import plistlib
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "fixtures"))

from fixture_cli import write_files  # noqa: E402
from scene_resources import files as scene_files  # noqa: E402
from sprite_sheets import png  # noqa: E402

TTF_SOURCE = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"

# Sprite-sheet frames: name -> (x, y, width, height, colour, rotated). A
# rotated frame lies on its side in the texture (height x width there).
# Every frame is one colour, bordered by one darker pixel so that its edge
# shows; the screenshot test looks for these colours.
FRAMES = {
    "gem-cyan.png": (2, 2, 48, 48, (40, 200, 220), False),
    "gem-purple.png": (54, 2, 48, 48, (150, 60, 210), False),
    "gem-white.png": (106, 2, 48, 48, (235, 235, 235), False),
    "bar.png": (158, 2, 24, 64, (90, 220, 120), True),
    "coin-0.png": (2, 70, 40, 40, (250, 210, 40), False),
    "coin-1.png": (46, 70, 40, 40, (240, 180, 30), False),
    "coin-2.png": (90, 70, 40, 40, (220, 150, 20), False),
    "coin-3.png": (134, 70, 40, 40, (200, 120, 10), False),
    "ship.png": (178, 70, 64, 32, (200, 210, 255), False),
    "button.png": (2, 114, 112, 40, (60, 150, 90), False),
    "button-down.png": (118, 114, 112, 40, (90, 190, 120), False),
}
SHEET_SIZE = 256


def texture_rect(x, y, width, height, rotated):
    return (x, y, height, width) if rotated else (x, y, width, height)


def sheet_pixel(px, py):
    for x, y, width, height, colour, rotated in FRAMES.values():
        rx, ry, rw, rh = texture_rect(x, y, width, height, rotated)
        if rx <= px < rx + rw and ry <= py < ry + rh:
            edge = px in (rx, rx + rw - 1) or py in (ry, ry + rh - 1)
            shade = (c * 3 // 4 for c in colour) if edge else colour
            return (*shade, 255)
    return (0, 0, 0, 0)


def sheet():
    frames = {}
    for name, (x, y, width, height, _, rotated) in FRAMES.items():
        frames[name] = {
            "frame": "{{%d,%d},{%d,%d}}" % (x, y, width, height),
            "offset": "{0,0}",
            "sourceSize": "{%d,%d}" % (width, height),
            "rotated": rotated,
        }
    root = {"frames": frames, "metadata": {"format": 2, "textureFileName": "sheet.png"}}
    return plistlib.dumps(root), png(SHEET_SIZE, SHEET_SIZE, sheet_pixel)


# The score font: 5 x 7 pixel glyphs drawn 4 times larger, white on clear.
GLYPHS = {
    "0": ["01110", "10001", "10011", "10101", "11001", "10001", "01110"],
    "1": ["00100", "01100", "00100", "00100", "00100", "00100", "01110"],
    "2": ["01110", "10001", "00001", "00010", "00100", "01000", "11111"],
    "3": ["11110", "00001", "00001", "01110", "00001", "00001", "11110"],
    "4": ["00010", "00110", "01010", "10010", "11111", "00010", "00010"],
    "5": ["11111", "10000", "11110", "00001", "00001", "10001", "01110"],
    "6": ["00110", "01000", "10000", "11110", "10001", "10001", "01110"],
    "7": ["11111", "00001", "00010", "00100", "01000", "01000", "01000"],
    "8": ["01110", "10001", "10001", "01110", "10001", "10001", "01110"],
    "9": ["01110", "10001", "10001", "01111", "00001", "00010", "01100"],
    "S": ["01111", "10000", "10000", "01110", "00001", "00001", "11110"],
    "C": ["01110", "10001", "10000", "10000", "10000", "10001", "01110"],
    "O": ["01110", "10001", "10001", "10001", "10001", "10001", "01110"],
    "R": ["11110", "10001", "10001", "11110", "10100", "10010", "10001"],
    "E": ["11111", "10000", "10000", "11110", "10000", "10000", "11111"],
}
SCALE = 4
GLYPH_WIDTH, GLYPH_HEIGHT = 5 * SCALE, 7 * SCALE
CELL = (GLYPH_WIDTH + 2, GLYPH_HEIGHT + 2)
PER_ROW = 11
FONT_PAGE = (256, 64)
ADVANCE = GLYPH_WIDTH + 4
LINE_HEIGHT, BASE = GLYPH_HEIGHT + 4, GLYPH_HEIGHT


def glyph_origin(index):
    return 1 + (index % PER_ROW) * CELL[0], 1 + (index // PER_ROW) * CELL[1]


def font_pixel(px, py):
    for index, rows in enumerate(GLYPHS.values()):
        gx, gy = glyph_origin(index)
        if gx <= px < gx + GLYPH_WIDTH and gy <= py < gy + GLYPH_HEIGHT:
            lit = rows[(py - gy) // SCALE][(px - gx) // SCALE] == "1"
            return (255, 255, 255, 255) if lit else (0, 0, 0, 0)
    return (0, 0, 0, 0)


def score_font():
    lines = [
        'info face="Demo Pixel" size=%d bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=0 aa=1 '
        "padding=0,0,0,0 spacing=1,1" % GLYPH_HEIGHT,
        "common lineHeight=%d base=%d scaleW=%d scaleH=%d pages=1 packed=0" % (LINE_HEIGHT, BASE, *FONT_PAGE),
        'page id=0 file="score.png"',
        "chars count=%d" % (len(GLYPHS) + 1),
        "char id=32 x=0 y=0 width=0 height=0 xoffset=0 yoffset=0 xadvance=%d page=0 chnl=15" % ADVANCE,
    ]
    for index, char in enumerate(GLYPHS):
        x, y = glyph_origin(index)
        lines.append("char id=%d x=%d y=%d width=%d height=%d xoffset=0 yoffset=%d xadvance=%d page=0 chnl=15" %
                     (ord(char), x, y, GLYPH_WIDTH, GLYPH_HEIGHT, LINE_HEIGHT - GLYPH_HEIGHT - 2, ADVANCE))
    return ("\n".join(lines) + "\n").encode(), png(*FONT_PAGE, font_pixel)


def spark_pixel(x, y):
    """A 16 x 16 round spot, opaque in the middle, fading to its rim."""
    distance = ((x - 7.5) ** 2 + (y - 7.5) ** 2) ** 0.5
    alpha = max(0, min(255, int(255 * (8 - distance) / 3)))
    return (255, 255, 255, alpha)


# Sparks rising from the emitter: orange, fading to yellow, endless.
SPARKS = {
    "maxParticles": 60,
    "duration": -1.0,
    "emitterType": 0,
    "angle": 90.0,
    "angleVariance": 35.0,
    "speed": 50.0,
    "speedVariance": 10.0,
    "gravityx": 0.0,
    "gravityy": 0.0,
    "particleLifespan": 1.2,
    "particleLifespanVariance": 0.3,
    "startParticleSize": 16.0,
    "startParticleSizeVariance": 4.0,
    "finishParticleSize": 6.0,
    "finishParticleSizeVariance": 2.0,
    "sourcePositionx": 0.0,
    "sourcePositiony": 0.0,
    "sourcePositionVariancex": 10.0,
    "sourcePositionVariancey": 6.0,
    "startColorRed": 1.0, "startColorGreen": 0.5, "startColorBlue": 0.1, "startColorAlpha": 1.0,
    "finishColorRed": 1.0, "finishColorGreen": 0.9, "finishColorBlue": 0.3, "finishColorAlpha": 0.5,
    "blendFuncSource": 770,
    "blendFuncDestination": 771,
    "textureFileName": "spark.png",
}


def files():
    """Every staged file: relative name -> bytes."""
    out = {}
    for path in glob.glob(os.path.join(HERE, "**", "*.js"), recursive=True):
        with open(path, "rb") as f:
            out[os.path.relpath(path, HERE)] = f.read()
    with open(TTF_SOURCE, "rb") as f:
        out["fonts/DejaVuSans.ttf"] = f.read()
    out["res/sheet.plist"], out["res/sheet.png"] = sheet()
    out["res/score.fnt"], out["res/score.png"] = score_font()
    out["res/sparks.plist"] = plistlib.dumps(SPARKS)
    out["res/spark.png"] = png(16, 16, spark_pixel)
    out.update(scene_files())
    return out


if __name__ == "__main__":
    sys.exit(write_files(__doc__, files()))
