// Director: the stack of scenes and the switch to the next scene.
#include "lark/base/Log.h"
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
        Scene* top = _scenesStack.back();
        if (top->isRunning()) {
            top->onExit();
        }
        top->cleanup();
        popSceneStack();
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
        if (_nextScene->isRunning()) {
            _nextScene->onExit();
        }
        _nextScene->cleanup();
        _nextScene = nullptr;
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

    if (!nextTakesOver) {
        if (_runningScene != nullptr) {
            _runningScene->onExitTransitionDidStart();
            _runningScene->onExit();
        }
        if (_sendCleanupToScene && _runningScene != nullptr) {
            _runningScene->cleanup();
        }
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
