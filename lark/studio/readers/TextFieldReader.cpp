/*
 * Sets up a text field (text, placeholder, font, length limit, password masking and size) from
 * JSON, binary or flat options, and writes the flat options from XML. The JSON and flat forms read
 * their values in a fixed order and touch the limit and the mask style only when the matching
 * switch is on. The binary form applies each node as it comes. The flat form ends with a second
 * pass over the size, because the settings made after the base options bear on it.
 */
#include "lark/studio/readers/TextFieldReader.h"

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/text/Label.h"
#include "lark/ui/TextField.h"

namespace larkstudio {

using lark::ui::TextField;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kTextFieldReaderName = "TextFieldReader";

// A password field always shows some style text: an empty one would
// replace the current style with nothing to mask the letters by.
void setPasswordStyle(TextField* field, const std::string& style) {
    // "*" is passed on, while "" leaves the style the field already has.
    if (!style.empty()) {
        field->setPasswordStyleText(style.c_str());
    }
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(TextFieldReader)

void TextFieldReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (TextField* field = widgetAs<TextField>(widget, kTextFieldReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        // Without the key the placeholder stays as it is. The text below differs: a missing key
        // there sets the default text.
        if (json->hasKey(options, "placeHolder")) {
            field->setPlaceHolder(json->getString(options, "placeHolder", "input words here"));
        }
        field->setString(json->getString(options, "text", "Text Tield"));
        field->setFontSize(json->getInt(options, "fontSize", 20));
        field->setFontName(fontFileOrName(json->getString(options, "fontName", "")));
        // The touch size needs both numbers. With only one of them stored, the field keeps the
        // size it has.
        if (json->hasKey(options, "touchSizeWidth") && json->hasKey(options, "touchSizeHeight")) {
            field->setTouchSize(lark::Size(json->getFloat(options, "touchSizeWidth"),
                                           json->getFloat(options, "touchSizeHeight")));
        }
        const bool maxLength = json->getBool(options, "maxLengthEnable");
        field->setMaxLengthEnabled(maxLength);
        // With the switch off the stored limit is not read, and the field keeps its earlier
        // number.
        if (maxLength) {
            field->setMaxLength(json->getInt(options, "maxLength", 10));
        }
        const bool password = json->getBool(options, "passwordEnable");
        field->setPasswordEnabled(password);
        if (password) {
            setPasswordStyle(field, json->getString(options, "passwordStyleText", "*"));
        }
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void TextFieldReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                            const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    TextField* field = widgetAs<TextField>(widget, kTextFieldReaderName);
    beginBasicProperties(widget);
    const BinaryOptions decoded(document, options);
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        // Unlike the slider and label readers, this one also lets applyRecordBinaryKey see
        // AdaptScreen. The null test is last so that a widget of another class still gets the
        // shared keys.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            applyRecordBinaryKey(widget, key, value) || field == nullptr) {
            return;
        }
        if (key == ReaderKey::PlaceHolder) {
            field->setPlaceHolder(value);
        } else if (key == ReaderKey::Text) {
            field->setString(value);
        } else if (key == ReaderKey::FontSize) {
            field->setFontSize(toInt(value));
        } else if (key == ReaderKey::FontName) {
            field->setFontName(value);
        } else if (key == ReaderKey::TouchSizeWidth) {
            // Width and height come as separate nodes, so each keeps the other side of the current
            // touch size. From 0 x 0, a width of 200 gives 200 x 0, and a height of 40 then gives
            // 200 x 40, in either order.
            field->setTouchSize(lark::Size(toFloat(value), field->getTouchSize().height));
        } else if (key == ReaderKey::TouchSizeHeight) {
            field->setTouchSize(lark::Size(field->getTouchSize().width, toFloat(value)));
        } else if (key == ReaderKey::MaxLengthEnable) {
            field->setMaxLengthEnabled(toBool(value));
        } else if (key == ReaderKey::MaxLength) {
            // Set whether or not the limit is switched on, so MaxLength may come before or after
            // MaxLengthEnable. The password style below works the same way.
            field->setMaxLength(toInt(value));
        } else if (key == ReaderKey::PasswordEnable) {
            field->setPasswordEnabled(toBool(value));
        } else if (key == ReaderKey::PasswordStyleText) {
            setPasswordStyle(field, value);
        }
    });
    endBasicProperties(widget);
}

