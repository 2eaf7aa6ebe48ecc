// The reader of what every widget has: size and position (absolute or as a
// share of the parent), tag, action tag, name, transform, visibility, z
// order, touch, layout parameter, colour, opacity, flips and anchor point.
// Registered as "WidgetReader" for plain widgets, and the base of every
// per-widget reader, which calls these operations around its own keys:
//
//   JSON    applyJsonProperties, the kind's keys, applyJsonColorProperties
//           (containers: applyJsonCommon, their keys, applyJsonColors, on
//           options looked up once, JsonOptions)
//   binary  beginBasicProperties, one pass over the node's children
//           (applyCommonBinaryKey, applyRecordBinaryKey, the kind's keys),
//           endBasicProperties
//   XML     the kind's table holds this reader's WidgetOptionTable as field 0
//
// Every value text a binary read takes (the options, resource paths and
// types, the layout parameter's values) is charged to the UI-file load in
// progress first (BinaryOptions, GUIReader::chargeText).
//
// The basic-property record collects position, size, percentages, colour,
// opacity and anchor while a binary node is read. Its size, percentages and
// adapt flag are not reset by beginBasicProperties: a node without them
// takes the previous node's (the editor writes them only when they change).
//
// One process-wide instance per reader class, never released. Main thread
// only: the record makes an instance unusable from two threads at once.
#pragma once

#include <new>
#include <string>

#include "lark/base/ObjectFactory.h"
#include "lark/base/Ref.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/studio/readers/BinaryOptions.h"
#include "lark/studio/readers/CastMemo.h"
#include "lark/studio/readers/ReaderKeys.h"
#include "lark/studio/readers/ReaderProtocols.h"

namespace lark {
class ObjectFactory;
namespace ui {
class Layout;
class ListView;
class PageView;
class ScrollView;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class JsonOptions;

namespace flat {
struct WidgetOptionTable;
struct LayoutComponentOptionTable;
}  // namespace flat

class WidgetReader : public lark::Ref, public WidgetReaderProtocol, public NodeReaderProtocol {
public:
    static WidgetReader* getInstance();
    // The object factory's creator: the instance, neither retained nor
    // autoreleased.
    static lark::Ref* createInstance();

    WidgetReader();
    ~WidgetReader() override;

    void applyJsonProperties(lark::ui::Widget* widget, const rapidjson::Value& options) override;
    virtual void applyJsonColorProperties(lark::ui::Widget* widget, const rapidjson::Value& options);
    void applyBinaryProperties(lark::ui::Widget* widget, const BinaryDataDocument* document,
                               const BinaryDataNode* options) override;
    uint32_t createFlatOptionsFromXml(const tinyxml2::XMLElement* element,
                                      FlatOptionsBuilder* builder) override;
    void applyFlatOptions(lark::Node* node, const flatbuffers::Table* options) override;
    lark::Node* createNodeFromFlatOptions(const flatbuffers::Table* options) override;

    void beginBasicProperties(lark::ui::Widget* widget);
    void endBasicProperties(lark::ui::Widget* widget);

    // The path of a JSON resource object's member `key`, for loading: a
    // local file (type 0) under the directory of the UI file being read, a
    // sprite-frame name (type 1) as it is; "" for another type or no text.
    static std::string resolveResourcePath(const rapidjson::Value& resource, const char* key,
                                           int resourceType);
    // The same for a binary resource object: path at child 0; a text of two
    // characters or fewer (or a missing child) gives "".
    static std::string resolveResourcePathFromBinary(const BinaryDataDocument* document,
                                                     const BinaryDataNode* resource, int resourceType);
    // The resource type at child 2 of a binary resource object; 0 without
    // one.
    static int resourceTypeFromBinary(const BinaryDataDocument* document, const BinaryDataNode* resource);

    // A new extension-data component with the table's custom property and
    // action tag, in place of the node's one.
    static void replaceExtensionData(lark::Node* node, const flat::WidgetOptionTable* options);
    // The layout component part of a table, on any node (the node readers
    // share it).
    static void applyLayoutComponentOptions(lark::Node* node,
                                            const flat::LayoutComponentOptionTable* options);

