// The element of the scene graph.
//
// A node owns its children (retained in a lark::Vector), knows its parent
// (not retained), places itself in its parent's space with a lazily built
// local transform, carries colour and opacity that may cascade to its
// children, and reaches the engine's services through the director's
// scheduler, action manager and event dispatcher, which it retains from
// construction. It enters and leaves the running scene through the virtual
// life-cycle operations, which a script override may take over, and the
// director's visit walks it in drawing order (local Z order, then order of
// arrival).
//
// The order of the virtual operations below is fixed: derived classes and
// the generated script bindings append their own after the last one.
// Implementation: Node.cpp (tree and children), NodeTransform.cpp
// (transforms and conversions), NodeLifecycle.cpp (life cycle, visiting,
// scheduling, services and the colour cascade), NodeComponents.cpp (the
// component operations), NodeActions.cpp (the action operations). Main
// thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Timer.h"
#include "lark/base/Vector.h"
#include "lark/base/math/AffineTransform.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Quaternion.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"

namespace lark {

class Action;
class ActionManager;
class Component;
class ComponentContainer;
class Director;
class EventDispatcher;
class GLProgram;
class GLProgramState;
class PhysicsBody;
class Renderer;
class Scene;
class Scheduler;
class Touch;

// Data of the schedule event (type 3) that update() hands the script
// engine when a script update handler is set.
struct SchedulerScriptData {
    int32_t handler;
    float elapse;
};

class Node : public Ref {
public:
    // Bits of the flags a visit hands from parent to child.
    enum VisitFlags : uint32_t {
        FLAGS_TRANSFORM_DIRTY = 1u << 0,
        FLAGS_CONTENT_SIZE_DIRTY = 1u << 1,
        FLAGS_RENDER_AS_3D = 1u << 3,
        FLAGS_DIRTY_MASK = FLAGS_TRANSFORM_DIRTY | FLAGS_CONTENT_SIZE_DIRTY,
    };

    // Type of the schedule event handed to the script engine by update().
    static constexpr int32_t kScheduleScriptEvent = 3;

    static Node* create();

    Node();

    // --- lifetime
    ~Node() override;
    virtual std::string getDescription() const;

    // --- Z order. Changing either tells the event dispatcher, whose
    // listener order follows the drawing order.
    virtual void setLocalZOrder(int32_t localZOrder);
    virtual void setZOrder(int32_t localZOrder) { setLocalZOrder(localZOrder); }
    // Stores the order without re-sorting the parent or telling anyone.
    virtual void _setLocalZOrder(int32_t localZOrder);
    virtual int32_t getLocalZOrder() const { return _localZOrder; }
    virtual int32_t getZOrder() const { return getLocalZOrder(); }
    virtual void setGlobalZOrder(float globalZOrder);
    virtual float getGlobalZOrder() const { return _globalZOrder; }

    // --- scale
    virtual void setScaleX(float scaleX);
    virtual float getScaleX() const { return _scaleX; }
    virtual void setScaleY(float scaleY);
    virtual float getScaleY() const { return _scaleY; }
    virtual void setScaleZ(float scaleZ);
    virtual float getScaleZ() const { return _scaleZ; }
    virtual void setScale(float scale);
    // scaleX, even when the other factors differ.
    virtual float getScale() const { return _scaleX; }
    virtual void setScale(float scaleX, float scaleY);

