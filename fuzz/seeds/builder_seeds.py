"""Seeds of the BuilderDocument target: the builder test documents as the
project's writer makes them (tests/fixtures/builder_descriptions.py), some
cut short, and documents that reach the reader's limits: a packed integer
of 64 zero bits, a huge string reference, a class
without a loader, and a tree nested deeper than the reader allows."""

import builder_descriptions as described
from builder_files import document, node, packed_unsigned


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
    return seeds
