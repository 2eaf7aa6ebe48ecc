/*
 * Adds direction, gravity, item margin and, in the FlatBuffers form, bounce and inner size to what
 * a scroll view or panel already gets. JSON and binary options are decoded once, passed through
 * the inherited scroll step, then searched again for the list's keys. Editor XML is packed into a
 * table that carries direction and alignment as text, and that text becomes enum values only when
 * the table is applied. In each form the list's own settings come last and are skipped when the
 * widget is no ListView.
 */
#include "lark/studio/readers/ListViewReader.h"

#include <cstring>
#include <string>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/readers/JsonOptions.h"
#include "lark/studio/readers/PanelFlatOptions.h"
#include "lark/studio/readers/ReaderText.h"
#include "lark/ui/ListView.h"

namespace larkstudio {

using lark::ui::ListView;
using lark::ui::ScrollView;
using lark::ui::Widget;
using namespace reader_text;

namespace {

// The JSON and binary paths pass the reader's memo for the cast; the flat path leaves it out and
// uses a plain dynamic_cast. A null widget gives null without a log line.
ListView* listViewOf(Widget* widget, CastMemo<ListView>* memo = nullptr) {
    auto* listView = memo != nullptr ? memo->cast(widget) : dynamic_cast<ListView*>(widget);
    if (listView == nullptr && widget != nullptr) {
        lark::log("ListViewReader: widget \"%s\" (%s) is no ListView; its list properties are skipped",
                  lark::printableName(widget->getName()).c_str(), widget->getDescription().c_str());
    }
    return listView;
}

// Absent and empty text become the same value, which matters below: an empty direction or
// alignment stands for a definite default, not for an unknown one.
std::string flatText(const flatbuffers::String* text) {
    return text != nullptr ? text->str() : std::string();
}

// The list's direction and gravity from the editor's texts; unknown texts
// leave what they would set.
void applyListAlignment(ListView* listView, const flat::ListViewOptionTable* options) {
    const std::string direction = flatText(options->directionText());
    // The editor text is empty for a horizontal list, so a table without a direction still sets
    // one. Only the alignment across the list is read: vertical alignment for a horizontal list,
    // horizontal alignment for a vertical one.
    if (direction.empty()) {
        listView->setDirection(ScrollView::Direction::HORIZONTAL);
        const std::string align = flatText(options->verticalAlignText());
        if (align.empty())
            listView->setGravity(ListView::Gravity::TOP);
        else if (align == "Align_Bottom")
            listView->setGravity(ListView::Gravity::BOTTOM);
        else if (align == "Align_VerticalCenter")
            listView->setGravity(ListView::Gravity::CENTER_VERTICAL);
    } else if (direction == "Vertical") {
        listView->setDirection(ScrollView::Direction::VERTICAL);
        // For example, "Vertical" with "Align_Right" gives VERTICAL and RIGHT, and any vertical
        // alignment text in the table is ignored.
        const std::string align = flatText(options->horizontalAlignText());
        if (align.empty())
            listView->setGravity(ListView::Gravity::LEFT);
        else if (align == "Align_Right")
            listView->setGravity(ListView::Gravity::RIGHT);
        else if (align == "Align_HorizontalCenter")
            listView->setGravity(ListView::Gravity::CENTER_HORIZONTAL);
    }
}

}  // namespace

LARK_STUDIO_READER_INSTANCE(ListViewReader)

void ListViewReader::applyJsonProperties(Widget* widget, const rapidjson::Value& options) {
    // Checked here because the inherited steps expect a widget that is not null.
    if (widget == nullptr) {
        return;
    }
    JsonOptions::read(options, [&](const JsonOptions& keyed) {
        // The inherited properties go first, so that the direction set below replaces one that the
        // scroll step may have set.
        applyJsonScroll(widget, keyed);
        ListView* listView = listViewOf(widget, &_listViews);
        if (listView == nullptr) {
            return;
        }
        // Read as a float and then converted, so a direction written as 1.0 is accepted as 1.
        // Without the key the value is 2.
        listView->setDirection(
            static_cast<ScrollView::Direction>(floatToInt(keyed.getFloat(ReaderKey::Direction, 2.0f))));
        // The number is cast without a range check, so it has to match the Gravity enum; 3 is used
        // when the key is absent.
        listView->setGravity(static_cast<ListView::Gravity>(keyed.getInt(ReaderKey::Gravity, 3)));
        listView->setItemsMargin(keyed.getFloat(ReaderKey::ItemMargin));
    });
}

void ListViewReader::applyBinaryProperties(Widget* widget, const BinaryDataDocument* document,
                                           const BinaryDataNode* options) {
    if (widget == nullptr) {
        return;
    }
    // Decoded into a local because it is walked more than once: by the scroll step and by the loop
    // below.
    const BinaryOptions decoded(document, options);
    applyBinaryScroll(widget, decoded);
    ListView* listView = listViewOf(widget, &_listViews);
    if (listView == nullptr) {
        return;
    }
    // A key that is absent leaves the list's setting alone, where the JSON form would set a
    // default. If a key occurs twice, the later child wins.
    for (const BinaryOptions::Entry& entry : decoded) {
        const ReaderKey key = entry.key;
        const char* value = entry.value;
        if (key == ReaderKey::Direction) {
            listView->setDirection(static_cast<ScrollView::Direction>(toInt(value)));
        } else if (key == ReaderKey::Gravity) {
            listView->setGravity(static_cast<ListView::Gravity>(toInt(value)));
        } else if (key == ReaderKey::ItemMargin) {
            listView->setItemsMargin(toFloat(value));
        }
    }
}

uint32_t ListViewReader::createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                                  FlatOptionsBuilder* builder) {
    if (element == nullptr || builder == nullptr) {
        return 0;
    }
    // Called on the widget reader's instance, so the base is a plain widget table. It has to be
    // complete before the list table is begun.
    const uint32_t base = WidgetReader::getInstance()->createFlatOptionsFromXml(element, builder);
    const panel_options::PanelXml panel = panel_options::readPanelXml(element, builder, base);
    // These stay empty when the attribute is missing, and applyListAlignment takes empty text as
    // horizontal, top or left.
    std::string direction, horizontal, vertical;
    bool bounce = false;
    int spacing = 0;
    for (const tinyxml2::XMLAttribute* a = element->FirstAttribute(); a != nullptr; a = a->Next()) {
        const char* name = a->Name();
        if (std::strcmp(name, "DirectionType") == 0)
            direction = a->Value();
        else if (std::strcmp(name, "HorizontalType") == 0)
            horizontal = a->Value();
        else if (std::strcmp(name, "VerticalType") == 0)
            vertical = a->Value();
        else if (std::strcmp(name, "IsBounceEnabled") == 0)
            bounce = xmlTrue(a->Value());
        else if (std::strcmp(name, "ItemMargin") == 0)
            spacing = toInt(a->Value());
    }
    // The inner size is 200 by 300 unless the element has an InnerNodeSize child, which replaces
    // both sides together.
    flat::SizeRecord inner(200, 300);
    if (const tinyxml2::XMLElement* innerSize = element->FirstChildElement("InnerNodeSize")) {
        inner = flat::SizeRecord(xmlToFloat(innerSize->Attribute("Width")),
                                 xmlToFloat(innerSize->Attribute("Height")));
    }
    // Strings must be created before the table that refers to them is started. An empty one is
    // written too, and reads back the same as an absent one.
    const auto directionText = builder->CreateString(direction);
    const auto horizontalText = builder->CreateString(horizontal);
    const auto verticalText = builder->CreateString(vertical);
    // The argument order follows the table's fields: the panel's part first, as in LayoutReader,
    // then the list's. Several neighbours have types that convert silently, so a swapped pair
    // could still compile.
    return flat::CreateListViewOptionTable(*builder, panel.baseOptions, panel.resource, panel.clipping,
                                           &panel.solid, &panel.start, &panel.end, panel.colorType,
                                           panel.backgroundOpacity, &panel.vector, &panel.insets,
                                           &panel.nineSliceSize, panel.nineSlice, &inner, 0, bounce, spacing,
                                           directionText, horizontalText, verticalText)
        .o;
}