    // --- position
    virtual void setPosition(const Vec2& position);
    // The position as a fraction of the parent's content size, applied at
    // the next visit; any absolute position cancels it.
    virtual void setPositionNormalized(const Vec2& position);
    virtual void setNormalizedPosition(const Vec2& position) { setPositionNormalized(position); }
    virtual const Vec2& getPosition() const { return _position; }
    virtual const Vec2& getPositionNormalized() const { return _normalizedPosition; }
    virtual const Vec2& getNormalizedPosition() const { return getPositionNormalized(); }
    virtual void setPosition(float x, float y);
    virtual void getPosition(float* x, float* y) const;
    virtual void setPositionX(float x);
    virtual float getPositionX() const { return _position.x; }
    virtual void setPositionY(float y);
    virtual float getPositionY() const { return _position.y; }
    virtual void setPosition3D(const Vec3& position);
    virtual Vec3 getPosition3D() const;
    virtual void setPositionZ(float positionZ);
    virtual void setVertexZ(float vertexZ) { setPositionZ(vertexZ); }
    virtual float getPositionZ() const { return _positionZ; }
    virtual float getVertexZ() const { return getPositionZ(); }

    // --- skew, anchor, size, visibility
    virtual void setSkewX(float skewX);
    virtual float getSkewX() const { return _skewX; }
    virtual void setSkewY(float skewY);
    virtual float getSkewY() const { return _skewY; }
    virtual void setAnchorPoint(const Vec2& anchorPoint);
    virtual const Vec2& getAnchorPoint() const { return _anchorPoint; }
    virtual const Vec2& getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& contentSize);
    virtual const Size& getContentSize() const { return _contentSize; }
    virtual void setVisible(bool visible);
    virtual bool isVisible() const { return _visible; }

    // --- rotation (degrees; a positive angle about Z turns clockwise)
    virtual void setRotation(float rotation);
    virtual float getRotation() const { return _rotationZ_X; }
    virtual void setRotation3D(const Vec3& rotation);
    virtual Vec3 getRotation3D() const;
    virtual void setRotationQuat(const Quaternion& quat);
    virtual Quaternion getRotationQuat() const { return _rotationQuat; }
    virtual void setRotationSkewX(float rotationX);
    virtual void setRotationX(float rotationX) { setRotationSkewX(rotationX); }
    virtual float getRotationSkewX() const { return _rotationZ_X; }
    virtual float getRotationX() const { return getRotationSkewX(); }
    virtual void setRotationSkewY(float rotationY);
    virtual void setRotationY(float rotationY) { setRotationSkewY(rotationY); }
    virtual float getRotationSkewY() const { return _rotationZ_Y; }
    virtual float getRotationY() const { return getRotationSkewY(); }

    // --- anchor rule: when set, the position places the bottom-left corner
    virtual void setIgnoreAnchorPointForPosition(bool ignore);
    virtual void ignoreAnchorPointForPosition(bool ignore) { setIgnoreAnchorPointForPosition(ignore); }
    virtual bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    // --- children. A null child, the node itself, one of its ancestors
    // and a child that already has a parent are refused with a log line.
    virtual void addChild(Node* child);
    virtual void addChild(Node* child, int32_t localZOrder);
    virtual void addChild(Node* child, int32_t localZOrder, int32_t tag);
    virtual void addChild(Node* child, int32_t localZOrder, const std::string& name);
    // First match in the current list order (no sort); null when none.
    virtual Node* getChildByTag(int32_t tag) const;
    virtual Node* getChildByName(const std::string& name) const;
    // Calls the callback for every descendant matching a path of
    // "/"-separated regular expressions ("//" in front: at any depth; "/.."
    // at the end: children of matching nodes whose name is alphanumeric).
    // A true answer from the callback ends the search. An invalid
    // expression matches nothing.
    virtual void enumerateChildren(const std::string& name, const std::function<bool(Node*)>& callback) const;
    virtual Vector<Node*>& getChildren() { return _children; }
    virtual const Vector<Node*>& getChildren() const { return _children; }
    virtual std::size_t getChildrenCount() const { return _children.size(); }
    virtual void setParent(Node* parent);
    virtual Node* getParent() { return _parent; }
    virtual const Node* getParent() const { return _parent; }
    virtual void removeFromParent();
    virtual void removeFromParentAndCleanup(bool cleanup);
    virtual void removeChild(Node* child, bool cleanup = true);
    virtual void removeChildByTag(int32_t tag, bool cleanup = true);
    virtual void removeChildByName(const std::string& name, bool cleanup = true);
    virtual void removeAllChildren();
    virtual void removeAllChildrenWithCleanup(bool cleanup);
    // Stamps the child anew: reordering to its current Z moves it behind
    // its equal-Z siblings at the next sort.
    virtual void reorderChild(Node* child, int32_t localZOrder);
    // Brings the children into drawing order when an insertion or a reorder
    // disturbed it since the last sort.
    virtual void sortAllChildren();

