#!/usr/bin/env python3
"""Writes the seed corpus of every fuzz target: small valid inputs, each laid
out as its target reads them (see the comment at the top of
fuzz/<Target>Fuzzer.cpp). Image files come from the independent encoders
the test fixtures use (ImageMagick, etc1tool, libsquish: tests/fixtures);
containers, property lists, archives and texts are built here. Nothing is
copied from elsewhere.

    make_seeds.py --out DIR     writes DIR/<Target>/<seed>
"""

import argparse
import base64
import datetime
import gzip
import io
import json
import os
import plistlib
import struct
import sys
import tempfile
import warnings
import wave
import zipfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "fixtures"))

import encoders  # noqa: E402
from pictures import drop_alpha, picture, test_picture  # noqa: E402

import bitmap_fonts  # noqa: E402
import sounds  # noqa: E402
import animations  # noqa: E402
import skeleton_description  # noqa: E402
import skeleton_atlas  # noqa: E402
from skeleton_binary import skeleton_file  # noqa: E402
from skeleton_json import document as skeleton_document  # noqa: E402
import particle_files  # noqa: E402
import sprite_sheets  # noqa: E402
from tiny_font import tiny_truetype  # noqa: E402
from tmx_seeds import tmx_map_seeds  # noqa: E402
from builder_seeds import builder_document_seeds  # noqa: E402
from studio_seeds import (  # noqa: E402
    component_description_seeds, editor_xml_options_seeds, language_table_seeds, studio_document_seeds,
    studio_json_seeds, ui_file_seeds,
)
from armature_seeds import armature_seeds  # noqa: E402
from render_seeds import older_ui_file_seeds, render_component_seeds  # noqa: E402
from editor_action_seeds import editor_action_seeds  # noqa: E402
from containers import (  # noqa: E402
    ktx, lkz, mip_chain, noise, pvr_channels, pvr_v2, pvr_v3, pvrtc_bytes,
)

# The keys of fuzz/FuzzEnvironment.h.
FUZZ_SIGNATURE = b"LarkFuzzSig"
FUZZ_KEY = b"fuzz-key"

RAW_FORMATS = {1: "gray", 2: "graya", 3: "rgb", 4: "rgba"}


class Encoder:
    """Image files of small pictures, made once each in a scratch folder."""

    def __init__(self, work):
        self.work = work
        self.count = 0

    def _path(self, extension):
        self.count += 1
        return os.path.join(self.work, f"{self.count}{extension}")

    def magick(self, size, channels, options, prefix, extension):
        raw = self._path(".raw")
        with open(raw, "wb") as out:
            out.write(picture(size[0], size[1], channels))
        encoded = self._path(extension)
        encoders.convert_raw(raw, RAW_FORMATS[channels], size[0], size[1], options, prefix + encoded)
        return read(encoded)

    def etc1(self, size):
        raw = self._path(".raw")
        with open(raw, "wb") as out:
            out.write(drop_alpha(test_picture(size[0], size[1], False, 3)))
        png = self._path(".png")
        encoders.convert_raw(raw, "rgb", size[0], size[1], "", "PNG24:" + png)
        pkm = self._path(".pkm")
        encoders.etc1_encode(png, pkm)
        return read(pkm)

    def squish(self, size, flags):
        blocks, _ = encoders.squish_round_trip(test_picture(size[0], size[1], True, 9), size[0], size[1], flags)
        return blocks


def read(path):
    with open(path, "rb") as source:
        return source.read()


def protect(data):
    masked = bytes(b ^ FUZZ_KEY[i % len(FUZZ_KEY)] for i, b in enumerate(data))
    return FUZZ_SIGNATURE + masked


def dds_options(compression, mipmaps):
    return f"-define dds:compression={compression} -define dds:mipmaps={mipmaps}"


def image_files(encoder):
    """Every kind Image decodes, small."""
    size = (16, 12)
    files = {
        "png-rgba.png": encoder.magick(size, 4, "", "PNG32:", ".png"),
        "png-grey.png": encoder.magick(size, 1, "-define png:color-type=0", "PNG:", ".png"),
        "png-palette.png": encoder.magick(size, 4, "-colors 16", "PNG8:", ".png"),
        "png-16-bit.png": encoder.magick(size, 4, "-depth 16", "PNG64:", ".png"),
        "png-interlaced.png": encoder.magick(size, 3, "-interlace PNG", "PNG24:", ".png"),
        "jpeg.jpg": encoder.magick(size, 3, "-quality 80", "JPEG:", ".jpg"),
        "jpeg-grey.jpg": encoder.magick(size, 1, "-quality 80", "JPEG:", ".jpg"),
        "jpeg-progressive.jpg": encoder.magick(size, 3, "-interlace JPEG", "JPEG:", ".jpg"),
        "tiff-lzw.tif": encoder.magick(size, 4, "-compress LZW", "TIFF:", ".tif"),
        "tiff-none.tif": encoder.magick(size, 3, "-compress None", "TIFF:", ".tif"),
        "webp-lossy.webp": encoder.magick(size, 3, "-quality 70", "WEBP:", ".webp"),
        "webp-lossless.webp": encoder.magick(size, 4, "-define webp:lossless=true", "WEBP:", ".webp"),
        "tga-rle.tga": encoder.magick(size, 4, "-compress RLE", "TGA:", ".tga"),
        "tga-rgb.tga": encoder.magick(size, 3, "-compress None -type TrueColor", "TGA:", ".tga"),
        "tga-grey.tga": encoder.magick(size, 1, "-compress None -type Grayscale", "TGA:", ".tga"),
        "dds-dxt1.dds": encoder.magick((16, 16), 4, "-alpha off " + dds_options("dxt1", 2), "DDS:", ".dds"),
        "dds-dxt3.dds": encoder.magick((8, 8), 4, dds_options("dxt3", 0), "DDS:", ".dds"),
        "dds-dxt5.dds": encoder.magick((16, 8), 4, dds_options("dxt5", 3), "DDS:", ".dds"),
        "pkm.pkm": encoder.etc1((12, 8)),
    }
    files.update(pvr_files())
    files.update(ktx_files())
    return files


