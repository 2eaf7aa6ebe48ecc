/*
 * Keeps a registry of event listeners and hands incoming events to the eligible ones in priority
 * order: negative fixed priorities, then scene-graph listeners from the topmost node down, then
 * positive fixed priorities. Listeners are filed by id in two lists, and a changed list is only
 * flagged, to be sorted when an event of that id is dispatched. While a dispatch runs, additions
 * are queued and removals only marked, so the lists keep their length; the outermost dispatch
 * applies the changes at its end. The registry holds one reference to a listener from its addition
 * until its removal takes effect.
 */
#include "lark/scene/EventDispatcher.h"

#include <algorithm>
#include <cmath>

#include "lark/base/Event.h"
#include "lark/base/EventCustom.h"
#include "lark/base/EventListenerAcceleration.h"
#include "lark/base/EventListenerCustom.h"
#include "lark/base/EventListenerFocus.h"
#include "lark/base/EventListenerKeyboard.h"
#include "lark/base/EventListenerMouse.h"
#include "lark/base/EventListenerTouch.h"
#include "lark/base/EventTouch.h"
#include "lark/base/Log.h"
#include "lark/base/Touch.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "lark/scene/Scene.h"

namespace lark {

namespace {

// Game-controller events are filed under this id; no listener kind uses it.
const std::string kControllerListenerID = "__lk_controller";
// Touch events have no single id: they use both touch ids.
const std::string kNoListenerID;

constexpr std::size_t kListenerListCapacity = 100;
constexpr std::size_t kPendingListCapacity = 50;

// The plain walks ask this right before a call, because a listener removed by an earlier callback
// is still in its list; the registered flag is what keeps it from being called.
bool isEligible(const EventListener* listener) {
    return listener->isEnabled() && !listener->isPaused() && listener->isRegistered();
}

// The listener kind that understands an event of the given type. A custom
// listener may carry any name, including an engine id, so the walk checks
// the kind before handing a listener an event it would misread.
EventListener::Type listenerTypeForEvent(Event::Type type) {
    switch (type) {
        case Event::Type::KEYBOARD:
            return EventListener::Type::KEYBOARD;
        case Event::Type::ACCELERATION:
            return EventListener::Type::ACCELERATION;
        case Event::Type::MOUSE:
            return EventListener::Type::MOUSE;
        case Event::Type::FOCUS:
            return EventListener::Type::FOCUS;
        case Event::Type::CUSTOM:
            return EventListener::Type::CUSTOM;
        default:
            return EventListener::Type::UNKNOWN;
    }
}

// Ascending, with every NaN after every number so that the sort stays a
// strict weak ordering whatever Z orders the nodes carry.
bool globalZLess(float a, float b) {
    // (NaN, 1) gives false, (1, NaN) gives true, and two NaNs count as equal. With a plain < a NaN
    // would seem equal to any number, which breaks the ordering std::sort requires.
    if (std::isnan(a)) {
        return false;
    }
    return std::isnan(b) || a < b;
}

}  // namespace

// --- ListenerLists ---------------------------------------------------------

EventDispatcher::ListenerLists::ListenerLists() : _gt0Index(0) {}

// The vectors hold bare pointers, so destroying the lists releases no listener. Whoever drops them
// must have collected the references to give back.
EventDispatcher::ListenerLists::~ListenerLists() = default;

bool EventDispatcher::ListenerLists::empty() const {
    return (_sceneGraphListeners == nullptr || _sceneGraphListeners->empty()) &&
           (_fixedListeners == nullptr || _fixedListeners->empty());
}

void EventDispatcher::ListenerLists::push_back(EventListener* listener) {
    // Priority 0 stands for a scene-graph listener, so the priority must be set before filing. The
    // listener goes to the end whatever its priority and the index of the negative ones is not
    // adjusted; forceAddEventListener flags the list for the sort that puts both right.
    std::unique_ptr<std::vector<EventListener*>>& list =
        listener->getFixedPriority() == 0 ? _sceneGraphListeners : _fixedListeners;
    if (list == nullptr) {
        list.reset(new std::vector<EventListener*>());
        list->reserve(kListenerListCapacity);
    }
    list->push_back(listener);
}

void EventDispatcher::ListenerLists::clearSceneGraphListeners() {
    _sceneGraphListeners.reset();
}

void EventDispatcher::ListenerLists::clearFixedListeners() {
    _fixedListeners.reset();
    // The index counts entries of the list just dropped. A stale value would make the first
    // entries of the next list run before the scene graph.
    _gt0Index = 0;
}

// --- Construction ------------------------------------------------------------

EventDispatcher::EventDispatcher() : _inDispatch(0), _isEnabled(false), _nodePriorityIndex(0) {
    _toAddedListeners.reserve(kPendingListCapacity);
    _toRemovedListeners.reserve(kPendingListCapacity);
    // removeAllEventListeners leaves the listeners filed under these three ids in place; only
    // removing them by id, one by one or through their node takes them out.
    _internalCustomListenerIDs.insert("event_come_to_foreground");
    _internalCustomListenerIDs.insert("event_come_to_background");
    _internalCustomListenerIDs.insert("event_renderer_recreated");
}

EventDispatcher::~EventDispatcher() {
    // Forget the internal ids first so that their listeners go too.
    _internalCustomListenerIDs.clear();
    removeAllEventListeners();
}

// --- Adding ------------------------------------------------------------------

bool EventDispatcher::refuseListener(const char* operation, EventListener* listener) {
    if (listener == nullptr) {
        log("EventDispatcher::%s: listener is null", operation);
        return true;
    }
    // The flag decides, not a search of the lists. A listener removed during a dispatch has lost
    // the flag while its list entry remains, so it can be added again at once; removeStaleFiling
    // then deals with the old entry.
    if (listener->_isRegistered) {
        log("EventDispatcher::%s: listener is already registered", operation);
        return true;
    }
    return false;
}

void EventDispatcher::addEventListenerWithSceneGraphPriority(EventListener* listener, Node* node) {
    if (refuseListener("addEventListenerWithSceneGraphPriority", listener)) {
        return;
    }
    if (node == nullptr) {
        log("EventDispatcher::addEventListenerWithSceneGraphPriority: node is null");
        return;
    }
    if (!listener->checkAvailable()) {
        return;
    }
    // Set before addEventListener, which may only queue the listener: pausing or removing the
    // listeners of a node finds the queued ones by this field. The paused flag is not touched
    // here; forceAddEventListener clears it when the node is running.
    listener->_node = node;
    listener->_fixedPriority = 0;
    listener->_isRegistered = true;
    addEventListener(listener);
}

void EventDispatcher::addEventListenerWithFixedPriority(EventListener* listener, int32_t fixedPriority) {
    if (refuseListener("addEventListenerWithFixedPriority", listener)) {
        return;
    }
    // push_back tells the two lists apart by this value, so a fixed listener with 0 would be filed
    // as a scene-graph listener without a node.
    if (fixedPriority == 0) {
        log("EventDispatcher::addEventListenerWithFixedPriority: fixed priority 0 is reserved for scene "
            "graph "
            "listeners");
        return;
    }
    if (!listener->checkAvailable()) {
        return;
    }
    listener->_node = nullptr;
    listener->_fixedPriority = fixedPriority;
    listener->_isRegistered = true;
    // No node will ever resume a fixed listener, so a paused state left from an earlier
    // registration has to be cleared here.
    listener->_paused = false;
    addEventListener(listener);
}

EventListenerCustom* EventDispatcher::addCustomEventListener(
    const std::string& eventName, const std::function<void(EventCustom*)>& callback) {
    EventListenerCustom* listener = EventListenerCustom::create(eventName, callback);
    if (listener != nullptr) {
        addEventListenerWithFixedPriority(listener, 1);
    }
    return listener;
}

void EventDispatcher::addEventListener(EventListener* listener) {
    // The registry's one reference for this addition, taken whether the listener is filed now or
    // queued. A removal has to give it back exactly once.
    listener->retain();
    // Filing it now would lengthen a list that a walk may be going through, and the new listener
    // could receive the event already being delivered.
    if (_inDispatch > 0) {
        _toAddedListeners.push_back(listener);
    } else {
        forceAddEventListener(listener);
    }
}

void EventDispatcher::forceAddEventListener(EventListener* listener) {
    const EventListener::ListenerID& listenerID = listener->_listenerID;
    auto found = _listenerMap.find(listenerID);
    if (found == _listenerMap.end()) {
        found = _listenerMap.emplace(listenerID, std::unique_ptr<ListenerLists>(new ListenerLists())).first;
    }
    found->second->push_back(listener);

    if (listener->_fixedPriority != 0) {
        setDirty(listenerID, FIXED_PRIORITY);
        return;
    }
    setDirty(listenerID, SCENE_GRAPH_PRIORITY);
    Node* node = listener->_node;
    associateNodeAndEventListener(node, listener);
    // A running node gets the listener active at once; otherwise the paused flag stays as it was.
    // This must follow the association, because resuming finds the listener through
    // _nodeListenersMap, and setDirtyForNode marks only nodes present there.
    if (node->isRunning()) {
        resumeEventListenersForTarget(node);
    }
}

// --- Removing ----------------------------------------------------------------

void EventDispatcher::unregister(EventListener* listener) {
    // isEligible, the touch callbacks and cleanUnregistered read this flag, so clearing it stops
    // further calls at once even when the list entry stays until the dispatch ends.
    listener->_isRegistered = false;
    // A removed listener is never called again, and the touches it claimed
    // may be freed by the GL view before the listener is added back: forget
    // them so that no stale pointer can match a later finger.
    if (listener->_type == EventListener::Type::TOUCH_ONE_BY_ONE) {
        static_cast<EventListenerTouchOneByOne*>(listener)->_claimedTouches.clear();
    }
}

void EventDispatcher::removeEventListener(EventListener* listener) {
    if (listener == nullptr) {
        return;
    }
    if (std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener) !=
        _toRemovedListeners.end()) {
        // Already on its way out of the registry; it may have been added
        // again since, which this removal undoes.
        auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
        if (pending != _toAddedListeners.end()) {
            unregister(listener);
            _toAddedListeners.erase(pending);
            // Gives back the reference taken by the second addition. The first one stays with the
            // old list entry until updateListeners erases it.
            listener->release();
        }
        return;
    }

