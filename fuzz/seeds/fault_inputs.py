#!/usr/bin/env python3
"""Writes, as fuzz-target inputs, the cases that the engine's own tests
showed to be faults when they were fixed: gzip files of several members,
LKZ headers that claim more than their payload holds, property lists with
integers past 32 bits and text that XML can only just hold, PVRTC textures
smaller than their words, and block-compressed images and levels that end
inside a block, and sound files that decoded wrongly (float samples beyond
full scale or not numbers, GSM 6.10 that libsndfile cannot seek in, an AIFF
rate of 0, 7-bit samples). Each is laid out as its target reads it (the
comment at the top of fuzz/<Target>Fuzzer.cpp).

They were written once into fuzz/regressions/<Target>/ (or
fuzz/findings/<Target>/ while the fault was open); run it again only to
add cases.

    fault_inputs.py --out DIR     writes DIR/<Target>/<case>
"""

import argparse
import gzip
import math
import os
import plistlib
import random
import struct
import sys
import tempfile
import zlib

from containers import ktx, lkz, noise

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tests", "fixtures"))
import sounds  # noqa: E402


def gzip_members():
    first = b"first member\n" * 5000
    second = bytes(range(256)) * 40
    a, b, e = (gzip.compress(data, compresslevel=9, mtime=0) for data in (first, second, b""))
    files = {
        "two": a + b,
        "with-empty": a + e + b,
        "empty-first": e + a,
        "only-empty": e,
        "garbage": a + b + b"trailing garbage",
        "zeros": a + bytes(7),
        "cut-second": a + b[:-3],
        "bad-second-crc": a + b[:-8] + bytes([b[-8] ^ 1]) + b[-7:],
        "bad-second-method": a + b[:2] + b"\x09" + b[3:],
    }
    content = b"".join(b"line %d\n" % i for i in range(400))
    zlib_stream, gzip_stream = zlib.compress(content), gzip.compress(content, mtime=0)
    files["zlib-then-gzip"] = zlib_stream + gzip_stream
    files["zlib-then-zlib"] = zlib_stream + zlib_stream
    files["gzip-then-zlib"] = gzip_stream + zlib_stream
    files["gzip-then-half-magic"] = gzip_stream + b"\x1f"
    # Hint 64 bytes (2^6), as the tests inflate them.
    return {name: bytes([6]) + data for name, data in files.items()}