uint32_t TextFieldReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                   FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    // These values are written for attributes the element lacks: no font name, no text, the
    // placeholder "Text Field", the mask "*", size 20 and a limit of 10 with the switch off.
    std::string fontName, text, placeholder = "Text Field", passwordStyle = "*";
    int fontSize = 20, maxLength = 10;
    bool password = false, maxLengthOn = false, customSize = false, localized = false;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        const char* value = a->Value();
        if (name == "FontName")
            fontName = value;
        else if (name == "FontSize")
            fontSize = toInt(value);
        else if (name == "LabelText")
            text = value;
        else if (name == "PlaceHolderText")
            placeholder = value;
        else if (name == "PasswordEnable")
            password = xmlTrue(value);
        else if (name == "PasswordStyleText")
            passwordStyle = value;
        else if (name == "MaxLengthEnable")
            maxLengthOn = xmlTrue(value);
        else if (name == "MaxLengthText")
            maxLength = toInt(value);
        else if (name == "IsCustomSize")
            customSize = xmlTrue(value);
        else if (name == "IsLocalized")
            localized = xmlTrue(value);
    }
    FileDataXml font;
    // The last FontResource child wins. Without one, the default FileDataXml goes to
    // buildResource.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("FontResource"); child != nullptr;
         child = child->NextSiblingElement("FontResource")) {
        font = readFileData(child, nullptr);
    }
    // The font reference and the four strings are created first, as flatbuffers cannot write them
    // while the table itself is being built.
    const uint32_t fontFile = buildResource(builder, font, false);
    const auto fontNameText = builder->CreateString(fontName);
    const auto textText = builder->CreateString(text);
    const auto placeholderText = builder->CreateString(placeholder);
    const auto passwordStyleText = builder->CreateString(passwordStyle);
    return flat::CreateTextFieldOptionTable(*builder, base, fontFile, fontNameText, fontSize, textText,
                                            placeholderText, password, passwordStyleText, maxLengthOn,
                                            maxLength, 0, 0, customSize, localized)
        .o;
}

void TextFieldReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::TextFieldOptionTable*>(table);
    TextField* field = widgetAs<TextField>(node, kTextFieldReaderName);
    if (field != nullptr) {
        // A missing placeholder leaves the field's own in place.
        if (options->placeholderText() != nullptr) {
            field->setPlaceHolder(options->placeholderText()->str());
        }
        std::string text = displayedText(options->displayText(), options->textLocalized());
        // For "Name\nYour name" find gives 4 and the text becomes "Name". Without a line break
        // find gives npos, and substr then keeps the whole text. Text that is not localized keeps
        // its line breaks.
        if (options->textLocalized()) {
            // A field holds one line: a translation keeps its first.
            text = text.substr(0, text.find('\n'));
        }
        field->setString(text);
        field->setFontSize(options->fontSize());
        // The stored name is only the first choice made: a font file found further down replaces
        // it, so the name holds when there is no such file.
        if (options->fontName() != nullptr) {
            field->setFontName(options->fontName()->str());
        }
        field->setMaxLengthEnabled(options->maxLengthOn());
        if (options->maxLengthOn()) {
            field->setMaxLength(options->maxLength());
        }
        field->setPasswordEnabled(options->passwordOn());
        if (options->passwordOn()) {
            setPasswordStyle(field, textOf(options->passwordStyleText()));
        }
        const std::string fontFile = existingFontFile(options->fontFile());
        if (!fontFile.empty()) {
            field->setFontName(fontFile);
        }
    }
    // Runs for a node of any class; the steps after it need a text field.
    applyBaseOptions(node, options->baseOptions());
    if (field == nullptr) {
        return;
    }
    // These two switches follow the base options so that their values stand, and they must come
    // before applyBaseSize, which sets the stored size with them in force.
    field->setUnifySizeEnabled(false);
    field->ignoreContentAdaptWithSize(false);
    // A renderer that is not a Label is passed over. For a Label, a long run of letters without
    // spaces may break across lines.
    if (auto* label = dynamic_cast<lark::Label*>(field->getVirtualRenderer())) {
        label->setLineBreakWithoutSpace(true);
    }
    // Applies the stored size again now that the field no longer ignores it in favour of its
    // content. Moved above the switches, it would not have the last word on the size.
    applyBaseSize(field, options->baseOptions());
}

// With null options applyFlatOptions returns at once, so the new field comes back without the size
// settings made there.
lark::Node* TextFieldReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    TextField* field = TextField::create();
    if (field != nullptr) {
        applyFlatOptions(field, options);
    }
    return field;
}

}  // namespace larkstudio