    // --- tag, name, user data
    virtual int32_t getTag() const { return _tag; }
    virtual void setTag(int32_t tag) { _tag = tag; }
    virtual const std::string& getName() const { return _name; }
    virtual void setName(const std::string& name);
    virtual void* getUserData() { return _userData; }
    virtual const void* getUserData() const { return _userData; }
    virtual void setUserData(void* userData) { _userData = userData; }
    virtual Ref* getUserObject() { return _userObject; }
    virtual const Ref* getUserObject() const { return _userObject; }
    // Retained.
    virtual void setUserObject(Ref* userObject);
    // A flag that reads true while this node lives and false once it died:
    // what an object that keeps a plain pointer to the node without owning
    // it checks before use. Made on the first call.
    std::shared_ptr<const bool> getLifeFlag();

    // --- shaders
    virtual void setGLProgram(GLProgram* program);
    virtual void setGLProgramState(GLProgramState* state);

    // --- life cycle
    virtual bool isRunning() const { return _running; }
    virtual void onEnter();
    virtual void onEnterTransitionDidFinish();
    virtual void onExit();
    virtual void onExitTransitionDidStart();
    virtual void cleanup();

    // --- drawing
    virtual void draw(Renderer* renderer, const Mat4& transform, uint32_t flags);
    virtual void draw();
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    virtual void visit();
    // The scene at the root of this node's tree; null for a node outside a
    // scene and for a scene itself.
    virtual Scene* getScene() const;
    // The content rectangle in the parent's space (axis-aligned box).
    virtual Rect getBoundingBox() const;
    virtual Rect boundingBox() const { return getBoundingBox(); }

    // --- engine services. Changing one drops what the node had registered
    // with the old one.
    virtual void setEventDispatcher(EventDispatcher* dispatcher);
    virtual EventDispatcher* getEventDispatcher() const { return _eventDispatcher; }
    virtual void setActionManager(ActionManager* actionManager);
    virtual ActionManager* getActionManager() { return _actionManager; }
    virtual const ActionManager* getActionManager() const { return _actionManager; }
    // Hands the action to the action manager with this node as target,
    // paused while the node is not running; returns the action.
    virtual Action* runAction(Action* action);
    virtual void setScheduler(Scheduler* scheduler);
    virtual Scheduler* getScheduler() { return _scheduler; }
    virtual const Scheduler* getScheduler() const { return _scheduler; }
    // Resume and pause the node's schedules, actions and event listeners.
    virtual void resume();
    virtual void pause();
    // The per-frame update that scheduleUpdate() registers.
    virtual void update(float dt);
    // Nodes that keep vertices in a batch rebuild them here.
    virtual void updateTransform();

    // --- transforms
    virtual const Mat4& getNodeToParentTransform() const;
    virtual AffineTransform getNodeToParentAffineTransform() const;
    // Chained up to, not including, the ancestor (null: to the world).
    virtual Mat4 getNodeToParentTransform(Node* ancestor) const;
    virtual AffineTransform getNodeToParentAffineTransform(Node* ancestor) const;
    // Replaces the local matrix until the next property change.
    virtual void setNodeToParentTransform(const Mat4& transform);
    virtual AffineTransform nodeToParentTransform() const { return getNodeToParentAffineTransform(); }
    virtual const Mat4& getParentToNodeTransform() const;
    virtual AffineTransform getParentToNodeAffineTransform() const;
    virtual AffineTransform parentToNodeTransform() const { return getParentToNodeAffineTransform(); }
    virtual Mat4 getNodeToWorldTransform() const;
    virtual AffineTransform getNodeToWorldAffineTransform() const;
    virtual AffineTransform nodeToWorldTransform() const { return getNodeToWorldAffineTransform(); }
    virtual Mat4 getWorldToNodeTransform() const;
    virtual AffineTransform getWorldToNodeAffineTransform() const;
    virtual AffineTransform worldToNodeTransform() const { return getWorldToNodeAffineTransform(); }

