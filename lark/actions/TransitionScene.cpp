/*
 * Holds two scenes, the one being left and the one coming in, and draws both while a subclass
 * animates them. Initialisation retains both scenes and picks the drawing order; entering sends
 * the enter and exit calls that the director leaves out, and turns event dispatch off. The last
 * action of a subclass calls finish, which resets both scenes and schedules the switch that gives
 * the in-scene to the director. Exit then stops leftover actions, turns events back on and either
 * completes the in-scene's entry or takes it off stage.
 */
#include "lark/actions/TransitionScene.h"

#include "lark/actions/CallFunc.h"
#include "lark/base/Log.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/NodeGrid.h"

namespace lark {

namespace {

// Marks the actions a transition runs on the scenes it joins.
constexpr int32_t kTransitionActionTag = 0x7A5E;

}  // namespace

TransitionScene* TransitionScene::create(float t, Scene* scene) {
    return createAutoreleased<TransitionScene>(&TransitionScene::initWithDuration, t, scene);
}

TransitionScene::TransitionScene() = default;

TransitionScene::~TransitionScene() {
    // Both pointers stay null when initialisation is refused, so each is checked before the
    // release that balances its retain.
    if (_inScene != nullptr) {
        _inScene->release();
    }
    if (_outScene != nullptr) {
        _outScene->release();
    }
}

bool TransitionScene::initWithDuration(float t, Scene* scene) {
    // Checked before anything is kept, so that a refused transition leaves
    // nothing half made behind.
    if (scene == nullptr) {
        log("TransitionScene::initWithDuration error: the in-scene is null");
        return false;
    }
    Scene* running = _director->getRunningScene();
    if (scene == running || scene->isRunning()) {
        // It would be entered a second time and then exited as the
        // out-scene, leaving the director a scene that no longer runs.
        log("TransitionScene::initWithDuration error: the in-scene is already running");
        return false;
    }
    if (!Scene::init()) {
        return false;
    }
    Scene* out = running != nullptr ? running : Scene::create();
    if (out == nullptr) {
        log("TransitionScene::initWithDuration error: no out-scene could be made");
        return false;
    }
    // Every check that can fail is behind us here, so the two retains below are balanced by the
    // destructor alone.
    _duration = t;
    _inScene = scene;
    _inScene->retain();
    _outScene = out;
    _outScene->retain();
    // A virtual call, made here and not in the constructor, where C++ would run the base version
    // instead of the subclass's choice.
    chooseSceneOrder();
    return true;
}

void TransitionScene::chooseSceneOrder() {
    _isInSceneOnTop = true;
}

bool TransitionScene::scriptHandled(int32_t action) {
    // The event is sent only to a JavaScript-bound transition; for other script types the test
    // stops at the first operand. On true the callers return at once and do none of their native
    // work.
    return _scriptType == kScriptTypeJavascript &&
           ScriptEngineManager::sendNodeEventToScriptExtended(this, action);
}

void TransitionScene::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    Scene::draw(renderer, transform, flags);
    // The two scenes are not visited as children, so they are drawn from here. They get the
    // transition's own transform, so moving the transition moves both.
    visitInSceneOrder(_inScene, _outScene, renderer, transform, flags);
}

bool TransitionScene::beginWalk(uint8_t step, const char* caller) {
    // Each step has its own bit, so different steps may overlap while the same one may not. With
    // enter under way (1), a visit (8) gives 1 & 8 = 0 and is let in, making 9; a second visit
    // finds 9 & 8 = 8 and is turned away. endWalk(8) brings 9 back to 1. A caller that got false
    // must not call endWalk, or it would clear the outer step's bit.
    if ((_walking & step) != 0) {
        if (!_toldOfNesting) {
            _toldOfNesting = true;
            log("%s: the transition is inside a scene it runs; it does not take that scene through the step "
                "again inside itself",
                caller);
        }
        return false;
    }
    _walking = static_cast<uint8_t>(_walking | step);
    return true;
}

void TransitionScene::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags) {
    if (!beginWalk(kWalkVisit, "TransitionScene::visit")) {
        return;
    }
    Scene::visit(renderer, parentTransform, parentFlags);
    endWalk(kWalkVisit);
}

void TransitionScene::visitInSceneOrder(Node* inNode, Node* outNode, Renderer* renderer,
                                        const Mat4& transform, uint32_t flags) {
    // With the in-scene on top the out-scene is visited first, since what is drawn later covers
    // what came before. Either node may be null and is then skipped.
    Node* first = _isInSceneOnTop ? outNode : inNode;
    Node* second = _isInSceneOnTop ? inNode : outNode;
    if (first != nullptr) {
        first->visit(renderer, transform, flags);
    }
    if (second != nullptr) {
        second->visit(renderer, transform, flags);
    }
}

void TransitionScene::onEnter() {
    if (scriptHandled(kNodeOnEnter)) {
        return;
    }
    if (!beginWalk(kWalkEnter, "TransitionScene::onEnter")) {
        return;
    }
    Scene::onEnter();
    // Events go off before either scene is told anything, so no touch reaches them while they are
    // changing places.
    if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
        dispatcher->setEnabled(false);
    }
    if (_outScene != nullptr) {
        _outScene->onExitTransitionDidStart();
    }
    if (_inScene != nullptr) {
        _inScene->onEnter();
    }
    endWalk(kWalkEnter);
}

