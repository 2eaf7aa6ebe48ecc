#!/usr/bin/env python3
"""End-to-end check of the pelu client.

Usage: pelu_screenshot_test.py PELU_EXECUTABLE OUTPUT_PNG

Runs pelu headless on the demo's scripts for 60 frames with a screenshot,
then decodes the PNG (zlib + struct only) and checks its size, the colours
at the centres of the demo scene's static squares and the clear colour of
the background.
"""
import os
import struct
import subprocess
import sys
import zlib

WIDTH, HEIGHT = 960, 640
CLEAR = (51, 51, 51)
TOLERANCE = 3

# Square centres in design points (origin bottom-left), with their colours.
SQUARES = [
    ((200, 480), (230, 40, 40), "red"),
    ((760, 480), (40, 200, 60), "green"),
    ((200, 160), (40, 80, 230), "blue"),
    ((760, 160), (240, 220, 40), "yellow"),
]
# Background points, away from every square and the moving one.
BACKGROUND = [(20, 20), (480, 600), (940, 320), (480, 80)]


def paeth(a, b, c):
    p = a + b - c
    pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
    if pa <= pb and pa <= pc:
        return a
    return b if pb <= pc else c


def read_png(path):
    with open(path, "rb") as f:
        data = f.read()
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG file")
    pos = 8
    idat = b""
    header = None
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            break
    if header is None:
        raise ValueError("no IHDR chunk")
    width, height, depth, color_type, _, _, interlace = header
    if depth != 8 or color_type not in (2, 6) or interlace != 0:
        raise ValueError("unsupported PNG: depth %d, colour type %d, interlace %d" % (depth, color_type, interlace))
    bpp = 4 if color_type == 6 else 3
    stride = width * bpp
    raw = zlib.decompress(idat)
    rows = []
    prev = bytearray(stride)
    offset = 0
    for _ in range(height):
        kind = raw[offset]
        line = bytearray(raw[offset + 1:offset + 1 + stride])
        offset += 1 + stride
        for i in range(stride):
            left = line[i - bpp] if i >= bpp else 0
            up = prev[i]
            upleft = prev[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + left) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + up) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + ((left + up) >> 1)) & 0xFF
            elif kind == 4:
                line[i] = (line[i] + paeth(left, up, upleft)) & 0xFF
            elif kind != 0:
                raise ValueError("bad filter type %d" % kind)
        rows.append(line)
        prev = line
    return width, height, bpp, rows


def main():
    if len(sys.argv) != 3:
        print(__doc__)
        return 2
    exe, out = sys.argv[1], sys.argv[2]
    os.makedirs(os.path.dirname(os.path.abspath(out)), exist_ok=True)
    if os.path.exists(out):
        os.remove(out)

    env = dict(os.environ)
    supp = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "lsan.supp")
    if os.path.exists(supp) and "LSAN_OPTIONS" not in env:
        env["LSAN_OPTIONS"] = "suppressions=" + os.path.abspath(supp)
    demo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "demo")
    result = subprocess.run([exe, "--headless", "--resources", os.path.abspath(demo), "--frames", "60",
                             "--screenshot", out],
                            env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                            universal_newlines=True, timeout=120)
    sys.stdout.write(result.stdout)
    failures = []
    if result.returncode != 0:
        failures.append("pelu exited with %d" % result.returncode)
    if "pelu: screenshot written to " + out not in result.stdout:
        failures.append("pelu did not report the screenshot")
    if not os.path.exists(out):
        failures.append("no screenshot at %s" % out)
        print("\n".join("FAIL: " + f for f in failures))
        return 1

    width, height, bpp, rows = read_png(out)
    if (width, height) != (WIDTH, HEIGHT):
        failures.append("screenshot is %dx%d, expected %dx%d" % (width, height, WIDTH, HEIGHT))
    else:
        def pixel(x, y_design):
            row = rows[HEIGHT - 1 - y_design]  # PNG rows run top-down
            return tuple(row[x * bpp:x * bpp + 3])

        def check(name, point, expected):
            got = pixel(*point)
            if any(abs(g - e) > TOLERANCE for g, e in zip(got, expected)):
                failures.append("%s at %s is %s, expected %s" % (name, point, got, expected))

        for point, colour, name in SQUARES:
            check(name + " square", point, colour)
        for point in BACKGROUND:
            check("background", point, CLEAR)

    if failures:
        print("\n".join("FAIL: " + f for f in failures))
        return 1
    print("PASS: %dx%d screenshot with the expected squares and background" % (width, height))
    return 0


if __name__ == "__main__":
    sys.exit(main())