// The shared panel step does the common work and calls back for the list's part. The callback
// captures nothing, so it cannot reach the reader's cast memo.
void ListViewReader::applyFlatOptions(lark::Node* node, const flatbuffers::Table* table) {
    panel_options::applyPanelTable<flat::ListViewOptionTable>(
        node, table, "ListViewReader", [](Widget* widget, const flat::ListViewOptionTable* options) {
            if (ListView* listView = listViewOf(widget)) {
                // A table without an inner size leaves the list's present inner container size as
                // it is.
                if (const flat::SizeRecord* inner = options->innerContainerSize()) {
                    listView->setInnerContainerSize(lark::Size(inner->width(), inner->height()));
                }
                listView->setBounceEnabled(options->bounceOn());
                applyListAlignment(listView, options);
                // The spacing is stored as an integer in this form, so fractions of a margin
                // survive only in the JSON and binary forms.
                listView->setItemsMargin(static_cast<float>(options->itemSpacing()));
            }
        });
}

lark::Node* ListViewReader::createNodeFromFlatOptions(const flatbuffers::Table* options) {
    ListView* listView = ListView::create();
    // When creation fails the options are not touched and null is returned.
    if (listView != nullptr) {
        applyFlatOptions(listView, options);
    }
    return listView;
}

}  // namespace larkstudio
