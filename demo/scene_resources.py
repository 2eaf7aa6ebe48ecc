"""The resources of the demo's tour scenes, as the editors would have made
them, written by the project's own writers (tests/fixtures):

  res/ui/          the settings screen's widget images (solid colours)
  res/editor/      a UI file of the external UI editor (JSON) with its
                   older editor actions
  res/armature/    an armature character in JSON and in binary studio
                   data, with its sprite sheet
  res/skeleton/    a skeleton character in JSON and binary form with its
                   text atlas and page
  res/builder/     a builder document with its sequences, and its images

Colours and places are those demo/*.js use and
tests/app/pelu_screenshot_test.py looks for.
"""

import copy
import plistlib

import armature_files
import builder_descriptions as bd
import studio_actions
import studio_files
from builder_files import BYTE, COLOR, DEGREES, FONT_NAME, POSITION, SCALE_PAIR, SCALED_FLOAT, SPRITE_FRAME, TEXT, document
from builder_files import node as builder_node
from skeleton_atlas import atlas_text, page_pixels
from skeleton_binary import skeleton_file
from skeleton_description import frames
from skeleton_json import document as skeleton_json
from sprite_sheets import png


def solid(width, height, colour, border=None):
    """A PNG of one colour, with a one-pixel border of another when given."""
    rgba = tuple(colour) + (255,) * (4 - len(colour))
    edge = tuple(border) + (255,) * (4 - len(border)) if border else rgba

    def pixel(x, y):
        return edge if x in (0, width - 1) or y in (0, height - 1) else rgba

    return png(width, height, pixel)


def disc(size, colour):
    """A round spot of one colour on clear."""
    middle = (size - 1) / 2

    def pixel(x, y):
        inside = (x - middle) ** 2 + (y - middle) ** 2 <= (size / 2) ** 2
        return tuple(colour) + (255,) if inside else (0, 0, 0, 0)

    return png(size, size, pixel)


# The settings screen.
UI_IMAGES = {
    "button.png": (120, 40, (60, 150, 90), (30, 90, 50)),
    "button-down.png": (120, 40, (90, 190, 120), (30, 90, 50)),
    "box.png": (32, 32, (235, 235, 235), (90, 90, 90)),
    "box-down.png": (32, 32, (200, 200, 200), (90, 90, 90)),
    "cross.png": (20, 20, (220, 60, 40), None),
    "track.png": (300, 12, (110, 110, 120), None),
    "progress.png": (300, 12, (60, 140, 240), None),
    "bar.png": (300, 16, (240, 200, 40), None),
    "item.png": (180, 36, (70, 90, 140), (40, 50, 80)),
    "gem.png": (24, 24, (40, 200, 220), None),
    "white.png": (80, 80, (255, 255, 255), None),
}


def ui_files():
    out = {"res/ui/" + name: solid(w, h, colour, border) for name, (w, h, colour, border) in UI_IMAGES.items()}
    out["res/ui/ball.png"] = disc(28, (250, 140, 20))
    return out


# The editor scene: a panel of three coloured panels, each with an action
# tag, and the editor's actions moving, turning and fading them.
EDITOR_PANELS = [
    # name, x, y, width, height, colour, action tag
    ("red", 80, 200, 120, 120, (220, 60, 50), 11),
    ("green", 280, 200, 120, 120, (60, 200, 80), 12),
    ("blue", 480, 200, 120, 120, (60, 100, 230), 13),
]


def _panel(name, x, y, width, height, colour, tag, children=()):
    red, green, blue = colour
    options = {"name": name, "x": x, "y": y, "width": width, "height": height, "tag": tag, "actiontag": tag,
               "colorType": 1, "bgColorR": red, "bgColorG": green, "bgColorB": blue, "bgColorOpacity": 255,
               "touchAble": False}
    return {"__type": "WidgetData", "classname": "Panel", "options": options, "children": list(children)}


