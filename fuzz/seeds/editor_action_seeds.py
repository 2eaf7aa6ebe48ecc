"""Seeds of the EditorAction target: the older editor actions of the test
fixtures (tests/fixtures/studio_actions.py) as JSON under both editor
versions and as binary studio data, JSON of the wrong types and out-of-range
numbers, and binary files whose children are shared or list themselves,
or whose frames share one block of tween parameters and keyframes behind
zero records (tests/fixtures/ui_descriptions.py).
The leading byte: bit 0 binary, bit 1 editor version 1599."""

import json

import studio_actions
import studio_files
import ui_descriptions

JSON_1600, BINARY, JSON_1599 = b"\0", b"\1", b"\2"


def _frames(*frames):
    return {"actionlist": [{"name": "x", "loop": True, "unittime": 0.1,
                            "actionnodelist": [{"ActionTag": 1, "actionframelist": list(frames)}]}]}


HOSTILE_JSON = {
    "wrong-types": {"actionlist": [{"name": 5, "loop": "yes", "unittime": "fast", "actionnodelist": {"a": 1}},
                                   {"actionnodelist": [{"ActionTag": "1", "actionframelist": [
                                       {"frameid": "3", "positionx": "1", "tweenParameter": ["a", None]},
                                       {"scalex": None, "rotation": [], "opacity": {}, "colorr": True}]}]},
                                   7, None]},
    "int-range": _frames({"frameid": -2147483648, "positionx": 0}, {"frameid": 2147483647, "positionx": 1e38},
                         {"frameid": 1e30, "opacity": -99999999999}),
    "falling": _frames({"frameid": 20, "rotation": 5}, {"frameid": 10, "rotation": 6},
                       {"frameid": 10, "rotation": 7}, {"frameid": 30, "tweenType": -1, "rotation": 8}),
    "negative-unit": {"actionlist": [{"name": "n", "unittime": -1e30, "actionnodelist": [
        {"ActionTag": 3, "actionframelist": [{"frameid": 1, "opacity": 1}, {"frameid": 2, "opacity": 2}]}]}]},
    "custom-curves": _frames({"frameid": 0, "tweenType": -1, "tweenParameter": [], "scalex": 1, "scaley": 1},
                             {"frameid": 4, "tweenType": 23, "tweenParameter": [1, 2, 3, 4, 5], "scalex": 2}),
}


def editor_action_seeds():
    seeds = {}
    for name, description in studio_actions.descriptions().items():
        seeds[f"{name}.json"] = JSON_1600 + studio_files.to_json(description)
        seeds[f"{name}-1599.json"] = JSON_1599 + studio_files.to_json(description)
        seeds[f"{name}.lsb"] = BINARY + studio_files.to_binary(description)
        seeds[f"{name}-stored.lsb"] = BINARY + studio_files.to_binary(description, compress=False)
    for name, animation in HOSTILE_JSON.items():
        seeds[f"{name}.json"] = JSON_1599 + json.dumps(animation).encode()
        seeds[f"{name}.lsb"] = BINARY + studio_files.to_binary({"animation": animation})
    seeds["not-json"] = JSON_1600 + b'{"actionlist": [{"name": "x", '
    seeds["shared-children.lsb"] = BINARY + studio_files.shared_children_file()
    seeds["self-listing.lsb"] = BINARY + studio_files.self_listing_file()
    seeds["shared-frames.lsb"] = BINARY + ui_descriptions.shared_frames_ui_file(padding=20_000)
    return seeds
