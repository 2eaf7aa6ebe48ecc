/*
 * Applies a text label's properties to a Text from JSON, binary or flat data, and turns the
 * editor's XML element into the flat form. The JSON and binary paths put the label's own setters
 * between common steps of the base reader; the XML path gathers everything in a TextXml before it
 * writes one table, of the type applyFlatOptions reads. On each apply path the string waits until
 * the font and the area are set. A widget that is not a Text still goes through the base reader's
 * steps.
 */
#include "lark/studio/readers/TextReader.h"

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/Text.h"

namespace larkstudio {

using lark::ui::Text;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kTextReaderName = "TextReader";

// Gives the place of the matching name, 0, 1 or 2, which applyFlatOptions later casts to the
// alignment enums. "HT_Center" against "HT_Left", "HT_Center", "HT_Right" gives 1. A name that
// matches none gives `current`, so an unknown value leaves the alignment as it was.
int alignmentOf(const char* text, const char* first, const char* second, const char* third, int current) {
    const std::string name = orEmpty(text);
    if (name == first) return 0;
    if (name == second) return 1;
    if (name == third) return 2;
    return current;
}

// What the editor XML element of a text carries besides the widget part.
struct TextXml {
    bool touchScale = false;
    // The initial values stand for attributes the element lacks. This one and the font size of 20
    // are the same fallbacks as in applyJsonProperties.
    std::string text = "Text Label";
    bool localized = false;
    int fontSize = 20;
    std::string fontName;
    int areaWidth = 0, areaHeight = 0;
    int alignHorizontal = 0, alignVertical = 0;
    bool customSize = false;
    LabelEffectsXml effects;
    FileDataXml font;
};

void readTextXml(const tinyxml2::XMLElement* element, TextXml& xml) {
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        // The effects see each attribute first, and one they take is not compared with the names
        // below.
        if (xml.effects.readAttribute(a->Name(), value)) continue;
        if (name == "TouchScaleChangeAble")
            xml.touchScale = xmlTrue(value);
        else if (name == "LabelText")
            xml.text = value;
        else if (name == "IsLocalized")
            xml.localized = xmlTrue(value);
        else if (name == "FontSize")
            xml.fontSize = toInt(value);
        else if (name == "FontName")
            xml.fontName = value;
        else if (name == "AreaWidth")
            xml.areaWidth = toInt(value);
        else if (name == "AreaHeight")
            xml.areaHeight = toInt(value);
        else if (name == "HorizontalAlignmentType")
            xml.alignHorizontal = alignmentOf(value, "HT_Left", "HT_Center", "HT_Right", xml.alignHorizontal);
        else if (name == "VerticalAlignmentType")
            xml.alignVertical = alignmentOf(value, "VT_Top", "VT_Center", "VT_Bottom", xml.alignVertical);
        else if (name == "IsCustomSize")
            xml.customSize = xmlTrue(value);
    }
    // Children follow the same order: the effects first, then the font file. With several
    // FontResource children the last one stays.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        if (!xml.effects.readChild(child) && std::string(child->Name()) == "FontResource") {
            xml.font = readFileData(child, nullptr);
        }
    }
}

// The keys of the text's own setters, among which the text may move last.
bool isTextOwnKey(ReaderKey key) {
    // A key outside this list makes applyBinaryProperties set the waiting text at once. A new text
    // setter needs its key here as well, or the text would be set before that key is handled.
    switch (key) {
        case ReaderKey::TouchScaleEnable:
        case ReaderKey::Text:
        case ReaderKey::FontSize:
        case ReaderKey::FontName:
        case ReaderKey::AreaWidth:
        case ReaderKey::AreaHeight:
        case ReaderKey::HAlignment:
        case ReaderKey::VAlignment:
            return true;
        default:
            return false;
    }
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(TextReader)

void TextReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (Text* label = widgetAs<Text>(widget, kTextReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        label->setTouchScaleChangeEnabled(json->getBool(options, "touchScaleEnable"));
        label->setFontSize(float(json->getInt(options, "fontSize", 20)));
        label->setFontName(fontFileOrName(json->getString(options, "fontName", "")));
        // The area needs both keys: with one alone the label keeps the area it has. The binary
        // form differs, as it changes one side at a time.
        if (json->hasKey(options, "areaWidth") && json->hasKey(options, "areaHeight")) {
            label->setTextAreaSize(
                lark::Size(json->getFloat(options, "areaWidth"), json->getFloat(options, "areaHeight")));
        }
        // Without the key the label keeps its own alignment; there is no fallback value to set.
        if (json->hasKey(options, "hAlignment")) {
            label->setTextHorizontalAlignment(lark::TextHAlignment(json->getInt(options, "hAlignment")));
        }
        if (json->hasKey(options, "vAlignment")) {
            label->setTextVerticalAlignment(lark::TextVAlignment(json->getInt(options, "vAlignment")));
        }
        // The text comes last: the label, sized to its text, is then drawn
        // once with its font instead of once per font setter.
        label->setString(json->getString(options, "text", "Text Label"));
    }
    // Runs for any class of widget, so it stands outside the block for labels, and after the text
    // is set.
    WidgetReader::applyJsonColorProperties(widget, options);
}

void TextReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                       const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    Text* label = widgetAs<Text>(widget, kTextReaderName);
    beginBasicProperties(widget);
    // The text waits for the font and the area that follow it, as in the
    // JSON form; it still comes before the next common key, which may size
    // the widget after it.
    const char* text = nullptr;
    // Sets the waiting text once and forgets it, so a further call does nothing until another Text
    // key comes. With the keys Text, FontSize and then a common key, the string is set at the
    // common key, with the new size. `text` is filled only when there is a label, so the label
    // needs no test here.
    const auto applyText = [&] {
        if (text != nullptr) {
            label->setString(text);
            text = nullptr;
        }
    };
    // The waiting text is kept as the pointer the callback received, not as a copy, so that value
    // has to stay valid until the last applyText.
    const BinaryOptions decoded(document, options);
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        if (label != nullptr && !isTextOwnKey(key)) {
            applyText();
        }
        // The common handler goes first, then the record handler, except for AdaptScreen, which is
        // kept from the latter and matches no branch below. A widget that is no Text stops here,
        // with its common keys applied.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value)) || label == nullptr) {
            return;
        }
        // Width and height arrive as separate keys, in either order, so each setter takes the
        // other side from the label. From an area of 0 x 0, a width of 200 gives 200 x 0, and a
        // height of 50 then gives 200 x 50.
        if (key == ReaderKey::TouchScaleEnable)
            label->setTouchScaleChangeEnabled(toBool(value));
        else if (key == ReaderKey::Text)
            text = value;
        else if (key == ReaderKey::FontSize)
            label->setFontSize(float(toInt(value)));
        else if (key == ReaderKey::FontName)
            label->setFontName(fontFileOrName(value));
        else if (key == ReaderKey::AreaWidth)
            label->setTextAreaSize(lark::Size(toFloat(value), label->getTextAreaSize().height));
        else if (key == ReaderKey::AreaHeight)
            label->setTextAreaSize(lark::Size(label->getTextAreaSize().width, toFloat(value)));
        else if (key == ReaderKey::HAlignment)
            label->setTextHorizontalAlignment(lark::TextHAlignment(toInt(value)));
        else if (key == ReaderKey::VAlignment)
            label->setTextVerticalAlignment(lark::TextVAlignment(toInt(value)));
    });
    // Sets a text that no common key followed, and has to come before the basic properties are
    // ended.
    applyText();
    endBasicProperties(widget);
}

