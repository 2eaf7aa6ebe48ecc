// The reader of a image view (lark::ui::ImageView): its image, a local file or a sprite
// frame, and nine-slice scaling with its size and cap insets, on top of the
// widget reader's common properties, in the JSON, binary and editor XML
// forms. Registered as "ImageViewReader". A widget of another class gets the
// common properties only, with a log line.
#pragma once

#include "lark/studio/readers/WidgetReader.h"

namespace larkstudio {

class ImageViewReader : public WidgetReader {
public:
    static ImageViewReader* getInstance();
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
