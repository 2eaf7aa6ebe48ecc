"""Seeds of the studio fuzz targets (StudioDocument, StudioJson,
LanguageTable, ComponentDescription, UiFile, EditorXmlOptions): the fixture writer's corpus in both
forms (tests/fixtures/studio_files.py), its damaged copies (truncations,
body sizes 0 and 0xFFFFFFFF, streams that inflate short, long or not at
all, every offset one past the table it points into, shared and looping
children), JSON of the wrong types, numbers out of range and deep nesting,
the flatc-made language tables, the component descriptions, the UI files
of the reader tests and editor XML elements. Each
target's leading mode byte comes first (see fuzz/<Target>Fuzzer.cpp)."""

import json
import struct

import studio_files
import ui_descriptions
from make_studio_fixtures import components, language_tables

STORED, LAID_OUT = b"\0", b"\1"


def _patched(body, at, fmt, value):
    out = bytearray(body)
    struct.pack_into(fmt, out, at, value)
    return bytes(out)


def _one_past_seeds():
    """A stored description with one field pointing one past its table."""
    body, attributes, nodes, strings = studio_files.layout(studio_files.corpus()["scalars"])
    type_count = attributes // 12
    attribute_count = (nodes - attributes) // 8
    first_member = nodes + 16
    string_size = len(body) - strings
    fields = {
        "root-children": (nodes + 12, "<I", strings - nodes),
        "member-value": (first_member + 8, "<I", string_size),
        "member-attribute": (first_member + 2, "<h", attribute_count),
        "member-type": (first_member, "<h", type_count),
        "type-attribute-list": (8, "<I", nodes - attributes),
        "type-name": (4, "<I", string_size),
        "attribute-name": (attributes + 4, "<I", string_size),
    }
    return {
        f"one-past-{name}.lsb": STORED + studio_files.stored_file(_patched(body, at, fmt, value), attributes, nodes,
                                                                 strings)
        for name, (at, fmt, value) in fields.items()
    }


def studio_document_seeds():
    seeds = {}
    corpus = studio_files.corpus()
    for name, description in corpus.items():
        seeds[f"{name}.lsb"] = STORED + studio_files.to_binary(description)
        seeds[f"{name}-stored.lsb"] = STORED + studio_files.to_binary(description, compress=False)
    for name in ("scalars", "arrays", "nesting"):
        body, attributes, nodes, strings = studio_files.layout(corpus[name])
        for compress in (0, 1):
            seeds[f"{name}-laid-out-{compress}"] = (
                LAID_OUT + struct.pack("<3IB", attributes, nodes, strings, compress) + body
            )
    base = studio_files.to_binary(corpus["scalars"])
    body_size = struct.unpack_from("<I", base, 64)[0]
    for length in (0, 40, 87, 88, 100, len(base) - 1):
        seeds[f"truncated-{length}.lsb"] = STORED + base[:length]
    damaged = {
        "body-size-0": studio_files.with_header(base, body_size=0),
        "body-size-max": studio_files.with_header(base, body_size=0xFFFFFFFF),
        "inflates-short": studio_files.with_header(base, body_size=body_size + 1),
        "inflates-long": studio_files.with_header(base, body_size=body_size - 1),
        "stream-past-file": studio_files.with_header(base, compressed_size=len(base)),
        "corrupt-stream": base[:100] + bytes(b ^ 0x5A for b in base[100:120]) + base[120:],
        "strings-outside": studio_files.with_header(base, string_offset=body_size + 1),
        "root-outside": studio_files.with_header(base, node_offset=body_size - 8),
    }
    seeds.update({f"{name}.lsb": STORED + data for name, data in damaged.items()})
    seeds.update(_one_past_seeds())
    seeds["shared-children.lsb"] = STORED + studio_files.shared_children_file()
    seeds["self-listing.lsb"] = STORED + studio_files.self_listing_file()
    return seeds


def studio_json_seeds():
    seeds = {f"{name}.json": studio_files.to_json(d) for name, d in studio_files.corpus().items()}
    seeds.update({f"component-{name}.json": studio_files.to_json(d) for name, d in components().items()})
    texts = {
        "wrong-types": '{"tag": "5", "visible": 1, "x": [3], "name": 7, "list": {"0": 1}}',
        "out-of-range": '{"big": 1e300, "small": -1e300, "low": -9223372036854775808, '
        '"high": 18446744073709551615, "int": 3000000000, "fraction": -2.9}',
        "duplicates": '{"a": 1, "a": "two", "a": null, "b": [1, 2, 3], "b": {}}',
        "nulls": '{"a": null, "list": [null, null], "object": {"type": null}}',
        "deep-arrays": "[" * 20000 + "]" * 20000,
        "deep-objects": '{"a":' * 6000 + "1" + "}" * 6000,
        "broken": '{"a": [1, 2',
    }
    seeds.update({f"{name}.json": text.encode() for name, text in texts.items()})
    return seeds


def language_table_seeds():
    return {f"{name}.bin": data for name, data in language_tables().items()}


def component_description_seeds():
    json_form, binary_form = b"\0", b"\1"
    seeds = {}
    for name, description in components().items():
        seeds[f"{name}.json"] = json_form + studio_files.to_json(description)
        seeds[f"{name}.lsb"] = binary_form + studio_files.to_binary(description)
    seeds["short-object.lsb"] = binary_form + studio_files.to_binary({"__type": "Com", "classname": "LKComAudio"})
    seeds["not-an-object.json"] = json_form + json.dumps([1, 2, 3]).encode()
    return seeds


