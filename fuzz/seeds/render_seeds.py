"""Seeds of the RenderComponent target: each render-component description
of the fixture writer (tests/fixtures/render_components.py) in both forms,
followed by the file it names (see fuzz/RenderComponentFuzzer.cpp for the
layout)."""

import struct

import armature_files
import render_components
import studio_files
import ui_descriptions


def _named_files():
    files = render_components.files()
    hero = armature_files.description(1.1)
    files["studio/armature/hero-1.1.json"] = studio_files.to_json(hero)
    files["studio/armature/hero-1.1.lsb"] = studio_files.to_binary(hero)
    containers = ui_descriptions.ui_files()["containers"]
    files["studio/readers/ui/containers.json"] = studio_files.to_json(containers)
    files["studio/readers/ui/containers.lsb"] = studio_files.to_binary(containers)
    return files


def _named_path(description):
    file_data = description.get("fileData") or {}
    key = "plistFile" if file_data.get("resourceType") == 1 else "path"
    return file_data.get(key, "")


def _seed(flag, text, content):
    return flag + struct.pack("<H", len(text)) + text + content


def render_component_seeds():
    files = _named_files()
    seeds = {}
    for name, description in render_components.descriptions().items():
        content = files.get(_named_path(description), b"")
        json_text = studio_files.to_json(render_components.json_form(description))
        seeds[f"{name}.json"] = _seed(b"\0", json_text, content)
        seeds[f"{name}.lsb"] = _seed(b"\1", studio_files.to_binary(description), content)
    return seeds


def older_ui_file_seeds():
    """UiFile: small older-format screens (tests/fixtures/older_ui_files.py)
    of every leaf kind, and one whose options hold the wrong types and
    absurd cell sizes and percentages."""
    import json

    import older_ui_files

    seeds = {}
    mix = older_ui_files.mix_screen(groups=1, per_group=len(older_ui_files.LEAVES))
    seeds["older-mix.json"] = b"\0" + studio_files.to_json(older_ui_files.older_file(mix))
    seeds["older-panels.json"] = b"\0" + studio_files.to_json(
        older_ui_files.older_file(older_ui_files.panels_screen(groups=1, per_view=2)))
    hostile = older_ui_files.older_file(mix)
    for element in hostile["widgetTree"]["children"][0]["children"]:
        element["options"].update(itemWidth=-1e30, itemHeight=0.5, percent=1e12, charMapFile=7, fontName=[1],
                                  scale9Width="wide", useMergedTexture="yes", maxLength=-5, direction=1e40)
    seeds["older-hostile.json"] = b"\0" + json.dumps(hostile).encode()
    return seeds