def editor_ui_file():
    frame, node, action = studio_actions.frame, studio_actions.node, studio_actions.action
    panels = [_panel(*p) for p in EDITOR_PANELS]
    root = _panel("stage", 0, 0, 700, 440, (40, 40, 50), 10, panels)
    # "enter" (1 s at 0.05 s a frame): the red panel rises by 100, the green
    # one turns a quarter, the blue one grows; "pulse" loops the blue one's
    # fading.
    enter = action("enter", False, 0.05, [
        node(11, [frame(0, positionx=80, positiony=200), frame(20, tween=0, positionx=80, positiony=300)]),
        node(12, [frame(0, rotation=0), frame(20, rotation=45)]),
        node(13, [frame(0, scalex=1, scaley=1), frame(20, scalex=1.25, scaley=1.25)]),
    ])
    pulse = action("pulse", True, 0.05, [
        node(13, [frame(0, opacity=255), frame(10, opacity=160), frame(20, opacity=255)]),
    ])
    return {"__type": "UIFileData", "version": "1.6.0.0", "designWidth": 700, "designHeight": 440,
            "textures": [], "widgetTree": root,
            "animation": {"__type": "AnimationData", "actionlist": [enter, pulse]}}


def editor_files():
    return {"res/editor/stage.json": studio_files.to_json(editor_ui_file(), indent=1)}


# The armature scene: the armature fixtures' hero and weapon drawn from a
# sheet of solid frames, once from JSON and once, renamed, from binary
# studio data.
ARMATURE_FRAMES = {
    # name: (x, y, width, height, colour)
    "root.png": (0, 0, 48, 16, (140, 90, 50)),
    "body.png": (48, 0, 48, 64, (60, 110, 220)),
    "arm.png": (96, 0, 56, 20, (240, 150, 40)),
    "blade.png": (152, 0, 14, 60, (220, 220, 230)),
}
ARMATURE_SHEET = 256


def armature_sheet():
    frames = {}
    for name, (x, y, width, height, _) in ARMATURE_FRAMES.items():
        frames[name] = {"frame": "{{%d,%d},{%d,%d}}" % (x, y, width, height), "offset": "{0,0}",
                        "sourceSize": "{%d,%d}" % (width, height), "rotated": False}
    plist = {"frames": frames, "metadata": {"format": 2, "textureFileName": armature_files.SHEET + ".png"}}

    def pixel(px, py):
        for x, y, width, height, colour in ARMATURE_FRAMES.values():
            if x <= px < x + width and y <= py < y + height:
                return tuple(colour) + (255,)
        return (0, 0, 0, 0)

    return plistlib.dumps(plist), png(ARMATURE_SHEET, ARMATURE_SHEET, pixel)


def renamed(value, names):
    """The description with every text found in `names` replaced."""
    if isinstance(value, dict):
        return {k: renamed(v, names) for k, v in value.items()}
    if isinstance(value, list):
        return [renamed(v, names) for v in value]
    if isinstance(value, str):
        return names.get(value, value)
    return value


def armature_files_for_demo():
    # Data version 1.0: frames without colours, so the parts show their own.
    description = armature_files.description(1.0)
    binary = renamed(copy.deepcopy(description), {"hero": "knight", "weapon": "sword"})
    sheet_plist, sheet_png = armature_sheet()
    base = "res/armature/"
    return {
        base + "hero.json": studio_files.to_json(description, indent=1),
        base + "knight.lsb": studio_files.to_binary(binary),
        base + armature_files.SHEET + ".plist": sheet_plist,
        base + armature_files.SHEET + ".png": sheet_png,
    }


# The skeleton scene: a body, a head and an arm on three bones; "walk" bobs
# the body, "wave" swings the arm; drawn in solid colours from one page.
SKELETON_PAGE = {"name": "hero.png", "size": (64, 64), "image": (64, 64), "format": "RGBA8888",
                 "filter": ("Nearest", "Nearest"), "repeat": "none",
                 "regions": [
                     {"name": "body", "xy": (0, 0), "size": (32, 48), "colour": (200, 60, 160, 255)},
                     {"name": "head", "xy": (32, 0), "size": (24, 24), "colour": (250, 220, 170, 255)},
                     {"name": "arm", "xy": (32, 32), "size": (32, 10), "colour": (60, 200, 200, 255)},
                 ]}