    bool isFound = false;
    // A listener is only ever filed under its own id.
    const EventListener::ListenerID listenerID = listener->_listenerID;
    auto entry = _listenerMap.find(listenerID);
    if (entry != _listenerMap.end()) {
        ListenerLists* lists = entry->second.get();
        // Takes the listener out of one of the two lists and answers whether it was there. Outside
        // a dispatch the entry is erased; during one it is only marked and queued, so that the
        // indices of running walks stay right.
        auto takeOut = [&](std::vector<EventListener*>* listeners, bool isFixed) {
            if (listeners == nullptr) {
                return false;
            }
            auto found = std::find(listeners->begin(), listeners->end(), listener);
            if (found == listeners->end()) {
                return false;
            }
            // Counting registry references from 1: outside a dispatch this makes 2, the release
            // after the erase 1, and the release under isFound 0. During a dispatch only this
            // retain and the isFound release take place, so the list entry keeps its reference
            // until updateListeners gives it up.
            listener->retain();
            unregister(listener);
            // The node may be destroyed before a queued removal is applied, so the pointer is
            // dropped now. The camera walk skips a listener whose node is null.
            if (listener->_node != nullptr) {
                dissociateNodeAndEventListener(listener->_node, listener);
                listener->_node = nullptr;
            }
            if (_inDispatch == 0) {
                // With priorities -2, -1, 5 the index is 2. Removing -1 leaves -2, 5 and must
                // lower the index to 1, or the walk would call 5 before the scene-graph listeners.
                if (isFixed && found - listeners->begin() < lists->getGt0Index()) {
                    lists->setGt0Index(lists->getGt0Index() - 1);
                }
                listeners->erase(found);
                listener->release();
            } else {
                _toRemovedListeners.push_back(listener);
            }
            return true;
        };
        if (takeOut(lists->getSceneGraphPriorityListeners(), false)) {
            isFound = true;
            setDirty(listenerID, SCENE_GRAPH_PRIORITY);
        } else if (takeOut(lists->getFixedPriorityListeners(), true)) {
            isFound = true;
            setDirty(listenerID, FIXED_PRIORITY);
        }
        if (lists->empty()) {
            _priorityDirtyFlagMap.erase(listenerID);
            _listenerMap.erase(entry);
        }
    }

