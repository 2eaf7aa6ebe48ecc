// The versioned widget-property readers: turn one element of a UI file and
// its children into widgets. WidgetPropertiesReader0300 reads files of
// editor version 250 and later, JSON and binary: it creates each widget
// through the object factory and lets the reader registered for the class
// apply the properties. WidgetPropertiesReader0250 reads older JSON files
// and sets every property itself. The UI-file reader makes one per load.
//
// Element trees come from outside: binary children may share or loop, and
// the iterative JSON parser accepts any depth. A reader builds at most
// kMaxWidgetTreeDepth levels; past that it stops with a log line and keeps
// what it built. In the binary form each element record builds at most one
// widget in a read, under the first list of children that names it: a
// block of children reached a second time is not built again (one log
// line), so padding a file with records buys no widgets. As a last bound a
// read builds no more widgets than the document has records.
//
// A read goes through the budget of the UI-file load (GUIReader,
// UiReadBudget.h): the texts its elements hand out are charged as they are
// taken (a JSON element's class name and option texts as it is built), so
// is every widget made, by the heap its class keeps (WidgetHeapWeight.h),
// and what the widgets draw to sizes the file chooses where it is made
// (the budget is the thread's allocation allowance during a read); once the
// budget is refused no further widget is built.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <string>

#include "lark/base/Ref.h"
#include "lark/studio/BinaryRecordSet.h"
#include "lark/studio/readers/CastMemo.h"
#include "lark/studio/readers/WidgetHeapWeight.h"

namespace lark {
namespace ui {
class Layout;
class ListView;
class PageView;
class Widget;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;
class UiReadBudget;
class WidgetReaderProtocol;

// Deeper than any screen an editor makes.
constexpr int kMaxWidgetTreeDepth = 128;

class WidgetPropertiesReader : public lark::Ref {
public:
    ~WidgetPropertiesReader() override;

    virtual lark::ui::Widget* createWidgetFromJson(const rapidjson::Value& document,
                                                   const std::string& resourceDirectory,
                                                   const std::string& fileName) = 0;
    virtual lark::ui::Widget* buildWidgetFromJson(const rapidjson::Value& element) = 0;
    virtual void applyReaderJsonProperties(WidgetReaderProtocol* reader, lark::ui::Widget* widget,
                                           const rapidjson::Value& options) = 0;
    virtual void applyCustomJsonProperties(const std::string& className, lark::ui::Widget* widget,
                                           const rapidjson::Value& customOptions) = 0;
    virtual lark::ui::Widget* createWidgetFromStudioData(const BinaryDataDocument* document,
                                                         const BinaryDataNode* root,
                                                         const std::string& fileName) = 0;
    virtual lark::ui::Widget* buildWidgetFromStudioNode(const BinaryDataDocument* document,
                                                        const BinaryDataNode* element) = 0;
    virtual void applyReaderBinaryProperties(WidgetReaderProtocol* reader, lark::ui::Widget* widget,
                                             const BinaryDataDocument* document,
                                             const BinaryDataNode* options) = 0;

    // The editor's older class names mapped to widget classes ("Panel" to
    // "Layout", "TextArea" and "Label" to "Text", "TextButton" to
    // "Button", "LabelAtlas" to "TextAtlas", "LabelBMFont" to
    // "TextBMFont"); other names unchanged.
    static std::string widgetClassForName(const std::string& name);
    static std::string readerNameForClass(const std::string& name);
    // The reader for the widget's type, most derived class first; "" for
    // no widget, "WidgetReader" for a plain one.
    static std::string readerNameForWidget(const lark::ui::Widget* widget);
    // A new autoreleased widget, or null when the factory gives none or
    // something else.
    static lark::ui::Widget* createWidgetByClassName(const std::string& name);
    // The process-wide reader registered under the name, or null.
    static WidgetReaderProtocol* createReaderByName(const std::string& readerName);
    static void applyAnchorPoint(lark::ui::Widget* widget, const rapidjson::Value& options);

    const std::string& getResourceDirectory() const { return _resourceDirectory; }

protected:
    // The file-level steps of a JSON file, the same in both versions.
    lark::ui::Widget* readJsonFile(const rapidjson::Value& document, const std::string& resourceDirectory,
                                   const std::string& fileName);
    // Puts the child under its parent: a page of a page view, an item of a
    // list view, a child of another layout, or a child of any other widget
    // moved by the parent's anchor point.
    void attachChild(lark::ui::Widget* parent, lark::ui::Widget* child);

    // Builds the element's "children" with the virtual buildWidgetFromJson
    // and attaches each to the widget (attachChild; plain children in the
    // older format), within the tree guard.
    enum class Attach { ByParentKind, AsPlainChildren };
    void buildJsonChildren(const rapidjson::Value& element, lark::ui::Widget* widget, Attach attach);

