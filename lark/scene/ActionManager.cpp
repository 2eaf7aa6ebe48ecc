#include "lark/scene/ActionManager.h"

#include "lark/base/Log.h"
#include "lark/base/RefArray.h"
#include "lark/scene/Action.h"
#include "lark/scene/Node.h"

namespace lark {

namespace {
constexpr int64_t kActionsPerTargetCapacity = 4;
}  // namespace

struct ActionManager::Element {
    Element* prev = nullptr;
    Element* next = nullptr;
    RefArray* actions = nullptr;
    Node* target = nullptr;
    // Index of the action update() is stepping; removals at or below it
    // move it down so that the walk does not skip the action moving up.
    int64_t actionIndex = 0;
    Action* currentAction = nullptr;
    // The current action was removed during its own step; the manager holds
    // one extra reference to it until the step has returned.
    bool currentActionSalvaged = false;
    bool paused = false;
};

struct ActionManager::WalkCursor {
    Element* next;
    WalkCursor* outer;
};

ActionManager::ActionManager() = default;

ActionManager::~ActionManager() {
    removeAllActions();
}

ActionManager::Element* ActionManager::findElement(const Node* target) const {
    auto found = _targets.find(target);
    return found == _targets.end() ? nullptr : found->second;
}

void ActionManager::deleteElement(Element* element) {
    for (WalkCursor* walk = _walks; walk != nullptr; walk = walk->outer) {
        if (walk->next == element) {
            walk->next = element->next;
        }
    }
    if (element->prev != nullptr) {
        element->prev->next = element->next;
    } else {
        _head = element->next;
    }
    if (element->next != nullptr) {
        element->next->prev = element->prev;
    } else {
        _tail = element->prev;
    }
    _targets.erase(element->target);

    // The entry is gone from the table before anything is released: the
    // actions' and the node's destructors may call back into the manager.
    RefArray* actions = element->actions;
    Node* target = element->target;
    delete element;
    refArrayFree(actions);
    target->release();
}

// ---------------------------------------------------------------------------
// Adding

void ActionManager::addAction(Action* action, Node* target, bool paused) {
    if (action == nullptr || target == nullptr) {
        return;
    }
    // Filed under its original target while it runs: finding it there means
    // it is running, and a second run would step it twice per frame on one
    // remembered target.
    if (const Element* running = findElement(action->getOriginalTarget())) {
        if (refArrayContainsObject(running->actions, action)) {
            log("ActionManager::addAction: the action is already running; not added again");
            return;
        }
    }

    Element* element = findElement(target);
    if (element == nullptr) {
        RefArray* actions = refArrayCreate(kActionsPerTargetCapacity);
        if (actions == nullptr) {
            log("ActionManager::addAction: no memory for the actions of a new target");
            return;
        }
        element = new Element();
        element->actions = actions;
        element->target = target;
        element->paused = paused;
        target->retain();

        element->prev = _tail;
        if (_tail != nullptr) {
            _tail->next = element;
        } else {
            _head = element;
        }
        _tail = element;
        _targets.emplace(target, element);
    }

    const int64_t countBefore = element->actions->count;
    refArrayAppendObjectWithResize(element->actions, action);
    if (element->actions->count == countBefore) {
        log("ActionManager::addAction: the action could not be stored and does not run");
        return;
    }
    action->startWithTarget(target);
}

// ---------------------------------------------------------------------------
// Removing

void ActionManager::removeAllActions() {
    WalkCursor walk{_head, _walks};
    _walks = &walk;
    while (walk.next != nullptr) {
        Element* element = walk.next;
        walk.next = element->next;
        removeAllActionsFromTarget(element->target);
    }
    _walks = walk.outer;
}

void ActionManager::removeAllActionsFromTarget(Node* target) {
    Element* element = findElement(target);
    if (element == nullptr) {
        return;
    }
    if (element->currentAction != nullptr && !element->currentActionSalvaged &&
        refArrayContainsObject(element->actions, element->currentAction)) {
        element->currentAction->retain();
        element->currentActionSalvaged = true;
    }
    if (element == _currentTarget) {
        refArrayRemoveAll(element->actions);
        _currentTargetSalvaged = true;
    } else {
        deleteElement(element);
    }
}

void ActionManager::removeActionAtIndex(Element* element, int64_t index) {
    Action* action = static_cast<Action*>(element->actions->items[index]);
    if (action == element->currentAction && !element->currentActionSalvaged) {
        action->retain();
        element->currentActionSalvaged = true;
    }
    // Released last: its destructor may reach back into the manager, which
    // must by then be consistent again.
    refArrayRemoveAt(element->actions, index, false);
    if (element->actionIndex >= index) {
        --element->actionIndex;
    }
    if (element->actions->count == 0) {
        if (element == _currentTarget) {
            _currentTargetSalvaged = true;
        } else {
            deleteElement(element);
        }
    }
    action->release();
}

void ActionManager::removeAction(Action* action) {
    if (action == nullptr) {
        return;
    }
    Element* element = findElement(action->getOriginalTarget());
    if (element == nullptr) {
        return;
    }
    const int64_t index = refArrayGetIndexOfObject(element->actions, action);
    if (index >= 0) {
        removeActionAtIndex(element, index);
    }
}

template <typename Predicate>
void ActionManager::removeActionsOfTarget(Node* target, Predicate selects) {
    // The entry is looked up again after every removal: releasing an action
    // may run code that changes or deletes it.
    int64_t index = 0;
    for (Element* element = findElement(target); element != nullptr && index < element->actions->count;
         element = findElement(target)) {
        auto* action = static_cast<Action*>(element->actions->items[index]);
        if (action != nullptr && action->getOriginalTarget() == target && selects(action)) {
            removeActionAtIndex(element, index);
        } else {
            ++index;
        }
    }
}

void ActionManager::removeActionByTag(int32_t tag, Node* target) {
    if (target == nullptr) {
        return;
    }
    bool removed = false;
    removeActionsOfTarget(target, [tag, &removed](const Action* action) {
        if (removed || action->getTag() != tag) {
            return false;
        }
        removed = true;
        return true;
    });
}

void ActionManager::removeAllActionsByTag(int32_t tag, Node* target) {
    if (target == nullptr) {
        return;
    }
    removeActionsOfTarget(target, [tag](const Action* action) { return action->getTag() == tag; });
}

void ActionManager::removeActionsByFlags(uint32_t flags, Node* target) {
    if (flags == 0 || target == nullptr) {
        return;
    }
    removeActionsOfTarget(target,
                          [flags](const Action* action) { return (action->getFlags() & flags) != 0; });
}

// ---------------------------------------------------------------------------
// Queries

Action* ActionManager::getActionByTag(int32_t tag, const Node* target) const {
    const Element* element = findElement(target);
    if (element == nullptr) {
        return nullptr;
    }
    for (int64_t i = 0; i < element->actions->count; ++i) {
        auto* action = static_cast<Action*>(element->actions->items[i]);
        if (action->getTag() == tag) {
            return action;
        }
    }
    return nullptr;
}

int64_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    const Element* element = findElement(target);
    return element != nullptr ? element->actions->count : 0;
}

