/*
 * Keeps the actions read from UI files in a map from file name to action list, and finds, plays
 * and stops them by name. Both readers build a local list, record its cost and then move it into
 * the map, so an entry is replaced as a whole once reading has ended. The JSON reader also sets
 * the editor version, which ActionNode asks this store for while it reads positions. Lookups go
 * through fileKey, so callers may pass a full path or a bare file name.
 */
#include "lark/studio/ActionManagerEx.h"

#include <cstring>
#include <utility>

#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "lark/studio/UiReadBudget.h"
#include "lark/ui/ActionTagIndex.h"
#include "lark/ui/Widget.h"

namespace larkstudio {

namespace {

// Holds the reference that came with new; destroyInstance gives it up.
ActionManagerEx* sharedActionStore = nullptr;

}  // namespace

ActionManagerEx* ActionManagerEx::getInstance() {
    if (sharedActionStore == nullptr) {
        sharedActionStore = new ActionManagerEx();
    }
    return sharedActionStore;
}

// The pointer is cleared before the actions are stopped and the store released, so the store being
// torn down can no longer be reached through getInstance.
void ActionManagerEx::destroyInstance() {
    if (sharedActionStore == nullptr) {
        return;
    }
    ActionManagerEx* store = sharedActionStore;
    sharedActionStore = nullptr;
    store->releaseActions();
    store->release();
}

// Covers a store released by some other way than destroyInstance: the shared pointer must not
// outlive it. A newer store's pointer is left alone.
ActionManagerEx::~ActionManagerEx() {
    if (sharedActionStore == this) {
        sharedActionStore = nullptr;
    }
}

// Files with one name in different folders share an entry: a/hud.json and b/hud.json both become
// hud.json, and the later load replaces the earlier.
std::string ActionManagerEx::fileKey(const std::string& file) {
    const size_t slash = file.rfind('/');
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

void ActionManagerEx::initWithDictionaryEx(const std::string& file, const rapidjson::Value& animation,
                                           lark::Ref* root, int version) {
    // Set before any action is read, because ActionNode's JSON reading compares it to decide
    // whether positions need a shift.
    _studioVersionNumber = version;
    // One index of the root's widgets for every node of the file: a search
    // of the tree for each node would cost nodes x widgets.
    lark::ui::ActionTagIndex widgets(dynamic_cast<lark::ui::Widget*>(root));
    lark::Vector<ActionObject*> actions;
    const rapidjson::Value& list = JsonValueHelper::getInstance()->getObject(animation, "actionlist");
    // Without an array the list stays empty, and the file still gets an entry, replacing an
    // earlier one.
    if (list.IsArray()) {
        for (const rapidjson::Value& element : list.GetArray()) {
            ActionObject* action = ActionObject::create();
            action->initWithJsonValue(element, widgets);
            actions.pushBack(action);
        }
    }
    noteReadCost(actions, widgets.getWidgetsVisited());
    _actions[fileKey(file)] = std::move(actions);
}

void ActionManagerEx::initWithBinary(const std::string& file, lark::Ref* root,
                                     const BinaryDataDocument* document, const BinaryDataNode* animation) {
    // For a caller with no read of its own under way: the budget is made from the document and
    // lasts for this call.
    UiReadBudget budget(document);
    initWithBinary(file, root, document, animation, budget);
}

void ActionManagerEx::initWithBinary(const std::string& file, lark::Ref* root,
                                     const BinaryDataDocument* document, const BinaryDataNode* animation,
                                     UiReadBudget& budget) {
    // One budget and one index of the root's widgets for the whole entry:
    // actions that share their children must not multiply the work, nor
    // nodes the searches of the tree.
    lark::ui::ActionTagIndex widgets(dynamic_cast<lark::ui::Widget*>(root));
    const BinaryDataNode* list = nullptr;
    forEachBinaryChild(document, animation, budget, [&](const BinaryDataNode& child) {
        // The null test makes the first "actionlist" win; later ones are passed over.
        if (list == nullptr && std::strcmp(child.getName(document), "actionlist") == 0) {
            list = &child;
        }
    });
    lark::Vector<ActionObject*> actions;
    forEachBinaryChild(document, list, budget, [&](const BinaryDataNode& element) {
        // The return leaves just this element's lambda, not the whole reader. The outcome for the
        // file is settled after the walk, by refused().
        if (!budget.takeAction(sizeof(ActionObject))) {
            return;
        }
        ActionObject* action = ActionObject::create();
        action->initWithBinary(document, &element, budget, widgets);
        actions.pushBack(action);
    });
    // Comes before the clear below, so the cost of a refused read still counts the nodes that were
    // made.
    noteReadCost(actions, widgets.getWidgetsVisited());
    if (budget.refused()) {
        // What was made before the refusal goes: the file has no actions.
        actions.clear();
    }
    _actions[fileKey(file)] = std::move(actions);
}

void ActionManagerEx::noteReadCost(const lark::Vector<ActionObject*>& actions, size_t widgetsVisited) {
    _readCost = ReadCost();
    for (const ActionObject* action : actions) {
        _readCost.actionNodes += action->getActionNodes().size();
    }
    _readCost.widgetsVisited = widgetsVisited;
}

// A walk in file order, so with duplicate names the later ones can't be reached by name. The store
// keeps its reference; a caller that holds the pointer past a reload or releaseActions must retain
// it.
ActionObject* ActionManagerEx::getActionByName(const std::string& file, const std::string& actionName) {
    const auto found = _actions.find(fileKey(file));
    if (found == _actions.end()) {
        return nullptr;
    }
    for (ActionObject* action : found->second) {
        if (action->getName() == actionName) {
            return action;
        }
    }
    return nullptr;
}

// The list is returned by value, so replacing the file's entry doesn't change it under a caller
// walking it.
lark::Vector<ActionObject*> ActionManagerEx::getActionsOfFile(const std::string& file) const {
    const auto found = _actions.find(fileKey(file));
    return found != _actions.end() ? found->second : lark::Vector<ActionObject*>();
}

ActionObject* ActionManagerEx::playActionByName(const std::string& file, const std::string& actionName) {
    ActionObject* action = getActionByName(file, actionName);
    if (action != nullptr) {
        action->play();
    }
    return action;
}

// When no action is found, completion is neither run nor kept; the null result is the caller's
// sign of that.
ActionObject* ActionManagerEx::playActionByName(const std::string& file, const std::string& actionName,
                                                lark::CallFunc* completion) {
    ActionObject* action = getActionByName(file, actionName);
    if (action != nullptr) {
        action->play(completion);
    }
    return action;
}

ActionObject* ActionManagerEx::stopActionByName(const std::string& file, const std::string& actionName) {
    ActionObject* action = getActionByName(file, actionName);
    if (action != nullptr) {
        action->stop();
    }
    return action;
}

void ActionManagerEx::releaseActions() {
    // Taken out of the store first: stopping runs no game code today, but
    // the store must not change under the walk if it ever does.
    std::unordered_map<std::string, lark::Vector<ActionObject*>> released;
    // The actions stay referenced by the local map until every one has been stopped, and are let
    // go when it leaves scope.
    released.swap(_actions);
    for (auto& entry : released) {
        for (ActionObject* action : entry.second) {
            action->stop();
        }
    }
}

}  // namespace larkstudio
