/*
 * Turns panel options in JSON, binary or FlatBuffers form into settings on a live Layout, and
 * packs editor XML into the FlatBuffers form. The JSON and binary paths share a shape: null check,
 * decoding once, common widget properties, then the panel's own, which are skipped when the widget
 * is no Layout. JSON looks keys up by name and supplies defaults; binary walks the children in
 * order, gathers split values in locals and sets them after the loop. The binary path depends on
 * `_record`, filled by the common pass and still read at the end, so endBasicProperties must come
 * last.
 */
#include "lark/studio/readers/LayoutReader.h"

#include <cstring>

#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/readers/JsonOptions.h"
#include "lark/studio/readers/PanelFlatOptions.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/Layout.h"
#include "lark/ui/ListView.h"
#include "lark/ui/PageView.h"
#include "lark/ui/ScrollView.h"

namespace larkstudio {

using lark::ui::Layout;
using lark::ui::Widget;
using namespace reader_text;

namespace {

// The background colours a JSON panel takes without colour keys, by kind:
// single colour, gradient end.
struct PanelDefaultColors {
    // The gradient start has no field here, because applyJsonPanel falls back to white (255, 255,
    // 255) for it whatever the kind.
    lark::Color3B single;
    lark::Color3B end;
};

// The kind is told by what the widget is: a page view is also a list view,
// a list view also a scroll view.
PanelDefaultColors panelDefaultColors(bool pageView, bool listView, bool scrollView) {
    // The most derived kind has to be tested first. A page view passes all three tests, so with
    // the scroll view test on top it would get (255, 150, 100) instead of (150, 150, 100).
    if (pageView) {
        return {lark::Color3B(150, 150, 100), lark::Color3B(255, 150, 100)};
    }
    if (listView) {
        return {lark::Color3B(150, 150, 255), lark::Color3B(150, 150, 255)};
    }
    if (scrollView) {
        return {lark::Color3B(255, 150, 100), lark::Color3B(255, 150, 100)};
    }
    return {lark::Color3B(150, 200, 255), lark::Color3B(150, 200, 255)};
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(LayoutReader)

void LayoutReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    // The decoded options are handed on by reference, so a derived reader can run the panel step
    // and then look up its own keys in the same object without decoding again.
    JsonOptions::read(options, [&](const JsonOptions& keyed) { applyJsonPanel(widget, keyed); });
}

// Applies the common properties, then the panel's, then the colours. Most keys that are absent
// still cause a setter call with a default, so applying JSON to a panel already set up resets
// those properties.
void LayoutReader::applyJsonPanel(Widget* widget, const JsonOptions& options) {
    // Runs first, so that where both steps write the same property, such as the content size, the
    // panel's value is the one that stays.
    applyJsonCommon(widget, options);
    Layout* layout = panel_options::layoutOf(widget, "LayoutReader", &_layouts);
    if (layout == nullptr) {
        // The early return needs its own call, since the one at the end of the method is not
        // reached for a widget that is no Layout.
        applyJsonColors(widget, options);
        return;
    }
    // With the screen flag on, the window size wins and the Width and Height keys are not even
    // read.
    if (options.getBool(ReaderKey::AdaptScreen)) {
        layout->setContentSize(lark::Director::getInstance()->getWinSize());
    } else {
        layout->setContentSize(
            lark::Size(options.getFloat(ReaderKey::Width), options.getFloat(ReaderKey::Height)));
    }
    layout->setClippingEnabled(options.getBool(ReaderKey::ClipAble));
    // Kept in a local because the cap insets further down are applied only when nine-slicing is
    // on.
    const bool scale9 = options.getBool(ReaderKey::BackGroundScale9Enable);
    layout->setBackGroundImageScale9Enabled(scale9);

    const PanelDefaultColors defaults =
        panelDefaultColors(_pageViews.cast(layout) != nullptr, _listViews.cast(layout) != nullptr,
                           _scrollViews.cast(layout) != nullptr);
    // The fallback goes through lowByte as well, and values outside 0 to 255 wrap instead of being
    // clamped: 300 becomes 44 and 256 becomes 0.
    const auto channel = [&](ReaderKey key, uint8_t fallback) {
        return lowByte(options.getInt(key, fallback));
    };
    // Each channel falls back separately. A list view that gives only BgColorR as 10 ends with
    // (10, 150, 255).
    const lark::Color3B single(channel(ReaderKey::BgColorR, defaults.single.r),
                               channel(ReaderKey::BgColorG, defaults.single.g),
                               channel(ReaderKey::BgColorB, defaults.single.b));
    const lark::Color3B start(channel(ReaderKey::BgStartColorR, 255), channel(ReaderKey::BgStartColorG, 255),
                              channel(ReaderKey::BgStartColorB, 255));
    const lark::Color3B end(channel(ReaderKey::BgEndColorR, defaults.end.r),
                            channel(ReaderKey::BgEndColorG, defaults.end.g),
                            channel(ReaderKey::BgEndColorB, defaults.end.b));
    layout->setBackGroundColorVector(
        lark::Vec2(options.getFloat(ReaderKey::VectorX), options.getFloat(ReaderKey::VectorY, -0.5f)));
    // Without the key the colour is drawn at 100 of 255, about 39 percent, whereas the background
    // image below defaults to a full 255.
    const int colorOpacity = options.getInt(ReaderKey::BgColorOpacity, 100);
    layout->setBackGroundColorType(
        static_cast<Layout::BackGroundColorType>(options.getInt(ReaderKey::ColorType, 1)));
    // Both the gradient pair and the single colour are handed over whatever the colour type is, so
    // the layout holds values for either type.
    layout->setBackGroundColor(start, end);
    layout->setBackGroundColor(single);
    layout->setBackGroundColorOpacity(lowByte(colorOpacity));

    const rapidjson::Value& image = options.getObject(ReaderKey::BackGroundImageData);
    // The type is read before the path because resolveResourcePath needs it to resolve the name.
    const int imageType = JsonValueHelper::getInstance()->getInt(image, "resourceType");
    const std::string imageName = resolveResourcePath(image, "path", imageType);
    // An empty name skips the call, so the panel keeps the background image it had.
    if (!imageName.empty()) {
        layout->setBackGroundImage(imageName, static_cast<Widget::TextureSource>(imageType));
    }
    if (scale9) {
        layout->setBackGroundImageCapInsets(lark::Rect(options.getFloat(ReaderKey::CapInsetsX),
                                                       options.getFloat(ReaderKey::CapInsetsY),
                                                       options.getFloat(ReaderKey::CapInsetsWidth, 1.0f),
                                                       options.getFloat(ReaderKey::CapInsetsHeight, 1.0f)));
    }
    // Set only when the key is present, so the layout type otherwise stays as it was. The binary
    // form differs: there a missing key sets type 0.
    if (options.has(ReaderKey::LayoutType)) {
        layout->setLayoutType(static_cast<Layout::Type>(options.getInt(ReaderKey::LayoutType)));
    }
    layout->setBackGroundImageColor(lark::Color3B(lowByte(options.getInt(ReaderKey::ColorR, 255)),
                                                  lowByte(options.getInt(ReaderKey::ColorG, 255)),
                                                  lowByte(options.getInt(ReaderKey::ColorB, 255))));
    layout->setBackGroundImageOpacity(lowByte(options.getInt(ReaderKey::Opacity, 255)));
    applyJsonColors(widget, options);
}

void LayoutReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                         const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    // The temporary BinaryOptions lives until the call returns, so applyBinaryPanel may hold
    // references into it but must not store them.
    applyBinaryPanel(widget, BinaryOptions(document, options));
}

// Goes over the children twice: once in applyBinaryCommon, which fills `_record`, and once in the
// loop here for the panel's keys. A widget that is no Layout still goes through the loop and the
// closing call, but the switch is never entered.
void LayoutReader::applyBinaryPanel(Widget* widget, const BinaryOptions& options) {
    applyBinaryCommon(widget, options, RecordEnd::LaterColour);
    // The second pass over the node. Recording the widget's state again
    // would find what the first pass has just set from the record (its
    // position and anchor, white, its own opacity), so the record is kept
    // as it stands (repeatCommonBinaryKey says what meeting the common keys
    // again still changes).
    const bool sizeFromWindow = _record.adaptScreen;
    const BinaryDataDocument* document = options.document();
    Layout* layout = panel_options::layoutOf(widget, "LayoutReader", &_layouts);
    // Channels come as separate children, so they are collected here and set together after the
    // loop. A missing channel stays 0: a node with only BgColorR at 255 gives pure red (255, 0,
    // 0), not the per-kind colours of the JSON form.
    lark::Color3B single(0, 0, 0), start(0, 0, 0), end(0, 0, 0);
    lark::Vec2 vector;
    // Starts from the layout's present opacity, so a node without the key leaves it unchanged. The
    // 255 is only a filler, as nothing reads it when there is no layout.
    uint8_t colorOpacity = layout != nullptr ? layout->getBackGroundColorOpacity() : 255;
    lark::Rect insets;
    int layoutType = 0;

    for (const BinaryOptions::Entry& entry : options) {
        const BinaryDataNode& child = *entry.node;
        const ReaderKey key = entry.key;
        const char* value = entry.value;
        // The order of the tests matters. The two key handlers must run before the null test, or a
        // widget that is no Layout would lose its common keys. A key that either handler claims
        // never reaches the switch.
        if (repeatCommonBinaryKey(widget, key, value, sizeFromWindow) ||
            applyRecordBinaryKey(widget, key, value) || layout == nullptr) {
            continue;
        }
        switch (key) {
            case ReaderKey::ClipAble:
                layout->setClippingEnabled(toBool(value));
                break;
            case ReaderKey::BackGroundScale9Enable:
                // Set at once, unlike the insets. The state is read back from the layout after the
                // loop, so the insets may come before or after this key.
                layout->setBackGroundImageScale9Enabled(toBool(value));
                break;
            case ReaderKey::BgColorR:
                single.r = lowByte(toInt(value));
                break;
            case ReaderKey::BgColorG:
                single.g = lowByte(toInt(value));
                break;
            case ReaderKey::BgColorB:
                single.b = lowByte(toInt(value));
                break;
            case ReaderKey::BgStartColorR:
                start.r = lowByte(toInt(value));
                break;
            case ReaderKey::BgStartColorG:
                start.g = lowByte(toInt(value));
                break;
            case ReaderKey::BgStartColorB:
                start.b = lowByte(toInt(value));
                break;
            case ReaderKey::BgEndColorR:
                end.r = lowByte(toInt(value));
                break;
            case ReaderKey::BgEndColorG:
                end.g = lowByte(toInt(value));
                break;
            case ReaderKey::BgEndColorB:
                end.b = lowByte(toInt(value));
                break;
            case ReaderKey::VectorX:
                vector.x = toFloat(value);
                break;
            case ReaderKey::VectorY:
                vector.y = toFloat(value);
                break;
            case ReaderKey::BgColorOpacity:
                colorOpacity = lowByte(toInt(value));
                break;
            case ReaderKey::ColorType:
                layout->setBackGroundColorType(static_cast<Layout::BackGroundColorType>(toInt(value)));
                break;
            // This child is a node with children of its own, so the type and path are taken from
            // the node and not from `value`.
            case ReaderKey::BackGroundImageData: {
                const int type = resourceTypeFromBinary(document, &child);
                const std::string name = resolveResourcePathFromBinary(document, &child, type);
                if (!name.empty()) {
                    layout->setBackGroundImage(name, static_cast<Widget::TextureSource>(type));
                }
                break;
            }
            case ReaderKey::CapInsetsX:
                insets.origin.x = toFloat(value);
                break;
            case ReaderKey::CapInsetsY:
                insets.origin.y = toFloat(value);
                break;
            case ReaderKey::CapInsetsWidth:
                insets.size.width = toFloat(value);
                break;
            case ReaderKey::CapInsetsHeight:
                insets.size.height = toFloat(value);
                break;
            case ReaderKey::LayoutType:
                layoutType = toInt(value);
                break;
            default:
                break;
        }
    }
    if (layout != nullptr) {
        layout->setBackGroundColor(start, end);
        layout->setBackGroundColor(single);
        layout->setBackGroundColorVector(vector);
        layout->setBackGroundColorOpacity(colorOpacity);
        // The widget's colour and opacity from the record tint the background image, and must be
        // read before endBasicProperties closes the record.
        layout->setBackGroundImageColor(_record.color);
        layout->setBackGroundImageOpacity(lowByte(_record.opacity));
        if (layout->isBackGroundImageScale9Enabled()) {
            layout->setBackGroundImageCapInsets(insets);
        }
        layout->setLayoutType(static_cast<Layout::Type>(layoutType));
    }
    endBasicProperties(widget);
}

uint32_t LayoutReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // The widget table is built first, because FlatBuffers does not allow one table to be started
    // while another is open. The panel table then refers to it by offset.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    const panel_options::PanelXml panel = panel_options::readPanelXml(element, builder, base);
    // Resource and base tables go in as offsets, while colours, vector, insets and sizes are
    // structs stored inline and so are passed by address. The result is the raw offset, with 0
    // kept for null input.
    return flat::CreateLayoutOptionTable(*builder, panel.baseOptions, panel.resource, panel.clipping,
                                         &panel.solid, &panel.start, &panel.end, panel.colorType,
                                         panel.backgroundOpacity, &panel.vector, &panel.insets,
                                         &panel.nineSliceSize, panel.nineSlice)
        .o;
}

void LayoutReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) {
    // A plain panel has nothing to add after the shared step, hence the empty callback;
    // ListViewReader uses the same hook for its list properties.
    panel_options::applyPanelTable<flat::LayoutOptionTable>(node, options, "LayoutReader",
                                                            [](Widget*, const flat::LayoutOptionTable*) {});
}

lark::Node* LayoutReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    Layout* layout = Layout::create();
    // A failed creation is returned to the caller as null, with no options applied.
    if (layout != nullptr) {
        applyFlatOptions(layout, options);
    }
    return layout;
}

}  // namespace larkstudio
