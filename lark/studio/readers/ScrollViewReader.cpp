/*
 * Scroll view settings are read from three sources: JSON options, binary options and editor XML.
 * The first two are applied to the widget directly. XML is first turned into a flat table by
 * createFlatOptionsFromXml, and applyFlatOptions later sets that table on a node. On each path the
 * panel part is left to shared panel code, and only the inner size, direction, bounce and scroll
 * bar settings are handled here. The sources treat absent values differently, so a default changed
 * for one does not carry over to the others.
 */
#include "lark/studio/readers/ScrollViewReader.h"

#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/readers/JsonOptions.h"
#include "lark/studio/readers/PanelFlatOptions.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/ScrollView.h"

namespace larkstudio {

using lark::ui::ScrollView;
using lark::ui::Widget;
using namespace reader_text;

namespace {

// Gives null for a widget of another class and logs it. The JSON and binary callers have applied
// the panel options by then, so such a widget still gets those and loses only the scroll ones.
ScrollView* scrollViewOf(Widget* widget, CastMemo<ScrollView>* memo = nullptr) {
    auto* scrollView = memo != nullptr ? memo->cast(widget) : dynamic_cast<ScrollView*>(widget);
    if (scrollView == nullptr && widget != nullptr) {
        lark::log("ScrollViewReader: widget \"%s\" (%s) is no ScrollView; its scroll properties are skipped",
                  lark::printableName(widget->getName()).c_str(), widget->getDescription().c_str());
    }
    return scrollView;
}

// "Vertical" 1, "Horizontal" 2, "Vertical_Horizontal" 3; another text keeps
// the value.
int scrollDirectionFromText(const char* text, int current) {
    if (std::strcmp(text, "Vertical") == 0) return 1;
    if (std::strcmp(text, "Horizontal") == 0) return 2;
    if (std::strcmp(text, "Vertical_Horizontal") == 0) return 3;
    return current;
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(ScrollViewReader)

void ScrollViewReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    if (widget == nullptr) {
        return;
    }
    JsonOptions::read(options, [&](const JsonOptions& keyed) { applyJsonScroll(widget, keyed); });
}

void ScrollViewReader::applyJsonScroll(Widget* widget, const JsonOptions& options) {
    applyJsonPanel(widget, options);
    ScrollView* scrollView = scrollViewOf(widget, &_scrollViews);
    if (scrollView == nullptr) {
        return;
    }
    // JSON falls back to a 200 by 200 inner size and direction 1, where the binary path leaves the
    // view's own values.
    scrollView->setInnerContainerSize(lark::Size(options.getFloat(ReaderKey::InnerWidth, 200.0f),
                                                 options.getFloat(ReaderKey::InnerHeight, 200.0f)));
    // The direction is read as a float and cut toward zero, so 2.7 gives 2; floatToInt keeps the
    // value within int before the enum cast.
    scrollView->setDirection(
        static_cast<ScrollView::Direction>(floatToInt(options.getFloat(ReaderKey::Direction, 1.0f))));
    scrollView->setBounceEnabled(options.getBool(ReaderKey::BounceEnable));
    applyJsonColors(widget, options);
}

void ScrollViewReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                             const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    applyBinaryScroll(widget, BinaryOptions(document, options));
}

void ScrollViewReader::applyBinaryScroll(Widget* widget, const BinaryOptions& options) {
    applyBinaryPanel(widget, options);
    ScrollView* scrollView = scrollViewOf(widget, &_scrollViews);
    if (scrollView == nullptr) {
        return;
    }
    // A node without an inner width or height keeps the view's own.
    lark::Size inner = scrollView->getInnerContainerSize();
    // Width and height arrive as separate entries, so they are gathered in inner and set once
    // after the loop. With a view of 200 by 300 and only an inner width of "640", the result is
    // 640 by 300. If a key is repeated, the last entry wins.
    for (const BinaryOptions::Entry& entry : options) {
        const ReaderKey key = entry.key;
        const char* value = entry.value;
        if (key == ReaderKey::InnerWidth) {
            inner.width = toFloat(value);
        } else if (key == ReaderKey::InnerHeight) {
            inner.height = toFloat(value);
        } else if (key == ReaderKey::Direction) {
            scrollView->setDirection(static_cast<ScrollView::Direction>(toInt(value)));
        } else if (key == ReaderKey::BounceEnable) {
            scrollView->setBounceEnabled(toBool(value));
        }
    }
    scrollView->setInnerContainerSize(inner);
}

uint32_t ScrollViewReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                    FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // FlatBuffers does not allow one table to be started inside another, so the base options and
    // the panel's parts are written before the scroll view's table is created.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    const panel_options::PanelXml panel = panel_options::readPanelXml(element, builder, base);
    // These stand when an attribute is missing, and direction also stays 0 for an unknown text.
    // The flags accept only "True": BarEnabled="true" turns the bar off although its default is
    // on.
    int direction = 0;
    bool bounce = false, barOn = true, autoHide = true;
    float autoHideTime = 0.2f;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        if (std::strcmp(name, "ScrollDirectionType") == 0)
            direction = scrollDirectionFromText(a->Value(), direction);
        else if (std::strcmp(name, "IsBounceEnabled") == 0)
            bounce = xmlTrue(a->Value());
        else if (std::strcmp(name, "BarEnabled") == 0)
            barOn = xmlTrue(a->Value());
        else if (std::strcmp(name, "BarAutoHide") == 0)
            autoHide = xmlTrue(a->Value());
        else if (std::strcmp(name, "BarAutoHideTime") == 0)
            autoHideTime = xmlToFloat(a->Value());
    }
    // The 200 by 300 default holds only when the InnerNodeSize element is missing. If the element
    // is there without a Width, the width becomes 0, not 200.
    flat::SizeRecord inner(200, 300);
    if (const tinyxml2::XMLElement* innerSize = element->FirstChildElement("InnerNodeSize")) {
        inner = flat::SizeRecord(xmlToFloat(innerSize->Attribute("Width")),
                                 xmlToFloat(innerSize->Attribute("Height")));
    }
    return flat::CreateScrollViewOptionTable(*builder, panel.baseOptions, panel.resource, panel.clipping,
                                             &panel.solid, &panel.start, &panel.end, panel.colorType,
                                             panel.backgroundOpacity, &panel.vector, &panel.insets,
                                             &panel.nineSliceSize, panel.nineSlice, &inner, direction, bounce,
                                             barOn, autoHide, autoHideTime)
        .o;
}

void ScrollViewReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    panel_options::applyPanelTable<flat::ScrollViewOptionTable>(
        node, table, "ScrollViewReader", [](Widget* widget, const flat::ScrollViewOptionTable* options) {
            // The lambda captures nothing, so it cannot reach _scrollViews and the cast here is a
            // plain dynamic_cast.
            if (ScrollView* scrollView = scrollViewOf(widget)) {
                if (const flat::SizeRecord* inner = options->innerContainerSize()) {
                    scrollView->setInnerContainerSize(lark::Size(inner->width(), inner->height()));
                }
                scrollView->setDirection(static_cast<ScrollView::Direction>(options->scrollDirection()));
                scrollView->setBounceEnabled(options->bounceOn());
                scrollView->setScrollBarEnabled(options->scrollBarOn());
                // With the bar off, the table's auto-hide values are ignored and the view keeps
                // its own.
                if (options->scrollBarOn()) {
                    scrollView->setScrollBarAutoHideEnabled(options->scrollBarAutoHideOn());
                    scrollView->setScrollBarAutoHideTime(options->scrollBarAutoHideSeconds());
                }
            }
        });
}

lark::Node* ScrollViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    ScrollView* scrollView = ScrollView::create();
    if (scrollView != nullptr) {
        applyFlatOptions(scrollView, options);
    }
    return scrollView;
}

}  // namespace larkstudio
