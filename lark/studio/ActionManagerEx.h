// The store of the older editor actions: the actions of each loaded UI file
// under the file's name (the part of its path after the last "/", so that
// ui/shop/shop.json and shop.json name one entry). The UI-file reader
// fills it when it loads a file; scripts play and stop actions by file name
// and action name. Loading a file again replaces its entry.
//
// One instance, made on first use and torn down by destroyInstance. Main
// thread only.
#pragma once

#include <rapidjson/document.h>

#include <string>
#include <unordered_map>

#include "lark/actions/CallFunc.h"
#include "lark/base/Ref.h"
#include "lark/base/Vector.h"
#include "lark/studio/ActionObject.h"

namespace larkstudio {

class BinaryDataDocument;
class BinaryDataNode;
class UiReadBudget;

class ActionManagerEx : public lark::Ref {
public:
    static ActionManagerEx* getInstance();
    // Releases every action; the next getInstance makes a new store.
    static void destroyInstance();

    // The actions of the JSON value's "actionlist", in order, become the
    // file's entry; `root` is the file's root widget. Stores the editor
    // version, which decides how positions are read.
    void initWithDictionaryEx(const std::string& file, const rapidjson::Value& animation, lark::Ref* root,
                              int version);
    // The actions of the first "actionlist" child of the binary "animation"
    // node become the file's entry (none without one). The version stays.
    void initWithBinary(const std::string& file, lark::Ref* root, const BinaryDataDocument* document,
                        const BinaryDataNode* animation);
    // The same within the budget of the read the document is part of
    // (UiReadBudget.h), which pays for each action before it is made. A
    // read the budget refuses leaves the file's entry empty.
    void initWithBinary(const std::string& file, lark::Ref* root, const BinaryDataDocument* document,
                        const BinaryDataNode* animation, UiReadBudget& budget);

    // What the last initWithDictionaryEx or initWithBinary read: the action
    // nodes, and the widgets walked to bind them (each widget of the root's
    // tree once, however many nodes).
    struct ReadCost {
        size_t actionNodes = 0;
        size_t widgetsVisited = 0;
    };
    const ReadCost& getReadCost() const { return _readCost; }

    // The file's first action of that name, or null.
    ActionObject* getActionByName(const std::string& file, const std::string& actionName);
    // Plays the action when it exists; returns it or null.
    ActionObject* playActionByName(const std::string& file, const std::string& actionName);
    ActionObject* playActionByName(const std::string& file, const std::string& actionName,
                                   lark::CallFunc* completion);
    // Stops the action when it exists; returns it or null.
    ActionObject* stopActionByName(const std::string& file, const std::string& actionName);
    // The file's actions in file order (none for an unknown file).
    lark::Vector<ActionObject*> getActionsOfFile(const std::string& file) const;
    // Stops every action of every file and empties the store.
    void releaseActions();

    int getStudioVersionNumber() const { return _studioVersionNumber; }

    ActionManagerEx(const ActionManagerEx&) = delete;
    ActionManagerEx& operator=(const ActionManagerEx&) = delete;

private:
    ActionManagerEx() = default;
    ~ActionManagerEx() override;

    // The store's key of a file path.
    static std::string fileKey(const std::string& file);

    // Records what a read of these actions cost.
    void noteReadCost(const lark::Vector<ActionObject*>& actions, size_t widgetsVisited);

    std::unordered_map<std::string, lark::Vector<ActionObject*>> _actions;
    int _studioVersionNumber = 0;
    ReadCost _readCost;
};

}  // namespace larkstudio
