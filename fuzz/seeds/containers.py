"""Texture containers and block data built from their layouts (PVR versions
2 and 3, KTX, LKZ), and seeded noise for level data whose content does not
matter. The same layouts as tests/platform/ContainerBytes.h."""

import random
import struct
import zlib


def noise(size, seed):
    generator = random.Random(seed)
    return bytes(generator.getrandbits(8) for _ in range(size))


def pvr_v2(width, height, format_code, levels, declared=None):
    header = struct.pack(
        "<7I4I4sI",
        52, height, width, 0, format_code,
        len(levels) if declared is None else declared, 0,
        0, 0, 0, 0, b"PVR!", 1,
    )
    return header + levels


def pvr_v3(width, height, pixel_format, level_count, levels, flags=0, metadata=b""):
    header = b"PVR\x03" + struct.pack(
        "<IQ9I", flags, pixel_format, 0, 0, height, width, 1, 1, 1, level_count, len(metadata)
    )
    return header + metadata + levels


def pvr_channels(names, bits):
    """A version 3 pixel format naming its channels and their bit counts."""
    low = bytes(names.encode().ljust(4, b"\0"))
    high = bytes(bits + [0] * (4 - len(bits)))
    return struct.unpack("<Q", low + high)[0]


def ktx(internal_format, width, height, levels, key_values=b""):
    identifier = bytes([0xAB]) + b"KTX 11" + bytes([0xBB]) + b"\r\n\x1a\n"
    header = identifier + struct.pack(
        "<13I", 0x04030201, 0, 1, 0, internal_format, 0x1907, width, height, 0, 0, 1, len(levels),
        len(key_values),
    )
    body = key_values + b"".join(struct.pack("<I", len(level)) + level for level in levels)
    return header + body


def lkz(payload, version=0, signature=b"LKZ!", compression=0):
    """An LKZ container of a zlib stream of `payload` (big-endian header)."""
    header = signature + struct.pack(">HHII", compression, version, 0, len(payload))
    return header + zlib.compress(payload)


def pvrtc_bytes(width, height, two_bit):
    """Bytes of PVRTC words for a width x height texture."""
    across = max(width // (8 if two_bit else 4), 2)
    down = max(height // 4, 2)
    return across * down * 8


def mip_chain(width, height, level_bytes, count):
    """Sizes of `count` levels, each from level_bytes(w, h), halving."""
    sizes = []
    for _ in range(count):
        sizes.append(level_bytes(width, height))
        width, height = max(width // 2, 1), max(height // 2, 1)
    return sizes
