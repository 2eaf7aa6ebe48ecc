// The reader of a page view (lark::ui::PageView): exactly the panel properties (the
// JSON colour defaults take the page view's row because the widget is one);
// it differs from the panel reader only in the node it creates from a table.
// Registered as "PageViewReader".
//
// A widget of another class gets what fits it, with a log line.
#pragma once

#include "lark/studio/readers/LayoutReader.h"

namespace larkstudio {

class PageViewReader : public LayoutReader {
public:
    static PageViewReader* getInstance();
    static lark::Ref* createInstance();

    void applyJsonProperties(lark::ui::Widget* widget, const rapidjson::Value& options) override;
    void applyBinaryProperties(lark::ui::Widget* widget, const BinaryDataDocument* document,
                               const BinaryDataNode* options) override;
    uint32_t createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                      FlatOptionsBuilder* builder) override;
    void applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) override;
    lark::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;
};

}  // namespace larkstudio
