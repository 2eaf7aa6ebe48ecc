// Runs the actions of every target, once per frame.
//
// The director creates one action manager and registers its update with
// the scheduler before every other per-frame update, so actions step ahead
// of the frame's game logic. Nodes add, pause, resume and drop their
// actions through it.
//
// Actions are grouped by target in one entry per node, kept in the order
// the entries were made; each entry retains its node and each of its
// actions. An action may remove itself, other actions or every action of
// its own or another target while it is being stepped: the action and the
// entry being stepped are kept ("salvaged") until the step returns. A node
// held by nothing but its entry has its actions stepped once more (unless
// paused) and is then released with them, so actions never keep a node
// alive beyond one frame. Main thread only.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "lark/base/Ref.h"
#include "lark/base/Vector.h"

namespace lark {

class Action;
class Node;
struct RefArray;

class ActionManager : public Ref {
public:
    ActionManager();
    ~ActionManager() override;

    // Starts the action on the target and runs it from the next update (or
    // from this one, when called during an update). A target that already
    // has actions keeps its paused state whatever paused says. Null
    // arguments do nothing; an action that is already running is refused
    // with a log line.
    void addAction(Action* action, Node* target, bool paused);

    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    // Found under the action's original target.
    void removeAction(Action* action);
    // The first action of the target with this tag.
    void removeActionByTag(int32_t tag, Node* target);
    void removeAllActionsByTag(int32_t tag, Node* target);
    // Every action of the target sharing a bit with flags; 0 does nothing.
    void removeActionsByFlags(uint32_t flags, Node* target);

    // The first action of the target with this tag, or null.
    Action* getActionByTag(int32_t tag, const Node* target) const;
    int64_t getNumberOfRunningActionsInTarget(const Node* target) const;
    int64_t getNumberOfRunningActionsInTargetByTag(const Node* target, int32_t tag) const;

    // Nothing for a target without actions.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    // Pauses every target not paused yet and returns those targets.
    Vector<Node*> pauseAllRunningActions();
    void resumeTargets(const Vector<Node*>& targets);

    // Steps every action of every target that is not paused by dt seconds
    // and drops the actions that are done. Called again from inside a step
    // (a call-function action), it refuses with a log line: the entry and
    // the action being stepped are the outer walk's.
    void update(float dt);

    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

private:
    struct Element;
    struct WalkCursor;

    Element* findElement(const Node* target) const;
    // Removes the action at the index of the element; the element is
    // deleted when this empties it outside its own update.
    void removeActionAtIndex(Element* element, int64_t index);
    // Removes every action of the target that the predicate selects.
    template <typename Predicate>
    void removeActionsOfTarget(Node* target, Predicate selects);
    void deleteElement(Element* element);

    // Entries in order of creation, found by target.
    std::unordered_map<const Node*, Element*> _targets;
    Element* _head = nullptr;
    Element* _tail = nullptr;

    Element* _currentTarget = nullptr;
    bool _currentTargetSalvaged = false;
    bool _updating = false;
    // The walks over the entries in progress (update, removeAllActions,
    // nested inside each other by actions): deleting an entry moves any of
    // them that was about to visit it on to its successor.
    WalkCursor* _walks = nullptr;
};

}  // namespace lark
