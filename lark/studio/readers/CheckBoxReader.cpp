/*
 * Applies check box options to a live CheckBox from JSON, binary or a flat table, and builds that
 * table from editor XML. Five images, a ticked state and an enabled state are what it adds to the
 * common widget properties. The table kBoxImages drives image loading in all the forms, and its
 * row order is also the order of the images in the flat-table code. A widget of another class
 * still gets the common properties.
 */
#include "lark/studio/readers/CheckBoxReader.h"

#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/CheckBox.h"

namespace larkstudio {

using lark::ui::AbstractCheckButton;
using lark::ui::CheckBox;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kCheckBoxReaderName = "CheckBoxReader";

// The same order in every form.
const ImageSlot<AbstractCheckButton> kBoxImages[] = {
    {"backGroundBoxData", ReaderKey::BackGroundBoxData, "NormalBackFileData",
     &AbstractCheckButton::loadTextureBackGround},
    {"backGroundBoxSelectedData", ReaderKey::BackGroundBoxSelectedData, "PressedBackFileData",
     &AbstractCheckButton::loadTextureBackGroundSelected},
    {"frontCrossData", ReaderKey::FrontCrossData, "NodeNormalFileData",
     &AbstractCheckButton::loadTextureFrontCross},
    {"backGroundBoxDisabledData", ReaderKey::BackGroundBoxDisabledData, "DisableBackFileData",
     &AbstractCheckButton::loadTextureBackGroundDisabled},
    {"frontCrossDisabledData", ReaderKey::FrontCrossDisabledData, "NodeDisableFileData",
     &AbstractCheckButton::loadTextureFrontCrossDisabled},
};

}  // namespace

LARK_STUDIO_READER_INSTANCE(CheckBoxReader)

int CheckBoxReader::resourceTypeFromText(const char* text) const {
    return leaf_options::resourceTypeFromText(text);
}

void CheckBoxReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (CheckBox* box = widgetAs<CheckBox>(widget, kCheckBoxReaderName)) {
        // The template argument is spelled out because box is a CheckBox pointer while the slots
        // are typed for its base AbstractCheckButton, so deduction would find two different types.
        loadJsonImages<AbstractCheckButton>(box, options, kBoxImages);
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void CheckBoxReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                           const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    CheckBox* box = widgetAs<CheckBox>(widget, kCheckBoxReaderName);
    beginBasicProperties(widget);
    const BinaryOptions decoded(document, options);
    // Each entry goes to at most one taker: the common keys, then the record keys (AdaptScreen
    // excepted), then the images. The walk lies between beginBasicProperties and
    // endBasicProperties, which run even when box is null.
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value)) || box == nullptr) {
            return;
        }
        loadBinaryImage<AbstractCheckButton>(box, document, child, key, kBoxImages);
    });
    endBasicProperties(widget);
}

uint32_t CheckBoxReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                  FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    // An element without CheckedState gives an unticked box, and one without DisplayState an
    // enabled one.
    bool ticked = false, enabled = true;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "CheckedState") {
            ticked = xmlTrue(a->Value());
        } else if (name == "DisplayState") {
            enabled = xmlTrue(a->Value());
        }
    }
    // Filled in the row order of kBoxImages: box, selected box, cross, disabled box, disabled
    // cross. The table call below passes them on in that same order.
    uint32_t images[5];
    // The check box's own rule, which a game's subclass may replace.
    buildXmlImages(
        element, builder, kBoxImages, [this](const char* text) { return resourceTypeFromText(text); },
        images);
    return flat::CreateCheckBoxOptionTable(*builder, base, images[0], images[1], images[2], images[3],
                                           images[4], ticked, enabled)
        .o;
}

// The table must be a CheckBoxOptionTable; the cast below relies on the caller for that.
void CheckBoxReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const flat::CheckBoxOptionTable*>(table);
    if (CheckBox* box = widgetAs<CheckBox>(node, kCheckBoxReaderName)) {
        // Must follow the rows of kBoxImages, because image and setter are paired by index.
        // Swapping entries 2 and 3, say, would load the cross as the disabled box.
        const flat::ResourceRef* const images[] = {options->boxImage(), options->boxSelectedImage(),
                                                   options->crossImage(), options->boxDisabledImage(),
                                                   options->crossDisabledImage()};
        applyFlatImages<AbstractCheckButton>(box, images, kBoxImages, false);
        box->setSelected(options->ticked());
        // One stored flag drives both the bright look and whether the box is enabled.
        box->setBright(options->enabledState());
        box->setEnabled(options->enabledState());
    }
    // Applied last and outside the cast's block, so a node that is not a CheckBox still receives
    // its base options.
    applyBaseOptions(node, options->baseOptions());
}

lark::Node* CheckBoxReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    CheckBox* box = CheckBox::create();
    // When creation fails nothing is applied and the caller gets null.
    if (box != nullptr) {
        applyFlatOptions(box, options);
    }
    return box;
}

}  // namespace larkstudio