    // --- components. Adding one (even one refused for its name) schedules
    // the node's update, which updates the components every frame; removing
    // them all unschedules it. Removal by component removes whichever
    // component holds that component's name.
    virtual bool addComponent(Component* component);
    virtual bool removeComponent(const std::string& name);
    virtual bool removeComponent(Component* component);
    virtual void removeAllComponents();

    // --- opacity
    virtual uint8_t getOpacity() const { return _realOpacity; }
    virtual uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    virtual void setOpacity(uint8_t opacity);
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    virtual void setCascadeOpacityEnabled(bool enabled);

    // --- colour
    virtual const Color3B& getColor() const { return _realColor; }
    virtual const Color3B& getDisplayedColor() const { return _displayedColor; }
    virtual void setColor(const Color3B& color);
    virtual void updateDisplayedColor(const Color3B& parentColor);
    virtual bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void setCascadeColorEnabled(bool enabled);
    virtual void setOpacityModifyRGB(bool /*value*/) {}
    virtual bool isOpacityModifyRGB() const { return false; }

    // --- camera, init. Cameras whose flag shares a bit with the mask draw
    // the node.
    virtual void setCameraMask(uint16_t mask, bool applyChildren = true);
    virtual bool init() { return true; }

    // --- cascade
    virtual void updateCascadeOpacity();
    virtual void disableCascadeOpacity();
    virtual void updateCascadeColor();
    virtual void disableCascadeColor();
    virtual void updateColor() {}

    // Non-virtual operations.

    uint16_t getCameraMask() const { return _cameraMask; }

    // Stamps the node with the next value of the process-wide arrival
    // counter, which breaks ties between siblings of equal local Z order.
    void updateOrderOfArrival();
    // The sort key of the node among its siblings: local Z order in the high
    // 32 bits, order of arrival in the low ones.
    int64_t getLocalZOrderAndArrival() const { return _localZOrderAndArrival; }

    // Kind of script engine installed when the node was built (0: none).
    int32_t getScriptType() const { return _scriptType; }

    // parentTransform x the local matrix: the model-view matrix of a visit.
    Mat4 transform(const Mat4& parentTransform);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    // An extra matrix multiplied onto the local one (null removes it; the
    // last product stays in effect until a property changes).
    void setAdditionalTransform(const Mat4* additionalTransform);
    void setAdditionalTransform(const Mat4& additionalTransform);
    void setAdditionalTransform(const AffineTransform& additionalTransform);

