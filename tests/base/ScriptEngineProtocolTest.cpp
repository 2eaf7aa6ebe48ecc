// The script engine manager: installing and deleting the engine, the
// reports of dying objects and the static event senders.
#include <gtest/gtest.h>

#include <vector>

#include "lark/base/PlainNative.h"
#include "lark/base/Ref.h"
#include "lark/base/ScriptEngineProtocol.h"

namespace lark {
namespace {

// Drives the shared ScriptEngineManager with fake engines and checks what reaches them. A test
// hands a heap-allocated engine to the manager, lets an object die or sends an event, then reads
// what the fake recorded. The manager owns an installed engine and deletes it on replacement or
// removal, so a test's raw engine pointer is good only until then. Because the tests share one
// manager, both fixtures remove the engine in TearDown to keep it out of the next test.
class NativeRef : public Ref {};

// Records what the engine is told; reports its own death to a flag.
class RecordingEngine : public ScriptEngineProtocol {
public:
    // The flag is written from the destructor, so it must outlive the engine; null means nobody
    // wants to know.
    RecordingEngine(ScriptType type, bool* destroyed = nullptr) : _type(type), _destroyed(destroyed) {}
    ~RecordingEngine() override {
        if (_destroyed != nullptr) {
            *_destroyed = true;
        }
    }

    ScriptType scriptType() override { return _type; }
    int sendScriptEvent(ScriptEventRecord*) override { return 0; }
    // The object is already dying, so the stored pointer serves only for comparison and must not
    // be dereferenced later.
    void onNativeObjectDestroyed(Ref* object) override { _destroyedObjects.push_back(object); }
    void onPlainObjectDestroyed(const void* object) override { _destroyedPlain.push_back(object); }

    ScriptType _type;
    bool* _destroyed;
    std::vector<Ref*> _destroyedObjects;
    std::vector<const void*> _destroyedPlain;
};

// A native that is not counted, with a virtual table ahead of its base and
// fields of its own: the address announced is its PlainNative part.
class PlainRecord : public PlainNative {
public:
    virtual ~PlainRecord() = default;
    int value = 0;
};

// Owns an object that dies with it; notes whether it was told about it.
class EngineOwningARef : public RecordingEngine {
public:
    explicit EngineOwningARef(bool* reported) : RecordingEngine(kScriptTypeJavascript), _reported(reported) {}
    // This body runs before the RecordingEngine members are destroyed, so _destroyedObjects can
    // still be filled and read here. The release comes first because the flag has to reflect
    // whether that death was reported.
    ~EngineOwningARef() override {
        _owned->release();
        *_reported = !_destroyedObjects.empty();
    }

    bool* _reported;
    Ref* _owned = new NativeRef();
};

class ScriptEngineManagerTest : public ::testing::Test {
protected:
    // Also runs after tests that have already removed the engine, so removal has to cope with
    // there being none.
    void TearDown() override { ScriptEngineManager::getInstance()->removeScriptEngine(); }