    if (isFound) {
        listener->release();
        return;
    }
    // Not filed yet: the listener was added during a dispatch and only waits in the queue, whose
    // entry holds the registry's reference.
    auto pending = std::find(_toAddedListeners.begin(), _toAddedListeners.end(), listener);
    if (pending != _toAddedListeners.end()) {
        unregister(listener);
        _toAddedListeners.erase(pending);
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForListenerID(const EventListener::ListenerID& listenerID) {
    std::vector<EventListener*> released;

    auto entry = _listenerMap.find(listenerID);
    if (entry != _listenerMap.end()) {
        // Outside a dispatch the entry leaves the registry before anything is
        // released, so destructors that call back in see a consistent state.
        std::unique_ptr<ListenerLists> detached;
        ListenerLists* lists = entry->second.get();
        if (_inDispatch == 0) {
            detached = std::move(entry->second);
            _listenerMap.erase(entry);
        }
        auto takeOut = [&](std::vector<EventListener*>* listeners) {
            if (listeners == nullptr) {
                return;
            }
            for (EventListener* listener : *listeners) {
                unregister(listener);
                if (listener->_node != nullptr) {
                    dissociateNodeAndEventListener(listener->_node, listener);
                    listener->_node = nullptr;
                }
                // During a dispatch nothing filed is released: the entries stay in the lists,
                // skipped as unregistered, until cleanUnregistered handles this id. Unlike
                // removeEventListener, this does not put them into _toRemovedListeners.
                if (detached != nullptr) {
                    released.push_back(listener);
                }
            }
        };
        takeOut(lists->getSceneGraphPriorityListeners());
        takeOut(lists->getFixedPriorityListeners());
        _priorityDirtyFlagMap.erase(listenerID);
    }

    // Additions queued under the same id are cancelled as well, or the id would come back to life
    // when the dispatch ends.
    for (auto pending = _toAddedListeners.begin(); pending != _toAddedListeners.end();) {
        if ((*pending)->_listenerID == listenerID) {
            unregister(*pending);
            released.push_back(*pending);
            pending = _toAddedListeners.erase(pending);
        } else {
            ++pending;
        }
    }

    for (EventListener* listener : released) {
        listener->release();
    }
}

void EventDispatcher::removeEventListenersForType(EventListener::Type listenerType) {
    // Kinds with one fixed id map straight to it. CUSTOM has no case because the id of a custom
    // listener is its event name; removeCustomEventListeners takes that name.
    switch (listenerType) {
        case EventListener::Type::TOUCH_ONE_BY_ONE:
            removeEventListenersForListenerID(EventListenerTouchOneByOne::LISTENER_ID);
            break;
        case EventListener::Type::TOUCH_ALL_AT_ONCE:
            removeEventListenersForListenerID(EventListenerTouchAllAtOnce::LISTENER_ID);
            break;
        case EventListener::Type::KEYBOARD:
            removeEventListenersForListenerID(EventListenerKeyboard::LISTENER_ID);
            break;
        case EventListener::Type::MOUSE:
            removeEventListenersForListenerID(EventListenerMouse::LISTENER_ID);
            break;
        case EventListener::Type::ACCELERATION:
            removeEventListenersForListenerID(EventListenerAcceleration::LISTENER_ID);
            break;
        default:
            break;
    }
}

void EventDispatcher::removeCustomEventListeners(const std::string& customEventName) {
    removeEventListenersForListenerID(customEventName);
}

void EventDispatcher::removeAllEventListeners() {
    // Collected first, because a removal may erase its entry from _listenerMap and so break an
    // iteration over it.
    std::vector<EventListener::ListenerID> ids;
    ids.reserve(_listenerMap.size());
    for (const auto& entry : _listenerMap) {
        if (_internalCustomListenerIDs.count(entry.first) == 0) {
            ids.push_back(entry.first);
        }
    }
    // Listeners waiting to be filed belong to "every listener" too.
    for (EventListener* pending : _toAddedListeners) {
        if (_internalCustomListenerIDs.count(pending->_listenerID) == 0 &&
            std::find(ids.begin(), ids.end(), pending->_listenerID) == ids.end()) {
            ids.push_back(pending->_listenerID);
        }
    }
    for (const auto& listenerID : ids) {
        removeEventListenersForListenerID(listenerID);
    }
}

// --- Node bookkeeping ----------------------------------------------------------

void EventDispatcher::associateNodeAndEventListener(Node* node, EventListener* listener) {
    std::unique_ptr<std::vector<EventListener*>>& listeners = _nodeListenersMap[node];
    if (listeners == nullptr) {
        listeners.reset(new std::vector<EventListener*>());
    }
    listeners->push_back(listener);
}

void EventDispatcher::dissociateNodeAndEventListener(Node* node, EventListener* listener) {
    auto found = _nodeListenersMap.find(node);
    if (found == _nodeListenersMap.end()) {
        return;
    }
    std::vector<EventListener*>& listeners = *found->second;
    auto position = std::find(listeners.begin(), listeners.end(), listener);
    if (position != listeners.end()) {
        listeners.erase(position);
    }
    // The entry goes with its last listener, because mere presence in this map tells visitTarget
    // and setDirtyForNode that a node has listeners to rank.
    if (listeners.empty()) {
        _nodeListenersMap.erase(found);
    }
}

void EventDispatcher::pauseEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, true, recursive);
}

void EventDispatcher::resumeEventListenersForTarget(Node* target, bool recursive) {
    setPausedForTarget(target, false, recursive);
}

