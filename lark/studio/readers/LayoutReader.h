// The reader of a panel (lark::ui::Layout): background colour (none, one
// colour or a gradient), background image (plain or nine-sliced), clipping
// and layout type, on top of the widget reader's common properties.
// Registered as "LayoutReader"; the scroll, list and page view readers
// derive from it and run its steps before their own.
//
// A widget that is no Layout (a game's factory entry under a standard name)
// gets the common widget properties only, with a log line.
#pragma once

#include "lark/studio/readers/WidgetReader.h"

namespace lark {
namespace ui {
class Layout;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class LayoutReader : public WidgetReader {
public:
    static LayoutReader* getInstance();
    static lark::Ref* createInstance();

    void applyJsonProperties(lark::ui::Widget* widget, const rapidjson::Value& options) override;
    void applyBinaryProperties(lark::ui::Widget* widget, const BinaryDataDocument* document,
                               const BinaryDataNode* options) override;
    uint32_t createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                      FlatOptionsBuilder* builder) override;
    void applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) override;
    lark::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;

protected:
    // applyJsonProperties and applyBinaryProperties on options already read,
    // for the readers that build on this one; the widget is not null.
    void applyJsonPanel(lark::ui::Widget* widget, const JsonOptions& options);
    void applyBinaryPanel(lark::ui::Widget* widget, const BinaryOptions& options);
};

}  // namespace larkstudio
