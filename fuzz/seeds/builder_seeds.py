"""Seeds of the BuilderDocument target: the builder test documents as the
project's writer makes them (tests/fixtures/builder_descriptions.py), some
cut short, and documents that reach the reader's limits: a packed integer
of 64 zero bits, a huge string reference, a class
without a loader, and a tree nested deeper than the reader allows. Some
carry the files they name after the document, each behind "\n#file#\n" and
its name (fuzz/InputFiles.h): nested documents (a fan of them, K per
level; one heavy in strings, one whose sound keyframes name a long name,
one of thousands of callback keyframes, each named by many placeholders;
one naming images that never load), a sprite sheet, an animation file and
a bitmap font."""

import plistlib

import animations
import bitmap_fonts
import builder_descriptions as described
import sprite_sheets
from builder_files import ANIMATION, FONT_FILE, SPRITE_FRAME, TEXT, document, node, packed_unsigned

FILE_SEPARATOR = b"\n#file#\n"


def _with_files(main, files):
    """The document followed by the files it names, as the target splits them."""
    return main + b"".join(FILE_SEPARATOR + name.encode() + b"\n" + data for name, data in files.items())


def _served_seeds():
    sheet_name, sheet_format, sheet = sprite_sheets.sheets()[1]
    font = bitmap_fonts.files()["bmfont/ui/a.fnt"]
    uses = {"root": node("LKNode", [described.tag(1)], [
        node("LKSprite", [(SPRITE_FRAME, "displayFrame", (sheet_name, "one.png"))]),
        node("LKNode", [(ANIMATION, "animation", ("version1.plist", "walk"))]),
        node("LKLabelBMFont", [(FONT_FILE, "fntFile", "a.fnt"), (TEXT, "string", "AB")]),
    ])}
    fan = {f"builder/fan/{level}.lkbi": document(described.fan(level, 4, 3)) for level in range(1, 5)}
    heavy = {"root": node("LKNode", [described.tag(2)]), "table": ["t" * 30000]}
    return {
        "fan-files.lkbi": _with_files(document(described.fan(0, 4, 3)), fan),
        # 100 reads of 30 KB: past the nested bytes budget.
        "heavy-strings-files.lkbi": _with_files(document(described.nesting("heavy", "heavy.lkb", 100)),
                                                {"heavy.lkbi": document(heavy)}),
        # 64 reads of 300 references to a 4,000-byte name: past the text bound.
        "long-names-files.lkbi": _with_files(document(described.nesting("names", "names.lkb", 64)),
                                             {"names.lkbi": document(described.named_sounds(4000, 300))}),
        # 64 reads of 5,000 callback keyframes of a script-controlled
        # document: what the sequences keep against the reader's figure.
        "callbacks-files.lkbi": _with_files(document(described.nesting("calls", "calls.lkb", 64)),
                                            {"calls.lkbi": document(described.heavy_callbacks(5000, True))}),
        # Keyframes, nodes and nested documents naming images that never
        # load.
        "missing-images-files.lkbi": _with_files(document(described.missing_images(200, parts=4)), {
            "builder/missing-images-part.lkbi": document(described.missing_images(20)),
        }),
        "outer-files.lkbi": _with_files(document(described.nested_outer()),
                                        {"builder/parts/item.lkbi": document(described.nested_item())}),
        "named-files.lkbi": _with_files(document(uses), {
            sheet_name: plistlib.dumps(sheet, fmt=sheet_format),
            "version1.plist": plistlib.dumps(animations.version1(), fmt=plistlib.FMT_XML),
            "sheets/walk.plist": plistlib.dumps(animations.walk_sheet(), fmt=plistlib.FMT_XML),
            "a.fnt": font,
        }),
    }


def _deep(depth):
    root = node("LKNode")
    current = root
    for _ in range(depth):
        child = node("LKNode")
        current["children"] = [child]
        current = child
    return {"root": root}


def builder_document_seeds():
    documents = {
        "minimal": described.minimal(),
        "placement": described.placement(),
        "properties": described.properties(),
        "outer": described.nested_outer(),
        "script": described.script_controlled(),
        "sequences": described.sequences(),
        "pixels": described.pixels(),
        "deep": _deep(300),
        "no-loader": {"root": node("LKNothing")},
    }
    seeds = {f"{name}.lkbi": document(description) for name, description in documents.items()}
    sequences = seeds["sequences.lkbi"]
    seeds["sequences-cut.lkbi"] = sequences[: len(sequences) // 2]
    seeds["zero-bits.lkbi"] = b"ibcc" + bytes(8)
    seeds["huge-reference.lkbi"] = b"ibcc" + packed_unsigned(5) + b"\0" + packed_unsigned(0) + packed_unsigned(
        0) + packed_unsigned(0) + packed_unsigned(4000000000)
    seeds.update(_served_seeds())
    return seeds