int64_t ActionManager::getNumberOfRunningActionsInTargetByTag(const Node* target, int32_t tag) const {
    const Element* element = findElement(target);
    if (element == nullptr) {
        return 0;
    }
    int64_t count = 0;
    for (int64_t i = 0; i < element->actions->count; ++i) {
        if (static_cast<Action*>(element->actions->items[i])->getTag() == tag) {
            ++count;
        }
    }
    return count;
}

// ---------------------------------------------------------------------------
// Pausing

void ActionManager::pauseTarget(Node* target) {
    if (Element* element = findElement(target)) {
        element->paused = true;
    }
}

void ActionManager::resumeTarget(Node* target) {
    if (Element* element = findElement(target)) {
        element->paused = false;
    }
}

Vector<Node*> ActionManager::pauseAllRunningActions() {
    Vector<Node*> paused;
    for (Element* element = _head; element != nullptr; element = element->next) {
        if (!element->paused) {
            element->paused = true;
            paused.pushBack(element->target);
        }
    }
    return paused;
}

void ActionManager::resumeTargets(const Vector<Node*>& targets) {
    for (Node* target : targets) {
        resumeTarget(target);
    }
}

// ---------------------------------------------------------------------------
// Stepping

void ActionManager::update(float dt) {
    if (_updating) {
        log("ActionManager::update: called from inside its own update; refused");
        return;
    }
    _updating = true;
    WalkCursor walk{_head, _walks};
    _walks = &walk;
    while (walk.next != nullptr) {
        Element* element = walk.next;
        _currentTarget = element;
        _currentTargetSalvaged = false;

        if (!element->paused) {
            // The count is read on every turn: actions added to this target
            // by a step run in the same frame.
            for (element->actionIndex = 0; element->actionIndex < element->actions->count;
                 ++element->actionIndex) {
                auto* action = static_cast<Action*>(element->actions->items[element->actionIndex]);
                element->currentAction = action;
                if (action == nullptr) {
                    continue;
                }
                element->currentActionSalvaged = false;

                action->step(dt);

                if (!element->currentActionSalvaged && action->isDone()) {
                    action->stop();
                    // stop() may itself have removed the action.
                    if (!element->currentActionSalvaged) {
                        // Removals around it keep the index on it; the scan
                        // is only a fallback.
                        int64_t index = element->actionIndex;
                        if (index < 0 || index >= element->actions->count ||
                            element->actions->items[index] != action) {
                            index = refArrayGetIndexOfObject(element->actions, action);
                        }
                        if (index >= 0) {
                            removeActionAtIndex(element, index);
                        }
                    }
                }
                element->currentAction = nullptr;
                if (element->currentActionSalvaged) {
                    element->currentActionSalvaged = false;
                    action->release();
                }
            }
            element->currentAction = nullptr;
        }

        // Read before this entry goes; deleting it may delete others too
        // (a dying node's destructor can stop its children's actions), and
        // every deletion moves the cursor past what it deletes.
        walk.next = element->next;
        _currentTarget = nullptr;
        if (_currentTargetSalvaged && element->actions->count == 0) {
            deleteElement(element);
        } else if (element->target->getReferenceCount() == 1) {
            // Nothing but this entry holds the node any more.
            deleteElement(element);
        }
    }
    _walks = walk.outer;
    _currentTarget = nullptr;
    _updating = false;
}

}  // namespace lark
