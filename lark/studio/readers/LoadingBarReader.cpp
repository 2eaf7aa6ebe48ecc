/*
 * Fills a progress bar from three saved forms (JSON, binary and flat option tables) and encodes
 * the editor's XML into the flat one. The work splits in two: common widget properties go to a
 * widget of whatever class, while image, direction and percent are set only where the cast to
 * LoadingBar succeeds. One image table drives the image step of all these paths. A missing percent
 * means something different in JSON, binary and XML, so the defaults must not be merged.
 */
#include "lark/studio/readers/LoadingBarReader.h"

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/LoadingBar.h"

namespace larkstudio {

using lark::ui::LoadingBar;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kLoadingBarReaderName = "LoadingBarReader";

// The XML and flat paths use one-element arrays matched to these rows by index, so a new row needs
// a new element in both.
const ImageSlot<LoadingBar> kLoadingBarImage[] = {
    {"textureData", ReaderKey::TextureData, "ImageFileData", &LoadingBar::loadTexture},
};

// The saved number is the enumerator's value itself; renumbering the enum would change the meaning
// of existing files.
LoadingBar::Direction directionOf(int value) {
    return static_cast<LoadingBar::Direction>(value);
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(LoadingBarReader)

int LoadingBarReader::resourceTypeFromText(const char* text) {
    // The namespace must be spelled out: an unqualified call would find this member first and
    // recurse without end.
    return leaf_options::resourceTypeFromText(text);
}

void LoadingBarReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (LoadingBar* bar = widgetAs<LoadingBar>(widget, kLoadingBarReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        loadJsonImages(bar, options, kLoadingBarImage);
        const bool nineSlice = json->getBool(options, "scale9Enable");
        bar->setScale9Enabled(nineSlice);
        // A missing cap width or height counts as 1. The insets are passed on only when
        // scale9Enable is true.
        const lark::Rect insets(json->getFloat(options, "capInsetsX"), json->getFloat(options, "capInsetsY"),
                                json->getFloat(options, "capInsetsWidth", 1.0f),
                                json->getFloat(options, "capInsetsHeight", 1.0f));
        if (nineSlice) {
            bar->setCapInsets(insets);
        }
        bar->setContentSize(lark::Size(json->getFloat(options, "width"), json->getFloat(options, "height")));
        bar->setDirection(directionOf(json->getInt(options, "direction")));
        // Saved as an integer; without the key the bar is full, at 100.
        bar->setPercent(float(json->getInt(options, "percent", 100)));
    }
    // Stands outside the cast, so a widget of another class still gets its colour.
    WidgetReader::applyJsonColorProperties(widget, options);
}

void LoadingBarReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                             const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    const BinaryOptions decoded(document, options);
    applyBinaryCommon(widget, decoded);
    LoadingBar* bar = widgetAs<LoadingBar>(widget, kLoadingBarReaderName);
    beginBasicProperties(widget);
    // Starts from the bar's present value, so a record without a percent key writes that value
    // back.
    int percent = bar != nullptr ? floatToInt(bar->getPercent()) : 0;
    lark::Rect insets;
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        // The order counts: the common steps run first so that other widget classes get them, and
        // the null test must precede the image step, which uses the bar.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value)) || bar == nullptr ||
            loadBinaryImage(bar, document, child, key, kLoadingBarImage)) {
            return;
        }
        if (key == ReaderKey::Scale9Enable)
            bar->setScale9Enabled(toBool(value));
        else if (key == ReaderKey::CapInsetsX)
            insets.origin.x = toFloat(value);
        else if (key == ReaderKey::CapInsetsY)
            insets.origin.y = toFloat(value);
        else if (key == ReaderKey::CapInsetsWidth)
            insets.size.width = toFloat(value);
        else if (key == ReaderKey::CapInsetsHeight)
            insets.size.height = toFloat(value);
        else if (key == ReaderKey::Direction)
            bar->setDirection(directionOf(toInt(value)));
        else if (key == ReaderKey::Percent)
            percent = toInt(value);
    });
    if (bar != nullptr) {
        // Asks the bar, not the record, so a bar that already had nine-slice on gets the insets
        // too. They wait until the loop ends because their four parts arrive as separate keys.
        if (bar->isScale9Enabled()) {
            bar->setCapInsets(insets);
        }
        bar->setPercent(float(percent));
    }
    endBasicProperties(widget);
}

uint32_t LoadingBarReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                    FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // Must be complete before the bar's table starts, since FlatBuffers cannot build one table
    // inside another.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    int percent = 80, direction = 0;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        // Any text but Left_To_Right gives 1, while an absent attribute leaves 0. With
        // ProgressInfo 45 and no ProgressType the table holds 45 and 0.
        if (name == "ProgressType") {
            direction = std::string(a->Value()) == "Left_To_Right" ? 0 : 1;
        } else if (name == "ProgressInfo") {
            percent = toInt(a->Value());
        }
    }
    uint32_t image[1];
    buildXmlImages(element, builder, kLoadingBarImage, &LoadingBarReader::resourceTypeFromText, image);
    return flat::CreateLoadingBarOptionTable(*builder, base, image[0], percent, direction).o;
}

void LoadingBarReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::LoadingBarOptionTable*>(table);
    if (LoadingBar* bar = widgetAs<LoadingBar>(node, kLoadingBarReaderName)) {
        const flat::ResourceRef* const image[] = {options->barImage()};
        applyFlatImages(bar, image, kLoadingBarImage, true);
        bar->setDirection(directionOf(options->fillDirection()));
        bar->setPercent(float(options->percentValue()));
    }
    // Comes after the bar's own options and also reaches a node that is no LoadingBar.
    applyBaseOptions(node, options->baseOptions());
}

lark::Node* LoadingBarReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    LoadingBar* bar = LoadingBar::create();
    if (bar != nullptr) {
        // Null options return early there, so the caller then gets a bar as create() made it.
        applyFlatOptions(bar, options);
    }
    return bar;
}

}  // namespace larkstudio