def ui_file_seeds():
    """UiFile: the reader tests' UI files in both forms (flag byte 0 JSON,
    1 binary)."""
    seeds = {}
    for name, description in ui_descriptions.ui_files().items():
        seeds[f"{name}.json"] = b"\0" + studio_files.to_json(description)
        seeds[f"{name}.lsb"] = b"\1" + studio_files.to_binary(description)
    seeds["looping.lsb"] = b"\1" + ui_descriptions.looping_ui_file()
    seeds["shared-children.lsb"] = b"\1" + ui_descriptions.shared_children_ui_file(255)
    seeds["padded-shared-children.lsb"] = b"\1" + ui_descriptions.padded_shared_children_ui_file(padding=4000)
    seeds["shared-name.lsb"] = b"\1" + studio_files.to_binary(ui_descriptions.shared_name_ui_file(2, 100))
    seeds["shared-frames.lsb"] = b"\1" + ui_descriptions.shared_frames_ui_file(padding=20_000)
    seeds["packed-widgets.lsb"] = b"\1" + ui_descriptions.packed_widgets_ui_file(fan_out=64)
    seeds["packed-views.lsb"] = b"\1" + ui_descriptions.packed_widgets_ui_file(fan_out=64, classname="ScrollView")
    seeds["tiny-elements.json"] = b"\0" + ui_descriptions.tiny_elements_json_ui_file(groups=8, per_group=64)
    still = ui_descriptions.still_frames_ui_file(actions=1, nodes=8, frames=4)
    seeds["still-frames.json"] = b"\0" + studio_files.to_json(still)
    seeds["still-frames.lsb"] = b"\1" + studio_files.to_binary(still)
    # What widgets draw to sizes the file chooses: text areas, font sizes,
    # long shared texts, clipping stencils; and bytes after what is read.
    seeds["text-area.lsb"] = b"\1" + studio_files.to_binary(ui_descriptions.text_area_ui_file(2, 2048))
    seeds["large-font.json"] = b"\0" + studio_files.to_json(ui_descriptions.large_font_ui_file(2, 600))
    seeds["shared-digits.lsb"] = b"\1" + studio_files.to_binary(ui_descriptions.shared_digits_ui_file(4, 2000))
    clipping = ui_descriptions.packed_widgets_ui_file(fan_out=64, options=ui_descriptions.CLIPPING_PANEL)
    seeds["packed-clipping.lsb"] = b"\1" + clipping
    seeds["packed-clipping-padded.lsb"] = b"\1" + clipping + bytes(4000)
    return seeds


EDITOR_XML_ELEMENTS = {
    "panel": b'<AbstractNodeData Name="p" ActionTag="5" Tag="3" ClipAble="True" ComboBoxIndex="1" '
             b'BackColorAlpha="200" Scale9Enable="True" Scale9Width="4"><Size X="30" Y="40"/>'
             b'<Position X="1" Y="2"/><Scale ScaleX="1" ScaleY="2"/><AnchorPoint ScaleX="0.5"/>'
             b'<CColor A="255" R="1" G="2" B="3"/><SingleColor R="9"/><FirstColor G="8"/><EndColor B="7"/>'
             b'<ColorVector ScaleY="1"/><FileData Type="Normal" Path="a.png"/>'
             b'<PrePosition X="0.5"/><PreSize Y="0.5"/></AbstractNodeData>',
    "scroll": b'<N ScrollDirectionType="Vertical_Horizontal" IsBounceEnabled="True" BarEnabled="True" '
              b'BarAutoHide="True" BarAutoHideTime="1.5"><InnerNodeSize Width="100" Height="300"/></N>',
    "list": b'<N DirectionType="Vertical" HorizontalType="Align_Right" ItemMargin="3"><N/></N>',
    "sprite": b'<S FlipX="True"><FileData Type="MarkedSubImage" Path="f.png" Plist="s.plist"/>'
              b'<BlendFunc Src="770" Dst="771"/></S>',
    "button": b'<B Scale9Enable="True" ButtonText="Go" IsLocalized="True" FontSize="-9" DisplayState="x" '
              b'OutlineEnabled="True" OutlineSize="99999999999" ShadowEnabled="True" ShadowOffsetX="nan">'
              b'<Size X="1e40" Y="-3"/><TextColor R="300"/><NormalFileData Type="MarkedSubImage" Path="n.png"/>'
              b'<FontResource Path=""/><OutlineColor A="1"/><ShadowColor B="2"/></B>',
    "check_box": b'<C CheckedState="True" DisplayState="False"><NormalBackFileData Path="a.png"/>'
                 b'<NodeDisableFileData Type="PlistSubImage" Path="b" Plist="p"/></C>',
    "slider_bar": b'<S PercentInfo="-5" ProgressType="Right_To_Left" ProgressInfo="1000">'
                  b'<BackGroundData Path="x"/><ImageFileData Type="Default" Path="y"/></S>',
    "texts": b'<T LabelText="Greeting" IsLocalized="True" FontSize="0" AreaWidth="-1" AreaHeight="1e9" '
             b'HorizontalAlignmentType="HT_Right" VerticalAlignmentType="VT_Bogus" IsCustomSize="True" '
             b'PlaceHolderText="" PasswordEnable="True" PasswordStyleText="" MaxLengthEnable="True" '
             b'MaxLengthText="-1" CharWidth="0" CharHeight="-32" StartChar="" Scale9Enable="True">'
             b'<FontResource Path="f.ttf"/><LabelBMFontFile_CNB Path="f.fnt"/>'
             b'<LabelAtlasFileImage_CNB Path="m.png"/><FileData Type="Normal" Path="i.png"/></T>',
}


def editor_xml_options_seeds():
    """EditorXmlOptions: a reader byte, then an editor XML element."""
    return {f"{name}-{reader}.xml": bytes([reader]) + xml
            for name, xml in EDITOR_XML_ELEMENTS.items() for reader in range(19)}
