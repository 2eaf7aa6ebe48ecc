#!/usr/bin/env python3
"""Renders the statistics display's glyph image from DejaVu Sans Mono.

The image is 999 x 54 pixels, 8-bit RGBA: the printable ASCII characters
from the full stop (46) to the tilde (126) in code order, light glyphs on a
transparent background, one per cell 12 pixels wide, each glyph within the
top 32 rows (the cell height the labels use). The build embeds the result
(lark/scene/DirectorStatsGlyphs.png); run this again only to change it.

Usage: tools/make-stats-glyphs.py [output.png]
"""
import os
import subprocess
import sys

FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf"
WIDTH, HEIGHT = 999, 54
CELL_WIDTH = 12
FIRST, LAST = 46, 126
POINT_SIZE = 19
BASELINE = 24


def mvg_text(code):
    char = chr(code)
    if char in "\\\"":
        char = "\\" + char
    return char


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    output = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "lark", "scene", "DirectorStatsGlyphs.png")
    command = ["convert", "-size", f"{WIDTH}x{HEIGHT}", "xc:none", "-density", "72", "-font", FONT,
               "-pointsize", str(POINT_SIZE), "-fill", "#F2F2F2"]
    for code in range(FIRST, LAST + 1):
        x = (code - FIRST) * CELL_WIDTH
        command += ["-draw", f'text {x},{BASELINE} "{mvg_text(code)}"']
    command += ["-strip", "-define", "png:exclude-chunks=date,time", f"PNG32:{output}"]
    subprocess.run(command, check=True)


if __name__ == "__main__":
    main()