void EventDispatcher::setPausedForTarget(Node* target, bool paused, bool recursive) {
    if (target == nullptr) {
        return;
    }
    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        for (EventListener* listener : *found->second) {
            listener->_paused = paused;
        }
    }
    // Queued listeners are not in _nodeListenersMap until they are filed, so their flag is set
    // here, or they would be filed with an outdated state.
    for (EventListener* listener : _toAddedListeners) {
        if (listener->_node == target) {
            listener->_paused = paused;
        }
    }
    if (!paused) {
        // A resumed node may have moved while paused: re-sort its listeners.
        setDirtyForNode(target);
    }
    if (recursive) {
        for (Node* child : target->getChildren()) {
            if (child != nullptr) {
                setPausedForTarget(child, paused, true);
            }
        }
    }
}

void EventDispatcher::setDirtyForNode(Node* node) {
    if (node == nullptr) {
        return;
    }
    // Only nodes with listeners are remembered, but the walk goes on below the others too, since a
    // change to this node can alter the rank of everything under it. The set is turned into flags
    // per listener id at the next dispatch.
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        _dirtyNodes.insert(node);
    }
    for (Node* child : node->getChildren()) {
        if (child != nullptr) {
            setDirtyForNode(child);
        }
    }
}

void EventDispatcher::removeEventListenersForTarget(Node* target, bool recursive) {
    if (target == nullptr) {
        return;
    }
    // Both containers are keyed by the bare pointer. An entry left behind could be taken for that
    // of a later node at the same address.
    _nodePriorityMap.erase(target);
    _dirtyNodes.erase(target);

    auto found = _nodeListenersMap.find(target);
    if (found != _nodeListenersMap.end()) {
        // A copy, because removeEventListener takes the listener out of this same vector through
        // dissociateNodeAndEventListener, and the vector is deleted with its last entry.
        const std::vector<EventListener*> listeners = *found->second;
        for (EventListener* listener : listeners) {
            removeEventListener(listener);
        }
    }

    // The references of additions still queued for this node are released only after the loop,
    // since a destructor that calls back may change the queue being walked.
    std::vector<EventListener*> released;
    for (auto pending = _toAddedListeners.begin(); pending != _toAddedListeners.end();) {
        EventListener* listener = *pending;
        if (listener->_node == target) {
            listener->_node = nullptr;
            unregister(listener);
            released.push_back(listener);
            pending = _toAddedListeners.erase(pending);
        } else {
            ++pending;
        }
    }
    for (EventListener* listener : released) {
        listener->release();
    }

    if (recursive) {
        for (Node* child : target->getChildren()) {
            if (child != nullptr) {
                removeEventListenersForTarget(child, true);
            }
        }
    }
}

// --- Priorities and sorting ------------------------------------------------------

void EventDispatcher::setPriority(EventListener* listener, int32_t fixedPriority) {
    if (listener == nullptr) {
        return;
    }
    ListenerLists* lists = findListeners(listener->_listenerID);
    // Only a listener already in the fixed list can change priority. Scene-graph listeners, whose
    // order comes from their node, and queued additions are left as they are.
    if (lists == nullptr || lists->getFixedPriorityListeners() == nullptr) {
        return;
    }
    std::vector<EventListener*>& fixed = *lists->getFixedPriorityListeners();
    if (std::find(fixed.begin(), fixed.end(), listener) == fixed.end()) {
        return;
    }
    if (listener->_fixedPriority != fixedPriority) {
        listener->_fixedPriority = fixedPriority;
        // The list keeps its old order, and its count of negative priorities the old value, until
        // a dispatch of this id sorts it.
        setDirty(listener->_listenerID, FIXED_PRIORITY);
    }
}

void EventDispatcher::setDirty(const EventListener::ListenerID& listenerID, uint32_t flag) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end()) {
        _priorityDirtyFlagMap.emplace(listenerID, flag);
    } else {
        found->second |= flag;
    }
}

void EventDispatcher::updateDirtyFlagForSceneGraph() {
    if (_dirtyNodes.empty()) {
        return;
    }
    // Turns changed nodes into dirty listener ids: a node with a keyboard and a mouse listener
    // flags both ids, and either list is sorted only when an event of its kind arrives.
    for (Node* node : _dirtyNodes) {
        auto found = _nodeListenersMap.find(node);
        if (found == _nodeListenersMap.end()) {
            continue;
        }
        for (EventListener* listener : *found->second) {
            setDirty(listener->_listenerID, SCENE_GRAPH_PRIORITY);
        }
    }
    _dirtyNodes.clear();
}

void EventDispatcher::sortEventListeners(const EventListener::ListenerID& listenerID) {
    auto found = _priorityDirtyFlagMap.find(listenerID);
    if (found == _priorityDirtyFlagMap.end() || found->second == NONE) {
        return;
    }
    const uint32_t dirtyFlag = found->second;
    found->second = NONE;

    if ((dirtyFlag & FIXED_PRIORITY) != 0) {
        sortEventListenersOfFixedPriority(listenerID);
    }
    if ((dirtyFlag & SCENE_GRAPH_PRIORITY) != 0) {
        Scene* runningScene = Director::getInstance()->getRunningScene();
        if (runningScene == nullptr) {
            // Sorted on a dispatch after a scene runs.
            _priorityDirtyFlagMap[listenerID] = SCENE_GRAPH_PRIORITY;
            return;
        }
        sortEventListenersOfSceneGraphPriority(listenerID, runningScene);
    }
}

void EventDispatcher::sortEventListenersOfFixedPriority(const EventListener::ListenerID& listenerID) {
    ListenerLists* lists = findListeners(listenerID);
    if (lists == nullptr || lists->getFixedPriorityListeners() == nullptr) {
        return;
    }
    std::vector<EventListener*>& fixed = *lists->getFixedPriorityListeners();
    // std::sort is not stable, so listeners of equal priority have no guaranteed order among
    // themselves.
    std::sort(fixed.begin(), fixed.end(), [](const EventListener* a, const EventListener* b) {
        return a->_fixedPriority < b->_fixedPriority;
    });
    // The index is the number of negative priorities at the front: -5, -1, 2, 7 gives 2.
    // dispatchToListeners calls the first two before the scene graph and goes on with index 2
    // after it.
    int32_t negativeCount = 0;
    for (const EventListener* listener : fixed) {
        if (listener->_fixedPriority >= 0) {
            break;
        }
        ++negativeCount;
    }
    lists->setGt0Index(negativeCount);
}