    // Point conversions (z = 0, w = 1, no division by w).
    Vec2 convertToNodeSpace(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpace(const Vec2& nodePoint) const;
    Vec2 convertToNodeSpaceAR(const Vec2& worldPoint) const;
    Vec2 convertToWorldSpaceAR(const Vec2& nodePoint) const;
    Vec2 convertTouchToNodeSpace(Touch* touch) const;
    Vec2 convertTouchToNodeSpaceAR(Touch* touch) const;

    // Life-cycle callbacks, run by the operations of the same names.
    void setOnEnterCallback(const std::function<void()>& callback) { _onEnterCallback = callback; }
    const std::function<void()>& getOnEnterCallback() const { return _onEnterCallback; }
    void setOnExitCallback(const std::function<void()>& callback) { _onExitCallback = callback; }
    const std::function<void()>& getOnExitCallback() const { return _onExitCallback; }
    void setonEnterTransitionDidFinishCallback(const std::function<void()>& callback) {
        _onEnterTransitionDidFinishCallback = callback;
    }
    const std::function<void()>& getonEnterTransitionDidFinishCallback() const {
        return _onEnterTransitionDidFinishCallback;
    }
    void setonExitTransitionDidStartCallback(const std::function<void()>& callback) {
        _onExitTransitionDidStartCallback = callback;
    }
    const std::function<void()>& getonExitTransitionDidStartCallback() const {
        return _onExitTransitionDidStartCallback;
    }

    // Scheduling. Registrations start paused while the node is not running;
    // entering the running scene resumes them.
    void scheduleUpdate();
    void scheduleUpdateWithPriority(int32_t priority);
    void unscheduleUpdate();
    void schedule(SEL_SCHEDULE selector);
    void schedule(SEL_SCHEDULE selector, float interval);
    void schedule(SEL_SCHEDULE selector, float interval, uint32_t repeat, float delay);
    void unschedule(SEL_SCHEDULE selector);
    void unscheduleAllCallbacks();
    bool isScheduled(const std::string& key) const;

    // Actions of this node, through its action manager.
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int32_t tag);
    void stopAllActionsByTag(int32_t tag);
    // Every action sharing a bit with flags; 0 stops nothing.
    void stopActionsByFlags(uint32_t flags);
    Action* getActionByTag(int32_t tag);
    int64_t getNumberOfRunningActions() const;
    int64_t getNumberOfRunningActionsByTag(int32_t tag) const;

    GLProgramState* getGLProgramState() const { return _glProgramState; }
    GLProgram* getGLProgram() const;

    PhysicsBody* getPhysicsBody() const { return _physicsBody; }
    // Replaces the node's physics-body component (null removes it). A body
    // that belongs to another node is refused with a log line.
    void setPhysicsBody(PhysicsBody* body);

    // The component added under the name, or null.
    Component* getComponent(const std::string& name) const;

protected:
    // Flags for the children; recomputes the model-view transform when the
    // node or an ancestor changed.
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    bool isVisitableByVisitingCamera() const;

    // Orders a child list by local Z, then arrival; the stamps are unique,
    // so the key alone orders it.
    static void sortByLocalZOrderAndArrival(Vector<Node*>& nodes);

    // --- walks over a child list. The node runs them over its children; a
    // node that keeps a second list of children (ProtectedNode) runs them
    // over that list too.
    //
    // A child's hooks may do anything to the tree: remove the child, its
    // siblings, this node or its ancestors, add them elsewhere. So each walk
    // keeps alive what it goes on using (ScopedRetain: to the end of the
    // frame when nothing else holds it), and a child that its parent is
    // taking through a passage (entering it, or exiting it on removal) is
    // left to that passage by the parent's other walks: it runs each hook
    // once. Exit steps that come for a child while it is entering (its
    // removal, or its parent's own exit) wait until its onEnter returned and
    // then run at once, so that it never stays running outside a running
    // tree.

    // False, with a log line naming the operation, for a null child, a child
    // that has a parent, this node and its ancestors.
    bool canAdopt(const Node* child, const char* operation) const;
    // Runs the exit steps still waiting for a node removed while it was
    // entering (adding it anywhere first finishes its removal); returns the
    // steps (DeferredStep bits) it ran.
    static uint8_t runDeferredSteps(Node* node);
    // The end of adding a child: it enters when this node is running (and
    // hears that the transition finished when this node has), then the
    // colour and opacity cascade reaches it.
    void enterAddedChild(Node* child);
    // The child's onEnter, then onEnterTransitionDidFinish when asked and it
    // is still this node's running child.
    void enterAdoptedChild(Node* child, bool transitionFinished);
    // Whether removing the child from the list may start: it is listed, is
    // still this node's child and is not already being removed.
    bool isRemovableChild(const Vector<Node*>& children, const Node* child) const;
    // Exit when running, cleanup when asked, then unparented and unlisted.
    // The child's callbacks may remove it or its siblings meanwhile.
    void detachChild(Vector<Node*>& children, Node* child, bool cleanup);
    // The same for every child of the list; children that the callbacks add
    // meanwhile stay listed.
    void detachAllChildren(Vector<Node*>& children, bool cleanup);
    // Empties the list without exit or cleanup: the children forget this
    // node and are released through the ChildReleaseQueue, so that a dying
    // tree is not released from nested destructors.
    void releaseChildList(Vector<Node*>& children);

