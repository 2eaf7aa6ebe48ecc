/*
 * Applies button options to a live Button from JSON, from binary or from a flat table, and builds
 * that flat table from editor XML. The XML path has two stages: createFlatOptionsFromXml gathers
 * attributes and children into a ButtonXml and writes the table, and applyFlatOptions later reads
 * it back onto a node. The image slots in kStateImages are shared by all the forms. Common widget
 * properties are applied even when the widget is not a Button, and the button's own part is then
 * skipped.
 */
#include "lark/studio/readers/ButtonReader.h"

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/text/Label.h"
#include "lark/ui/Button.h"

namespace larkstudio {

using lark::ui::Button;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kButtonReaderName = "ButtonReader";

// Each row ties one image's JSON key, binary key and XML element name to the setter that loads it.
// The order is normal, pressed, disabled; the flat-table code picks rows and images by index, so
// reordering the rows would load images into the wrong state.
const ImageSlot<Button> kStateImages[] = {
    {"normalData", ReaderKey::NormalData, "NormalFileData", &Button::loadTextureNormal},
    {"pressedData", ReaderKey::PressedData, "PressedFileData", &Button::loadTexturePressed},
    {"disabledData", ReaderKey::DisabledData, "DisabledFileData", &Button::loadTextureDisabled},
};

// What the editor XML element of a button carries besides the widget part
// and the images.
struct ButtonXml {
    // The initial values stand in for attributes and children the element lacks: without FontSize,
    // for instance, the table gets size 14.
    bool nineSlice = false;
    float insetX = 0, insetY = 0, insetWidth = 0, insetHeight = 0;
    flat::SizeRecord nineSliceSize{0, 0};
    std::string text;
    bool localized = false;
    int fontSize = 14;
    std::string fontName;
    bool enabled = true;
    flat::ColorRecord textColor{255, 255, 255, 255};
    LabelEffectsXml effects;
    FileDataXml font;
};

// Has to run before readButtonChildren, which looks at nineSlice to decide whether the Size child
// counts.
void readButtonAttributes(const tinyxml2::XMLElement* element, ButtonXml& xml) {
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        // The outline and shadow parser sees the attribute first; one it accepts is not compared
        // with the names below.
        if (xml.effects.readAttribute(a->Name(), value)) continue;
        if (name == "Scale9Enable")
            xml.nineSlice = xmlTrue(value);
        else if (name == "Scale9OriginX")
            xml.insetX = xmlToFloat(value);
        else if (name == "Scale9OriginY")
            xml.insetY = xmlToFloat(value);
        else if (name == "Scale9Width")
            xml.insetWidth = xmlToFloat(value);
        else if (name == "Scale9Height")
            xml.insetHeight = xmlToFloat(value);
        else if (name == "ButtonText")
            xml.text = value;
        else if (name == "IsLocalized")
            xml.localized = xmlTrue(value);
        else if (name == "FontSize")
            xml.fontSize = toInt(value);
        else if (name == "FontName")
            xml.fontName = value;
        else if (name == "DisplayState")
            xml.enabled = xmlTrue(value);
    }
}