    WidgetReader(const WidgetReader&) = delete;
    WidgetReader& operator=(const WidgetReader&) = delete;

protected:
    // applyJsonProperties and applyJsonColorProperties on options whose keys
    // are looked up; the widget is not null.
    void applyJsonCommon(lark::ui::Widget* widget, const JsonOptions& options);
    void applyJsonColors(lark::ui::Widget* widget, const JsonOptions& options);

    // applyBinaryProperties on options already read: the begin of the
    // record, the common keys, the end of the record. A reader that ends
    // the record again after a second pass (the panel readers) may leave
    // colour and opacity out of this end: the common keys set neither, so
    // it would only set again the white the begin has set and the
    // widget's own opacity.
    enum class RecordEnd { Whole, LaterColour };
    void applyBinaryCommon(lark::ui::Widget* widget, const BinaryOptions& options,
                           RecordEnd end = RecordEnd::Whole);

    // One child of a binary options node, its key looked up (readerKeyOf).
    // True when the key is one of the common ones (applied) or a record key
    // (kept in the record).
    bool applyCommonBinaryKey(lark::ui::Widget* widget, const BinaryDataDocument* document,
                              const BinaryDataNode& child, ReaderKey key, const char* value);
    bool applyRecordBinaryKey(lark::ui::Widget* widget, ReaderKey key, const char* value);
    // A reader that passes over a node again right after applyBinaryCommon
    // (the panel readers: the record keys and their own) meets the common
    // keys a second time. True for one of them, having done what meeting it
    // again still changes. The widget's setters hold these very values, but
    // for "ignoreSize": a node may give it twice, and switching it takes the
    // custom size from what the kind's keys have loaded in between. The
    // record keeps its values but for the size, which the end of the first
    // pass replaced with the window's when the adapt flag was set
    // (`sizeFromWindow`) and the node's width and height keys set again.
    bool repeatCommonBinaryKey(lark::ui::Widget* widget, ReaderKey key, const char* value,
                               bool sizeFromWindow) {
        if (!isCommonKey(key)) {
            return false;
        }
        if (key == ReaderKey::IgnoreSize ||
            (sizeFromWindow && (key == ReaderKey::Width || key == ReaderKey::Height))) {
            reapplyCommonBinaryKey(widget, key, value);
        }
        return true;
    }

    // The widget's part of a table, built by the widget reader itself (the
    // node reader leaves the callback texts out).
    static uint32_t buildWidgetOptions(const tinyxml2::XMLElement* element, FlatOptionsBuilder* builder,
                                       bool withCallbacks);

    // The basic-property record.
    struct BasicProperties {
        lark::Vec2 sizePercent;
        lark::Vec2 positionPercent;
        lark::Size size;
        lark::Color3B color{0, 0, 0};
        int opacity = 255;
        lark::Vec2 position;
        bool adaptScreen = false;
        lark::Vec2 anchorPoint;
    };
    BasicProperties _record;

    // The kinds of the widgets this reader is given, one question each per
    // widget.
    CastMemo<lark::ui::Layout> _layouts;
    CastMemo<lark::ui::ScrollView> _scrollViews;
    CastMemo<lark::ui::ListView> _listViews;
    CastMemo<lark::ui::PageView> _pageViews;

private:
    void endRecord(lark::ui::Widget* widget, RecordEnd end);
    // "ignoreSize" on the widget, "width" or "height" in the record.
    void reapplyCommonBinaryKey(lark::ui::Widget* widget, ReaderKey key, const char* value);
    void applyBinaryLayoutParameter(lark::ui::Widget* widget, const BinaryDataDocument* document,
                                    const BinaryDataNode& parameter);
};

// Makes one process-wide reader: nothrow, reference count 1, never
// released; null (and another try next time) when allocation fails.
template <typename Reader>
Reader* processWideReader(Reader*& instance) {
    if (instance == nullptr) {
        instance = new (std::nothrow) Reader();
    }
    return instance;
}

}  // namespace larkstudio

// In a reader's source file, inside namespace larkstudio: the reader's
// getInstance (its process-wide reader) and createInstance, the creator the
// object factory knows it by (lark/studio/startup/ReaderRegistrations.cpp).
#define LARK_STUDIO_READER_INSTANCE(Name)   \
    Name* Name::getInstance() {             \
        static Name* instance = nullptr;    \
        return processWideReader(instance); \
    }                                       \
    lark::Ref* Name::createInstance() {     \
        return getInstance();               \
    }