def skeleton_description():
    white = (255, 255, 255, 255)
    skin = {
        "body": [("body", {"type": "region", "x": 0, "y": 24, "width": 64, "height": 96, "color": white})],
        "head": [("head", {"type": "region", "x": 0, "y": 18, "width": 48, "height": 48, "color": white})],
        "arm": [("arm", {"type": "region", "x": 32, "y": 0, "width": 64, "height": 20, "color": white})],
    }
    walk = {"bones": [("body", [("translate", frames({"time": 0, "x": 0, "y": 0}, {"time": 0.25, "x": 0, "y": 12},
                                                     {"time": 0.5, "x": 0, "y": 0}))])]}
    wave = {"bones": [("arm", [("rotate", frames({"time": 0, "angle": 0}, {"time": 0.4, "angle": 60},
                                                  {"time": 0.8, "angle": 0}))])]}
    return {
        "hash": "ZGVtbw", "version": "3.5.51", "width": 100, "height": 180,
        "bones": [{"name": "root"}, {"name": "body", "parent": "root", "length": 96},
                  {"name": "neck", "parent": "body", "y": 96, "length": 10},
                  {"name": "arm", "parent": "body", "x": 20, "y": 70, "length": 64}],
        "slots": [{"name": "body", "bone": "body", "color": white, "attachment": "body"},
                  {"name": "arm", "bone": "arm", "color": white, "attachment": "arm"},
                  {"name": "head", "bone": "neck", "color": white, "attachment": "head"}],
        "ik": [], "transform": [], "path": [],
        "skins": [("default", skin)],
        "events": [],
        "animations": [("walk", walk), ("wave", wave)],
    }


def skeleton_files():
    width, height = SKELETON_PAGE["image"]
    page = page_pixels(width, height, SKELETON_PAGE)
    description = skeleton_description()
    return {
        "res/skeleton/hero.json": skeleton_json(description),
        "res/skeleton/hero.skel": skeleton_file(description, True),
        "res/skeleton/hero.atlas": atlas_text([SKELETON_PAGE]),
        "res/skeleton/hero.png": png(width, height, lambda x, y: page[(y * width + x) * 4:(y * width + x) * 4 + 4]),
    }


# The builder scene: a night-blue layer with a label and three stars; the
# "dance" sequence (2 s) turns the first, slides the second and grows the
# third.
BUILDER_STAR = "res/builder/star.png"
BUILDER_MOON = "res/builder/moon.png"


def builder_stage():
    key = bd.keyframes
    turning = builder_node("LKSprite", [bd.tag(2), bd.position(240, 320), (DEGREES, "rotation", 0),
                                        (SPRITE_FRAME, "displayFrame", ("", BUILDER_STAR))],
                           animated={0: [key("rotation", DEGREES, (0, 0), (2, 360))]})
    sliding = builder_node("LKSprite", [bd.tag(3), bd.position(380, 200),
                                        (SPRITE_FRAME, "displayFrame", ("", BUILDER_MOON))],
                           animated={0: [key("position", POSITION, (0, (380, 200)), (1, (580, 200)),
                                             (2, (380, 200)))]})
    growing = builder_node("LKSprite", [bd.tag(4), bd.position(720, 320), (SCALE_PAIR, "scale", (1, 1, 0)),
                                        (SPRITE_FRAME, "displayFrame", ("", BUILDER_STAR))],
                           animated={0: [key("scale", SCALE_PAIR, (0, (1, 1)), (1, (2, 2)), (2, (1, 1)))]})
    label = builder_node("LKLabelTTF", [bd.tag(5), bd.position(480, 480), (FONT_NAME, "fontName", "DejaVu Sans"),
                                        (SCALED_FLOAT, "fontSize", (32, 0)), (TEXT, "string", "Builder stage"),
                                        (COLOR, "color", (255, 255, 255))])
    root = builder_node("LKLayerColor", [bd.tag(1), bd.size(960, 640), (COLOR, "color", (30, 20, 60)),
                                         (BYTE, "opacity", 255)], [label, turning, sliding, growing])
    return {"sequences": [{"duration": 2, "name": "dance", "id": 0, "chained": 0}], "auto_play": -1,
            "root": root}


def builder_files():
    return {
        "res/builder/stage.lkbi": document(builder_stage()),
        BUILDER_STAR: solid(64, 64, (250, 230, 60), (200, 170, 20)),
        BUILDER_MOON: disc(56, (230, 230, 250)),
    }


def files():
    out = {}
    for part in (ui_files, editor_files, armature_files_for_demo, skeleton_files, builder_files):
        out.update(part())
    return out