    // What createWidgetByClassName and createReaderByName give, for the
    // class names of one file: the names worked out once per run of
    // elements of one class, the casts by class (CastMemo).
    lark::ui::Widget* createWidgetForClass(const std::string& className);
    WidgetReaderProtocol* createReaderForClass(const std::string& className);
    WidgetReaderProtocol* createReaderForWidget(const lark::ui::Widget* widget);
    // The budget widgets are charged to: the read's own, or the load's.
    UiReadBudget* readBudget() const;
    // The widget, charged to the read's budget by the heap its class
    // keeps; null once the budget is refused (the widget is autoreleased
    // and goes with the pool).
    lark::ui::Widget* chargeWidget(lark::ui::Widget* widget);
    // The tree guard: enter before building an element's children; false
    // (with a log line, once) when the tree is too deep.
    bool enterElement();
    void leaveElement() { --_depth; }
    // The element budget: take one before building an element; false (with
    // a log line, once) when the budget is spent, or when the load's budget
    // was refused.
    bool takeElement();
    // Charges the load's budget with what a JSON element can hand out: its
    // class name and the texts of its options and of the objects among them
    // (resources, the layout parameter). False once the budget is refused.
    bool chargeJsonElement(const char* className, const rapidjson::Value& options);
    // A binary read starts: the budget is the document's record count, and
    // no element record is claimed yet.
    void startBinaryRead(const BinaryDataDocument* document);
    // Claims an element record for the list of children being built; false
    // when an earlier list of this read claimed it.
    bool claimElement(const BinaryDataDocument* document, const BinaryDataNode* element);
    // Logs, once a read, that a list named elements claimed before.
    void reportReachedAgain();

    std::string _resourceDirectory;
    // The budget of a binary read started outside a UI-file load; null
    // otherwise (the load's own is charged).
    UiReadBudget* _ownBudget = nullptr;

    CastMemo<lark::ui::Layout> _layouts;

private:
    // The names of the class last asked for.
    void nameClass(const std::string& className);
    // Logs the first cut of each kind in a read.
    void reportCut(bool& reported, const char* why);

    int _depth = 0;
    size_t _elementsLeft = static_cast<size_t>(-1);
    bool _reportedDepthCut = false;
    bool _reportedSizeCut = false;
    bool _reportedReachedAgain = false;
    BinaryRecordSet _claimedElements;
    bool _classNamed = false;
    std::string _className;
    std::string _widgetClass;
    std::string _readerName;
    CastMemo<lark::ui::Widget> _widgets;
    WidgetHeapWeight _heapWeight;
    CastMemo<WidgetReaderProtocol> _readers;
    CastMemo<lark::ui::PageView> _pageViews;
    CastMemo<lark::ui::ListView> _listViews;
};

class WidgetPropertiesReader0300 : public WidgetPropertiesReader {
public:
    lark::ui::Widget* createWidgetFromJson(const rapidjson::Value& document,
                                           const std::string& resourceDirectory,
                                           const std::string& fileName) override;
    lark::ui::Widget* buildWidgetFromJson(const rapidjson::Value& element) override;
    void applyReaderJsonProperties(WidgetReaderProtocol* reader, lark::ui::Widget* widget,
                                   const rapidjson::Value& options) override;
    void applyCustomJsonProperties(const std::string& className, lark::ui::Widget* widget,
                                   const rapidjson::Value& customOptions) override;
    lark::ui::Widget* createWidgetFromStudioData(const BinaryDataDocument* document,
                                                 const BinaryDataNode* root,
                                                 const std::string& fileName) override;
    lark::ui::Widget* buildWidgetFromStudioNode(const BinaryDataDocument* document,
                                                const BinaryDataNode* element) override;
    void applyReaderBinaryProperties(WidgetReaderProtocol* reader, lark::ui::Widget* widget,
                                     const BinaryDataDocument* document,
                                     const BinaryDataNode* options) override;
    // Never called: custom properties of binary files are JSON too.
    virtual void applyCustomBinaryProperties(const std::string& className, lark::ui::Widget* widget,
                                             const BinaryDataDocument* document, const BinaryDataNode* node);

private:
    // Parses the custom-options text and hands it to the class's callback.
    void applyCustomText(const std::string& className, lark::ui::Widget* widget, const char* text);
};

// The older format: widgets made by class name and set by the older
// property setters, children added as they are.
class WidgetPropertiesReader0250 : public WidgetPropertiesReader {
public:
    lark::ui::Widget* createWidgetFromJson(const rapidjson::Value& document,
                                           const std::string& resourceDirectory,
                                           const std::string& fileName) override;
    lark::ui::Widget* buildWidgetFromJson(const rapidjson::Value& element) override;
    void applyReaderJsonProperties(WidgetReaderProtocol*, lark::ui::Widget*,
                                   const rapidjson::Value&) override {}
    void applyCustomJsonProperties(const std::string&, lark::ui::Widget*, const rapidjson::Value&) override {}
    lark::ui::Widget* createWidgetFromStudioData(const BinaryDataDocument*, const BinaryDataNode*,
                                                 const std::string&) override {
        return nullptr;
    }
    lark::ui::Widget* buildWidgetFromStudioNode(const BinaryDataDocument*, const BinaryDataNode*) override {
        return nullptr;
    }
    void applyReaderBinaryProperties(WidgetReaderProtocol*, lark::ui::Widget*, const BinaryDataDocument*,
                                     const BinaryDataNode*) override {}

    // The older property setters, in their slot order
    // (OlderWidgetSetters.cpp). Each reads the element's flat options; a
    // widget of another class than the setter's gets the common options only.
    virtual void applyWidgetOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyWidgetColorOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyButtonOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyCheckBoxOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyImageViewOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelAtlasOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLabelBMFontOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyLoadingBarOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applySliderOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyTextFieldOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyPanelOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
    virtual void applyScrollViewOptions(lark::ui::Widget* widget, const rapidjson::Value& options);
};

}  // namespace larkstudio