def pvr_files():
    pvrtc4 = pvrtc_bytes(16, 16, False)
    rgba_levels = mip_chain(8, 4, lambda w, h: max(w, 2) * max(h, 2) * 4, 4)
    etc_levels = mip_chain(16, 8, lambda w, h: max((w + 3) // 4, 2) * max((h + 3) // 4, 2) * 8, 3)
    return {
        "pvr2-pvrtc4.pvr": pvr_v2(16, 16, 0x19, noise(pvrtc4 + 64, 1)),
        "pvr2-pvrtc2.pvr": pvr_v2(16, 8, 0x18, noise(pvrtc_bytes(16, 8, True) * 2, 2)),
        "pvr2-rgba-mips.pvr": pvr_v2(8, 4, 0x12, noise(sum(rgba_levels), 3)),
        "pvr2-rgb565.pvr": pvr_v2(4, 4, 0x13, noise(32, 4)),
        "pvr2-bgra.pvr": pvr_v2(4, 2, 0x1A, noise(32, 5)),
        "pvr3-etc1.pvr": pvr_v3(16, 8, 6, 3, noise(sum(etc_levels), 6), 2, b"meta"),
        "pvr3-pvrtc4.pvr": pvr_v3(8, 8, 3, 1, noise(pvrtc_bytes(8, 8, False), 7)),
        "pvr3-pvrtc2.pvr": pvr_v3(16, 8, 1, 1, noise(pvrtc_bytes(16, 8, True), 8)),
        "pvr3-rgba8888.pvr": pvr_v3(4, 4, pvr_channels("rgba", [8, 8, 8, 8]), 2, noise(64 + 16, 9)),
        "pvr3-rgb565.pvr": pvr_v3(4, 4, pvr_channels("rgb", [5, 6, 5]), 1, noise(32, 10)),
        "pvr3-la88.pvr": pvr_v3(4, 4, pvr_channels("la", [8, 8]), 1, noise(32, 11)),
    }


def ktx_files():
    return {
        "ktx-atc-rgb.ktx": ktx(0x8C92, 8, 8, [noise(32, 12), noise(8, 13), noise(8, 14)]),
        "ktx-atc-explicit.ktx": ktx(0x8C93, 8, 4, [noise(32, 15)], b"\0" * 8),
        "ktx-atc-interpolated.ktx": ktx(0x87EE, 4, 4, [noise(16, 16), noise(16, 17)]),
    }


def image_seeds(files):
    seeds = dict(files)
    png = files["png-rgba.png"]
    seeds["gzip-png"] = gzip.compress(png)
    seeds["lkz-png"] = lkz(png)
    seeds["lkz2-png"] = lkz(png, version=2)
    seeds["protected-png"] = protect(png)
    seeds["protected-gzip-png"] = protect(gzip.compress(png))
    seeds["gzip-protected-jpeg"] = gzip.compress(protect(files["jpeg.jpg"]))
    return seeds


def image_format_seeds(files):
    seeds = {}
    for name, data in files.items():
        seeds[name] = bytes([0]) + data[:64]
    seeds["protected"] = bytes([len(FUZZ_SIGNATURE)]) + FUZZ_SIGNATURE + protect(files["png-rgba.png"])[:40]
    return seeds


# GPU support flag sets (fuzz/FuzzEnvironment.h): none, each one, all.
SUPPORT_FLAGS = [0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x3F, 0x40 | 0x21]


def container_seeds(files, extension):
    seeds = {}
    for name, data in files.items():
        if name.endswith(extension):
            for flags in SUPPORT_FLAGS:
                seeds[f"{name}-{flags:02x}"] = bytes([flags]) + data
    return seeds


def block_seeds(encoder):
    s3tc = {}
    for variant, flags in ((0, 1), (1, 2), (2, 4)):
        for w, h in ((16, 8), (13, 7)):
            s3tc[f"squish-{flags}-{w}x{h}"] = (
                bytes([variant]) + struct.pack("<HH", w, h) + encoder.squish((w, h), flags)
            )
    atitc = {}
    for variant in range(3):
        block = 8 if variant == 0 else 16
        for w, h in ((8, 8), (12, 4)):
            blocks = ((w + 3) // 4) * ((h + 3) // 4)
            atitc[f"noise-{variant}-{w}x{h}"] = (
                bytes([variant]) + struct.pack("<HH", w, h) + noise(blocks * block, 20 + variant)
            )
    etc1 = {}
    for w, h in ((12, 8), (9, 5)):
        pkm = encoder.etc1((w, h))
        for pixel_size in (2, 3):
            etc1[f"etc1tool-{w}x{h}-{pixel_size}"] = (
                struct.pack("<HHBB", w, h, pixel_size, 8) + pkm[16:]
            )
        etc1[f"pkm-header-{w}x{h}"] = struct.pack("<HHBB", w, h, 3, 8) + pkm
    pvrtc = {}
    for two_bit in (0, 1):
        for w, h in ((8, 8), (32, 16), (16, 32)):
            pvrtc[f"noise-{two_bit}-{w}x{h}"] = (
                bytes([two_bit]) + struct.pack("<HH", w, h) + noise(pvrtc_bytes(w, h, two_bit), 30 + w)
            )
    return {"S3tcDecoder": s3tc, "AtitcDecoder": atitc, "Etc1Decoder": etc1, "PvrtcDecoder": pvrtc}


def tga_seeds(encoder):
    seeds = {}
    size = (7, 5)
    for name, channels, options in (
        ("rgba", 4, "-compress None"),
        ("rgb", 3, "-compress None -type TrueColor"),
        ("rle", 4, "-compress RLE"),
        ("rle-rgb", 3, "-compress RLE -type TrueColor"),
        ("grey", 1, "-compress None -type Grayscale"),
        ("top-row-first", 4, "-orient TopLeft"),
        ("image-id", 3, "-set comment lark-id -compress None"),
        ("16-bit", 4, "-depth 5 -define tga:bits-per-pixel=16"),
    ):
        seeds[name + ".tga"] = encoder.magick(size, channels, options, "TGA:", ".tga")
    return seeds


def tile_map_seeds(tga):
    """A probe position and tile colour, then a map: the 24-bit files of the
    TGA seeds and a small map written here."""
    cells = bytes([0, 0, 0, 0, 0, 5, 0, 0, 9, 0, 0, 0])  # blue, green, red; red 0, 5, 9, 0
    small = struct.pack("<BBBHHBHHHHBB", 0, 0, 2, 0, 0, 0, 0, 0, 2, 2, 24, 0) + cells
    maps = {"small-map.tga": small, "rgb.tga": tga["rgb.tga"], "rle-rgb.tga": tga["rle-rgb.tga"]}
    seeds = {}
    for name, data in maps.items():
        for x, y in ((1.0, 0.0), (1.5, 1.9), (-1.0, 40.0)):
            seeds[f"{x}-{y}-{name}"] = struct.pack("<ff", x, y) + bytes([7, 8, 9]) + data
    return seeds


def plist_trees():
    """Trees in the shapes the engine reads: sprite sheets, particle
    systems, settings, nested arrays, and the values the reader maps to
    nothing (dates, data)."""
    sheet = {
        "frames": {
            "hero.png": {"frame": "{{0,0},{32,48}}", "offset": "{0,0}", "rotated": False,
                         "sourceSize": "{32,48}"},
            "coin.png": {"frame": "{{32,0},{16,16}}", "offset": "{1,-1}", "rotated": True,
                         "sourceSize": "{18,18}"},
        },
        "metadata": {"format": 2, "textureFileName": "sheet.png", "size": "{64,64}"},
    }
    particles = {
        "maxParticles": 120, "angle": 90.0, "angleVariance": 12.5, "duration": -1.0,
        "startColorRed": 1.0, "startColorAlpha": 0.75, "emitterType": 0, "blendFuncSource": 770,
        "textureFileName": "fire.png", "gravityx": 0.0, "gravityy": -9.81e2,
    }
    settings = {
        "data": {"lark.texture.pvrv2_has_alpha_premultiplied": True, "lark.fps": 60, "name": "Läuft ✓"},
        "metadata": {"format": 1},
    }
    mixed = [1, -2, 2 ** 32 + 1, -(2 ** 40), 0.5, 1e-300, float("inf"), "text & <markup>", True, False,
             [], {}, [[["deep"]]], {"date": datetime.datetime(2020, 5, 17, 8, 30), "blob": b"\x00\x01\xff"}]
    return {"sheet": sheet, "particles": particles, "settings": settings, "mixed": mixed,
            "strings": ["", " spaced ", "tab\tline\nbreak", "\u00e9\u4e2d\U0001F600", "a\rb"]}


def plist_seeds(fmt):
    return {name: plistlib.dumps(tree, fmt=fmt) for name, tree in plist_trees().items()}


SAX_DOCUMENTS = {
    "tile-map": b'<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.0" orientation="orthogonal" '
                b'width="4" height="2" tilewidth="32" tileheight="32">\n <tileset firstgid="1" name="t">\n'
                b'  <image source="tiles.png" width="64" height="64"/>\n </tileset>\n <layer name="ground" '
                b'width="4" height="2">\n  <data encoding="base64" compression="zlib">eJxjYGBgAAAABAAB</data>\n'
                b' </layer>\n</map>\n',
    "rich-text": b'<font face="Arial" size="14" color="#FF0000">Hello <b>bold</b> &amp; <i>it&#233;</i>'
                 b'<br/><img src="a.png" width="10"/></font>',
    "cdata-comment": b'<?xml version="1.0"?><!-- a comment --><r><![CDATA[<raw> & text]]><e a="1" b=\'2\'/>'
                     b'<?pi data?>tail</r>',
    "entities": b'<r x="&lt;&gt;&quot;&apos;&#x41;">&lt;tag&gt; &#65;&#x1F600;</r>',
    "nested": b"<a>" * 40 + b"x" + b"</a>" * 40,
    "whitespace": b"<r>\n  <a> </a>\n\t<b>\r\n</b></r>",
    "doctype": b'<!DOCTYPE r [<!ENTITY e "v">]><r>&e;</r>',
}


def sax_seeds():
    seeds = dict(SAX_DOCUMENTS)
    seeds["plist"] = plistlib.dumps(plist_trees()["sheet"], fmt=plistlib.FMT_XML)
    return seeds


def script_plist_seeds():
    seeds = plist_seeds(plistlib.FMT_XML)
    seeds["texts"] = plistlib.dumps({"q\"k": "say \"hi\" \\ \t\r\n", "u": "h\u00e9 \U0001F600",
                                     "inject": "\",\"x\":\"1", "n": [-0.5, 7, True, False, {}, []]},
                                    fmt=plistlib.FMT_XML, sort_keys=False)
    seeds["refused"] = b"<dict><key>a</key><integer>007</integer><key>b</key><date>2020</date></dict>"
    seeds["controls"] = b"<array><string>\x01\x1f&#9;&#0;&#xD800;</string><real> 1e5 </real></array>"
    return seeds


PROPERTIES_FILES = {
    "material": b"""material m1
{
    ${size} = 4
    technique t1
    {
        pass p1
        {
            shader
            {
                vertexShader = shaders/sprite.vert
                fragmentShader = shaders/sprite.frag
                defines = USE_TEXTURE;MAX_LIGHTS 4
                u_color = 1, 0.5, 0.25, 1
                u_matrix = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1
                sampler u_texture
                {
                    path = images/hero.png
                    mipmap = true
                    wrapS = CLAMP
                }
            }
            renderState
            {
                blend = true
                blendSrc = SRC_ALPHA
                depthTest = false
            }
        }
    }
    technique t2 : t1
    {
        width = ${size}
        tint = #FF8000
        glow = #FF800080
        axis = 0, 0, 1, 90
    }
}
""",
    "comments": b"""// a comment
/* block
   comment */
a = b = c
quoted = "x"
trailing = b // c
blank =\x20
name value
lonely
/* one line */
x = 1
y = 2 */
*/ after
material m2 : m1 {}
pass {}
material m1
{
    n = -0.25
}
""",
    "inheritance": b"""base b1 { a = 1 child c { k = v } }
derived d1 : b1 { b = 2 child c { k = w } }
loop l1 : l2 { }
loop l2 : l1 { }
self s : s { }
""",
    "broken": b"material m {\n  a =\n  b = 2\n}\n}\nnever = read\n",
}


def properties_seeds():
    seeds = {}
    for name, text in PROPERTIES_FILES.items():
        seeds[name] = b"\x00" + text
    seeds["material-path"] = b"\x01m1/t2\n" + PROPERTIES_FILES["material"]
    seeds["material-path-empty"] = b"\x01\n" + PROPERTIES_FILES["material"]
    seeds["material-path-missing"] = b"\x01m1//t9\n" + PROPERTIES_FILES["material"]
    return seeds


def material_file_seeds():
    """Material files: every namespace kind, faults that cost one pass, and
    counts just past the limits that refuse the file."""
    shader = (b"shader {\n vertexShader = a.vert\n fragmentShader = a.frag\n defines = A;B 2\n"
              b" u_color = 1, 0.5, 0.25, 1\n u_scale = 2\n u_matrix = 1,0,0,0,0,1,0,0,0,0,1,0,0,0,0,1\n"
              b" u_offset = 1, 2\n u_axis = 0, 1, 0\n u_light = SCENE_LIGHT\n"
              b" sampler u_texture {\n path = t.png\n mipmap = TRUE\n wrapS = REPEAT\n wrapT = odd\n"
              b" minFilter = nearest\n magFilter = LINEAR\n }\n sampler u_none {\n mipmap = true\n }\n}\n")
    state = b"renderState {\n blend = true\n blendSrc = src_alpha\n depthFunc = LEQUAL\n frontFace = CW\n}\n"
    seeds = {
        "two-techniques": b"material m {\n" + state + b"technique a {\n" + state + b"pass {\n" + state +
                          shader + b"}\n}\n technique b {\n pass {\n" + shader + b"}\n}\n}\n",
        "faulty-passes": b"material m {\n technique t {\n pass {\n renderState {\n blendy = 1\n }\n}\n"
                         b" pass {\n shader {\n vertexShader = a\n fragmentShader = b\n u = 1, x\n }\n}\n"
                         b" pass {\n sampler s {\n path = p\n }\n" + shader + b"}\n}\n}\n",
        "root-material": b"\n" + PROPERTIES_FILES["material"],
        "no-material": b"a = 1\n",
        "many-techniques": b"material m {\n" + b"technique t {\n}\n" * 65 + b"}\n",
        "many-passes": b"material m {\n technique t {\n" + b"pass {\n}\n" * 65 + b"}\n}\n",
        "many-shaders": b"material m {\n technique t {\n pass {\n" + shader * 17 + b"}\n}\n}\n",
    }
    return seeds


def cookie_file_seeds():
    # The URL's line, then a cookie file.
    lines = (b"# Netscape HTTP Cookie File\n\n"
             b".example.com\tTRUE\t/\tFALSE\t0\tsession\tabc\n"
             b"#HttpOnly_api.example.com\tFALSE\t/v1\tTRUE\t1893456000\ttoken\t\n"
             b"127.0.0.1\tFALSE\t/app\tFALSE\t0\tlocal\tyes\n")
    return {
        "www.txt": b"http://www.example.com/a/b?c\n" + lines,
        "secure.txt": b"https://api.example.com/v1/x\n" + lines,
        "address.txt": b"http://127.0.0.1:8080/app\n" + lines,
        "ipv6.txt": b"http://[::1]/\n::1\tFALSE\t/\tFALSE\t0\tv6\t1\n",
        "suffix.txt": b"http://www.example.co.uk/\n.co.uk\tTRUE\t/\tFALSE\t0\tleak\t1\n"
                      b"example.co.uk\tTRUE\t/\tFALSE\t0\tsite\ta;b\ngithub.io\tTRUE\t/\tFALSE\t0\tpages\t1\n",
    }


def download_reply_headers_seeds():
    # A reply's header lines; a kept validator's line.
    return {
        "resumed.txt": b"HTTP/1.1 206 Partial Content\r\nContent-Range: bytes 100-199/200\r\n"
                       b"ETag: \"v1\"\r\nLast-Modified: Wed, 01 Jan 2020 00:00:00 GMT\r\n\r\n",
        "redirect.txt": b"HTTP/1.1 302 Found\r\nETag: W/\"x\"\r\n\r\nHTTP/1.1 200 OK\r\n"
                        b"Last-Modified: Thu, 02 Jan 2020 00:00:00 GMT\r\n\r\n",
        "kept.txt": b"ETag: \"v1\"\n",
    }


def http_response_header_seeds():
    # The cap byte, then the response head's lines.
    return {
        "redirect.txt": b"\x08HTTP/1.1 302 Found\r\nLocation: /x\r\n\r\nHTTP/1.1 200 OK\r\n"
                        b"Set-Cookie: a=1\r\nset-cookie: b=2\r\nX-Folded: one\r\n\t two\r\n\r\n"
                        b"X-Trailer: late\r\n",
        "small-cap.txt": b"\x00HTTP/1.1 200 OK\r\nA: 0123456789012345678901234567890123456789\r\n",
        "two-lengths.txt": b"\x08HTTP/1.1 200 OK\r\nContent-Length: 3\r\ncontent-length: 10\r\n\r\n",
        "same-lengths.txt": b"\x08HTTP/1.1 200 OK\r\nContent-Length: 10, 10\r\nContent-Length: 10\r\n\r\n",
    }


def xhr_response_headers_seeds():
    # The header block as the HTTP client hands it to XMLHttpRequest.
    return {
        "ok.txt": b"HTTP/1.1 200 OK\nContent-Type: application/json\nX-Mixed-Case: Value One\nX-Twice: a, b",
        "not-found.txt": b"HTTP/1.1 404 Not Found\nContent-Length: 9",
        "one-token.txt": b"HTTP/1.1",
        "nul.txt": b"HTTP/1.1 200 OK\nNul: x\x00y\n:\nEmpty:\n  HTTP  ",
        "many.txt": b"HTTP/1.0 204 \n" + b"".join(b"X-Field-%d: %d\n" % (i, i) for i in range(200)),
    }


def sample_payloads():
    text = b"".join(b"row %d: the quick brown fox\n" % i for i in range(40))
    return {"text": text, "noise": noise(700, 40), "zeros": bytes(3000), "empty": b""}


def inflate_seeds():
    seeds = {}
    for name, payload in sample_payloads().items():
        seeds[f"zlib-{name}"] = bytes([10]) + zlib.compress(payload)
        seeds[f"gzip-{name}"] = bytes([4]) + gzip.compress(payload)
        seeds[f"raw-deflate-{name}"] = bytes([12]) + zlib.compress(payload)[2:-4]
    seeds["zlib-level0"] = bytes([2]) + zlib.compress(sample_payloads()["text"], 0)
    seeds["gzip-members"] = bytes([8]) + gzip.compress(b"one") + gzip.compress(b"two")
    return seeds


def lkz_seeds():
    seeds = {}
    payload = sample_payloads()["text"]
    for version in (0, 1, 2, 3):
        seeds[f"lkz-v{version}"] = lkz(payload, version=version)
    seeds["lkz-type1"] = lkz(payload, compression=1)
    seeds["lkz-empty"] = lkz(b"")
    seeds["lkz-short-length"] = lkz(payload)[:12] + struct.pack(">I", 10) + zlib.compress(payload)
    seeds["lkzp"] = lkz(payload, signature=b"LKZp")
    seeds["lkzp-odd"] = lkz(b"x" * 5000, signature=b"LKZp") + b"\x01\x02"
    return seeds


def base64_seeds():
    seeds = {}
    for name, payload in sample_payloads().items():
        seeds[name] = base64.encodebytes(payload[:300])
    seeds["padding-1"] = b"QUI="
    seeds["padding-2"] = b"QQ=="
    seeds["unpadded"] = b"QUJDRA"
    seeds["error"] = b"Q==="
    seeds["skipped"] = b"Q U\x00J-D\r\n"
    seeds["layer"] = base64.b64encode(zlib.compress(struct.pack("<16I", *range(16))))
    return seeds


def fnv1a64(data):
    value = 0xCBF29CE484222325
    for byte in data:
        value = ((value ^ byte) * 0x100000001B3) & 0xFFFFFFFFFFFFFFFF
    return value


def jsc_envelope(payload):
    build = b"lark-stencil fuzz"
    return (b"LKJSC\0\2\0" + struct.pack("<Q", len(build)) + build +
            struct.pack("<QQ", len(payload), fnv1a64(payload)) + payload)


def jsc_envelope_seeds():
    seeds = {name: jsc_envelope(payload[:400]) for name, payload in sample_payloads().items()}
    seeds["empty"] = jsc_envelope(b"")
    seeds["truncated"] = jsc_envelope(b"stencil bytes")[:-3]
    seeds["header-only"] = jsc_envelope(b"")[:20]
    seeds["other-build"] = jsc_envelope(b"stencil bytes").replace(b"fuzz", b"fuzy")
    seeds["no-build"] = b"LKJSC\0\1\0" + struct.pack("<QQ", 4, fnv1a64(b"abcd")) + b"abcd"
    return seeds


def zip_archive(entries, compression):
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression) as archive:
        for name, data in entries:
            archive.writestr(name, data)
    return buffer.getvalue()


def zip_entry_seeds():
    entries = [("a.txt", b"hello zip"), ("dir/b.bin", noise(300, 50)), ("empty", b""),
               ("big.txt", sample_payloads()["text"] * 4)]
    seeds = {}
    for compression, tag in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
        archive = zip_archive(entries, compression)
        for name, data in entries:
            cap = 20 if len(data) < 2 ** 20 else 0
            encoded = name.encode()
            seeds[f"{tag}-{name.replace('/', '-')}"] = bytes([len(encoded)]) + encoded + bytes([cap]) + archive
        seeds[f"{tag}-small-cap"] = bytes([8]) + b"big.txt\0"[:8] + bytes([6]) + archive
    return seeds


def zip_unpacker_seeds():
    """Whole packages: nested paths without folder entries, a folder entry,
    stored and deflated entries, a duplicate; cap bytes 30 (1 GiB) and 12
    (4 KiB, below the packages' sizes); decompression bombs."""
    entries = [("a/b/c.txt", b"nested"), ("top.txt", sample_payloads()["text"]), ("folder/", b""),
               ("bin/noise.bin", noise(600, 51)), ("top.txt", b"later wins")]
    seeds = {}
    for compression, tag in ((zipfile.ZIP_STORED, "stored"), (zipfile.ZIP_DEFLATED, "deflated")):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # the duplicate is meant
            archive = zip_archive(entries, compression)
        seeds[f"{tag}-package"] = bytes([30]) + archive
        seeds[f"{tag}-small-cap"] = bytes([12]) + archive
    seeds["escape"] = bytes([30]) + zip_archive([("ok.txt", b"ok"), ("../escape.txt", b"out")], zipfile.ZIP_DEFLATED)
    seeds["through-link"] = bytes([30]) + zip_archive([("link/victim", b"over")], zipfile.ZIP_STORED)
    # Decompression bombs: one entry far past what its data holds, and
    # entries each within the floor that together are far past the archive.
    seeds["bomb"] = bytes([30]) + zip_archive([("zeros.bin", bytes(8 << 20))], zipfile.ZIP_DEFLATED)
    seeds["bomb-parts"] = bytes([30]) + zip_archive(
        [(f"part-{i}.bin", bytes(4 << 20)) for i in range(3)], zipfile.ZIP_DEFLATED)
    return seeds


def unpack_journal(folders, files):
    """An unpack journal of the earlier format (lark/platform/UnpackJournal.cpp):
    made folders, then (index, inode, path) of each placed file."""
    out = b"LKUNPACK\0\0\0\1" + struct.pack("<I", len(folders))
    for folder in folders:
        out += struct.pack("<I", len(folder)) + folder.encode()
    out += struct.pack("<I", len(files))
    for index, inode, path in files:
        out += struct.pack("<QQI", index, inode, len(path)) + path.encode()
    return out


def unpack_journal_with_inodes(folders, files, staging=0):
    """An unpack journal as written now: the staging folder's inode, made
    folders as (inode, path), then (index, inode, replaces, path) of each
    placed file."""
    out = b"LKUNPACK\0\0\0\2" + struct.pack("<QI", staging, len(folders))
    for inode, folder in folders:
        out += struct.pack("<QI", inode, len(folder)) + folder.encode()
    out += struct.pack("<I", len(files))
    for index, inode, replaces, path in files:
        out += struct.pack("<QQBI", index, inode, 1 if replaces else 0, len(path)) + path.encode()
    return out


def unpack_recovery_seeds():
    """Staging folders left by unpacks cut short: while placing (files
    swapped, one set aside, a new file in a made folder), after placing
    (marked), before (no files), and journals naming paths outside; in the
    earlier format and in the one naming inodes (made folders, one of them
    a game's own empty folder by another inode, and a copied staging
    folder)."""
    placing = unpack_journal(["made"], [(0, 0, "keep"), (1, 1, "res/a"), (2, 4, "made/new")])
    with_inodes = unpack_journal_with_inodes(
        [(9, "made"), (10, "empty")], [(0, 0, True, "keep"), (1, 1, True, "res/a"), (2, 4, False, "made/new")])
    return {
        "placing": bytes([3]) + placing,
        "placing-set-aside": bytes([3 | 8]) + placing,
        "placed": bytes([3 | 16]) + placing,
        "nothing-placed": bytes([3]) + unpack_journal([], [(0, 3, "keep"), (1, 4, "res/a")]),
        "climbs-out": bytes([1]) + unpack_journal([], [(0, 2, "../outside/victim")]),
        "through-link": bytes([1]) + unpack_journal([], [(0, 2, "link/victim")]),
        "garbage": bytes([1]) + b"not a journal",
        "inodes-placing": bytes([3]) + with_inodes,
        "inodes-placed": bytes([3 | 16]) + with_inodes,
        "inodes-own-empty-folder": bytes([1]) + unpack_journal_with_inodes([(1, "empty")], []),
        "inodes-copied": bytes([3]) + unpack_journal_with_inodes([], [(0, 0, True, "keep")], staging=1 << 40),
        "inodes-through-staging": bytes([1]) + unpack_journal_with_inodes([], [(0, 2, False, "res/.lark-unpack-1/a")]),
    }


def manifest_reader_seeds():
    """Update manifests and version files as the updater reads them."""
    manifest = {
        "packageUrl": "http://127.0.0.1/pkg",
        "remoteManifestUrl": "http://127.0.0.1/project.manifest",
        "remoteVersionUrl": "http://127.0.0.1/version.manifest",
        "version": "1.0.10",
        "groupVersions": {"1": "1.0.1", "2": "1.0.2"},
        "engineVersion": "3.x",
        "assets": {
            "src/app.js": {"md5": "0123456789abcdef0123456789abcdef", "downloadState": 1},
            "res/pack.zip": {"path": "res/pack.zip", "md5": "x", "compressed": True},
            "res/a.png": {"md5": "a", "downloadState": 1e30},
        },
        "searchPaths": ["res", "../up", 7],
    }
    version = {key: manifest[key] for key in ("packageUrl", "remoteManifestUrl", "remoteVersionUrl", "version")}
    return {
        "project.manifest": json.dumps(manifest, indent=4).encode(),
        "version.manifest": json.dumps(version).encode(),
        "wrong-types": b'{"version": 5, "assets": {"a": 3, "b": {"path": []}}, "searchPaths": {}}',
        "nested": b'{"version": "1", "deep": ' + b"[" * 300 + b"]" * 300 + b"}",
        "broken": b'{"version": "1", "assets": {',
    }


def socket_io_seeds():
    """Handshake replies (first byte 0), 0.9.x messages (1) and 1.x messages (2)."""
    handshakes = {
        "legacy": "abc123:25:60:websocket,xhr-polling",
        "legacy-empty": "abc123:::websocket",
        "open": '97:0{"sid":"Xy-z_1","upgrades":["websocket"],"pingInterval":25000,"pingTimeout":60000}',
    }
    legacy = {
        "connect": "1::/chat",
        "message": "3:::hello:world",
        "event": '5:::{"name":"news","args":["hi",{"a":[1]}]}',
        "event-ns": '5:1+:/chat:{"args":["x"],"name":"later"}',
        "error": "7:::oops",
    }
    current = {
        "event": '42["news",{"hello":"world"}]',
        "event-ns-ack": '42/chat,7["q","a,b"]',
        "connect": "40/chat,",
        "disconnect": "41",
        "error": '44{"message":"a/b"}',
        "ping": "2probe",
        "escaped": '42["n\\"x","v"]',
    }
    seeds = {}
    for prefix, texts in ((0, handshakes), (1, legacy), (2, current)):
        for name, text in texts.items():
            seeds[f"{prefix}-{name}"] = bytes([prefix]) + text.encode()
    return seeds


def unicode_seeds():
    texts = {
        "ascii": "plain text",
        "latin": "Grüße, café",
        "cjk": "中文字符 テキスト 한국어",
        "emoji": "a\U0001F600b\U0001F680",
        "mixed": "x\u00e9\u4e2d\U00010348\u200b\u3000",
        "nul": "ab\0c",
    }
    seeds = {name: bytes([i]) + text.encode() for i, (name, text) in enumerate(texts.items())}
    seeds["overlong-nul"] = b"\x00\xc0\x80"
    seeds["surrogate"] = b"\x00\xed\xa0\x80"
    seeds["above-max"] = b"\x00\xf4\x90\x80\x80"
    seeds["cut"] = b"\x00\xe4\xb8"
    seeds["utf32"] = b"\x00" + struct.pack("<4I", 0x41, 0xE9, 0x1F600, 0x10FFFF)
    seeds["utf32-surrogate"] = b"\x01" + struct.pack("<2I", 0x41, 0xD800)
    return seeds


def utf8_substring_seeds():
    """Start and length bytes in front of texts of one- to four-byte characters, and broken ones."""
    seeds = {
        "latin": bytes([1, 3]) + "aéxyz".encode(),
        "cjk-tail": bytes([4, 200]) + "中文字符 テキスト".encode(),
        "emoji": bytes([0, 1]) + "\U0001F600!".encode(),
        "past-end": bytes([9, 1]) + b"short",
        "empty": bytes([0, 0]),
    }
    seeds["cut"] = bytes([0, 2]) + b"a\xe4\xb8"
    seeds["surrogate"] = bytes([0, 2]) + b"\xed\xa0\x80"
    return seeds


def rich_text_markup_seeds():
    """A mode byte (wrap mode, width, font) in front of markup escaped by Python's XML helpers."""
    from xml.sax.saxutils import escape, quoteattr

    def element(tag, text="", **attributes):
        attrs = "".join(f" {name}={quoteattr(value)}" for name, value in attributes.items())
        return f"<{tag}{attrs}>{text}</{tag}>"

    texts = {
        "plain": escape("Fish & chips <now> and more words to wrap"),
        "bold-italic": element("b", "bold " + element("i", "both")),
        "font-small-big": element("font", element("small", "s") + element("big", "b"), size="20", color="#f0a"),
        "link": element("a", "go there", href="https://example.org/?a=1&b=2"),
        "image": f"<img src={quoteattr('pictures/face.png')} width=\"40\"/>",
        "break": "a<br/>b",
        "effects": element("outline", element("shadow", element("glow", "fx", color="#00ff00"), offsetWidth="3"),
                           color="#ff0000", size="2"),
        "unbalanced": element("font", element("a", "in") + "after" + element("font", "x"), color="#zz00gg"),
        "unicode": escape("中文字符 テキスト \U0001F600 -dash"),
        "broken": "<b>x</i>",
    }
    seeds = {}
    for name, text in texts.items():
        seeds[name] = bytes([0x16]) + text.encode()
        seeds[name + "-chars"] = bytes([0x07]) + text.encode()
    return seeds


def sound_data_seeds():
    """Short WAV tones written by the standard library, for either reader."""
    seeds = {}
    for channels, width in ((1, 2), (2, 1), (2, 2)):
        out = io.BytesIO()
        with wave.open(out, "wb") as w:
            w.setnchannels(channels)
            w.setsampwidth(width)
            w.setframerate(8000)
            frames = bytes((i * 37) & 0xFF for i in range(64 * channels * width))
            w.writeframes(frames)
        for reader in (0, 1):
            seeds[f"tone-{channels}ch-{8 * width}bit-{reader}.bin"] = bytes([reader]) + out.getvalue()
    for extension, writer in sounds.FLOAT_WRITERS.items():
        samples = sounds.float_tone(8000, 0.01, [440], 0.7)
        seeds[f"float32{extension}"] = bytes([1]) + writer(8000, 1, samples, 32)
    return seeds


def nine_patch_seeds():
    seeds = {}

    def image(width, height, top, left):
        pixels = bytearray(width * height * 4)
        for x in top:
            pixels[x * 4: x * 4 + 4] = bytes([90, 90, 90, 255])
        for y in left:
            at = y * width * 4
            pixels[at: at + 4] = bytes([90, 90, 90, 255])
        return bytes(pixels)

    def frame(x, y, w, h):
        return struct.pack("<4h", x, y, w, h)

    marked = image(10, 10, range(3, 6), range(2, 7))
    seeds["whole"] = bytes([9, 9, 0]) + frame(0, 0, 10, 10) + bytes([0]) + marked
    seeds["scaled"] = bytes([9, 9, 0]) + frame(0, 0, 10, 10) + bytes([1]) + marked
    seeds["rotated"] = bytes([9, 9, 1]) + frame(0, 0, 10, 10) + bytes([0]) + marked
    seeds["frame"] = bytes([9, 9, 0]) + frame(2, 1, 6, 7) + bytes([0]) + marked
    seeds["raw-floats"] = bytes([9, 9, 2]) + struct.pack("<4f", 0.5, 0.0, 9.75, 10.0) + bytes([0]) + marked
    seeds["outside"] = bytes([9, 9, 0]) + frame(-3, 4, 20, 10) + bytes([0]) + marked
    return seeds


def polygon_triangulator_seeds():
    def grid(points):
        return bytes([0]) + b"".join(struct.pack("<2b", x, y) for x, y in points)

    def floats(points):
        return bytes([1]) + b"".join(struct.pack("<2f", x, y) for x, y in points)

    return {
        "square": grid([(0, 0), (4, 0), (4, 4), (0, 4)]),
        "l-shape-clockwise": grid([(0, 0), (0, 8), (2, 8), (2, 2), (6, 2), (6, 0)]),
        "collinear": grid([(0, 0), (1, 0), (2, 0), (3, 0), (3, 3), (0, 3), (0, 2)]),
        "bow-tie": grid([(0, 0), (4, 4), (4, 0), (0, 4)]),
        "comb": grid([(0, 0), (5, 0), (5, 5), (4, 5), (4, 1), (3, 1), (3, 5), (2, 5), (2, 1), (1, 1), (1, 5),
                      (0, 5)]),
        "floats": floats([(0.5, 0.25), (100.75, 0.0), (50.0, 1e-3), (60.0, 80.5), (-3.0, 40.0)]),
    }


def auto_polygon_outline_seeds():
    def bitmap(width, height, solid):
        return bytes(255 if solid(x, y) else 0 for y in range(height) for x in range(width))

    def seed(width, height, threshold, epsilon, rect, scale, solid):
        return bytes([width - 1, height - 1, threshold, epsilon]) + struct.pack("<4b", *rect) + \
            bytes([scale]) + bitmap(width, height, solid)

    def disc(x, y):
        return (x - 12) ** 2 + (y - 12) ** 2 <= 64

    def l_shape(x, y):
        return 2 <= x < 14 and 2 <= y < 14 and (x < 6 or y >= 10)

    def checker(x, y):
        return (x + y) % 2 == 0

    return {
        "opaque": seed(8, 8, 0, 20, (0, 0, 0, 0), 0, lambda x, y: True),
        "disc": seed(24, 24, 0, 20, (0, 0, 0, 0), 0, disc),
        "l-shape": seed(16, 16, 0, 0, (0, 0, 0, 0), 0, l_shape),
        "checker": seed(9, 9, 0, 5, (0, 0, 0, 0), 0, checker),
        "rect-outside": seed(16, 16, 0, 20, (8, -4, 60, 12), 1, l_shape),
        "last-column": seed(8, 8, 0, 20, (0, 0, 0, 0), 0, lambda x, y: x == 7),
    }


def write_corpus(out_dir, target, seeds):
    folder = os.path.join(out_dir, target)
    os.makedirs(folder, exist_ok=True)
    for name, data in seeds.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


def sprite_sheet_seeds():
    """Every sheet of the scene tests, on a 64 x 64 texture at scale 1 and
    (the format-3 sheet) at scale 2."""
    header = struct.pack("<HHB", 64, 64, 0)
    seeds = {}
    for name, fmt, root in sprite_sheets.sheets():
        seeds[name.replace("/", "-")] = header + plistlib.dumps(root, fmt=fmt)
    seeds["scale-2-format3"] = struct.pack("<HHB", 64, 64, 1) + seeds["sheets-format3.plist"][5:]
    return seeds


def animation_file_seeds():
    """The animation files of the action tests."""
    return {name.replace("/", "-"): data for name, data in animations.files().items() if name.endswith(".plist")
            and "/sheets/" not in name}


def skeleton_descriptions():
    """The skeleton tests' descriptions, and one whose attachments the
    targets' loader leaves out ("x") or refuses ("y")."""
    def with_attachment(slot, key, entry):
        description = skeleton_description.description()
        slots = dict(description["skins"][0][1])
        slots[slot] = [(key, entry)] + slots.get(slot, [])
        return dict(description, skins=[("default", slots)] + description["skins"][1:])

    return {
        "full": skeleton_description.description(),
        "no-default-skin": skeleton_description.without_default_skin(),
        "left-out": with_attachment("hit", "x", {"type": "boundingbox", "vertexCount": 1, "vertices": [1, 2]}),
        "refused": with_attachment("shadow", "y", {"type": "region", "color": (255, 255, 255, 255)}),
    }


def skeleton_json_seeds():
    """The skeleton descriptions as JSON, behind a scale byte (1, then 2)."""
    seeds = {}
    for i, (name, description) in enumerate(skeleton_descriptions().items()):
        seeds[f"{name}.json"] = bytes([i % 2]) + skeleton_document(description)
    seeds["one-bone.json"] = b"\0" + b'{"bones": [{"name": "root"}]}'
    # Numbers past double's range, which the reader takes as infinity.
    seeds["past-double.json"] = b"\0" + (
        b'{"bones": [{"name": "root", "x": 1e309}, {"name": "b", "parent": "root", "length": -1E+400, '
        b'"rotation": 1' + b"0" * 400 + b'}], "animations": {"a": {"bones": {"b": {"rotate": '
        b'[{"time": 0}, {"time": 1e999, "angle": "1e999"}]}}}}}')
    return seeds


def skeleton_atlas_seeds():
    """The atlases of the skeleton tests (CR LF and LF, pages with and
    without a size line, split and pad lines, every name), one with a long
    line and one with many pages."""
    seeds = {
        "full.atlas": skeleton_atlas.atlas_text(skeleton_description.full_atlas(), crlf=True),
        "names.atlas": skeleton_atlas.atlas_text(skeleton_description.names_atlas()),
        "drawing.atlas": skeleton_atlas.atlas_text(skeleton_description.drawing_atlas()),
    }
    long_name = {"name": "p" * 4096 + ".png", "format": "RGBA8888", "filter": ("Linear", "Linear"),
                 "repeat": "xy", "regions": [{"name": "r" * 4096, "xy": (1, 2), "size": (3, 4)}]}
    seeds["long-lines.atlas"] = skeleton_atlas.atlas_text([long_name])
    seeds["many-pages.atlas"] = skeleton_atlas.atlas_text(
        [dict(long_name, name=f"{i}.png", regions=[]) for i in range(200)])
    return seeds


def skeleton_binary_seeds():
    """The skeleton descriptions as binary files, with and without the
    editor's nonessential fields, behind a scale byte."""
    seeds = {}
    for i, (name, description) in enumerate(skeleton_descriptions().items()):
        seeds[f"{name}-ne.skel"] = bytes([i % 2]) + skeleton_file(description, True)
        seeds[f"{name}.skel"] = bytes([(i + 1) % 2]) + skeleton_file(description, False)
    return seeds


def particle_file_seeds():
    """Every particle file of the scene tests, stepped at 1/32 s."""
    return {
        name.replace("/", "-"): b"\x02" + plistlib.dumps(root, fmt=fmt)
        for name, fmt, root in particle_files.PARTICLE_FILES
    }


def bitmap_font_seeds():
    """The text and binary ".fnt" files of the text tests; the binary one
    also without its header, behind the flag that puts it back."""
    binary = bitmap_fonts.binary_fnt()
    return {
        "text.fnt": b"\0" + bitmap_fonts.text_fnt() + b"\n",
        "binary.fnt": b"\0" + binary,
        "binary-flagged.fnt": b"\1" + binary[4:],
    }


def font_face_seeds():
    """The three-glyph TrueType font, plain, outlined and as a distance field."""
    font = tiny_truetype()
    return {f"tiny-{name}": struct.pack("<BBHH", 16, flags, 0x41, 0x56) + font
            for name, flags in (("plain", 0), ("outline", 1), ("field", 2))}


def game_frame(code, payload):
    return struct.pack(">HH", len(payload) + 2, code & 0xFFFF) + payload


def game_frame_seeds():
    """Start offset byte, piece-size seed byte, then the stream."""
    fields = struct.pack(">bBhHiIq", -1, 255, -2, 65534, -2, 4294967294, -1)
    strings = struct.pack(">H", 5) + b"ab\x00cd" + struct.pack(">I", 2) + b"hi"
    floats = struct.pack(">ib", 1234, 2) + struct.pack(">ib", 5, -1)
    messages = game_frame(0x9C41, fields) + game_frame(7, strings) + game_frame(8, floats) + game_frame(9, b"")
    return {
        "messages": bytes([0, 1]) + messages,
        "wrapping": bytes([255, 77]) + messages * 40,
        "largest": bytes([200, 3]) + game_frame(1, bytes(range(256)) * 79 + bytes(20476 - 256 * 79)),
        "too-large": bytes([10, 9]) + game_frame(2, b"x") + struct.pack(">H", 20479) + bytes(20479),
        "no-code": bytes([0, 5]) + game_frame(3, b"yz") + b"\x00\x01\x41",
        "half": bytes([0, 1]) + game_frame(4, bytes(100))[:50],
    }
def audio_decoder_seeds(work):
    """Short tones in every container libsndfile writes, each behind the two
    parameter bytes (read size, seek fraction)."""
    seeds = {}
    for extension in (".wav", ".flac", ".ogg", ".mp3"):
        for channels in (1, 2):
            path = os.path.join(work, f"tone-{channels}{extension}")
            samples = sounds.tone_samples(8000, 0.05, [440, 660][:channels])
            if extension == ".wav":
                sounds.write_wave(path, 8000, channels, samples)
            else:
                sounds.write_sndfile(path, 8000, channels, samples, extension)
            seeds[f"tone-{channels}{extension}"] = bytes([15, 128]) + read(path)
    for extension, writer in sounds.FLOAT_WRITERS.items():
        for bits in (32, 64):
            samples = sounds.float_tone(8000, 0.05, [440, 660], 0.7)
            seeds[f"float{bits}{extension}"] = bytes([15, 128]) + writer(8000, 2, samples, bits)
    path = os.path.join(work, "gsm610.wav")
    samples = sounds.tone_samples(8000, 0.1, [440])
    sounds.write_sndfile(path, 8000, 1, samples, ".wav", sounds.WAVE_ENCODINGS["gsm610"])
    seeds["gsm610.wav"] = bytes([15, 64]) + read(path)
    return seeds


def bridge_command_seeds():
    # Command texts as scripts send them; each is also a notification's values.
    texts = {
        "version": "1",
        "version-extra": "1#@$x#@$y",
        "callback": "5#@$onNative",
        "sdk-id": "6",
        "host": "7#@$localhost",
        "battery": "18",
        "wifi": "17",
        "margins": "221",
        "frame-rate": "99#@$1000",
        "login-name": "30#@$\u540d\u5b57",
        "form": "143#@$a,1|b|c,3,4",
        "pay-short": "24#@$1#@$2",
        "notify": "44#@$title#@$body#@$60",
        "clamped": "4294967297",
        "negative": "-5",
        "spaced": " \t12",
        "not-a-number": "abc",
        "separator-only": "#@$",
        "empty": "",
        "quotes": "30#@$a\"b\\\"c\u2028d",
    }
    seeds = {name: text.encode("utf-8") for name, text in texts.items()}
    seeds["invalid-utf8"] = b"30#@$\xff\xfe\xc3"
    return seeds


def native_text_seeds():
    # A mode byte (bit 0: UTF-16 units, bit 1: a cut length byte follows), then the payload.
    seeds = {
        "ascii": b"\x00hello",
        "utf8": b"\x00h\xc3\xa9 \xf0\x9f\x98\x80",
        "broken-utf8": b"\x00a\xc3\xff\xed\xa0\x80z",
        "utf16-pair": b"\x01" + "a\U0001F600b".encode("utf-16-le"),
        "utf16-lone": b"\x01" + b"\x00\xd8a\x00",
        "cut": b"\x02\x03abcdef",
        "cut-in-pair": b"\x03\x02" + "a\U0001F600".encode("utf-16-le"),
        "file-url": b"\x00file:///tmp/a%20b",
        "path": b"\x00/tmp/x y",
        "web-url": b"\x00https://example.com/a?b=c",
    }
    return seeds


def all_seeds(work):
    encoder = Encoder(work)
    files = image_files(encoder)
    corpora = {
        "Image": image_seeds(files),
        "ImageFormat": image_format_seeds(files),
        "PvrContainer": container_seeds(files, ".pvr"),
        "DdsContainer": container_seeds(files, ".dds"),
        "KtxContainer": container_seeds(files, ".ktx"),
        "PkmContainer": {name: data for name, data in files.items() if name.endswith(".pkm")},
        "TgaParser": tga_seeds(encoder),
        "XmlPlist": plist_seeds(plistlib.FMT_XML),
        "BinaryPlist": plist_seeds(plistlib.FMT_BINARY),
        "SaxParser": sax_seeds(),
        "ScriptPlist": script_plist_seeds(),
        "Properties": properties_seeds(),
        "MaterialFile": material_file_seeds(),
        "Inflate": inflate_seeds(),
        "LkzBuffer": lkz_seeds(),
        "Base64": base64_seeds(),
        "JscEnvelope": jsc_envelope_seeds(),
        "ZipEntry": zip_entry_seeds(),
        "ZipUnpacker": zip_unpacker_seeds(),
        "UnpackRecovery": unpack_recovery_seeds(),
        "ManifestReader": manifest_reader_seeds(),
        "Unicode": unicode_seeds(),
        "Utf8Substring": utf8_substring_seeds(),
        "RichTextMarkup": rich_text_markup_seeds(),
        "SocketIOMessage": socket_io_seeds(),
        "NinePatch": nine_patch_seeds(),
        "PolygonTriangulator": polygon_triangulator_seeds(),
        "AutoPolygonOutline": auto_polygon_outline_seeds(),
        "SpriteSheet": sprite_sheet_seeds(),
        "AnimationFile": animation_file_seeds(),
        "ParticleFile": particle_file_seeds(),
        "BMFontFile": bitmap_font_seeds(),
        "FontFace": font_face_seeds(),
        "CookieFile": cookie_file_seeds(),
        "DownloadReplyHeaders": download_reply_headers_seeds(),
        "HttpResponseHeader": http_response_header_seeds(),
        "XhrResponseHeaders": xhr_response_headers_seeds(),
        "GameFrame": game_frame_seeds(),
        "AudioDecoder": audio_decoder_seeds(work),
        "SoundData": sound_data_seeds(),
        "TmxMap": tmx_map_seeds(),
        "StudioDocument": studio_document_seeds(),
        "StudioJson": studio_json_seeds(),
        "LanguageTable": language_table_seeds(),
        "ComponentDescription": component_description_seeds(),
        "RenderComponent": render_component_seeds(),
        "EditorAction": editor_action_seeds(),
        "UiFile": ui_file_seeds(),
        "BuilderDocument": builder_document_seeds(),
        "EditorXmlOptions": editor_xml_options_seeds(),
        "SkeletonJson": skeleton_json_seeds(),
        "SkeletonBinary": skeleton_binary_seeds(),
        "SkeletonAtlas": skeleton_atlas_seeds(),
        "WavWalk": voice_wav_seeds(),
        "AmrToWav": amr_seeds(),
        "RecognitionResult": recognition_result_seeds(),
        "BridgeCommand": bridge_command_seeds(),
        "NativeText": native_text_seeds(),
    }
    corpora.update(armature_seeds())
    corpora["UiFile"].update(older_ui_file_seeds())
    corpora["TileMap"] = tile_map_seeds(corpora["TgaParser"])
    corpora["PkmContainer"]["pkm-odd.pkm"] = encoder.etc1((13, 7))
    corpora.update(block_seeds(encoder))
    return corpora


def voice_wav_seeds():
    """Voice WAV files as Python's wave module writes them, and variants of
    their chunks: a LIST chunk first, an 18-byte format chunk, stereo."""
    import io
    import math
    import wave

    def wav(samples, channels=1, rate=8000):
        out = io.BytesIO()
        with wave.open(out, "wb") as writer:
            writer.setnchannels(channels)
            writer.setsampwidth(2)
            writer.setframerate(rate)
            writer.writeframes(b"".join(struct.pack("<h", int(3000 * math.sin(i / 5.0))) for i in range(samples)))
        return out.getvalue()

    plain = wav(480)
    listed = plain[:36] + b"LIST\x0a\x00\x00\x00INFOISFT\x01\x00" + plain[36:]
    longer = plain[:16] + struct.pack("<I", 18) + plain[20:36] + b"\x00\x00" + plain[36:]
    return {"plain.wav": plain, "list.wav": listed, "format18.wav": longer, "stereo.wav": wav(320, 2),
            "short.wav": wav(100)}


def amr_seeds():
    """Frames after the magic (the target adds it): mode 7, every mode, no
    data and comfort noise, garbage between frames."""
    sizes = [13, 14, 16, 18, 20, 21, 27, 32, 6]
    mode7 = b"".join(bytes([0x3C]) + bytes((i * 7 + j) & 0xFF for j in range(31)) for i in range(4))
    modes = b"".join(bytes([mode << 3 | 4]) + b"\x55" * (size - 1) for mode, size in enumerate(sizes))
    return {"mode7": mode7, "modes": modes, "nodata": b"\x7c" * 8,
            "garbage": mode7[:32] + b"\x01\x02junk" + mode7[32:], "raw-x": b"x#!AMR\n" + mode7}


def recognition_result_seeds():
    return {"words": b'{"sn":1,"ls":false,"ws":[{"bg":0,"cw":[{"w":"\xe4\xbd\xa0","sc":0}]},{"cw":[{"w":"ok"}]}]}',
            "shapes": b'{"ws":[{"cw":[{"w":1},"w",{"w":"d"}]},{"cw":{}},7]}', "deep": b"[" * 64 + b"]" * 64}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, metavar="DIR", help="write DIR/<Target>/<seed>")
    arguments = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        corpora = all_seeds(work)
    for target, seeds in corpora.items():
        write_corpus(arguments.out, target, seeds)
    return 0


if __name__ == "__main__":
    sys.exit(main())