void EventDispatcher::sortEventListenersOfSceneGraphPriority(const EventListener::ListenerID& listenerID,
                                                             Node* rootNode) {
    ListenerLists* lists = findListeners(listenerID);
    if (lists == nullptr || lists->getSceneGraphPriorityListeners() == nullptr) {
        return;
    }
    // Ranks are rebuilt from nothing for the whole running scene on each sort, so none survives
    // from a former tree. The cost grows with the number of nodes in the scene, not just with the
    // number of listeners.
    _nodePriorityIndex = 0;
    _nodePriorityMap.clear();
    visitTarget(rootNode, true);

    std::vector<EventListener*>& sceneGraph = *lists->getSceneGraphPriorityListeners();
    // Nodes outside the running scene rank 0; give them their entry before
    // sorting so that the comparison only reads.
    for (const EventListener* listener : sceneGraph) {
        _nodePriorityMap.emplace(listener->_node, 0);
    }
    // Descending: the node that visitTarget ranked last, the frontmost, gets the event first. The
    // results of find are dereferenced without a check, which holds because the loop above gave
    // the node of each listed listener an entry.
    std::sort(sceneGraph.begin(), sceneGraph.end(), [this](const EventListener* a, const EventListener* b) {
        return _nodePriorityMap.find(a->_node)->second > _nodePriorityMap.find(b->_node)->second;
    });
}

void EventDispatcher::visitTarget(Node* node, bool isRootNode) {
    // The loop below stops at the first child whose local Z order is 0 or more, so the children
    // must be in order before it.
    node->sortAllChildren();
    const Vector<Node*>& children = node->getChildren();
    auto child = children.begin();
    const auto end = children.end();

    // Children behind the node come first.
    for (; child != end; ++child) {
        if (*child == nullptr || (*child)->getLocalZOrder() >= 0) {
            break;
        }
        visitTarget(*child, false);
    }
    // The node takes its place between its two groups of children, so the traversal runs from back
    // to front. Nodes are only gathered by global Z order here, because that order outranks the
    // position in the tree and is known in full only after the whole walk.
    if (_nodeListenersMap.find(node) != _nodeListenersMap.end()) {
        _globalZOrderNodeMap[node->getGlobalZOrder()].push_back(node);
    }
    for (; child != end; ++child) {
        if (*child != nullptr) {
            visitTarget(*child, false);
        }
    }

    // The outermost call hands out the ranks. If A and B have global Z 0 and are visited in that
    // order, and C has -1, then C gets 1, A 2 and B 3, so their listeners are called in the order
    // B, A, C. Ranks start at 1, which leaves 0 below them for nodes outside the scene.
    if (isRootNode) {
        std::vector<std::pair<float, std::vector<Node*>*>> buckets;
        buckets.reserve(_globalZOrderNodeMap.size());
        for (auto& bucket : _globalZOrderNodeMap) {
            buckets.emplace_back(bucket.first, &bucket.second);
        }
        std::sort(buckets.begin(), buckets.end(),
                  [](const auto& a, const auto& b) { return globalZLess(a.first, b.first); });
        for (const auto& bucket : buckets) {
            for (Node* ranked : *bucket.second) {
                _nodePriorityMap[ranked] = ++_nodePriorityIndex;
            }
        }
        _globalZOrderNodeMap.clear();
    }
}

// --- Dispatching -------------------------------------------------------------

EventDispatcher::ListenerLists* EventDispatcher::findListeners(
    const EventListener::ListenerID& listenerID) const {
    auto found = _listenerMap.find(listenerID);
    return found == _listenerMap.end() ? nullptr : found->second.get();
}

bool EventDispatcher::hasEventListener(const EventListener::ListenerID& listenerID) const {
    // True as long as the id has an entry, even if its listeners are paused, disabled or removed
    // but not yet erased. Queued additions do not count.
    return findListeners(listenerID) != nullptr;
}

const std::string& EventDispatcher::listenerIdOfEvent(Event* event) const {
    switch (event->getType()) {
        case Event::Type::KEYBOARD:
            return EventListenerKeyboard::LISTENER_ID;
        case Event::Type::ACCELERATION:
            return EventListenerAcceleration::LISTENER_ID;
        case Event::Type::MOUSE:
            return EventListenerMouse::LISTENER_ID;
        case Event::Type::FOCUS:
            return EventListenerFocus::LISTENER_ID;
        case Event::Type::GAME_CONTROLLER:
            return kControllerListenerID;
        case Event::Type::CUSTOM:
            return static_cast<EventCustom*>(event)->getEventName();
        default:
            return kNoListenerID;
    }
}

