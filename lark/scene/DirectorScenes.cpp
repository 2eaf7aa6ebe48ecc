// Director: the stack of scenes and the switch to the next scene.
#include "lark/base/Log.h"
#include "lark/base/ScopedRetain.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"

namespace lark {

void Director::runWithScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::runWithScene: the scene is null");
        return;
    }
    pushScene(scene);
    startAnimation();
}

void Director::pushScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::pushScene: the scene is null");
        return;
    }
    _sendCleanupToScene = false;
    scene->retain();
    _scenesStack.push_back(scene);
    _nextScene = scene;
}

void Director::popScene() {
    if (_scenesStack.empty()) {
        log("Director::popScene: the scene stack is empty");
        return;
    }
    popSceneStack();
    if (_scenesStack.empty()) {
        end();
    } else {
        _sendCleanupToScene = true;
        _nextScene = _scenesStack.back();
    }
}

void Director::popToRootScene() {
    popToSceneStackLevel(1);
}

void Director::popToSceneStackLevel(int32_t level) {
    if (level < 0) {
        log("Director::popToSceneStackLevel: level %d is negative", level);
        return;
    }
    if (level == 0) {
        end();
        return;
    }
    if (_scenesStack.empty()) {
        log("Director::popToSceneStackLevel: the scene stack is empty");
        return;
    }
    const auto target = static_cast<std::size_t>(level);
    if (target >= _scenesStack.size()) {
        return;
    }

    // The running scene keeps its own reference and exits at the next
    // switch.
    if (_scenesStack.back() == _runningScene) {
        popSceneStack();
    }
    while (_scenesStack.size() > target) {
        // Off the stack before its hooks run: they may change the stack
        // themselves (push, pop, replace), and must not find it there.
        Scene* top = _scenesStack.back();
        _scenesStack.pop_back();
        const ScopedRetain held(top);
        top->release();
        if (top->isRunning()) {
            top->onExit();
        }
        top->cleanup();
    }
    if (_scenesStack.empty()) {
        // The hooks popped the rest.
        end();
        return;
    }

    _nextScene = _scenesStack.back();
    _sendCleanupToScene = true;
}

void Director::replaceScene(Scene* scene) {
    if (scene == nullptr) {
        log("Director::replaceScene: the scene is null");
        return;
    }
    if (_runningScene == nullptr) {
        runWithScene(scene);
        return;
    }
    if (scene == _nextScene) {
        return;
    }
    if (_scenesStack.empty()) {
        log("Director::replaceScene: the scene stack is empty");
        return;
    }
    if (_nextScene != nullptr) {
        // The scene it supersedes goes first. Its hooks may ask for a scene
        // themselves; that later request wins over this one.
        Scene* superseded = _nextScene;
        _nextScene = nullptr;
        const ScopedRetain held(superseded);
        const ScopedRetain keep(scene);
        if (superseded->isRunning()) {
            superseded->onExit();
        }
        superseded->cleanup();
        if (_nextScene != nullptr || _scenesStack.empty()) {
            return;
        }
    }

    _sendCleanupToScene = true;
    // In place before the old top goes, so that its destructor finds the
    // stack whole.
    scene->retain();
    Scene* replaced = _scenesStack.back();
    _scenesStack.back() = scene;
    replaced->release();
    _nextScene = scene;
}

void Director::popSceneStack() {
    Scene* top = _scenesStack.back();
    _scenesStack.pop_back();
    top->release();
}

void Director::clearSceneStack() {
    // Emptied before the scenes go, so that a scene's destructor never
    // finds itself still on the stack.
    std::vector<Scene*> scenes;
    scenes.swap(_scenesStack);
    for (Scene* scene : scenes) {
        scene->release();
    }
    // The storage is kept for the next scenes.
    if (_scenesStack.empty()) {
        scenes.clear();
        _scenesStack.swap(scenes);
    }
}

void Director::switchToNextScene() {
    // Decided before anything changes: a transition takes over the enter
    // and exit calls of the scenes it joins.
    const bool runningTakesOver = _runningScene != nullptr && _runningScene->takesOverEnterAndExit();
    const bool nextTakesOver = _nextScene->takesOverEnterAndExit();
    // The exit hooks of the running scene may ask for another scene (which
    // then comes in its place) or pop this one off the stack.
    const ScopedRetain heldNext(_nextScene);

    if (!nextTakesOver) {
        if (_runningScene != nullptr) {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        if (_sendCleanupToScene && _runningScene != nullptr) {
            _runningScene->cleanup();
        }
    }

    if (_nextScene == nullptr) {
        return;
    }
    if (_runningScene != nullptr) {
        _runningScene->release();
    }
    _runningScene = _nextScene;
    _runningScene->retain();
    _nextScene = nullptr;

    // A transition has entered its in-scene already; any other scene that
    // replaces it (a transition replaced before its end) enters here, or it
    // would never run.
    if (!runningTakesOver || !_runningScene->isRunning()) {
        _runningScene->onEnter();
        _runningScene->onEnterTransitionDidFinish();
    }
}

}  // namespace lark