uint32_t TextReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                              FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // The base table, the font resource and both strings are finished before the text table is
    // created, because a flatbuffers builder cannot write them while a table is open.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    TextXml xml;
    readTextXml(element, xml);
    const uint32_t font = buildResource(builder, xml.font, false);
    const auto fontName = builder->CreateString(xml.fontName);
    const auto text = builder->CreateString(xml.text);
    const LabelEffectsXml& fx = xml.effects;
    return flat::CreateTextOptionTable(*builder, base, font, fontName, xml.fontSize, text, xml.areaWidth,
                                       xml.areaHeight, xml.alignHorizontal, xml.alignVertical, xml.touchScale,
                                       xml.customSize, fx.outlineOn, &fx.outlineTint, fx.outlineWidth,
                                       fx.shadowOn, &fx.shadowTint, fx.shadowDx, fx.shadowDy,
                                       fx.shadowSoftness, xml.localized)
        .o;
}

void TextReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    // The cast checks nothing: the caller has to pass a table that was written as a
    // TextOptionTable.
    const auto* options = reinterpret_cast<const flat::TextOptionTable*>(table);
    Text* label = widgetAs<Text>(node, kTextReaderName);
    if (label == nullptr) {
        applyBaseOptions(node, options->baseOptions());
        return;
    }
    label->setTouchScaleChangeEnabled(options->touchScaleOn());
    label->setFontSize(float(options->labelFontSize()));
    const lark::Size area(float(options->textAreaWidth()), float(options->textAreaHeight()));
    // An area of 0 x 0 counts as none given, and the label keeps its own. One side is enough to
    // set it, so 200 x 0 is applied.
    if (!area.equals(lark::Size::ZERO)) {
        label->setTextAreaSize(area);
    }
    // A font file that is found wins over the font name; the name is the fallback, and with
    // neither the label keeps its font.
    const std::string fontFile = existingFontFile(options->labelFontFile());
    if (!fontFile.empty()) {
        label->setFontName(fontFile);
    } else if (options->labelFontName() != nullptr) {
        label->setFontName(options->labelFontName()->str());
    }
    label->setTextHorizontalAlignment(lark::TextHAlignment(options->alignHorizontal()));
    label->setTextVerticalAlignment(lark::TextVAlignment(options->alignVertical()));
    applyLabelEffects(options, label);
    if (options->displayText() != nullptr) {
        label->setString(displayedText(options->displayText(), options->textLocalized()));
    }
    // The editor's widget colour is the colour of the letters, not a tint
    // of the whole label: the node keeps its own.
    const lark::Color3B nodeColor = label->getColor();
    applyBaseOptions(node, options->baseOptions());
    label->setColor(nodeColor);
    const flat::WidgetOptionTable* base = options->baseOptions();
    // Without a colour in the base options the letters keep the colour they had.
    if (base != nullptr && base->color() != nullptr) {
        label->setTextColor(color4Of(*base->color()));
    }
    label->setUnifySizeEnabled(false);
    // A custom size means that the label does not follow its content, and only then is the size
    // from the base options applied. This comes after the string and the base options.
    label->ignoreContentAdaptWithSize(!options->customSizeOn());
    if (!label->isIgnoreContentAdaptWithSize()) {
        applyBaseSize(label, base);
    }
}

// With null options applyFlatOptions returns at once, so the result is a label with its defaults.
// Null comes back only when no label could be created.
lark::Node* TextReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    Text* label = Text::create();
    if (label != nullptr) {
        applyFlatOptions(label, options);
    }
    return label;
}

}  // namespace larkstudio
