// The element of the scene graph.
//
// A node owns its children (retained in a lark::Vector), knows its parent
// (not retained) and reaches the engine's services through the director's
// scheduler, action manager and event dispatcher, which it retains from
// construction. It enters and leaves the running scene through the virtual
// life-cycle operations, which a script override may take over, and the
// director's visit walks it in drawing order (local Z order, then order of
// arrival). Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/core/Ref.h"
#include "lark/core/Vector.h"
#include "lark/core/math/Mat4.h"

namespace lark {

class ActionManager;
class Director;
class EventDispatcher;
class Renderer;
class Scene;
class Scheduler;

class Node : public Ref {
public:
    // Bits of the flags a visit hands from parent to child.
    enum VisitFlags : uint32_t {
        FLAGS_TRANSFORM_DIRTY = 1u << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1u << 1,
        FLAGS_RENDER_AS_3D = 1u << 3,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    static Node* create();

    Node();
    ~Node() override;

    virtual std::string getDescription() const;

    // Z order. Changing either tells the event dispatcher, whose listener
    // order follows the drawing order.
    virtual void setLocalZOrder(int32_t localZOrder);
    // Stores the order without re-sorting the parent or telling anyone.
    virtual void _setLocalZOrder(int32_t localZOrder);
    virtual int32_t getLocalZOrder() const { return _localZOrder; }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }
    // Stamps the node with the next value of the process-wide arrival
    // counter, which breaks ties between siblings of equal local Z order.
    void updateOrderOfArrival();

    virtual void setVisible(bool visible) { _visible = visible; }
    virtual bool isVisible() const { return _visible; }

    // Children. The caller passes a child without a parent.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int32_t localZOrder);
    virtual void addChild(Node* child, int32_t localZOrder, int32_t tag);
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::size_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent) { _parent = parent; }
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    virtual void reorderChild(Node* child, int32_t localZOrder);
    // Brings the children into drawing order when an insertion or a reorder
    // disturbed it since the last sort.
    virtual void sortAllChildren();

    virtual int32_t getTag() const { return _tag; }
    virtual void setTag(int32_t tag) { _tag = tag; }

    // Life cycle.
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // Drawing.
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // The scene at the root of this node's tree; null for a node outside a
    // scene and for a scene itself.
    virtual Scene* getScene() const;

    // Engine services. Changing one drops what the node had registered
    // with the old one.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() const { return _actionManager; }
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() const { return _scheduler; }
    // Resume and pause the node's schedules, actions and event listeners.
    virtual void resume();
    virtual void pause();
    // The per-frame update that scheduleUpdate() registers.
    virtual void update(float dt);

    // Registrations start paused while the node is not running; entering
    // the running scene resumes them.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int32_t priority);
    void unscheduleUpdate();
    void unscheduleAllCallbacks();
    void stopAllActions();

    // Cameras whose flag shares a bit with the mask draw the node.
    virtual void setCameraMask(uint16_t mask, bool applyChildren = true);
    virtual uint16_t getCameraMask() const { return _cameraMask; }

    virtual bool init() { return true; }

    // Kind of script engine installed when the node was built (0: none).
    int32_t getScriptType() const { return _scriptType; }

protected:
    // Flags for the children; recomputes the model-view transform when the
    // node or an ancestor changed.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    bool isVisitableByVisitingCamera() const;

    // A true answer means a script override handled the operation.
    bool sendScriptEventBefore(int32_t action);
    void sendScriptEventAfter(int32_t action);

    // Local Z order in the high 32 bits, order of arrival in the low ones.
    int64_t _localZOrderAndArrival;
    int32_t _localZOrder;
    float _globalZOrder;

    Mat4 _modelViewTransform;
    bool _transformUpdated;

    Vector<Node*> _children;
    Node* _parent;
    Director* _director;
    int32_t _tag;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;

    bool _running;
    bool _visible;
    bool _reorderChildDirty;
    bool _isTransitionFinished;
    int32_t _scriptType;
    uint16_t _cameraMask;

private:
    void addChildInternal(Node* child, int32_t localZOrder, int32_t tag, bool setTag);
    void detachChild(Node* child, std::size_t index, bool cleanup);

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

}  // namespace lark