void readButtonChildren(const tinyxml2::XMLElement* element, ButtonXml& xml) {
    for (const tinyxml2::XMLElement* child = element->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const std::string name = child->Name();
        if (xml.effects.readChild(child)) {
            continue;
        }
        if (name == "Size") {
            // Without nine-slice the Size child is ignored here and the record stays 0 by 0.
            if (xml.nineSlice) {
                xml.nineSliceSize =
                    flat::SizeRecord(xmlToFloat(child->Attribute("X")), xmlToFloat(child->Attribute("Y")));
            }
        } else if (name == "TextColor") {
            const flat::ColorRecord color = colorOf(child);
            // The title colour is stored fully opaque whatever alpha the element gives; the first
            // argument is the alpha. applyFlatOptions reads back only red, green and blue.
            xml.textColor = flat::ColorRecord(255, color.r(), color.g(), color.b());
        } else if (name == "FontResource") {
            xml.font = readFileData(child, &ButtonReader::resourceTypeFromText);
        }
    }
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(ButtonReader)

int ButtonReader::resourceTypeFromText(const char* text) {
    return leaf_options::resourceTypeFromText(text);
}

// The common properties go first, then the button's own, and the colour properties last. The first
// and last steps run for a widget of any class.
void ButtonReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (Button* button = widgetAs<Button>(widget, kButtonReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        const bool nineSlice = json->getBool(options, "scale9Enable");
        button->setScale9Enabled(nineSlice);
        loadJsonImages(button, options, kStateImages);
        if (nineSlice) {
            button->setCapInsets(lark::Rect(
                json->getFloat(options, "capInsetsX"), json->getFloat(options, "capInsetsY"),
                json->getFloat(options, "capInsetsWidth"), json->getFloat(options, "capInsetsHeight")));
            // The size needs both keys. With scale9Width alone, the content size is left as the
            // earlier steps set it.
            if (json->hasKey(options, "scale9Width") && json->hasKey(options, "scale9Height")) {
                button->setContentSize(lark::Size(json->getFloat(options, "scale9Width"),
                                                  json->getFloat(options, "scale9Height")));
            }
        }
        // A missing text yields null and leaves the title alone, whereas a missing font name below
        // is set as an empty one.
        if (const char* text = json->getString(options, "text")) {
            button->setTitleText(text);
        }
        // Each channel falls back to 255 by itself, so options holding only textColorR = 10 give
        // the colour (10, 255, 255).
        button->setTitleColor(lark::Color3B(lowByte(json->getInt(options, "textColorR", 255)),
                                            lowByte(json->getInt(options, "textColorG", 255)),
                                            lowByte(json->getInt(options, "textColorB", 255))));
        button->setTitleFontSize(float(json->getInt(options, "fontSize", 14)));
        button->setTitleFontName(json->getString(options, "fontName", ""));
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void ButtonReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                         const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    // Decoded once and used twice, by applyBinaryCommon and by the loop below, so the texts are
    // charged to the budget a single time.
    const BinaryOptions decoded(document, options);
    applyBinaryCommon(widget, decoded);
    Button* button = widgetAs<Button>(widget, kButtonReaderName);
    beginBasicProperties(widget);
    // Insets, size and title colour arrive as one key per component, in whatever order the file
    // has them. They are gathered here and applied whole after the loop.
    lark::Rect insets;
    lark::Size nineSliceSize;
    lark::Color3B titleColor(255, 255, 255);
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        // Offers the key to the common properties, then to the record keys, and stops at the first
        // that takes it. AdaptScreen is withheld from the record keys. The null test comes last so
        // that a widget of another class still receives its common keys.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value)) ||
            button == nullptr) {
            return;
        }
        // True means the key named one of the three state images and is dealt with.
        if (loadBinaryImage(button, document, child, key, kStateImages)) return;
        if (key == ReaderKey::Scale9Enable)
            button->setScale9Enabled(toBool(value));
        else if (key == ReaderKey::Text)
            button->setTitleText(value);
        else if (key == ReaderKey::CapInsetsX)
            insets.origin.x = toFloat(value);
        else if (key == ReaderKey::CapInsetsY)
            insets.origin.y = toFloat(value);
        else if (key == ReaderKey::CapInsetsWidth)
            insets.size.width = toFloat(value);
        else if (key == ReaderKey::CapInsetsHeight)
            insets.size.height = toFloat(value);
        else if (key == ReaderKey::Scale9Width)
            nineSliceSize.width = toFloat(value);
        else if (key == ReaderKey::Scale9Height)
            nineSliceSize.height = toFloat(value);
        else if (key == ReaderKey::TextColorR)
            titleColor.r = lowByte(toInt(value));
        else if (key == ReaderKey::TextColorG)
            titleColor.g = lowByte(toInt(value));
        else if (key == ReaderKey::TextColorB)
            titleColor.b = lowByte(toInt(value));
        else if (key == ReaderKey::FontSize)
            button->setTitleFontSize(toFloat(value));
        else if (key == ReaderKey::FontName)
            button->setTitleFontName(value);
    });
    endBasicProperties(widget);
    if (button == nullptr) {
        return;
    }
    // Asked only after the loop, because Scale9Enable may come later in the file than the insets
    // and sizes it governs.
    if (button->isScale9Enabled()) {
        button->setCapInsets(insets);
        button->setContentSize(nineSliceSize);
    }
    // Runs with or without colour keys: with none the title becomes white, and with TextColorG = 0
    // alone it becomes (255, 0, 255).
    button->setTitleColor(titleColor);
}