// The lists may be re-sorted by a nested dispatch of the same id while this
// walk is in progress, but nothing changes their length until the outermost
// dispatch finishes, so indices stay valid. A call that answers true may
// have finished the dispatch (and freed the lists): nothing is read after it.
template <typename Call>
void EventDispatcher::dispatchToListeners(ListenerLists* listeners, const Call& onEvent, bool byCamera) {
    std::vector<EventListener*>* fixed = listeners->getFixedPriorityListeners();
    std::vector<EventListener*>* sceneGraph = listeners->getSceneGraphPriorityListeners();

    // Shared by both loops over the fixed list: the first stops at the number of negative
    // priorities and the last carries on from there, so no position is visited twice.
    std::size_t i = 0;
    if (fixed != nullptr) {
        for (; i < fixed->size() && i < static_cast<std::size_t>(listeners->getGt0Index()); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && onEvent(listener)) {
                return;
            }
        }
    }

    if (sceneGraph != nullptr && !byCamera) {
        for (std::size_t j = 0; j < sceneGraph->size(); ++j) {
            EventListener* listener = (*sceneGraph)[j];
            if (isEligible(listener) && onEvent(listener)) {
                return;
            }
        }
    }
    // Mouse and touch events go camera by camera. With no running scene there are no cameras, so
    // the scene-graph listeners are passed over, while the fixed ones below still get the event.
    Scene* scene = sceneGraph != nullptr && byCamera ? Director::getInstance()->getRunningScene() : nullptr;
    if (scene != nullptr) {
        // Eligibility is judged once, before the first camera.
        std::vector<EventListener*> eligible;
        // Swapping with the member reuses the storage of an earlier walk. A nested dispatch finds
        // the spare empty and fills a vector of its own, so it cannot overwrite the one in use
        // here.
        eligible.swap(_eligibleSpare);
        for (EventListener* listener : *sceneGraph) {
            if (isEligible(listener)) {
                eligible.push_back(listener);
            }
        }
        // A callback may take a camera out of the scene; keep each one alive
        // until the walk is over.
        std::vector<Camera*> cameras;
        cameras.swap(_camerasSpare);
        const std::vector<Camera*>& sceneCameras = scene->getCameras();
        cameras.assign(sceneCameras.begin(), sceneCameras.end());
        for (Camera* camera : cameras) {
            camera->retain();
        }
        bool stopped = false;
        // Goes from the last camera in the scene's list to the first. A flag ends the loop instead
        // of a return, so that the visiting camera is reset and the retained cameras are released
        // below.
        for (auto camera = cameras.rbegin(); camera != cameras.rend() && !stopped; ++camera) {
            if (!(*camera)->isVisible()) {
                continue;
            }
            Camera::setVisitingCamera(*camera);
            const uint16_t cameraFlag = (*camera)->getCameraFlag();
            for (EventListener* listener : eligible) {
                // A listener removed meanwhile has lost its node.
                Node* node = listener->_node;
                // A node whose mask matches several cameras has its listener called once for each,
                // until a call answers true: mask 3 is served by cameras with flags 1 and 2.
                if (node == nullptr || (node->getCameraMask() & cameraFlag) == 0) {
                    continue;
                }
                if (onEvent(listener)) {
                    stopped = true;
                    break;
                }
            }
        }
        Camera::setVisitingCamera(nullptr);
        for (Camera* camera : cameras) {
            camera->release();
        }
        eligible.clear();
        _eligibleSpare.swap(eligible);
        cameras.clear();
        _camerasSpare.swap(cameras);
        if (stopped) {
            return;
        }
    }

    if (fixed != nullptr) {
        for (; i < fixed->size(); ++i) {
            EventListener* listener = (*fixed)[i];
            if (isEligible(listener) && onEvent(listener)) {
                return;
            }
        }
    }
}

void EventDispatcher::dispatchCustomEvent(const std::string& eventName, void* optionalUserData) {
    EventCustom event(eventName);
    event.setUserData(optionalUserData);
    dispatchEvent(&event);
}

void EventDispatcher::dispatchEvent(Event* event) {
    if (!_isEnabled) {
        return;
    }
    if (event == nullptr) {
        log("EventDispatcher::dispatchEvent: event is null");
        return;
    }
    // Has to come before the sorting, which looks only at the flags per id and would miss nodes
    // marked since the last dispatch.
    updateDirtyFlagForSceneGraph();

    // The depth counts this call until it returns, on every path. The
    // dispatcher also keeps itself alive: a callback may drop the last
    // reference the director held.
    struct DispatchScope {
        EventDispatcher* dispatcher;
        explicit DispatchScope(EventDispatcher* d) : dispatcher(d) {
            dispatcher->retain();
            ++dispatcher->_inDispatch;
        }
        ~DispatchScope() {
            --dispatcher->_inDispatch;
            dispatcher->release();
        }
        DispatchScope(const DispatchScope&) = delete;
        DispatchScope& operator=(const DispatchScope&) = delete;
    } scope(this);

    if (event->getType() == Event::Type::TOUCH) {
        dispatchTouchEvent(static_cast<EventTouch*>(event));
        return;
    }

    const EventListener::ListenerID& listenerID = listenerIdOfEvent(event);
    sortEventListeners(listenerID);
    ListenerLists* lists = findListeners(listenerID);
    if (lists != nullptr) {
        const EventListener::Type expectedType = listenerTypeForEvent(event->getType());
        auto onEvent = [event, expectedType](EventListener* listener) {
            // False passes the listener over and lets the walk go on; true ends it. The current
            // target set below is null for a fixed-priority listener, which has no node.
            if (listener->_type != expectedType || !listener->_onEvent) {
                return false;
            }
            event->setCurrentTarget(listener->_node);
            listener->_onEvent(event);
            return event->isStopped();
        };
        dispatchToListeners(lists, onEvent, event->getType() == Event::Type::MOUSE);
    }
    // Reached even when the event was stopped, since queued changes have to be applied either way.
    // The lists may be gone after it, so they are not used again.
    updateListeners(event);
}

