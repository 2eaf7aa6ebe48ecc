// A scene that joins an outgoing and an incoming scene.
//
// The transition keeps both scenes alive and draws both (in the order
// chooseSceneOrder sets) while subclasses animate them; the last action of a
// subclass calls finish(), and in the next frame the transition hands the
// in-scene to the director in its own place. The out-scene is the scene that
// was running when the transition was made (a new empty scene when none was).
//
// A transition takes over the enter and exit calls of the scenes it joins,
// so it tells the director to leave them out when it switches scenes.
// Touches and other events are dropped while a transition runs: entering
// disables the director's event dispatcher and exiting enables it again.
#pragma once

#include <cstdint>

#include "lark/scene/Scene.h"

namespace lark {

class Action;
class ActionInterval;
class FiniteTimeAction;
class NodeGrid;

class TransitionScene : public Scene {
public:
    // Two names for each value: horizontal and angular flips read LEFT and
    // RIGHT, vertical flips UP and DOWN.
    enum class Orientation : int32_t {
        LEFT = 0,
        RIGHT = 1,
        UP = 0,
        DOWN = 1,
    };

    // Null (with a log line) when initialisation fails: a null in-scene, or
    // an in-scene that is already running, is refused.
    static TransitionScene* create(float t, Scene* scene);

    TransitionScene();
    ~TransitionScene() override;

    bool initWithDuration(float t, Scene* scene);

    // Resets both scenes' placement, shows the in-scene, hides the
    // out-scene, and switches to the in-scene in the next frame.
    void finish();
    // Makes the in-scene visible and the out-scene invisible.
    void hideOutShowIn();

    Scene* getInScene() const { return _inScene; }
    float getDuration() const { return _duration; }
    bool isInSceneOnTop() const { return _isInSceneOnTop; }

    void onEnter() override;
    void onExit() override;
    void cleanup() override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    // Draws the transition and its scenes once: where one of its scenes
    // holds the transition itself, the inner visit is skipped.
    void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) override;
    using Scene::visit;

    bool takesOverEnterAndExit() const override { return true; }

    // Sets which scene is drawn over the other; the base draws the in-scene
    // on top.
    virtual void chooseSceneOrder();

protected:
    // Whether initialisation gave the transition its two scenes; a
    // subclass sets nothing up without them.
    bool hasScenes() const { return _inScene != nullptr && _outScene != nullptr; }
    // Moves the in-scene to its start; a transition without one (made with
    // `new` and never initialised) is logged under the caller's name.
    void placeInScene(const char* caller, const Vec2& position);
    // Runs one of the transition's own actions on a scene (or a stand-in):
    // tagged, so that a transition left before its end can stop what it
    // started (see stopTransitionActions).
    void runTransitionAction(Node* target, Action* action);
    // The last step of every subclass's sequence: a call of finish(). It
    // keeps the transition alive until it has run or been stopped.
    FiniteTimeAction* finishAction();
    // Stops the actions runTransitionAction started on the scenes; a
    // subclass that animates stand-ins stops theirs too. Run on exit, where
    // a transition that ended normally has none left.
    virtual void stopTransitionActions();

    // A grid proxy draws a scene through a grid effect; it is not a child,
    // so the transition enters and exits it itself. Entering sets its
    // target first, so that the actions run on it start unpaused.
    void enterProxy(NodeGrid* proxy, Node* target);
    // Clears the proxy's target and exits it.
    void exitProxy(NodeGrid* proxy);

    // Hands the in-scene to the director; runs once, scheduled by finish().
    void switchToInScene(float dt);
    // Visits the two scenes (or stand-ins for them) in the chosen order.
    void visitInSceneOrder(Node* inNode, Node* outNode, Renderer* renderer, const Mat4& transform,
                           uint32_t flags);

    // Both retained once initialised.
    Scene* _inScene = nullptr;
    Scene* _outScene = nullptr;
    float _duration = 0.0f;
    bool _isInSceneOnTop = false;
    bool _isSendCleanupToScene = false;

private:
    // Set when the in-scene has been handed to the director: an exit before
    // that leaves the in-scene behind, so it must leave the stage too.
    bool _handedOver = false;
    // The steps a transition takes its scenes through. A transition placed
    // inside one of its own scenes (a script may put it anywhere) meets
    // itself again in the middle of a step: that inner step is skipped, so
    // the walk ends.
    enum WalkStep : uint8_t {
        kWalkEnter = 1u << 0,
        kWalkExit = 1u << 1,
        kWalkCleanup = 1u << 2,
        kWalkVisit = 1u << 3
    };
    // False (told once) when the step is already under way.
    bool beginWalk(uint8_t step, const char* caller);
    void endWalk(uint8_t step) { _walking = static_cast<uint8_t>(_walking & ~step); }
    uint8_t _walking = 0;
    bool _toldOfNesting = false;

    // Whether the life-cycle step was taken by a script override.
    bool scriptHandled(int32_t action);
};

}  // namespace lark
