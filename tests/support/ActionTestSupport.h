// Shared pieces of the action tests: a fixture with a fresh director and no
// script engine or autoreleased object left behind, an interval action that
// notes its steps, updates and stops and can run a hook in each, a node that
// reports its destruction, and a script engine that records action events.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <utility>
#include <vector>

#include "lark/actions/ActionInterval.h"
#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "tests/support/HeadlessDirector.h"

namespace lark {
namespace test {

class ProbeAction : public ActionInterval {
public:
    static ProbeAction* create(float duration) {
        auto* action = new ProbeAction();
        action->initWithDuration(duration);
        action->autorelease();
        return action;
    }

    ~ProbeAction() override {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }

    ProbeAction* clone() const override { return create(_duration); }
    ProbeAction* reverse() const override { return create(_duration); }

    void step(float dt) override {
        ++steps;
        if (onStep) {
            onStep(this);
        }
        ActionInterval::step(dt);
    }
    void update(float t) override {
        updates.push_back(t);
        if (onUpdate) {
            onUpdate(this);
        }
    }
    void stop() override {
        ++stops;
        if (onStop) {
            onStop(this);
        }
        ActionInterval::stop();
    }

    std::vector<float> updates;
    int steps = 0;
    int stops = 0;
    std::function<void(ProbeAction*)> onStep;
    std::function<void(ProbeAction*)> onUpdate;
    std::function<void(ProbeAction*)> onStop;
    bool* destroyed = nullptr;
};

class TrackedNode : public Node {
public:
    static TrackedNode* create(bool* destroyed = nullptr) {
        auto* node = new TrackedNode();
        node->destroyed = destroyed;
        node->autorelease();
        return node;
    }

    ~TrackedNode() override {
        if (destroyed != nullptr) {
            *destroyed = true;
        }
        if (onDestroy) {
            onDestroy();
        }
    }

    bool* destroyed = nullptr;
    std::function<void()> onDestroy;
};

struct RecordedActionEvent {
    Action* action;
    int32_t code;
    float progress;
};

// Records every action event and answers with `handled`.
class ActionRecordingEngine : public ScriptEngineProtocol {
public:
    ActionRecordingEngine(ScriptType type, std::vector<RecordedActionEvent>* events)
        : _type(type), _events(events) {}

    ScriptType scriptType() override { return _type; }
    int sendScriptEvent(ScriptEventRecord* event) override {
        if (event->type != kScriptActionEvent) {
            return 0;
        }
        auto* data = static_cast<ActionEventScriptData*>(event->data);
        _events->push_back({data->action, *data->eventCode, *static_cast<float*>(data->param)});
        return handled ? 1 : 0;
    }

    bool handled = false;

private:
    ScriptType _type;
    std::vector<RecordedActionEvent>* _events;
};

class ActionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        shutDownDirector();
        director = Director::getInstance();
        manager = new ActionManager();
    }

    void TearDown() override {
        manager->release();
        drainPool();
        ScriptEngineManager::getInstance()->removeScriptEngine();
        shutDownDirector();
    }

    static void drainPool() { PoolManager::getInstance()->getCurrentPool()->clear(); }

    ActionRecordingEngine* installEngine(ScriptType type) {
        auto* engine = new ActionRecordingEngine(type, &scriptEvents);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    Director* director = nullptr;
    // A manager of the test's own, not scheduled: the test steps it.
    ActionManager* manager = nullptr;
    std::vector<RecordedActionEvent> scriptEvents;
};

}  // namespace test
}  // namespace lark