void EventDispatcher::dispatchTouchEvent(EventTouch* event) {
    const std::string& oneByOneID = EventListenerTouchOneByOne::LISTENER_ID;
    const std::string& allAtOnceID = EventListenerTouchAllAtOnce::LISTENER_ID;
    sortEventListeners(oneByOneID);
    sortEventListeners(allAtOnceID);
    ListenerLists* oneByOneListeners = findListeners(oneByOneID);
    ListenerLists* allAtOnceListeners = findListeners(allAtOnceID);
    if (oneByOneListeners == nullptr && allAtOnceListeners == nullptr) {
        return;
    }
    const bool bothKindsPresent = oneByOneListeners != nullptr && allAtOnceListeners != nullptr;

    // Callbacks may replace the event's list; walk a copy of it.
    const std::vector<Touch*> originalTouches = event->getTouches();
    // What the all-at-once listeners will get: the touches that no one-by-one listener has
    // swallowed.
    std::vector<Touch*> mutableTouches(originalTouches);
    // Index in mutableTouches of the touch being offered. For touches A, B, C with B swallowed: A
    // moves it to 1, B is erased at 1 and leaves it there, and C is then found at 1.
    std::size_t mutablePosition = 0;

    if (oneByOneListeners != nullptr) {
        for (Touch* touch : originalTouches) {
            bool isSwallowed = false;
            auto onTouchEvent = [&](EventListener* l) {
                if (l->_type != EventListener::Type::TOUCH_ONE_BY_ONE) {
                    return false;
                }
                auto* listener = static_cast<EventListenerTouchOneByOne*>(l);
                // For scene-graph listeners eligibility was judged before the first camera, so an
                // earlier callback may have removed this one since.
                if (!listener->_isRegistered) {
                    return false;
                }
                event->setCurrentTarget(listener->_node);

                bool isClaimed = false;
                const EventTouch::EventCode eventCode = event->getEventCode();
                std::vector<Touch*>& claimed = listener->_claimedTouches;
                if (eventCode == EventTouch::EventCode::BEGAN) {
                    if (listener->onTouchBegan) {
                        isClaimed = listener->onTouchBegan(touch, event);
                        // onTouchBegan may have removed its own listener, and unregister then
                        // cleared the claims; recording the touch now would leave a stale pointer
                        // behind.
                        if (isClaimed && listener->_isRegistered) {
                            claimed.push_back(touch);
                        }
                    }
                } else if (!claimed.empty() &&
                           std::find(claimed.begin(), claimed.end(), touch) != claimed.end()) {
                    // A listener gets the later phases of a touch only if its onTouchBegan claimed
                    // it. One that returned false, or was added after the finger went down, hears
                    // nothing more of that touch.
                    isClaimed = true;
                    switch (eventCode) {
                        case EventTouch::EventCode::MOVED:
                            if (listener->onTouchMoved) {
                                listener->onTouchMoved(touch, event);
                            }
                            break;
                        case EventTouch::EventCode::ENDED:
                        case EventTouch::EventCode::CANCELLED: {
                            const auto& callback = eventCode == EventTouch::EventCode::ENDED
                                                       ? listener->onTouchEnded
                                                       : listener->onTouchCancelled;
                            if (callback) {
                                callback(touch, event);
                            }
                            if (listener->_isRegistered) {
                                // Looked up again: a nested dispatch may have
                                // changed the list meanwhile.
                                auto record = std::find(claimed.begin(), claimed.end(), touch);
                                if (record != claimed.end()) {
                                    claimed.erase(record);
                                }
                            }
                            break;
                        }
                        default:
                            break;
                    }
                }

                // The early return after dispatchToListeners skips the updateListeners call at the
                // end of this method, so pending changes are applied here. That may free the
                // lists, which is why the walk must end with true.
                if (event->isStopped()) {
                    updateListeners(event);
                    return true;
                }
                // A swallowing listener ends the walk for this touch, for the remaining cameras
                // too; a claim without swallowing lets later listeners have it as well. The touch
                // leaves mutableTouches only when all-at-once listeners exist, since nothing else
                // uses that list.
                if (isClaimed && listener->_isRegistered && listener->_needSwallow) {
                    if (bothKindsPresent && mutablePosition < mutableTouches.size()) {
                        mutableTouches.erase(mutableTouches.begin() +
                                             static_cast<std::ptrdiff_t>(mutablePosition));
                        isSwallowed = true;
                    }
                    return true;
                }
                return false;
            };

            dispatchToListeners(oneByOneListeners, onTouchEvent, true);
            if (event->isStopped()) {
                return;
            }
            if (!isSwallowed) {
                ++mutablePosition;
            }
        }
    }

    if (allAtOnceListeners != nullptr && !mutableTouches.empty()) {
        auto onTouchesEvent = [&](EventListener* l) {
            if (l->_type != EventListener::Type::TOUCH_ALL_AT_ONCE) {
                return false;
            }
            auto* listener = static_cast<EventListenerTouchAllAtOnce*>(l);
            if (!listener->_isRegistered) {
                return false;
            }
            event->setCurrentTarget(listener->_node);
            // One call hands over all the remaining touches. There are no claims here: a listener
            // gets moves and ends whatever it did when the touches began.
            const EventListenerTouchAllAtOnce::TouchesCallback* callback = nullptr;
            switch (event->getEventCode()) {
                case EventTouch::EventCode::BEGAN:
                    callback = &listener->onTouchesBegan;
                    break;
                case EventTouch::EventCode::MOVED:
                    callback = &listener->onTouchesMoved;
                    break;
                case EventTouch::EventCode::ENDED:
                    callback = &listener->onTouchesEnded;
                    break;
                case EventTouch::EventCode::CANCELLED:
                    callback = &listener->onTouchesCancelled;
                    break;
                default:
                    break;
            }
            if (callback != nullptr && *callback) {
                (*callback)(mutableTouches, event);
            }
            if (event->isStopped()) {
                updateListeners(event);
                return true;
            }
            return false;
        };
        dispatchToListeners(allAtOnceListeners, onTouchesEvent, true);
        if (event->isStopped()) {
            return;
        }
    }

    updateListeners(event);
}

// --- Finishing a dispatch ------------------------------------------------------

namespace {

// Removes one listener from a fixed-priority list, keeping the count of
// negative priorities in step so that the walk stays in order until the
// next sort.
void eraseFixed(EventDispatcher::ListenerLists* lists, std::vector<EventListener*>::iterator position) {
    std::vector<EventListener*>& fixed = *lists->getFixedPriorityListeners();
    if (position - fixed.begin() < lists->getGt0Index()) {
        lists->setGt0Index(lists->getGt0Index() - 1);
    }
    fixed.erase(position);
}

}  // namespace

void EventDispatcher::cleanUnregistered(const EventListener::ListenerID& listenerID,
                                        std::vector<EventListener*>& released) {
    ListenerLists* lists = findListeners(listenerID);
    if (lists == nullptr) {
        return;
    }
    // An erased entry has its reference put into released. Left in _toRemovedListeners as well, it
    // would be released a second time by updateListeners.
    auto dropFromPendingRemovals = [this](EventListener* listener) {
        auto pending = std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener);
        if (pending != _toRemovedListeners.end()) {
            _toRemovedListeners.erase(pending);
        }
    };
    if (std::vector<EventListener*>* sceneGraph = lists->getSceneGraphPriorityListeners()) {
        for (auto it = sceneGraph->begin(); it != sceneGraph->end();) {
            // A listener removed and added again during the dispatch is registered, so its old
            // entry passes this test; removeStaleFiling takes that entry out later.
            if (!(*it)->_isRegistered) {
                dropFromPendingRemovals(*it);
                released.push_back(*it);
                it = sceneGraph->erase(it);
            } else {
                ++it;
            }
        }
    }
    if (std::vector<EventListener*>* fixed = lists->getFixedPriorityListeners()) {
        for (std::size_t i = 0; i < fixed->size();) {
            EventListener* listener = (*fixed)[i];
            if (!listener->_isRegistered) {
                dropFromPendingRemovals(listener);
                released.push_back(listener);
                eraseFixed(lists, fixed->begin() + static_cast<std::ptrdiff_t>(i));
            } else {
                ++i;
            }
        }
    }
    if (lists->getSceneGraphPriorityListeners() != nullptr &&
        lists->getSceneGraphPriorityListeners()->empty()) {
        lists->clearSceneGraphListeners();
    }
    if (lists->getFixedPriorityListeners() != nullptr && lists->getFixedPriorityListeners()->empty()) {
        lists->clearFixedListeners();
    }
}

