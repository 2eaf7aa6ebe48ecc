"""A TrueType font of three glyphs built byte by byte, the seed of the font
fuzz target: "A" a square, "V" a triangle, a space without outline, with a
Unicode character map (format 4) and a kerning table whose one pair is A-V.
"""

import struct


def _checksum(data):
    data += b"\0" * (-len(data) % 4)
    return sum(struct.unpack(f">{len(data) // 4}I", data)) & 0xFFFFFFFF


def _glyph(points):
    """One closed contour of on-curve points."""
    xs = [x for x, _ in points]
    ys = [y for _, y in points]
    header = struct.pack(">hhhhh", 1, min(xs), min(ys), max(xs), max(ys))
    body = struct.pack(">H", len(points) - 1) + struct.pack(">H", 0)
    body += bytes([1] * len(points))  # on curve, 16-bit coordinates
    last = 0
    for x in xs:
        body += struct.pack(">h", x - last)
        last = x
    last = 0
    for y in ys:
        body += struct.pack(">h", y - last)
        last = y
    data = header + body
    return data + b"\0" * (-len(data) % 4)


def _cmap(mapping):
    """Format 4 over single-character segments, then the closing segment."""
    codes = sorted(mapping)
    segments = [(c, c, mapping[c]) for c in codes] + [(0xFFFF, 0xFFFF, 0)]
    count = len(segments)
    ends = b"".join(struct.pack(">H", end) for _, end, _ in segments)
    starts = b"".join(struct.pack(">H", start) for start, _, _ in segments)
    deltas = b"".join(struct.pack(">h", ((glyph - start) + 0x8000) % 0x10000 - 0x8000 if glyph else 1)
                      for start, _, glyph in segments)
    offsets = b"\0\0" * count
    body = ends + b"\0\0" + starts + deltas + offsets
    subtable = struct.pack(">HHHHHHH", 4, 14 + len(body), 0, count * 2, 2, 0, 0) + body
    return struct.pack(">HHHHI", 0, 1, 3, 1, 12) + subtable


def tiny_truetype():
    glyphs = [
        _glyph([(100, 0), (100, 700), (500, 700), (500, 0)]),  # .notdef
        _glyph([(50, 0), (50, 700), (550, 700), (550, 0)]),  # A
        _glyph([(0, 700), (300, 0), (600, 700)]),  # V
        b"",  # space
    ]
    offsets = [0]
    for glyph in glyphs:
        offsets.append(offsets[-1] + len(glyph))
    tables = {
        b"head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, 1000, 0, 0,
                             0, 0, 600, 700, 0, 8, 2, 1, 0),
        b"hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 650, 0, 0, 600, 1, 0, 0,
                             0, 0, 0, 0, 0, 4),
        b"maxp": struct.pack(">IHHHHHHHHHHHHHH", 0x00010000, 4, 8, 1, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0),
        b"hmtx": struct.pack(">HhHhHhHh", 600, 100, 650, 50, 600, 0, 300, 0),
        b"cmap": _cmap({0x41: 1, 0x56: 2, 0x20: 3}),
        b"loca": b"".join(struct.pack(">I", offset) for offset in offsets),
        b"glyf": b"".join(glyphs),
        b"kern": struct.pack(">HHHHHHHHHHHh", 0, 1, 0, 20, 0x0001, 1, 6, 0, 0, 1, 2, -80),
        b"post": struct.pack(">IIhhIIIII", 0x00030000, 0, 0, 0, 0, 0, 0, 0, 0),
        b"name": struct.pack(">HHH", 0, 0, 6),
    }
    tags = sorted(tables)
    header = struct.pack(">IHHHH", 0x00010000, len(tags), 128, 3, len(tags) * 16 - 128)
    offset = 12 + 16 * len(tags)
    directory = b""
    data = b""
    for tag in tags:
        table = tables[tag]
        directory += struct.pack(">4sIII", tag, _checksum(table), offset + len(data), len(table))
        data += table + b"\0" * (-len(table) % 4)
    return header + directory + data
