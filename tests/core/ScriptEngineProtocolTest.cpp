/*
 * Checks who owns an installed script engine and when the death of a Ref is reported to it. The
 * manager takes ownership in setScriptEngine, so tests create engines with new and never delete
 * them. RecordingEngine keeps the pointers it is told about and raises a flag when it dies, which
 * lets a test watch both from outside.
 */
#include <gtest/gtest.h>

#include <vector>

#include "lark/core/Ref.h"
#include "lark/core/ScriptEngineProtocol.h"

namespace lark {
namespace {

class Plain : public Ref {};

// Records what the engine is told; reports its own death to a flag.
class RecordingEngine : public ScriptEngineProtocol {
public:
    // The flag is optional, and when given it must outlive the engine.
    RecordingEngine(ScriptType type, bool* destroyed = nullptr) : _type(type), _destroyed(destroyed) {}
    ~RecordingEngine() override {
        if (_destroyed != nullptr) {
            *_destroyed = true;
        }
    }

    ScriptType scriptType() override { return _type; }
    int sendScriptEvent(ScriptEventRecord*) override { return 0; }
    // The object is on its way out, so the stored pointer serves for comparison and must not be
    // followed later.
    void onNativeObjectDestroyed(Ref* object) override { _destroyedObjects.push_back(object); }

    ScriptType _type;
    bool* _destroyed;
    std::vector<Ref*> _destroyedObjects;
};

// Owns an object that dies with it; notes whether it was told about it.
class EngineOwningARef : public RecordingEngine {
public:
    explicit EngineOwningARef(bool* reported) : RecordingEngine(kScriptTypeJavascript), _reported(reported) {}
    // Runs before the base part is destroyed, so the recorded list can still be read. The release
    // has to come first, since it is what could cause a report.
    ~EngineOwningARef() override {
        _owned->release();
        *_reported = !_destroyedObjects.empty();
    }

    bool* _reported;
    Ref* _owned = new Plain();
};

class ScriptEngineManagerTest : public ::testing::Test {
protected:
    // Asks for the instance again because a test may have destroyed the one it started with;
    // removal must also work when no engine is left.
    void TearDown() override { ScriptEngineManager::getInstance()->removeScriptEngine(); }

    ScriptEngineManager* _manager = ScriptEngineManager::getInstance();
};

TEST_F(ScriptEngineManagerTest, InstallingAnotherEngineDeletesTheOldOneAndTheSameOneKeepsIt) {
    bool aDestroyed = false;
    bool bDestroyed = false;
    auto* a = new RecordingEngine(kScriptTypeJavascript, &aDestroyed);
    auto* b = new RecordingEngine(kScriptTypeJavascript, &bDestroyed);
    EXPECT_EQ(nullptr, _manager->getScriptEngine());
    _manager->setScriptEngine(a);
    _manager->setScriptEngine(b);
    EXPECT_TRUE(aDestroyed);
    EXPECT_EQ(b, _manager->getScriptEngine());
    // Installing the current engine again must not delete it, or the manager would hold a dangling
    // pointer.
    _manager->setScriptEngine(b);
    EXPECT_FALSE(bDestroyed);
    EXPECT_EQ(b, _manager->getScriptEngine());
    _manager->removeScriptEngine();
    EXPECT_TRUE(bDestroyed);
    EXPECT_EQ(nullptr, _manager->getScriptEngine());
}

TEST_F(ScriptEngineManagerTest, DestroyInstanceDeletesTheEngine) {
    bool destroyed = false;
    _manager->setScriptEngine(new RecordingEngine(kScriptTypeJavascript, &destroyed));
    ScriptEngineManager::destroyInstance();
    EXPECT_TRUE(destroyed);
    // The old pointer died with the instance, so the fixture's member is renewed before use.
    _manager = ScriptEngineManager::getInstance();
    EXPECT_EQ(nullptr, _manager->getScriptEngine());
}

struct DestructionCase {
    ScriptType type;
    int32_t scriptId;
    std::size_t expectedCalls;
};

TEST_F(ScriptEngineManagerTest, DyingRefIsReportedToAJavascriptEngineOrWhenItHasAScriptId) {
    // An engine of the Javascript type hears of every death; the other types hear only of objects
    // with a nonzero script id, and -3 counts as one.
    const DestructionCase cases[] = {
        {kScriptTypeJavascript, 0, 1}, {kScriptTypeJavascript, 7, 1}, {kScriptTypeNone, 0, 0},
        {kScriptTypeNone, 7, 1},       {kScriptTypeSecondary, 0, 0},  {kScriptTypeSecondary, -3, 1},
    };
    for (const DestructionCase& c : cases) {
        auto* engine = new RecordingEngine(c.type);
        // Replaces and deletes the engine of the previous case, so each case begins with an empty
        // record.
        _manager->setScriptEngine(engine);
        auto* object = new Plain();
        object->_scriptID = c.scriptId;
        object->release();
        ASSERT_EQ(c.expectedCalls, engine->_destroyedObjects.size())
            << "type " << c.type << " id " << c.scriptId;
        if (c.expectedCalls == 1) {
            EXPECT_EQ(object, engine->_destroyedObjects[0]);
        }
    }
}

TEST_F(ScriptEngineManagerTest, WithoutAnEngineADyingRefTellsNobody) {
    auto* object = new Plain();
    // This id would be enough for a report if an engine were installed.
    object->_scriptID = 5;
    object->release();
    EXPECT_EQ(nullptr, _manager->getScriptEngine());
}

TEST_F(ScriptEngineManagerTest, ObjectsDyingWithTheEngineAreNotReportedToIt) {
    // Starts as true so that false at the end proves the engine's destructor ran and found no
    // report.
    bool reported = true;
    _manager->setScriptEngine(new EngineOwningARef(&reported));
    _manager->removeScriptEngine();
    EXPECT_FALSE(reported);
}

}  // namespace
}  // namespace lark