def lkz_claims():
    tiny = b"0123456789"
    content = b"".join(b"sample %07d\n" % (i % 1000) for i in range((3 << 20) // 15 + 1))[: 3 << 20]

    def claimed(payload, declared):
        header = b"LKZ!" + struct.pack(">HHII", 0, 2, 0, declared)
        return header + zlib.compress(payload, 9)

    return {
        "claims-512-mib-holds-10-bytes": claimed(tiny, 512 << 20),
        "claims-64-mib-holds-3-mib": claimed(content, 64 << 20),
        "claims-2-mib-holds-3-mib": claimed(content, 2 << 20),
        "claims-and-holds-3-mib": claimed(content, 3 << 20),
        "claims-and-holds-10-bytes": lkz(tiny, version=2),
    }


INTEGERS = [0, 255, 256, 65536, -1, 2**31 - 1, -2**31, 2**31, -2**31 - 1, 2**32 - 1, 2**32 + 1, 2**40,
            -2**40, 2**53 + 1, 2**63 - 1, -2**63, 2**63, 2**64 - 1]

TEXT_XML_CAN_HOLD = {
    "tab\t": "a\tb", "lf\n": "a\nb", "cr\r": "a\rb", "crlf": "\r\n", "del\x7f": "\x7f",
    "c1": "\u0085\u009f", "references": "&#0; &#x1;", "cdata": "]]>", "high": "\ufffd\U0010ffff",
}


def plists(fmt):
    files = {
        "integers-map": {"%02d" % i: v for i, v in enumerate(INTEGERS)},
        "integers-list": INTEGERS,
        "text-xml-can-hold": TEXT_XML_CAN_HOLD,
        "reals": [0.5, 1.5, -0.0, 1e308, 5e-324, float("inf"), float("-inf"), 4294967297.0],
    }
    return {name: plistlib.dumps(tree, fmt=fmt, sort_keys=True) for name, tree in files.items()}


def pvrtc_small():
    generator = random.Random(8642)
    cases = [(1, 1, 0), (2, 2, 0), (4, 4, 0), (4, 16, 0), (32, 2, 0), (1, 8, 0), (8, 8, 0), (1, 1, 1),
             (4, 4, 1), (8, 8, 1), (16, 4, 1), (2, 32, 1), (64, 1, 1), (16, 8, 1)]
    files = {}
    for width, height, two_bit in cases:
        full_width, full_height = max(width, 16 if two_bit else 8), max(height, 8)
        words = bytes(generator.getrandbits(8) for _ in range(full_width * full_height * (2 if two_bit else 4) // 8))
        name = f"small-{width}x{height}-{'2' if two_bit else '4'}-bit"
        files[name] = bytes([two_bit]) + struct.pack("<HH", width, height) + words
    return files


EDGE_SIZES = [(5, 3), (2, 1), (1, 1), (13, 7), (6, 9), (3, 4)]


def edge_blocks():
    """Images ending inside a block, with every stored block there."""
    files = {}
    for variant in range(3):
        block = 8 if variant == 0 else 16
        for width, height in EDGE_SIZES:
            blocks = ((width + 3) // 4) * ((height + 3) // 4)
            data = noise(blocks * block, width * 31 + height)
            files[f"edge-{variant}-{width}x{height}"] = bytes([variant]) + struct.pack("<HH", width, height) + data
    return files


def etc1_edges():
    files = {}
    for width, height in EDGE_SIZES:
        blocks = ((width + 3) // 4) * ((height + 3) // 4)
        data = noise(blocks * 8, width * 17 + height)
        files[f"edge-{width}x{height}"] = struct.pack("<HHBB", width, height, 3, 8) + data
    return files


def dds(width, height, fourcc, levels, mipmaps):
    header = bytearray(128)
    header[0:4] = b"DDS "
    struct.pack_into("<IIIIIII", header, 4, 124, 0x000A1007, height, width, 0, 0, mipmaps)
    struct.pack_into("<II4s", header, 76, 32, 0x4, fourcc)
    struct.pack_into("<I", header, 108, 0x401008)
    return bytes(header) + b"".join(levels)


def block_levels(width, height, block, count, seed):
    levels = []
    for level in range(count):
        blocks = ((width + 3) // 4) * ((height + 3) // 4)
        levels.append(noise(blocks * block, seed + level))
        width, height = max(width // 2, 1), max(height // 2, 1)
    return levels


def dds_edges():
    files = {}
    for flags in (0x00, 0x04):
        for width, height in ((5, 3), (2, 1), (1, 1)):
            files[f"edge-dxt5-{width}x{height}-{flags:02x}"] = bytes([flags]) + dds(
                width, height, b"DXT5", block_levels(width, height, 16, 1, 60), 1)
        files[f"every-level-dxt1-16x8-{flags:02x}"] = bytes([flags]) + dds(
            16, 8, b"DXT1", block_levels(16, 8, 8, 5, 70), 5)
    return files


def ktx_edges():
    files = {}
    for flags in (0x00, 0x08):
        for width, height in ((5, 3), (2, 1), (1, 1)):
            levels = block_levels(width, height, 16, 1, 80)
            files[f"edge-interpolated-{width}x{height}-{flags:02x}"] = bytes([flags]) + ktx(0x87EE, width, height, levels)
        files[f"every-level-rgb-16x8-{flags:02x}"] = bytes([flags]) + ktx(
            0x8C92, 16, 8, block_levels(16, 8, 8, 5, 90))
    return files


def sound_faults():
    """Sound files by name, without the targets' leading bytes."""
    hot = [0.25, 1.5, -1.5, math.nan, math.inf, -math.inf, 1.0, -1.0] * 8
    tone = sounds.tone_samples(8000, 0.1, [440])
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "gsm.wav")
        sounds.write_sndfile(path, 8000, 1, tone, ".wav", sounds.WAVE_ENCODINGS["gsm610"])
        with open(path, "rb") as gsm:
            gsm_wave = gsm.read()
    pcm = struct.pack(">%dh" % len(tone), *tone)
    comm = struct.pack(">hIh", 1, len(tone), 16) + sounds.extended80(0)
    ssnd = struct.pack(">II", 0, 0) + pcm
    body = b"AIFFCOMM" + struct.pack(">I", len(comm)) + comm + b"SSND" + struct.pack(">I", len(ssnd)) + ssnd
    seven = struct.pack("<HHIIHH", 1, 1, 8000, 8000, 1, 7)
    seven_body = b"WAVEfmt " + struct.pack("<I", len(seven)) + seven + b"data" + struct.pack("<I", 800) + bytes(
        (i * 37) & 0xFE for i in range(800))
    return {
        "float32-beyond-full-scale": sounds.float_wave_bytes(8000, 1, hot, 32),
        "float64-beyond-full-scale": sounds.float_wave_bytes(8000, 2, hot, 64),
        "gsm610": gsm_wave,
        "aiff-rate-0": b"FORM" + struct.pack(">I", len(body)) + body,
        "wav-7-bit": b"RIFF" + struct.pack("<I", len(seven_body)) + seven_body,
    }


def audio_decoder_faults():
    # 256-frame reads; a seek a quarter in, behind what was read.
    return {name: bytes([15, 64]) + data for name, data in sound_faults().items()}


def sound_data_faults():
    return {f"{name}-{reader}": bytes([reader]) + data for name, data in sound_faults().items() for reader in (0, 1)}


def all_inputs():
    return {
        "AudioDecoder": audio_decoder_faults(),
        "SoundData": sound_data_faults(),
        "Inflate": gzip_members(),
        "LkzBuffer": lkz_claims(),
        "XmlPlist": plists(plistlib.FMT_XML),
        "BinaryPlist": plists(plistlib.FMT_BINARY),
        "PvrtcDecoder": pvrtc_small(),
        "S3tcDecoder": edge_blocks(),
        "AtitcDecoder": edge_blocks(),
        "Etc1Decoder": etc1_edges(),
        "DdsContainer": dds_edges(),
        "KtxContainer": ktx_edges(),
    }


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--out", required=True, metavar="DIR", help="write DIR/<Target>/<case>")
    arguments = parser.parse_args()
    for target, inputs in all_inputs().items():
        folder = os.path.join(arguments.out, target)
        os.makedirs(folder, exist_ok=True)
        for name, data in inputs.items():
            with open(os.path.join(folder, name), "wb") as out:
                out.write(data)
    return 0


if __name__ == "__main__":
    sys.exit(main())
