// The registry of event listeners and the one road by which events reach
// them.
//
// Order of a walk: listeners with a negative fixed priority (lowest first),
// then listeners bound to nodes from the topmost drawn node down, then
// listeners with a positive fixed priority. The order is sorted lazily:
// only listener ids marked dirty are re-sorted, and only when one of their
// events is dispatched. Touch and mouse events reach node listeners once per
// visible camera that sees the node.
//
// Callbacks may add, remove, pause and resume listeners and dispatch other
// events: while any dispatch is in progress, additions and removals are
// recorded and applied when the outermost dispatch finishes. Nodes, events
// and touches are never retained; listeners are retained while filed or
// pending. Main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "lark/base/EventListener.h"
#include "lark/base/Ref.h"

namespace lark {

class Camera;
class Event;
class EventCustom;
class EventListenerCustom;
class EventTouch;
class Node;

class EventDispatcher : public Ref {
public:
    // Starts disabled; the director enables it once a GL view is installed.
    EventDispatcher();
    ~EventDispatcher() override;

    // Orders the listener by its node. The listener stays paused until the
    // node is running (or resumes its listeners).
    void addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node);
    // priority must not be 0 (that value marks node-ordered listeners).
    void addEventListenerWithFixedPriority(EventListener* listener, int32_t fixedPriority);
    // A custom listener at fixed priority 1. Returned even when refused (an
    // empty callback), then unregistered.
    EventListenerCustom* addCustomEventListener(const std::string& eventName,
                                                const std::function<void(EventCustom*)>& callback);

    void removeEventListener(EventListener* listener);
    // Only the touch, keyboard, mouse and acceleration kinds have one id to
    // remove; other kinds remove nothing.
    void removeEventListenersForType(EventListener::Type listenerType);
    void removeEventListenersForTarget(Node* target, bool recursive = false);
    void removeCustomEventListeners(const std::string& customEventName);
    // Leaves the engine's internal custom ids ("event_come_to_foreground",
    // "event_come_to_background", "event_renderer_recreated") in place.
    void removeAllEventListeners();

    void pauseEventListenersForTarget(Node* target, bool recursive = false);
    void resumeEventListenersForTarget(Node* target, bool recursive = false);

    // Only for listeners filed with a fixed priority.
    void setPriority(EventListener* listener, int32_t fixedPriority);

    void setEnabled(bool isEnabled) { _isEnabled = isEnabled; }
    bool isEnabled() const { return _isEnabled; }

    // True while the registry has an entry for the id (which may outlive its
    // last listener until the dispatch in progress finishes).
    bool hasEventListener(const EventListener::ListenerID& listenerID) const;

    void dispatchEvent(Event* event);
    void dispatchCustomEvent(const std::string& eventName, void* optionalUserData = nullptr);

    // Marks the node and, recursively, its children for re-sorting; nodes
    // call it when their local or global Z order changes.
    void setDirtyForNode(Node* node);

    // The registry entry of one listener id.
    class ListenerLists {
    public:
        ListenerLists();
        ~ListenerLists();

        bool empty() const;
        void push_back(EventListener* listener);
        void clearSceneGraphListeners();
        void clearFixedListeners();

        std::vector<EventListener*>* getFixedPriorityListeners() const { return _fixedListeners.get(); }
        std::vector<EventListener*>* getSceneGraphPriorityListeners() const {
            return _sceneGraphListeners.get();
        }
        int32_t getGt0Index() const { return _gt0Index; }
        void setGt0Index(int32_t index) { _gt0Index = index; }

    private:
        std::unique_ptr<std::vector<EventListener*>> _fixedListeners;
        std::unique_ptr<std::vector<EventListener*>> _sceneGraphListeners;
        // Number of leading fixed-priority listeners below 0, after sorting.
        int32_t _gt0Index;
    };

private:
    void setPausedForTarget(Node* target, bool paused, bool recursive);

    enum DirtyFlag : uint32_t {
        NONE = 0,
        FIXED_PRIORITY = 1u << 0,
        SCENE_GRAPH_PRIORITY = 1u << 1,
        ALL = FIXED_PRIORITY | SCENE_GRAPH_PRIORITY,
    };

    void addEventListener(EventListener* listener);
    void forceAddEventListener(EventListener* listener);
    bool refuseListener(const char* operation, EventListener* listener);
    // Marks the listener unregistered and drops what it claims to follow.
    static void unregister(EventListener* listener);

    const std::string& listenerIdOfEvent(Event* event) const;
    ListenerLists* findListeners(const EventListener::ListenerID& listenerID) const;

    void setDirty(const EventListener::ListenerID& listenerID, uint32_t flag);
    void updateDirtyFlagForSceneGraph();
    void sortEventListeners(const EventListener::ListenerID& listenerID);
    void sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID, Node* rootNode);
    void sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID);
    void visitTarget(Node* node, bool isRootNode);

    // onEvent(EventListener*) answers true when the walk must stop. Touch and
    // mouse events walk the scene-graph listeners once per camera.
    template <typename Call>
    void dispatchToListeners(ListenerLists* listeners, const Call& onEvent, bool byCamera);
    void dispatchTouchEvent(EventTouch* event);
    void updateListeners(Event* event);
    void cleanUnregistered(const EventListener::ListenerID& listenerID,
                           std::vector<EventListener*>& released);

    void associateNodeAndEventListener(Node* node, EventListener* listener);
    void dissociateNodeAndEventListener(Node* node, EventListener* listener);
    void removeEventListenersForListenerID(const EventListener::ListenerID& listenerID);
    bool removeStaleFiling(EventListener* listener);

    std::unordered_map<EventListener::ListenerID, std::unique_ptr<ListenerLists>> _listenerMap;
    std::unordered_map<EventListener::ListenerID, uint32_t> _priorityDirtyFlagMap;
    std::unordered_map<Node*, std::unique_ptr<std::vector<EventListener*>>> _nodeListenersMap;
    std::unordered_map<Node*, int32_t> _nodePriorityMap;
    std::unordered_map<float, std::vector<Node*>> _globalZOrderNodeMap;
    std::vector<EventListener*> _toAddedListeners;
    std::vector<EventListener*> _toRemovedListeners;
    // Buffers lent to the per-camera walk so that a dispatch allocates
    // nothing; a nested walk finds them taken and uses its own.
    std::vector<EventListener*> _eligibleSpare;
    std::vector<Camera*> _camerasSpare;
    std::set<Node*> _dirtyNodes;
    int32_t _inDispatch;
    bool _isEnabled;
    int32_t _nodePriorityIndex;
    std::set<std::string> _internalCustomListenerIDs;
};

}  // namespace lark
