/*
 * Fills a slider's images, percent, size and enabled state from JSON options, binary option nodes
 * or a flat table, and builds that flat table from an XML element. Each form leaves the shared
 * widget properties to common code and handles only the slider's part, with slot tables that pair
 * a stored key with the load method for its image. A widget that is not a slider still gets the
 * shared part. In the binary and flat forms the percent is held back and set near the end.
 */
#include "lark/studio/readers/SliderReader.h"

#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/LeafReaderSupport.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/Slider.h"

namespace larkstudio {

using lark::ui::Slider;
using lark::ui::Widget;
using namespace leaf_options;
using namespace reader_text;

namespace {

constexpr const char* kSliderReaderName = "SliderReader";

// The bar first: the JSON form sizes the slider between the bar and the
// rest.
const ImageSlot<Slider> kSliderBarImage[] = {
    {"barFileNameData", ReaderKey::BarFileNameData, "BackGroundData", &Slider::loadBarTexture},
};
const ImageSlot<Slider> kBallAndProgressImages[] = {
    {"ballNormalData", ReaderKey::BallNormalData, "BallNormalData", &Slider::loadSlidBallTextureNormal},
    {"ballPressedData", ReaderKey::BallPressedData, "BallPressedData", &Slider::loadSlidBallTexturePressed},
    {"ballDisabledData", ReaderKey::BallDisabledData, "BallDisabledData",
     &Slider::loadSlidBallTextureDisabled},
    {"progressBarData", ReaderKey::ProgressBarData, "ProgressBarData", &Slider::loadProgressBarTexture},
};
// applyFlatOptions lists its resource refs in this same order (bar, ball normal, pressed,
// disabled, progress), and images[0] to images[4] are passed on by position, so a slot moved here
// must move there too.
const ImageSlot<Slider> kAllImages[] = {kSliderBarImage[0], kBallAndProgressImages[0],
                                        kBallAndProgressImages[1], kBallAndProgressImages[2],
                                        kBallAndProgressImages[3]};

}  // namespace

LARK_STUDIO_READER_INSTANCE(SliderReader)

int SliderReader::resourceTypeFromText(const char* text) {
    return leaf_options::resourceTypeFromText(text);
}

// The common properties go in first and the colours last, with the slider's part between them.
// Both outer calls run whatever class the widget is.
void SliderReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    WidgetReader::applyJsonProperties(widget, options);
    if (Slider* slider = widgetAs<Slider>(widget, kSliderReaderName)) {
        const JsonValueHelper* json = JsonValueHelper::getInstance();
        const bool nineSlice = json->getBool(options, "scale9Enable");
        slider->setScale9Enabled(nineSlice);
        slider->setPercent(json->getInt(options, "percent"));
        const float length = json->getFloat(options, "length", 290.0f);
        loadJsonImages(slider, options, kSliderBarImage);
        // Only a nine-slice slider takes the stored length, 290 if none is given. The height is
        // read after the bar image has loaded, so a length of 200 on a slider then 14 high gives
        // 200 x 14.
        if (nineSlice) {
            slider->setContentSize(lark::Size(length, slider->getContentSize().height));
        }
        loadJsonImages(slider, options, kBallAndProgressImages);
    }
    WidgetReader::applyJsonColorProperties(widget, options);
}

void SliderReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                         const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    Slider* slider = widgetAs<Slider>(widget, kSliderReaderName);
    beginBasicProperties(widget);
    // Starts from the slider's own percent, so options without a Percent node set back the value
    // it already had.
    int percent = slider != nullptr ? slider->getPercent() : 0;
    float length = 0.0f;
    const BinaryOptions decoded(document, options);
    forEachOption(decoded, [&](const BinaryDataNode& child, ReaderKey key, const char* value) {
        // Each helper returns true when it has used the key, which ends the work on that node.
        // AdaptScreen is kept from applyRecordBinaryKey and no branch below takes it. The null
        // test stands before loadBinaryImage, which needs a slider.
        if (applyCommonBinaryKey(widget, document, child, key, value) ||
            (key != ReaderKey::AdaptScreen && applyRecordBinaryKey(widget, key, value)) ||
            slider == nullptr || loadBinaryImage(slider, document, child, key, kAllImages)) {
            return;
        }
        if (key == ReaderKey::Scale9Enable) {
            slider->setScale9Enabled(toBool(value));
        } else if (key == ReaderKey::Percent) {
            percent = toInt(value);
        } else if (key == ReaderKey::Length) {
            length = toFloat(value);
        }
    });
    // Done after the loop so that the result does not depend on node order: Length may come before
    // Scale9Enable or before the bar image that affects the height.
    if (slider != nullptr) {
        if (slider->isScale9Enabled()) {
            slider->setContentSize(lark::Size(length, slider->getContentSize().height));
        }
        slider->setPercent(percent);
    }
    endBasicProperties(widget);
}

uint32_t SliderReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // The base options, and the images further down, are written before the slider's table is
    // created, because a flatbuffer cannot build one table inside another.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    int percent = 0;
    bool enabled = true;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const std::string name = a->Name();
        if (name == "PercentInfo") {
            percent = toInt(a->Value());
        } else if (name == "DisplayState") {
            enabled = xmlTrue(a->Value());
        }
    }
    uint32_t images[5];
    buildXmlImages(element, builder, kAllImages, &SliderReader::resourceTypeFromText, images);
    return flat::CreateSliderOptionTable(*builder, base, images[0], images[1], images[2], images[3],
                                         images[4], percent, enabled)
        .o;
}

void SliderReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    // The cast checks nothing: the caller must pass a table that was built as a SliderOptionTable.
    const auto* options = reinterpret_cast<const flat::SliderOptionTable*>(table);
    Slider* slider = widgetAs<Slider>(node, kSliderReaderName);
    const int percent = options->percentValue();
    if (slider != nullptr) {
        const flat::ResourceRef* const images[] = {options->barImage(), options->ballNormalImage(),
                                                   options->ballPressedImage(), options->ballDisabledImage(),
                                                   options->progressImage()};
        applyFlatImages(slider, images, kAllImages, true);
        // One stored flag drives both the bright look and the enabled state.
        slider->setBright(options->enabledState());
        slider->setEnabled(options->enabledState());
    }
    applyBaseOptions(node, options->baseOptions());
    if (slider != nullptr) {
        slider->setPercent(percent);
    }
}

lark::Node* SliderReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    Slider* slider = Slider::create();
    if (slider != nullptr) {
        applyFlatOptions(slider, options);
    }
    return slider;
}

}  // namespace larkstudio
