// The two interfaces of the editor property readers. Every reader is one
// process-wide object registered with the object factory under its kind's
// name followed by "Reader"; the UI-file reader asks the factory for it and
// uses it through these interfaces, and never releases it.
//
// A node reader turns an editor XML element into a flat option table
// (FlatBuffers) and applies such a table to a node; a widget reader applies
// the options of a JSON UI file or of a binary studio-data one to a widget.
#pragma once

#include <rapidjson/document.h>

#include <cstdint>

namespace flatbuffers {
class Table;
}  // namespace flatbuffers

namespace tinyxml2 {
class XMLElement;
}  // namespace tinyxml2

namespace lark {
class Node;
namespace ui {
class Widget;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;
class FlatOptionsBuilder;

class NodeReaderProtocol {
public:
    virtual ~NodeReaderProtocol() = default;
    // The offset of the table built from the element, in the builder.
    virtual uint32_t createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                              FlatOptionsBuilder* builder) = 0;
    // The table is the reader's own kind; a node of another class gets only
    // what fits it.
    virtual void applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) = 0;
    // A new autoreleased node, or null.
    virtual lark::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) = 0;
};

class WidgetReaderProtocol {
public:
    virtual ~WidgetReaderProtocol() = default;
    virtual void applyJsonProperties(lark::ui::Widget* widget, const rapidjson::Value& options) = 0;
    virtual void applyBinaryProperties(lark::ui::Widget* widget, const BinaryDataDocument* document,
                                       const BinaryDataNode* options) = 0;
};

}  // namespace larkstudio
