// The reader of a text label (lark::ui::Text): text, font name or file, size, text area,
// alignments and touch scaling; in the flat form also outline, shadow, text
// colour and localization, on top of the
// widget reader's common properties, in the JSON, binary and editor XML
// forms. Registered as "TextReader". A widget of another class gets the
// common properties only, with a log line.
#pragma once

#include "lark/studio/readers/WidgetReader.h"

namespace larkstudio {

class TextReader : public WidgetReader {
public:
    static TextReader* getInstance();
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
