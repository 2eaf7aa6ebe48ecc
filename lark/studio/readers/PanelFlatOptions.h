// What the panel, scroll, list and page view readers share of their flat
// option tables: fields 0 to 11 are the same in all four, so one template
// builds and applies them whatever the table type.
#pragma once

#include <tinyxml2.h>

#include <cstring>
#include <string>

#include "lark/platform/FileUtils.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/studio/readers/FlatOptionsBuilder.h"
#include "lark/studio/readers/NodeReaderRegistry.h"
#include "lark/studio/readers/ReaderOptions_generated.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/studio/readers/WidgetReader.h"
#include "lark/ui/Layout.h"

namespace larkstudio {
namespace panel_options {

// The panel values an editor element carries, read before the table that
// holds them is built.
struct PanelXml {
    uint32_t baseOptions = 0;
    bool clipping = false;
    int colorType = 0;
    uint8_t backgroundOpacity = 255;
    bool nineSlice = false;
    flat::RectRecord insets{0, 0, 0, 0};
    flat::SizeRecord nineSliceSize{0, 0};
    flat::ColorRecord solid{255, 0, 0, 0};
    flat::ColorRecord start{255, 0, 0, 0};
    flat::ColorRecord end{255, 0, 0, 0};
    flat::VectorRecord vector{0, -0.5f};
    std::string path;
    std::string plist;
    int resourceType = 0;
    uint32_t resource = 0;
};

// "Normal" and "Default" name a local file; every other text a sprite frame.
inline int resourceTypeFromText(const char* text) {
    return std::strcmp(text, "Normal") == 0 || std::strcmp(text, "Default") == 0 ? 0 : 1;
}

// Reads the element's panel attributes and children and builds the
// resource table; the caller reads its own attributes as well and builds
// its table from the result.
PanelXml readPanelXml(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder, uint32_t baseOptions);

// Steps 1 to 3 of applying a panel table: clipping and the nine-slice flag,
// background colours, background image.
template <typename Table>
void applyPanelBackground(lark::ui::Layout* layout, const Table* options) {
    layout->setClippingEnabled(options->clippingOn());
    layout->setBackGroundImageScale9Enabled(options->nineSliceOn());
    if (const flat::VectorRecord* vector = options->gradientVector()) {
        layout->setBackGroundColorVector(lark::Vec2(vector->x(), vector->y()));
    }
    layout->setBackGroundColorType(
        static_cast<lark::ui::Layout::BackGroundColorType>(options->backgroundColorType()));
    const flat::ColorRecord* start = options->gradientStartColor();
    const flat::ColorRecord* end = options->gradientEndColor();
    if (start != nullptr && end != nullptr) {
        layout->setBackGroundColor(lark::Color3B(start->r(), start->g(), start->b()),
                                   lark::Color3B(end->r(), end->g(), end->b()));
    }
    if (const flat::ColorRecord* solid = options->solidColor()) {
        layout->setBackGroundColor(lark::Color3B(solid->r(), solid->g(), solid->b()));
    }
    layout->setBackGroundColorOpacity(options->backgroundOpacity());

    const flat::ResourceRef* image = options->backgroundImage();
    if (image == nullptr || image->path() == nullptr || image->path()->size() == 0) {
        return;
    }
    const std::string path = image->path()->str();
    if (image->resourceType() == 0) {
        if (lark::FileUtils::getInstance()->isFileExist(path)) {
            layout->setBackGroundImage(path, lark::ui::Widget::TextureSource::FILE);
        }
    } else if (image->resourceType() == 1) {
        if (lark::SpriteFrameCache::getInstance()->getSpriteFrameByName(path) != nullptr) {
            layout->setBackGroundImage(path, lark::ui::Widget::TextureSource::SPRITE_FRAME);
        }
    }
}

// Step 4: the widget's own colour and opacity, before the common options.
inline void applyWidgetColor(lark::ui::Widget* widget, const flat::WidgetOptionTable* base) {
    if (base == nullptr) {
        return;
    }
    if (const flat::ColorRecord* color = base->color()) {
        widget->setColor(lark::Color3B(color->r(), color->g(), color->b()));
    }
    widget->setOpacity(base->alpha());
}

// Step 6: nine-slice insets and size, else the common options' size.
template <typename Table>
void applyPanelSize(lark::ui::Layout* layout, const Table* options) {
    if (options->nineSliceOn()) {
        if (const flat::RectRecord* insets = options->nineSliceInsets()) {
            layout->setBackGroundImageCapInsets(
                lark::Rect(insets->x(), insets->y(), insets->width(), insets->height()));
        }
        if (const flat::SizeRecord* size = options->nineSliceSize()) {
            layout->setContentSize(lark::Size(size->width(), size->height()));
        }
    } else if (!layout->isIgnoreContentAdaptWithSize()) {
        const flat::WidgetOptionTable* base = options->baseOptions();
        if (base != nullptr && base->size() != nullptr) {
            layout->setContentSize(lark::Size(base->size()->width(), base->size()->height()));
        }
    }
}

// The widget as a Layout, or null with a log line naming the reader; asked
// through the reader's memo when it has one.
lark::ui::Layout* layoutOf(lark::ui::Widget* widget, const char* reader,
                           CastMemo<lark::ui::Layout>* memo = nullptr);

// Applies a panel-shaped table in the order every panel reader keeps:
// background, the widget's colour, the kind's own fields (applyOwn, given
// the widget, which may be null, and the table), the common options, size.
template <typename Table, typename ApplyOwn>
void applyPanelTable(lark::Node* node, const flatbuffers::Table* table, const char* reader,
                     ApplyOwn&& applyOwn) {
    if (node == nullptr || table == nullptr) {
        return;
    }
    const auto* options = reinterpret_cast<const Table*>(table);
    auto* widget = dynamic_cast<lark::ui::Widget*>(node);
    lark::ui::Layout* layout = layoutOf(widget, reader);
    if (layout != nullptr) {
        applyPanelBackground(layout, options);
    }
    if (widget != nullptr) {
        applyWidgetColor(widget, options->baseOptions());
    }
    applyOwn(widget, options);
    WidgetReader::getInstance()->applyFlatOptions(
        node, reinterpret_cast<const flatbuffers::Table*>(options->baseOptions()));
    if (layout != nullptr) {
        applyPanelSize(layout, options);
    }
}

}  // namespace panel_options
}  // namespace larkstudio
