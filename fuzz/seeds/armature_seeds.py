"""Seeds of the armature fuzz targets (ArmatureXml, ArmatureJson,
ArmatureBinary): the armature fixtures of the studio tests
(tests/fixtures/armature_files.py) at every data version, their edge
descriptions, and damaged binary copies (truncated, a node's children
pointing back at the root). Each seed starts with the targets' mode byte
(see fuzz/ArmatureExercise.h): both modes are seeded."""

import struct

import armature_files
import studio_files


def _both_modes(name, data):
    return {name + "-direct": b"\0" + data, name + "-request": b"\1" + data}


def _looping_copy(description):
    """The stored form with the root's last member's children pointing back
    at the root's own members."""
    body, attributes, nodes, strings = studio_files.layout(description)
    out = bytearray(body)
    root_count = out[nodes + 4]
    last_member = nodes + 16 * root_count
    struct.pack_into("<B", out, last_member + 4, 255)
    struct.pack_into("<I", out, last_member + 12, 16)
    return studio_files.stored_file(bytes(out), attributes, nodes, strings)


def armature_seeds():
    files = armature_files.files()
    xml, json, binary = {}, {}, {}
    for path, data in files.items():
        name = path.rsplit("/", 1)[-1].replace(".", "_")
        if path.endswith(".xml"):
            xml.update(_both_modes(name, data))
        elif path.endswith(".json") or path.endswith(".exportjson"):
            json.update(_both_modes(name, data))
        elif path.endswith(".lsb"):
            binary.update(_both_modes(name, data))
    hero = studio_files.to_binary(armature_files.description(0.2))
    binary.update(_both_modes("truncated", hero[: len(hero) // 2]))
    binary.update(_both_modes("looping", _looping_copy(armature_files.description(1.1))))
    binary.update(_both_modes("huge-body", studio_files.with_header(hero, body_size=0xFFFFFFFF)))
    return {"ArmatureXml": xml, "ArmatureJson": json, "ArmatureBinary": binary}