    // The life-cycle steps a walk takes every child of a list through.
    enum class LifeStep : uint8_t {
        kEnter,
        kEnterTransitionDidFinish,
        kExitTransitionDidStart,
        kExit,
        kCleanup
    };
    // Takes each child of a retained copy of the list that is still this
    // node's child, and in no passage, through the step.
    void walkChildren(const Vector<Node*>& children, LifeStep step);
    // Pushes the director's model-view stack and loads the node's matrix;
    // returns the flags for the children (see processParentFlags).
    uint32_t beginVisit(const Mat4& parentTransform, uint32_t parentFlags);
    // The children in drawing order around the node's own draw: the leading
    // negative-Z children of the list, then those of the second list, the
    // node itself (when the visiting camera sees it), the rest of the second
    // list and the rest of the first. Both lists must be sorted.
    void visitInDrawingOrder(Renderer* renderer, uint32_t flags, const Vector<Node*>* secondChildren);
    void endVisit();
    // Hand the displayed opacity, the displayed colour or the camera mask
    // down to every child of the list.
    static void cascadeOpacityTo(const Vector<Node*>& children, uint8_t opacity);
    static void cascadeColorTo(const Vector<Node*>& children, const Color3B& color);
    static void applyCameraMaskTo(const Vector<Node*>& children, uint16_t mask);

    // A true answer means a script override handled the operation.
    bool sendScriptEventBefore(int32_t action);
    void sendScriptEventAfter(int32_t action);

    // Sets transformDirty, inverseDirty and transformUpdated.
    void markTransformDirty() const {
        _transformDirty = true;
        _inverseDirty = true;
        _transformUpdated = true;
    }
    // transform() written straight into `out` (which may be
    // parentTransform), without a temporary matrix.
    void transformInto(const Mat4& parentTransform, Mat4* out);
    // Angles to quaternion and back.
    void updateRotationQuat();
    void updateRotation3D();
    // The local matrix's rotation and translation, before scale, skew and
    // anchor: for a turn in the plane only, and for any rotation.
    void buildPlanarRotation(float x, float y, float z) const;
    void buildRotation(float x, float y, float z) const;

    // Read by every visit, kept together so that visiting a node that did
    // not change touches as few cache lines as possible.
    // The transform setters write the dirty marks and look at the children
    // (a sprite marks its subtree), so those sit first; the inputs of the
    // local matrix follow, so that moving a node touches two cache lines
    // of it, and its visit a few more.
    bool _visible;
    bool _reorderChildDirty;
    mutable bool _transformUpdated;
    bool _contentSizeDirty;
    bool _usingNormalizedPosition;
    bool _normalizedPositionDirty;
    // Whether _transform must be built again (it sits with the caches below).
    mutable bool _transformDirty;
    mutable bool _inverseDirty;
    mutable bool _additionalTransformDirty;
    bool _ignoreAnchorPointForPosition;
    // A sprite's mark that its subtree is marked dirty already. Kept here,
    // beside the marks the transform setters write, so that moving a
    // sprite reads no cache line of it beyond these.
    bool _recursiveDirty;
    uint16_t _cameraMask;
    Vector<Node*> _children;
    int32_t _localZOrder;
    float _globalZOrder;

