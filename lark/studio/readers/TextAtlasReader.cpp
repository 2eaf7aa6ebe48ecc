/*
 * Reads the text and character map of an atlas label from JSON, binary or flat options, and writes
 * the flat options from XML. The three readers gather a CharMap and hand it whole to setCharMap,
 * which alone calls setProperty and turns down a map without an image or with empty cells. Text
 * and map therefore stand or fall together: when the map is not set, the label's text is not
 * changed either. Shared widget properties are applied in every case where there is a widget to
 * take them.
 */
#include "lark/studio/readers/TextAtlasReader.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/TextAtlas.h"

namespace larkstudio {

using lark::ui::TextAtlas;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kTextAtlasReaderName = "TextAtlasReader";

// What one setProperty call takes.
struct CharMap {
    std::string text;
    std::string image;
    // Zero marks a size that was never given, and setCharMap refuses it.
    int cellWidth = 0;
    int cellHeight = 0;
    std::string firstCharacter;
};

// A map whose cells have no area would divide its image by nothing: such a
// map (or one without an image) is not set, and the label keeps its own.
void setCharMap(TextAtlas* label, const CharMap& map) {
    // Both cell sizes must be positive: 24 x 32 passes, while 24 x 0 is logged and leaves the
    // label as it was.
    if (map.image.empty() || map.cellWidth <= 0 || map.cellHeight <= 0) {
        lark::log("%s: \"%s\" has no usable character map (cells %d x %d); its text and map stay",
                  kTextAtlasReaderName, lark::printableName(label->getName()).c_str(), map.cellWidth,
                  map.cellHeight);
        return;
    }
    label->setProperty(map.text, map.image, map.cellWidth, map.cellHeight, map.firstCharacter);
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(TextAtlasReader)

void TextAtlasReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (TextAtlas* label = widgetAs<TextAtlas>(widget, kTextAtlasReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        const rapidjson::Value& image = json->getObject(options, "charMapFileData");
        // Only resource type 0 is read as an image file. With another type the text is skipped as
        // well, since it travels in the same CharMap.
        if (json->getInt(image, "resourceType") == 0) {
            CharMap map;
            map.text = json->getString(options, "stringValue", "12345678");
            const char* path = json->getString(image, "path");
            // The test is on the bare path, before the directory is put in front. Otherwise an
            // empty path would become the directory name, which is not empty and would pass the
            // image check in setCharMap.
            if (path != nullptr && path[0] != '\0') {
                map.image = GUIReader::getInstance()->getResourceDirectory() + path;
            }
            map.cellWidth = json->getInt(options, "itemWidth", 24);
            map.cellHeight = json->getInt(options, "itemHeight", 32);
            map.firstCharacter = json->getString(options, "startCharMap", "");
            setCharMap(label, map);
        }
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void TextAtlasReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                            const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    TextAtlas* label = widgetAs<TextAtlas>(widget, kTextAtlasReaderName);
    beginBasicProperties(widget);
    CharMap map;
    // Stays -1 when no CharMapFileData node turns up, so the test for type 0 after the loop fails
    // and the label is left alone, even if a StringValue was read.
    int imageType = -1;
    const BinaryOptions decoded(document, options);
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value))) {
            return;
        }
        if (key == ReaderKey::StringValue) {
            map.text = value;
        } else if (key == ReaderKey::CharMapFileData) {
            const LoadableResource image = binaryResource(document, child);
            imageType = image.type;
            map.image = image.name;
        } else if (key == ReaderKey::ItemWidth) {
            // The cell sizes are parsed as floats and then made whole, while the XML form reads
            // them with toInt directly.
            map.cellWidth = floatToInt(toFloat(value));
        } else if (key == ReaderKey::ItemHeight) {
            map.cellHeight = floatToInt(toFloat(value));
        } else if (key == ReaderKey::StartCharMap) {
            map.firstCharacter = value;
        }
    });
    // The nodes may come in any order, and setProperty wants all five values at once, so the map
    // is set only when the loop is over.
    if (label != nullptr && imageType == 0) {
        setCharMap(label, map);
    }
    endBasicProperties(widget);
}

uint32_t TextAtlasReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                   FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    // Without a LabelText attribute the ten digits are shown. The sizes have no such fallback: an
    // element without CharWidth or CharHeight stores 0, and setCharMap later refuses that map.
    std::string text = "0123456789", firstCharacter;
    int width = 0, height = 0;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "LabelText")
            text = a->Value();
        else if (name == "CharWidth")
            width = toInt(a->Value());
        else if (name == "CharHeight")
            height = toInt(a->Value());
        else if (name == "StartChar")
            firstCharacter = a->Value();
    }
    FileDataXml image;
    // When the element has several such children the last one wins. With none, the default
    // FileDataXml is written.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("LabelAtlasFileImage_CNB");
         child != nullptr; child = child->NextSiblingElement("LabelAtlasFileImage_CNB")) {
        image = readFileData(child, nullptr);
    }
    // The resource and both strings must be finished before the table is created, since a
    // flatbuffer does not allow nested building. Only their offsets go into the table.
    const uint32_t imageRef = buildResource(builder, image, false);
    const auto displayText = builder->CreateString(text);
    const auto firstCharacterText = builder->CreateString(firstCharacter);
    return flat::CreateTextAtlasOptionTable(*builder, base, imageRef, displayText, firstCharacterText, width,
                                            height)
        .o;
}

void TextAtlasReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::TextAtlasOptionTable*>(table);
    TextAtlas* label = widgetAs<TextAtlas>(node, kTextAtlasReaderName);
    const flat::ResourceRef* image = options->charMapImage();
    // The tests run from left to right, so the path is known to be there before str() is called on
    // it. If one fails, for example because the file is missing, neither text nor map is set, but
    // the base options below still are.
    if (label != nullptr && image != nullptr && image->resourceType() == 0 && image->path() != nullptr &&
        lark::FileUtils::getInstance()->isFileExist(image->path()->str())) {
        CharMap map;
        map.text = textOf(options->displayText());
        map.image = image->path()->str();
        map.cellWidth = options->glyphWidth();
        map.cellHeight = options->glyphHeight();
        map.firstCharacter = textOf(options->firstCharacter());
        setCharMap(label, map);
    }
    applyBaseOptions(node, options->baseOptions());
    // Comes after applyBaseOptions so that this setting stands, whatever the base options did to
    // it.
    if (label != nullptr) {
        label->ignoreContentAdaptWithSize(true);
    }
}

// Goes through applyFlatOptions like an existing node. With null options the new label is returned
// as create made it.
lark::Node* TextAtlasReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    TextAtlas* label = TextAtlas::create();
    if (label != nullptr) {
        applyFlatOptions(label, options);
    }
    return label;
}

}  // namespace larkstudio