    // Fetched anew for each test, but stale once destroyInstance() has been called; a test doing
    // that must fetch it again.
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
    // Installing the current engine again must not delete it, or the manager would be left holding
    // a dangling pointer.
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
    // The cached pointer belonged to the destroyed instance. The manager fetched here starts
    // without an engine.
    _manager = ScriptEngineManager::getInstance();
    EXPECT_EQ(nullptr, _manager->getScriptEngine());
}

struct DestructionCase {
    ScriptType type;
    int32_t scriptId;
    std::size_t expectedCalls;
};

// A death is reported if the engine type is Javascript or the script id is not zero. For example,
// a secondary engine hears nothing for id 0 but gets one call for id -3, so negative ids count as
// set.
TEST_F(ScriptEngineManagerTest, DyingRefIsReportedToAJavascriptEngineOrWhenItHasAScriptId) {
    const DestructionCase cases[] = {
        {kScriptTypeJavascript, 0, 1}, {kScriptTypeJavascript, 7, 1}, {kScriptTypeNone, 0, 0},
        {kScriptTypeNone, 7, 1},       {kScriptTypeSecondary, 0, 0},  {kScriptTypeSecondary, -3, 1},
    };
    for (const DestructionCase& c : cases) {
        auto* engine = new RecordingEngine(c.type);
        // Replaces and deletes the previous round's engine, so every case starts with an empty
        // record.
        _manager->setScriptEngine(engine);
        auto* object = new NativeRef();
        // Has to be set before the release, since the id is consulted when the object dies.
        object->_scriptID = c.scriptId;
        object->release();
        // Stops the test on a mismatch, so that element 0 is not read from an empty vector below.
        ASSERT_EQ(c.expectedCalls, engine->_destroyedObjects.size())
            << "type " << c.type << " id " << c.scriptId;
        if (c.expectedCalls == 1) {
            EXPECT_EQ(object, engine->_destroyedObjects[0]);
        }
    }
}

TEST_F(ScriptEngineManagerTest, WithoutAnEngineADyingRefTellsNobody) {
    auto* object = new NativeRef();
    object->_scriptID = 5;
    object->release();
    EXPECT_EQ(nullptr, _manager->getScriptEngine());
}

TEST_F(ScriptEngineManagerTest, ObjectsDyingWithTheEngineAreNotReportedToIt) {
    // Starts as true so that the test also fails if the engine's destructor never writes the flag.
    bool reported = true;
    _manager->setScriptEngine(new EngineOwningARef(&reported));
    // The engine is of the Javascript type, which is told of dying objects even with id 0. Silence
    // therefore shows that the manager no longer offered the engine while its destructor was
    // running.
    _manager->removeScriptEngine();
    EXPECT_FALSE(reported);
}

TEST_F(ScriptEngineManagerTest, DyingPlainNativesAreReportedByTheirBaseAndCopiesAreNewObjects) {
    auto* engine = new RecordingEngine(kScriptTypeJavascript);
    _manager->setScriptEngine(engine);
    auto* record = new PlainRecord();
    // The conversion may shift the address, so reports are compared with this pointer and not with
    // record itself.
    const PlainNative* base = record;
    {
        PlainRecord copy(*record);
        // Neither copying nor assigning ends an object's life, so nothing is reported until the
        // copy leaves its scope.
        copy = *record;
        ASSERT_EQ(engine->_destroyedPlain.size(), 0u);
    }
    ASSERT_EQ(engine->_destroyedPlain.size(), 1u);  // the copy, by its own address
    EXPECT_NE(engine->_destroyedPlain[0], static_cast<const void*>(base));
    delete record;
    ASSERT_EQ(engine->_destroyedPlain.size(), 2u);
    EXPECT_EQ(engine->_destroyedPlain[1], static_cast<const void*>(base));
    EXPECT_TRUE(engine->_destroyedObjects.empty());
    _manager->removeScriptEngine();
    delete new PlainRecord();  // no engine: nobody to tell
}

// ------------------------------------------------- the static event senders

struct SeenEvent {
    int32_t type;
    void* object;
    // Stays -1 when the event is neither a node nor an action event.
    int32_t code;
    // Points at the sender's own variable and may be read only while that variable lives.
    void* param;
};

// Answers every event with a fixed value and records what it saw while the
// event data was alive.
class AnsweringEngine : public ScriptEngineProtocol {
public:
    explicit AnsweringEngine(int answer) : _answer(answer) {}

    ScriptType scriptType() override { return kScriptTypeJavascript; }
    void setCallingFromScript(bool calling) override { _callingFromScript = calling; }
    bool isCallingFromScript() override { return _callingFromScript; }

    // The event type decides which struct data is cast to, so the two must match. The code is
    // copied out through its pointer during the call, while param is kept as a bare pointer.
    int sendScriptEvent(ScriptEventRecord* event) override {
        SeenEvent seen{event->type, nullptr, -1, nullptr};
        if (event->type == kNodeEvent) {
            auto* data = static_cast<NodeEventScriptData*>(event->data);
            seen.object = data->node;
            seen.code = *data->action;
        } else if (event->type == kScriptActionEvent) {
            auto* data = static_cast<ActionEventScriptData*>(event->data);
            seen.object = data->action;
            seen.code = *data->eventCode;
            seen.param = data->param;
        }
        events.push_back(seen);
        return _answer;
    }

    std::vector<SeenEvent> events;

private:
    int _answer;
    bool _callingFromScript = false;
};

class ScriptEventSendersTest : public ::testing::Test {
protected:
    void TearDown() override { ScriptEngineManager::getInstance()->removeScriptEngine(); }

    // Ownership passes to the manager; the returned pointer is valid until the next install or the
    // TearDown.
    AnsweringEngine* install(int answer) {
        auto* engine = new AnsweringEngine(answer);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }

    // Only identities: the senders never look inside nodes and actions.
    int _nodeStorage = 0;
    int _actionStorage = 0;
    // No real Node or Action stands behind these casts. Separate storage gives two different
    // non-null addresses, so a mixed-up pointer would show in the comparisons.
    Node* _node = reinterpret_cast<Node*>(&_nodeStorage);
    Action* _action = reinterpret_cast<Action*>(&_actionStorage);
};

TEST_F(ScriptEventSendersTest, EventCodesKeepTheirValues) {
    EXPECT_EQ(0, kNodeEvent);
    EXPECT_EQ(4, kTouchEvent);
    EXPECT_EQ(5, kTouchesEvent);
    EXPECT_EQ(10, kComponentEvent);
    EXPECT_EQ(11, kRestartGame);
    EXPECT_EQ(12, kScriptActionEvent);
    // The order matters: each constant must equal its index, from 0 for kNodeOnEnter to 4 for
    // kNodeOnCleanup.
    const int32_t actions[] = {kNodeOnEnter, kNodeOnExit, kNodeOnEnterTransitionDidFinish,
                               kNodeOnExitTransitionDidStart, kNodeOnCleanup};
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(i, actions[i]);
    }
    EXPECT_EQ(0, kActionUpdate);
}

TEST_F(ScriptEventSendersTest, WithoutAnEngineNothingIsSentAndTheAnswerIsFalse) {
    // A leftover engine would make the false results below meaningless, so the test stops here if
    // one is installed.
    ASSERT_EQ(nullptr, ScriptEngineManager::getInstance()->getScriptEngine());
    float progress = 0.5f;
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(_node, kNodeOnEnter));
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptExtended(_node, kNodeOnExit));
    ScriptEngineManager::sendNodeEventToScriptAlways(_node, kNodeOnCleanup);
    EXPECT_FALSE(ScriptEngineManager::sendActionEventToScript(_action, kActionUpdate, &progress));
}

