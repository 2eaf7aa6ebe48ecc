// Shared pieces of the transition tests: a scene that notes its life-cycle
// calls in a journal, a fresh director on a headless view whose clock the
// test steps, and the table of every transition's maker.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "lark/actions/TransitionScene.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/base/Vector.h"
#include "lark/scene/Director.h"
#include "lark/scene/Scene.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

using Journal = std::vector<std::string>;

class JournalScene : public Scene {
public:
    static JournalScene* create(std::string name, Journal* journal) {
        auto* scene = new JournalScene(std::move(name), journal);
        scene->init();
        scene->autorelease();
        return scene;
    }

    void onEnter() override {
        note("onEnter");
        Scene::onEnter();
    }
    void onEnterTransitionDidFinish() override {
        note("onEnterTransitionDidFinish");
        Scene::onEnterTransitionDidFinish();
    }
    void onExitTransitionDidStart() override {
        note("onExitTransitionDidStart");
        Scene::onExitTransitionDidStart();
    }
    void onExit() override {
        note("onExit");
        Scene::onExit();
    }
    void cleanup() override {
        note("cleanup");
        Scene::cleanup();
    }
    // Counted once scheduleUpdate() was called.
    void update(float /*dt*/) override { ++updates; }

    int updates = 0;

private:
    JournalScene(std::string name, Journal* journal) : _name(std::move(name)), _journal(journal) {}
    void note(const char* call) { _journal->push_back(_name + "." + call); }

    std::string _name;
    Journal* _journal;
};

// A director on a headless view; every frame advances its clock by a fixed
// step, so transitions end at known frames.
class TransitionFixture : public ::testing::Test {
protected:
    void SetUp() override { startDirector(Size(960.0f, 640.0f)); }

    void TearDown() override {
        shutDownDirector();
        kept.clear();
        PoolManager::getInstance()->getCurrentPool()->clear();
        ScriptEngineManager::getInstance()->removeScriptEngine();
    }

    void startDirector(const Size& size) {
        director = startHeadlessDirector(size);
        director->setTimeSource([this] { return clock; });
    }

    void frame(float seconds = kStep) {
        clock += std::chrono::microseconds(static_cast<int64_t>(seconds * 1e6f));
        director->mainLoop();
        PoolManager::getInstance()->getCurrentPool()->clear();
    }

    // Frames until the running scene is `scene`; the number of frames run,
    // or -1 when it does not become the running scene within `limit`.
    int framesUntilRunning(Scene* scene, int limit = 200) {
        for (int i = 1; i <= limit; ++i) {
            frame();
            if (director->getRunningScene() == scene) {
                return i;
            }
        }
        return -1;
    }

    // A running scene A, entered and drawn once; the journal is emptied.
    // Kept alive for the test, so it can be inspected after it has gone.
    JournalScene* runOutScene() {
        JournalScene* out = JournalScene::create("A", &journal);
        kept.pushBack(out);
        director->runWithScene(out);
        frame();
        journal.clear();
        return out;
    }

    static constexpr float kStep = 0.05f;

    Director* director = nullptr;
    Director::Clock::time_point clock{};
    Journal journal;
    Vector<Scene*> kept;
};

// Makes one kind of transition of duration t into scene.
struct TransitionMaker {
    const char* name;
    std::function<TransitionScene*(float t, Scene* scene)> make;
};

// Every transition of the family (each ends by itself), through its
// two-argument maker.
std::vector<TransitionMaker> allTransitionMakers();

}  // namespace test
}  // namespace lark
