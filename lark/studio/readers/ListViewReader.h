// The reader of a list view (lark::ui::ListView): everything a scroll view has, plus
// the item gravity and the margin between items; in the flat form the
// direction and gravity come from the editor's alignment texts. Registered as
// "ListViewReader".
//
// A widget of another class gets what fits it, with a log line.
#pragma once

#include "lark/studio/readers/ScrollViewReader.h"

namespace larkstudio {

class ListViewReader : public ScrollViewReader {
public:
    static ListViewReader* getInstance();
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