void TransitionScene::onExit() {
    if (scriptHandled(kNodeOnExit)) {
        return;
    }
    if (!beginWalk(kWalkExit, "TransitionScene::onExit")) {
        return;
    }
    Scene::onExit();
    // Done while both scenes are still held and before they are told to exit, so that no
    // transition action goes on moving a scene that has left or has taken over.
    stopTransitionActions();
    // Enabled before the calls below, so the in-scene can already receive events when it learns
    // that the transition has finished.
    if (EventDispatcher* dispatcher = _director->getEventDispatcher()) {
        dispatcher->setEnabled(true);
    }
    if (_outScene != nullptr) {
        _outScene->onExit();
    }
    // An in-scene that is not running gets neither call, which keeps its enter and exit calls
    // paired.
    if (_inScene != nullptr && _inScene->isRunning()) {
        if (_handedOver) {
            // It carries on as the running scene; it never enters twice.
            _inScene->onEnterTransitionDidFinish();
        } else {
            // The transition was replaced before its end: the in-scene is
            // not going to run, so it stops with the transition.
            _inScene->onExit();
        }
    }
    endWalk(kWalkExit);
    if (ScriptEngineProtocol* engine = ScriptEngineManager::getInstance()->getScriptEngine()) {
        engine->garbageCollect();
    }
}

void TransitionScene::cleanup() {
    if (scriptHandled(kNodeOnCleanup)) {
        return;
    }
    if (!beginWalk(kWalkCleanup, "TransitionScene::cleanup")) {
        return;
    }
    Scene::cleanup();
    // The flag is false until switchToInScene copies the director's answer. A pushed out-scene
    // therefore keeps its actions and timers for its return, while a replaced one is cleaned up
    // with the transition.
    if (_isSendCleanupToScene && _outScene != nullptr) {
        _outScene->cleanup();
    }
    endWalk(kWalkCleanup);
}

void TransitionScene::finish() {
    for (Scene* scene : {_inScene, _outScene}) {
        if (scene == nullptr) {
            continue;
        }
        // One pass serves both scenes: the comparison is true for the in-scene and false for the
        // out-scene. The resets below undo what slides, flips and zooms left behind, such as an
        // out-scene still at half scale.
        scene->setVisible(scene == _inScene);
        scene->setPosition(Vec2::ZERO);
        scene->setScale(1.0f);
        scene->setRotation(0.0f);
        scene->setAdditionalTransform(nullptr);
    }
    // Never inside the action step that called finish: the new timer's first
    // pass only starts its clock, so the switch comes in the next frame.
    schedule(static_cast<SEL_SCHEDULE>(&TransitionScene::switchToInScene), 0.0f);
}

void TransitionScene::switchToInScene(float /*dt*/) {
    // An interval of 0 fires every frame, so the timer is removed first to make the switch happen
    // once.
    unschedule(static_cast<SEL_SCHEDULE>(&TransitionScene::switchToInScene));
    // Still tells how this transition was installed: replaced (true) or
    // pushed (false).
    _isSendCleanupToScene = _director->isSendCleanupToScene();
    if (_inScene != nullptr) {
        // Set before the director is called, so that the exit this brings about finds it true and
        // lets the in-scene carry on.
        _handedOver = true;
        _director->replaceScene(_inScene);
    }
    if (_outScene != nullptr) {
        // A pushed out-scene shows again when it is popped later.
        _outScene->setVisible(true);
    }
}

void TransitionScene::runTransitionAction(Node* target, Action* action) {
    if (target == nullptr || action == nullptr) {
        return;
    }
    // The tag goes on the outermost action, so stopping by tag ends the whole sequence and spares
    // the actions a scene runs for itself.
    action->setTag(kTransitionActionTag);
    target->runAction(action);
}

void TransitionScene::placeInScene(const char* caller, const Vec2& position) {
    if (_inScene == nullptr) {
        log("%s: the transition has no in-scene (it was never initialised with one)", caller);
        return;
    }
    _inScene->setPosition(position);
}

FiniteTimeAction* TransitionScene::finishAction() {
    return CallFunc::create(this, static_cast<SEL_CallFunc>(&TransitionScene::finish));
}

void TransitionScene::stopTransitionActions() {
    for (Scene* scene : {_inScene, _outScene}) {
        if (scene != nullptr) {
            scene->stopAllActionsByTag(kTransitionActionTag);
        }
    }
}

void TransitionScene::enterProxy(NodeGrid* proxy, Node* target) {
    if (proxy != nullptr) {
        proxy->setTarget(target);
        proxy->onEnter();
    }
}

void TransitionScene::exitProxy(NodeGrid* proxy) {
    if (proxy != nullptr) {
        // Actions stop before the target is cleared, so no grid effect is still running on a proxy
        // that has no scene to draw.
        proxy->stopAllActions();
        proxy->setTarget(nullptr);
        proxy->onExit();
    }
}

void TransitionScene::hideOutShowIn() {
    if (_inScene != nullptr) {
        _inScene->setVisible(true);
    }
    if (_outScene != nullptr) {
        _outScene->setVisible(false);
    }
}

}  // namespace lark
