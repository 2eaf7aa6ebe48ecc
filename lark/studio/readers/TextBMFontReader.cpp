/*
 * Sets the font file and text of a bitmap font label from JSON, binary or flat options, and writes
 * the flat options from XML. Font and text are independent here: a font that cannot be used is
 * skipped and the text is still set. The flat form alone tries the font out through the atlas
 * cache before it gives it to the label. Shared widget properties go through the common helpers,
 * also for a widget of another class.
 */
#include "lark/studio/readers/TextBMFontReader.h"

#include "lark/platform/FileUtils.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/text/FontAtlasCache.h"
#include "lark/ui/TextBMFont.h"

namespace larkstudio {

using lark::ui::TextBMFont;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kTextBMFontReaderName = "TextBMFontReader";

// Whether the file loads as a bitmap font; the atlas the check makes is
// given back at once.
bool loadsAsBitmapFont(const std::string& path) {
    // An empty path is settled before the file system is asked, and a missing file before the
    // atlas cache is, so the cache only sees files that exist.
    if (path.empty() || !lark::FileUtils::getInstance()->isFileExist(path)) {
        return false;
    }
    lark::FontAtlas* atlas = lark::FontAtlasCache::getFontAtlasFNT(path);
    if (atlas == nullptr) {
        return false;
    }
    lark::FontAtlasCache::releaseFontAtlas(atlas);
    return true;
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(TextBMFontReader)

void TextBMFontReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (TextBMFont* label = widgetAs<TextBMFont>(widget, kTextBMFontReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        const rapidjson::Value& font = json->getObject(options, "fileNameData");
        const char* path = json->getString(font, "path");
        // Without a file name there is no font to set (the directory alone
        // is none).
        if (json->getInt(font, "resourceType") == 0 && path != nullptr && path[0] != '\0') {
            label->setFntFile(GUIReader::getInstance()->getResourceDirectory() + path);
        }
        // Outside the font test on purpose of order: the text is set even when the font was
        // skipped, and is "Text Label" when the options hold none.
        label->setString(json->getString(options, "text", "Text Label"));
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void TextBMFontReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                             const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    TextBMFont* label = widgetAs<TextBMFont>(widget, kTextBMFontReaderName);
    beginBasicProperties(widget);
    const BinaryOptions decoded(document, options);
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        // The null test comes last, so a widget of another class still gets its common and record
        // keys before the label's own keys are passed over.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value)) || label == nullptr) {
            return;
        }
        if (key == ReaderKey::FileNameData) {
            const LoadableResource font = binaryResource(document, child);
            // A font of another resource type is ignored and the label keeps the one it has. Font
            // and text are set as their nodes arrive, with nothing held back until the end of the
            // loop.
            if (font.type == 0) {
                label->setFntFile(font.name);
            }
        } else if (key == ReaderKey::Text) {
            label->setString(value);
        }
    });
    endBasicProperties(widget);
}

uint32_t TextBMFontReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                    FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    // Stored when the element has no LabelText. An attribute that is present but empty replaces it
    // with an empty text.
    std::string text = "Fnt Text Label";
    bool localized = false;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "LabelText") {
            text = a->Value();
        } else if (name == "IsLocalized") {
            localized = xmlTrue(a->Value());
        }
    }
    FileDataXml font;
    // Each further child overwrites the one before, so the last font file is the one stored.
    for (const tinyxml2::XMLElement* child = element->FirstChildElement("LabelBMFontFile_CNB");
         child != nullptr; child = child->NextSiblingElement("LabelBMFontFile_CNB")) {
        font = readFileData(child, nullptr);
    }
    // Font reference and text are written ahead of the table, which holds only their offsets;
    // flatbuffers cannot create a string while a table is open.
    const uint32_t fontFile = buildResource(builder, font, false);
    const auto displayText = builder->CreateString(text);
    return flat::CreateTextBMFontOptionTable(*builder, base, fontFile, displayText, localized).o;
}

void TextBMFontReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::TextBMFontOptionTable*>(table);
    TextBMFont* label = widgetAs<TextBMFont>(node, kTextBMFontReaderName);
    if (label != nullptr) {
        const flat::ResourceRef* font = options->bitmapFontFile();
        // The next line uses font->path() without a test of its own. It relies on textOf giving an
        // empty string for a missing path, which loadsAsBitmapFont rejects.
        if (font != nullptr && font->resourceType() == 0 && loadsAsBitmapFont(textOf(font->path()))) {
            label->setFntFile(font->path()->str());
        }
        // A table without text leaves the label's text alone. Otherwise displayedText works out
        // what to show from the stored text and its localized flag.
        if (options->displayText() != nullptr) {
            label->setString(displayedText(options->displayText(), options->textLocalized()));
        }
    }
    applyBaseOptions(node, options->baseOptions());
    // Set after the base options so that they cannot undo it.
    if (label != nullptr) {
        label->ignoreContentAdaptWithSize(true);
    }
}

// Returns null if the label cannot be created, and an otherwise untouched label if the options are
// null.
lark::Node* TextBMFontReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    TextBMFont* label = TextBMFont::create();
    if (label != nullptr) {
        applyFlatOptions(label, options);
    }
    return label;
}

}  // namespace larkstudio
