// The UI-file reader: turns a UI file made in the editor, JSON or binary
// studio data, into a tree of widgets. It remembers the directory the file
// lies in (every resource name inside is relative to it), reads the editor
// version the file was written with and hands the file to a versioned
// property reader: version 250 and later to WidgetPropertiesReader0300,
// older JSON files to WidgetPropertiesReader0250. The file's older-format
// actions ("animation") go to the action loader installed by the editor
// action store.
//
// Each load has a budget (lark/studio/UiReadBudget.h): the texts its
// readers hand out, what its actions keep and what its widgets keep and
// draw are counted against the bytes of the file the load reads, and a
// load that passes a bound gives null with one log line. The readers charge
// the budget of the load in progress (chargeText); the budget is the
// thread's allocation allowance while the load runs, so what the widgets
// draw to sizes the file chose is charged where it is made; and the widgets
// and labels keep it until they are first drawn, so what they build at
// their first layout and visit, after the load returned, is charged to it
// too (lark/base/FirstDrawAllowance.h).
//
// One process-wide instance, never destroyed. Main thread only: the
// resource directory and the budget are read by the property readers
// during a load, so loads must not interleave.
#pragma once

#include <rapidjson/document.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/math/Size.h"
#include "lark/studio/UiReadBudget.h"

namespace lark {
namespace ui {
class Widget;
}  // namespace ui
}  // namespace lark

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;

// Where a UI file's actions go: the editor action store by default, which
// keeps them under the file's name (tests install their own). Without one a
// file's actions are not loaded.
class UiFileActionLoader {
public:
    virtual ~UiFileActionLoader() = default;
    virtual void loadJsonActions(const std::string& fileName, const rapidjson::Value& animation,
                                 lark::ui::Widget* root, int editorVersion) = 0;
    // Within the budget of the file's read; a loader whose actions pass it
    // leaves the budget refused.
    virtual void loadBinaryActions(const std::string& fileName, lark::ui::Widget* root,
                                   const BinaryDataDocument* document, const BinaryDataNode* animation,
                                   UiReadBudget& budget) = 0;
};

class GUIReader : public lark::Ref {
public:
    // A member of the target that receives a custom widget's parsed
    // "customProperty": (class name, widget, custom options).
    using CustomWidgetCallback = void (lark::Ref::*)(const std::string&, lark::ui::Widget*,
                                                     const rapidjson::Value&);

    static GUIReader* getInstance();

    // The root widget (autoreleased, not kept here), or null with a log
    // line naming the file and the reason.
    lark::ui::Widget* loadJsonUiFile(const std::string& fileName);
    lark::ui::Widget* loadBinaryUiFile(const std::string& fileName);

    // The same from a file's bytes already read; fileName names the file
    // for its resource directory, design size and actions.
    lark::ui::Widget* loadJsonUiText(const char* text, size_t length, const std::string& fileName);
    lark::ui::Widget* loadBinaryUiData(const unsigned char* bytes, size_t size, const std::string& fileName);

    // The editor version text as 1000 p0 + 100 p1 + 10 p2 + p3; 0 for a
    // text shorter than 7 characters. Held within the 64-bit range.
    static int64_t parseVersionNumber(const std::string& text);

    // Stores the size under fileName + "width" and fileName + "height".
    void rememberDesignSize(const std::string& fileName, const lark::Size& size);
    // The remembered size; (0, 0) for a file never loaded.
    lark::Size getDesignSize(const std::string& fileName) const;

    // The directory of the file being (or last) read, with its final "/";
    // empty when the name holds no "/".
    const std::string& getResourceDirectory() const { return _resourceDirectory; }

    // The budget of the load in progress; null between loads.
    UiReadBudget* getReadBudget() const { return _readBudget; }
    // A value text a reader hands out, charged to the load in progress: the
    // text, or "" once the load is refused; as it is between loads.
    static const char* chargeText(const char* value);
    // What the last load spent.
    const UiReadBudget::Cost& getReadCost() const { return _readCost; }

    // A custom widget class's callback: the target is not retained and must
    // outlive the loads that call it. A null target or callback removes it.
    void registerCustomWidgetCallback(const std::string& className, lark::Ref* target,
                                      CustomWidgetCallback callback);
    // Calls the class's callback when both a target and a callback are set.
    void callCustomWidgetCallback(const std::string& className, lark::ui::Widget* widget,
                                  const rapidjson::Value& customOptions) const;

    // The editor action store installs itself; null uninstalls.
    void setActionLoader(UiFileActionLoader* loader) { _actionLoader = loader; }
    UiFileActionLoader* getActionLoader() const { return _actionLoader; }

    GUIReader(const GUIReader&) = delete;
    GUIReader& operator=(const GUIReader&) = delete;

private:
    GUIReader();
    ~GUIReader() override;

    void setResourceDirectoryFrom(const std::string& fileName);
    // Runs read() with the budget as the load's; null when the budget was
    // refused (it said why).
    template <typename Read>
    lark::ui::Widget* readWithin(UiReadBudget& budget, Read&& read);

    std::string _resourceDirectory;
    lark::ValueMap _designSizes;
    std::map<std::string, lark::Ref*> _customTargets;
    std::map<std::string, CustomWidgetCallback> _customCallbacks;
    UiFileActionLoader* _actionLoader = nullptr;
    UiReadBudget* _readBudget = nullptr;
    UiReadBudget::Cost _readCost;
};

}  // namespace larkstudio
