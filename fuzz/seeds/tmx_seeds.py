"""Seeds of the TmxMap fuzz target: TMX documents in every orientation and
tile-data encoding, objects, polygons, properties and tile properties, an
external tileset reference, a few refused documents, and inputs for the
tile-data decoders alone. The first byte of each seed is the target's mode
byte (see fuzz/TmxMapFuzzer.cpp)."""

import base64
import gzip
import struct
import zlib

ORIENTATIONS = [
    'orientation="orthogonal"',
    'orientation="isometric"',
    'orientation="staggered" staggeraxis="y" staggerindex="odd"',
    'orientation="hexagonal" staggeraxis="x" staggerindex="even" hexsidelength="8"',
    'orientation="staggered" staggeraxis="x" staggerindex="even"',
]

GIDS = [1, 0x80000002, 3, 0x40000004, 0xE0000005, 0, 7, 0x20000008, 9]


def _words(gids):
    return b"".join(struct.pack("<I", gid) for gid in gids)


def _data(encoding, gids, width):
    if encoding == "xml":
        return "<data>" + "".join('<tile gid="%d"/>' % gid for gid in gids) + "</data>"
    if encoding == "csv":
        rows = [",".join(str(g) for g in gids[i:i + width]) for i in range(0, len(gids), width)]
        return '<data encoding="csv">\n' + ",\n".join(rows) + "\n</data>"
    raw = _words(gids)
    if encoding == "base64":
        return '<data encoding="base64">' + base64.b64encode(raw).decode() + "</data>"
    if encoding == "zlib":
        packed = zlib.compress(raw)
    else:
        packed = gzip.compress(raw)
    return '<data encoding="base64" compression="%s">%s</data>' % (encoding, base64.b64encode(packed).decode())


def _map(orientation, body):
    return ('<?xml version="1.0"?><map version="1.0" %s width="3" height="3" tilewidth="32" tileheight="16">'
            '<properties><property name="p" value="1"/><property name="p" value="2"/></properties>'
            '<tileset firstgid="1" name="t" tilewidth="32" tileheight="16" spacing="2" margin="1">'
            '<tileoffset x="1" y="-2"/><image source="tiles.png" width="128" height="64"/>'
            '<tile id="3"><properties><property name="solid" value="1"/></properties></tile></tileset>'
            '%s</map>' % (orientation, body))


def _objects():
    return ('<objectgroup name="g" x="1" y="2"><properties><property name="q" value="x"/></properties>'
            '<object id="1" name="door" type="exit" x="10" y="20" width="8" height="16"/>'
            '<object id="2" x="5" y="5"><polygon points="0,0 10,5 -3,7"/></object>'
            '<object id="3" gid="2" x="1" y="1"><polyline points="1,2  7"/>'
            '<properties><property name="r" value="a"/></properties></object></objectgroup>')


def tmx_map_seeds():
    seeds = {}
    for index, orientation in enumerate(ORIENTATIONS):
        for encoding in ("xml", "csv", "base64", "zlib", "gzip"):
            layer = '<layer name="L" width="3" height="3" opacity="0.5">%s</layer>' % _data(encoding, GIDS, 3)
            seeds["map-%d-%s" % (index, encoding)] = bytes([2 * (index % 2)]) + _map(orientation, layer + _objects()).encode()
    # Elements whose images and properties belong to something other
    # than the map: an image layer, a group layer, an image per tile, a
    # tile's collision shapes, properties made of text or of properties.
    seeds["holders"] = b"\0" + _map(
        ORIENTATIONS[2],
        '<imagelayer name="sky"><image source="sky.png"/><properties><property name="a" value="1"/>'
        '</properties></imagelayer><tileset firstgid="50" name="items" tilewidth="8" tileheight="8">'
        '<properties><property name="b" value="2"/></properties><tile id="0"><image source="a.png"/>'
        '<objectgroup><object x="1" y="1" width="2" height="2"><properties><property name="c" value="3"/>'
        '</properties></object></objectgroup></tile></tileset><group name="g"><properties>'
        '<property name="d">two\nlines</property></properties><layer name="L" width="3" height="3">%s'
        '</layer></group><objectgroup><object gid="2" x="1" y="40" width="32" height="16"><properties>'
        '<property name="e" type="class"><properties><property name="f"/></properties></property>'
        '</properties></object></objectgroup>' % _data("csv", GIDS, 3)).encode()
    seeds["external-tileset"] = b"\0" + _map(ORIENTATIONS[0], '<tileset firstgid="20" source="set.tsx"/>').encode()
    seeds["refused-short"] = b"\0" + _map(ORIENTATIONS[0], '<layer name="L" width="3" height="3">'
                                          '<data encoding="csv">1,2</data></layer>').encode()
    seeds["refused-huge"] = b"\0" + _map(ORIENTATIONS[0], '<layer name="L" width="1e9" height="1e9"><data/></layer>').encode()
    seeds["orphans"] = b"\0" + ('<map width="1" height="1" tilewidth="1" tileheight="1"><data/><tile id="1"/>'
                                '<object/><polygon points="1,1"/><image source="x"/></map>').encode()
    # The decoders alone: mode 1, cell count, kind (0 CSV, 1 Base64, 2 gzip, 3 zlib), text.
    raw = _words(GIDS)
    seeds["decode-csv"] = b"\x01" + struct.pack("<HB", 9, 0) + b"1,2,3,\n4,5,6,\n7,8,9"
    seeds["decode-base64"] = b"\x01" + struct.pack("<HB", 9, 1) + base64.b64encode(raw)
    seeds["decode-gzip"] = b"\x01" + struct.pack("<HB", 9, 2) + base64.b64encode(gzip.compress(raw))
    seeds["decode-zlib"] = b"\x01" + struct.pack("<HB", 9, 3) + base64.b64encode(zlib.compress(raw))
    return seeds