// Any answer other than zero counts as handled, so -1 gives true just as 1 does.
TEST_F(ScriptEventSendersTest, NodeEventsCarryTheNodeAndTheCodeAndReportTheAnswer) {
    struct Case {
        int answer;
        bool handled;
    };
    for (const Case& c : {Case{0, false}, Case{1, true}, Case{-1, true}}) {
        // A fresh engine per round keeps the count at exactly the three events sent below.
        AnsweringEngine* engine = install(c.answer);
        EXPECT_EQ(c.handled, ScriptEngineManager::sendNodeEventToScript(_node, kNodeOnExit));
        EXPECT_EQ(c.handled, ScriptEngineManager::sendNodeEventToScriptExtended(_node, kNodeOnCleanup));
        ScriptEngineManager::sendNodeEventToScriptAlways(_node, kNodeOnEnterTransitionDidFinish);
        ASSERT_EQ(3u, engine->events.size());
        const int32_t codes[] = {kNodeOnExit, kNodeOnCleanup, kNodeOnEnterTransitionDidFinish};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(kNodeEvent, engine->events[i].type);
            EXPECT_EQ(static_cast<void*>(_node), engine->events[i].object);
            EXPECT_EQ(codes[i], engine->events[i].code);
        }
    }
}

// The engine would answer 1, so the first false can only come from the mark. That call is
// swallowed and uses up the mark; the second one gets through.
TEST_F(ScriptEventSendersTest, CallingFromScriptMarkIsClearedByTheBaseSender) {
    AnsweringEngine* engine = install(1);
    engine->setCallingFromScript(true);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(_node, kNodeOnEnter));
    EXPECT_TRUE(engine->events.empty());
    EXPECT_FALSE(engine->isCallingFromScript());
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScript(_node, kNodeOnEnter));
    EXPECT_EQ(1u, engine->events.size());
}

// The extended sender is held back by the mark but must not clear it, because the base sender's
// call that follows has to be held back too.
TEST_F(ScriptEventSendersTest, ExtendedSenderLeavesTheMarkForTheBaseClass) {
    AnsweringEngine* engine = install(1);
    engine->setCallingFromScript(true);
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScriptExtended(_node, kNodeOnEnter));
    EXPECT_TRUE(engine->isCallingFromScript());
    EXPECT_TRUE(engine->events.empty());
    // The base class's own call then clears it, and only then events flow.
    EXPECT_FALSE(ScriptEngineManager::sendNodeEventToScript(_node, kNodeOnEnter));
    EXPECT_FALSE(engine->isCallingFromScript());
    EXPECT_TRUE(ScriptEngineManager::sendNodeEventToScriptExtended(_node, kNodeOnEnter));
}

// The event is delivered although the mark is set, and the mark is still there afterwards for the
// other senders.
TEST_F(ScriptEventSendersTest, AlwaysSenderIgnoresTheMark) {
    AnsweringEngine* engine = install(0);
    engine->setCallingFromScript(true);
    ScriptEngineManager::sendNodeEventToScriptAlways(_node, kNodeOnExit);
    EXPECT_EQ(1u, engine->events.size());
    EXPECT_TRUE(engine->isCallingFromScript());
}

TEST_F(ScriptEventSendersTest, ActionEventsCarryTheStepProgress) {
    struct Case {
        int answer;
        bool handled;
    };
    for (const Case& c : {Case{0, false}, Case{3, true}}) {
        AnsweringEngine* engine = install(c.answer);
        // The mark only concerns node events.
        engine->setCallingFromScript(true);
        // Declared inside the loop body, so it is still alive when param is read back through the
        // recorded pointer.
        float progress = 0.25f;
        EXPECT_EQ(c.handled, ScriptEngineManager::sendActionEventToScript(_action, kActionUpdate, &progress));
        ASSERT_EQ(1u, engine->events.size());
        EXPECT_EQ(kScriptActionEvent, engine->events[0].type);
        EXPECT_EQ(static_cast<void*>(_action), engine->events[0].object);
        EXPECT_EQ(kActionUpdate, engine->events[0].code);
        // Confirms the pointer is the one passed in before it is dereferenced as a float.
        ASSERT_EQ(static_cast<void*>(&progress), engine->events[0].param);
        EXPECT_FLOAT_EQ(0.25f, *static_cast<float*>(engine->events[0].param));
    }
}

}  // namespace
}  // namespace lark