    float _rotationX;
    float _rotationY;
    float _rotationZ_X;
    float _rotationZ_Y;
    Quaternion _rotationQuat;
    float _scaleX;
    float _scaleY;
    float _scaleZ;
    Vec2 _position;
    float _positionZ;
    Vec2 _normalizedPosition;
    float _skewX;
    float _skewY;
    Vec2 _anchorPointInPoints;
    Vec2 _anchorPoint;
    Size _contentSize;

    Director* _director;
    GLProgramState* _glProgramState;
    // [0]: the additional matrix, [1]: the local matrix without it.
    mutable Mat4* _additionalTransform;
    Mat4 _modelViewTransform;

    // Caches filled by the const getters.
    mutable Mat4 _transform;
    mutable Mat4 _inverse;

    // Local Z order in the high 32 bits, order of arrival in the low ones.
    int64_t _localZOrderAndArrival;

    Node* _parent;
    int32_t _tag;
    std::string _name;
    std::size_t _hashOfName;
    void* _userData;
    Ref* _userObject;
    // Null until getLifeFlag asks; cleared by the destructor.
    std::shared_ptr<bool> _lifeFlag;

    Scheduler* _scheduler;
    ActionManager* _actionManager;
    EventDispatcher* _eventDispatcher;

    bool _running;
    bool _isTransitionFinished;
    int32_t _updateScriptHandler;
    int32_t _scriptType;
    // Created by the first addComponent; owned.
    ComponentContainer* _componentContainer;

    uint8_t _displayedOpacity;
    uint8_t _realOpacity;
    Color3B _displayedColor;
    Color3B _realColor;
    bool _cascadeColorEnabled;
    bool _cascadeOpacityEnabled;

    std::function<void()> _onEnterCallback;
    std::function<void()> _onExitCallback;
    std::function<void()> _onEnterTransitionDidFinishCallback;
    std::function<void()> _onExitTransitionDidStartCallback;

    // Its last owner let go inside a script call: it dies at the frame's
    // drain unless a parent takes it meanwhile. Cleared by a new parent.
    void onParkedUnowned() override;

    // Moved by the physics world; neither retained nor released. The body
    // sets and clears it as it is added to and removed from the node.
    PhysicsBody* _physicsBody;
    friend class PhysicsBody;

private:
    friend class FrameEndOwners;
    // Whether its last owner let go inside the script call under way (see
    // onParkedUnowned): it dies at the frame's drain unless a parent takes it.
    bool _letGo = false;

    void addChildInternal(Node* child, int32_t localZOrder, int32_t tag, const std::string& name,
                          bool setTag);
    // Releases the shader state, unbinding it from this node first when it
    // is bound here (states are shared between nodes).
    void letGoOfGLProgramState();
    bool doEnumerate(const std::string& path, const std::function<bool(Node*)>& callback) const;
    bool doEnumerateRecursive(const std::string& path, const std::function<bool(Node*)>& callback) const;

    // Where the node stands in a passage its parent takes it through.
    enum class Passage : uint8_t { kNone, kEntering, kLeaving };
    // Steps that came for the node while it was entering (bits of
    // DeferredStep), run by whoever entered it once its onEnter returned.
    enum DeferredStep : uint8_t {
        kDeferredEnterTransitionDidFinish = 1u << 0,
        kDeferredExitTransitionDidStart = 1u << 1,
        kDeferredExit = 1u << 2,
        kDeferredCleanup = 1u << 3,
    };
    static constexpr uint8_t kDeferredExitSteps = kDeferredExitTransitionDidStart | kDeferredExit;

    // onEnter under the entering passage, then the steps that came
    // meanwhile; returns those steps. The caller holds the child.
    static uint8_t enterChild(Node* child);
    // The exit steps a removal takes the child through: at once, or once it
    // entered when it is entering.
    void exitRemovedChild(Node* child, bool cleanup);
    // Unparents the child (when it is still this node's) and unlists it.
    static void unlistChild(Vector<Node*>& children, Node* child, const Node* parent);

    Passage _passage;
    uint8_t _deferredSteps;

    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;
};

}  // namespace lark
