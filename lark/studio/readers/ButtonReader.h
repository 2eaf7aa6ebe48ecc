// The reader of a button (lark::ui::Button): its three state images, nine-slice
// scaling, and the title with its text, font, colour, outline and shadow, on top of the
// widget reader's common properties, in the JSON, binary and editor XML
// forms. Registered as "ButtonReader". A widget of another class gets the
// common properties only, with a log line.
#pragma once

#include "lark/studio/readers/WidgetReader.h"

namespace larkstudio {

class ButtonReader : public WidgetReader {
public:
    static ButtonReader* getInstance();
    static lark::Ref* createInstance();

    void applyJsonProperties(lark::ui::Widget* widget, const rapidjson::Value& options) override;
    void applyBinaryProperties(lark::ui::Widget* widget, const BinaryDataDocument* document,
                               const BinaryDataNode* options) override;
    uint32_t createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                      FlatOptionsBuilder* builder) override;
    void applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) override;
    lark::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;
    static int resourceTypeFromText(const char* text);
};

}  // namespace larkstudio