bool EventDispatcher::removeStaleFiling(EventListener* listener) {
    // A listener removed during a dispatch stays in its list until the
    // dispatch finishes. When it was added again meanwhile, that old filing
    // must go before the new one is made, or it would be filed twice.
    ListenerLists* lists = findListeners(listener->_listenerID);
    if (lists == nullptr) {
        return false;
    }
    bool removed = false;
    // Both lists have to be searched: the new registration has already overwritten the listener's
    // priority, which no longer tells where the old entry is.
    if (std::vector<EventListener*>* sceneGraph = lists->getSceneGraphPriorityListeners()) {
        auto found = std::find(sceneGraph->begin(), sceneGraph->end(), listener);
        if (found != sceneGraph->end()) {
            sceneGraph->erase(found);
            removed = true;
        }
    }
    if (std::vector<EventListener*>* fixed = lists->getFixedPriorityListeners()) {
        auto found = std::find(fixed->begin(), fixed->end(), listener);
        if (!removed && found != fixed->end()) {
            eraseFixed(lists, found);
            removed = true;
        }
    }
    // Without this the pending removal would later hit the fresh entry and undo the new
    // registration.
    if (removed) {
        auto pending = std::find(_toRemovedListeners.begin(), _toRemovedListeners.end(), listener);
        if (pending != _toRemovedListeners.end()) {
            _toRemovedListeners.erase(pending);
        }
    }
    // True tells updateListeners to give back the old entry's reference; the one taken by the
    // second addition stays with the new entry.
    return removed;
}

void EventDispatcher::updateListeners(Event* event) {
    // Outer walks still on the stack index into the lists, so only the outermost dispatch, at
    // depth 1, may change them.
    if (_inDispatch > 1) {
        return;
    }

    // Releases wait until the registry is consistent again: a listener's
    // destructor may call back into the dispatcher.
    std::vector<EventListener*> released;

    if (event->getType() == Event::Type::TOUCH) {
        cleanUnregistered(EventListenerTouchOneByOne::LISTENER_ID, released);
        cleanUnregistered(EventListenerTouchAllAtOnce::LISTENER_ID, released);
    } else {
        cleanUnregistered(listenerIdOfEvent(event), released);
    }

    // Entries left without listeners go together with their dirty flags. From here on, list
    // pointers held by the dispatch that is ending may be invalid.
    for (auto entry = _listenerMap.begin(); entry != _listenerMap.end();) {
        if (entry->second->empty()) {
            _priorityDirtyFlagMap.erase(entry->first);
            entry = _listenerMap.erase(entry);
        } else {
            ++entry;
        }
    }

    // Destructors run by the releases below may queue more changes; apply
    // those too, a bounded number of times.
    for (int pass = 0; pass < 4; ++pass) {
        if (!_toAddedListeners.empty()) {
            std::vector<EventListener*> toAdd;
            // Swapped out so that the loop runs over a vector nothing else touches. Changes queued
            // meanwhile land in the member and wait for the next pass.
            toAdd.swap(_toAddedListeners);
            _toAddedListeners.reserve(kPendingListCapacity);
            for (EventListener* listener : toAdd) {
                // A listener removed and added again holds two registry references, one per
                // addition; the stale entry's is given back here.
                if (removeStaleFiling(listener)) {
                    released.push_back(listener);
                }
                if (!listener->_isRegistered) {
                    released.push_back(listener);
                    continue;
                }
                forceAddEventListener(listener);
            }
        }

        // Must follow the additions: by now removeStaleFiling has struck the re-added listeners
        // from this queue, so a removal does not hit a registration made after it.
        if (!_toRemovedListeners.empty()) {
            std::vector<EventListener*> toRemove;
            toRemove.swap(_toRemovedListeners);
            _toRemovedListeners.reserve(kPendingListCapacity);
            for (EventListener* listener : toRemove) {
                ListenerLists* lists = findListeners(listener->_listenerID);
                bool isFiled = false;
                if (lists != nullptr) {
                    if (std::vector<EventListener*>* sceneGraph = lists->getSceneGraphPriorityListeners()) {
                        auto found = std::find(sceneGraph->begin(), sceneGraph->end(), listener);
                        if (found != sceneGraph->end()) {
                            sceneGraph->erase(found);
                            released.push_back(listener);
                            isFiled = true;
                        }
                        if (sceneGraph->empty()) {
                            lists->clearSceneGraphListeners();
                        }
                    }
                    if (std::vector<EventListener*>* fixed = lists->getFixedPriorityListeners()) {
                        auto found = std::find(fixed->begin(), fixed->end(), listener);
                        if (found != fixed->end()) {
                            eraseFixed(lists, found);
                            released.push_back(listener);
                            isFiled = true;
                        }
                        if (fixed->empty()) {
                            lists->clearFixedListeners();
                        }
                    }
                }
                if (!isFiled) {
                    released.push_back(listener);
                }
            }
        }

        // The dispatch depth is still 1 here, so a destructor that adds or removes listeners only
        // queues the change, and the next pass applies it.
        for (EventListener* listener : released) {
            listener->release();
        }
        released.clear();
        if (_toAddedListeners.empty() && _toRemovedListeners.empty()) {
            break;
        }
    }
}

}  // namespace lark
