// The reader of a scroll view (lark::ui::ScrollView): everything a panel has, plus the inner
// container size, the scroll direction, bouncing and, in the flat form, the
// scroll bar. Registered as "ScrollViewReader"; the list view reader derives
// from it.
//
// A widget of another class gets what fits it, with a log line.
#pragma once

#include "lark/studio/readers/LayoutReader.h"

namespace larkstudio {

class ScrollViewReader : public LayoutReader {
public:
    static ScrollViewReader* getInstance();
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
    // for the list view reader; the widget is not null.
    void applyJsonScroll(lark::ui::Widget* widget, const JsonOptions& options);
    void applyBinaryScroll(lark::ui::Widget* widget, const BinaryOptions& options);
};

}  // namespace larkstudio