uint32_t ButtonReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // FlatBuffers does not allow a string or table to be started inside an unfinished one, so the
    // base options, images, font and strings are all built before the button table that refers to
    // them.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    ButtonXml xml;
    readButtonAttributes(element, xml);
    readButtonChildren(element, xml);
    uint32_t images[3];
    buildXmlImages(element, builder, kStateImages, &ButtonReader::resourceTypeFromText, images);
    const uint32_t font = buildResource(builder, xml.font, false);
    const auto text = builder->CreateString(xml.text);
    const auto fontName = builder->CreateString(xml.fontName);
    // Insets, like the colours and the size, are fixed-size records stored within the table, so
    // they are passed by address and need no earlier build step.
    const flat::RectRecord insets(xml.insetX, xml.insetY, xml.insetWidth, xml.insetHeight);
    const LabelEffectsXml& fx = xml.effects;
    return flat::CreateButtonOptionTable(*builder, base, images[0], images[1], images[2], font, text,
                                         fontName, xml.fontSize, &xml.textColor, &insets, &xml.nineSliceSize,
                                         xml.nineSlice, xml.enabled, fx.outlineOn, &fx.outlineTint,
                                         fx.outlineWidth, fx.shadowOn, &fx.shadowTint, fx.shadowDx,
                                         fx.shadowDy, fx.shadowSoftness, xml.localized)
        .o;
}

// The button's look is set first, the base options next, and the size last. The table must be a
// ButtonOptionTable, since the cast below cannot check it.
void ButtonReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::ButtonOptionTable*>(table);
    Button* button = widgetAs<Button>(node, kButtonReaderName);
    if (button != nullptr) {
        button->setScale9Enabled(options->nineSliceOn());
        // Only the normal image falls back to a cached frame.
        const flat::ResourceRef* const normal[] = {options->normalImage()};
        const flat::ResourceRef* const others[] = {options->pressedImage(), options->disabledImage()};
        // The slots are split the same way as the images, as the two arrays are matched by index:
        // pressed with row 1, disabled with row 2.
        const ImageSlot<Button> normalSlot[] = {kStateImages[0]};
        const ImageSlot<Button> otherSlots[] = {kStateImages[1], kStateImages[2]};
        applyFlatImages(button, normal, normalSlot, true);
        applyFlatImages(button, others, otherSlots, false);
        button->setTitleText(displayedText(options->captionText(), options->captionLocalized()));
        // A record left out of the table reads as null, and the title then keeps its colour.
        if (const flat::ColorRecord* color = options->captionColor()) {
            button->setTitleColor(lark::Color3B(color->r(), color->g(), color->b()));
        }
        button->setTitleFontSize(float(options->captionFontSize()));
        button->setTitleFontName(textOf(options->captionFontName()));
        const std::string fontFile = existingFontFile(options->captionFontFile());
        // A font file that exists overrides the font name set just above; otherwise that name
        // stays.
        if (!fontFile.empty()) {
            button->setTitleFontName(fontFile);
        }
        button->setBright(options->enabledState());
        button->setEnabled(options->enabledState());
        if (lark::Label* title = button->getTitleRenderer()) {
            applyLabelEffects(options, title);
        }
    }
    // Outside the button block, so a node of another class still gets its common options.
    applyBaseOptions(node, options->baseOptions());
    if (button == nullptr) {
        return;
    }
    // Comes after the base options so that the nine-slice size is the one that remains. Without
    // nine-slice the size is taken from the base options instead.
    if (options->nineSliceOn()) {
        button->setUnifySizeEnabled(false);
        button->ignoreContentAdaptWithSize(false);
        if (const flat::RectRecord* insets = options->nineSliceInsets()) {
            button->setCapInsets(rectOf(*insets));
        }
        if (const flat::SizeRecord* size = options->nineSliceSize()) {
            button->setContentSize(sizeOf(*size));
        }
    } else {
        applyBaseSize(button, options->baseOptions());
    }
    // Repeats the call made before the base options and the sizing, so that the enabled state has
    // the last say on the look.
    button->setBright(options->enabledState());
}

lark::Node* ButtonReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    Button* button = Button::create();
    // A failed creation skips the options and returns null to the caller.
    if (button != nullptr) {
        applyFlatOptions(button, options);
    }
    return button;
}

}  // namespace larkstudio
