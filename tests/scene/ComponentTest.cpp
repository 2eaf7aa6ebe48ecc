/*
 * Exercises how a node attaches, updates, notifies and detaches its components. Recording classes
 * push short strings into one shared journal, and the tests compare that journal, or counts taken
 * from it, with the expected calls. A native hook notes itself first, then its base hook may reach
 * the recording script engine, then a test action may run, so one journal shows both sides in
 * sequence. References and pool drains are handled by hand where a test depends on when an object
 * dies. A script engine has to be installed before the components that should reach it are
 * created.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "lark/actions/ActionInterval.h"
#include "lark/base/Scheduler.h"
#include "lark/base/ScriptEngineProtocol.h"
#include "lark/scene/Component.h"
#include "lark/scene/Director.h"
#include "lark/scene/Node.h"
#include "tests/scene/NodeTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::Journal;
using test::JournalNode;
using ::testing::ElementsAre;

// Notes every component event as "script.<component>.<code>"; node events
// are answered as unhandled and not noted.
class ComponentRecordingEngine : public ScriptEngineProtocol {
public:
    explicit ComponentRecordingEngine(Journal* journal) : _journal(journal) {}

    ScriptType scriptType() override { return kScriptTypeJavascript; }
    // Zero reports the event as unhandled, one as handled. The journal entry goes in before
    // scriptHook runs, so whatever the hook sets off is noted after the event that caused it.
    int sendScriptEvent(ScriptEventRecord* event) override {
        if (event->type != kComponentEvent) {
            return 0;
        }
        auto* data = static_cast<ComponentEventScriptData*>(event->data);
        _journal->push_back("script." + data->component->getName() + "." + std::to_string(*data->action));
        if (scriptHook) {
            scriptHook(data->component, *data->action);
        }
        return 1;
    }
    // What the script side does when it hears an event.
    std::function<void(Component*, int32_t)> scriptHook;
    // Only stores the mark. The component's base hook is what reads and clears it, which
    // CallFromScriptClearsTheMarkAndSendsNothing relies on.
    void setCallingFromScript(bool calling) override { _calling = calling; }
    bool isCallingFromScript() override { return _calling; }

private:
    Journal* _journal;
    bool _calling = false;
};

// Notes its hooks as "<name>.<hook>", then runs the base hook (which reaches
// the script engine) and the test's action for that hook, if any.
class JournalComponent : public Component {
public:
    // The reference from new goes to the autorelease pool, so a component that is neither added
    // nor retained lives until the pool is cleared. Tests that need it to die on removal clear the
    // pool first.
    static JournalComponent* create(const std::string& name, Journal* journal) {
        auto* component = new JournalComponent(journal);
        component->setName(name);
        component->autorelease();
        return component;
    }

    explicit JournalComponent(Journal* journal) : _journal(journal) {}
    ~JournalComponent() override {
        // Reported through a pointer because the component is gone by the time the test looks; the
        // flag has to outlive the component.
        if (destroyed != nullptr) {
            *destroyed = true;
        }
    }

    void update(float delta) override {
        note("update");
        lastDelta = delta;
        Component::update(delta);
        // The action comes last because it may remove this component from its node, and nothing
        // here touches the object afterwards.
        run(onUpdate);
    }
    void onEnter() override {
        note("enter");
        Component::onEnter();
        run(onEnterAction);
    }
    void onExit() override {
        note("exit");
        Component::onExit();
    }
    void onAdd() override {
        note("add");
        // Read inside the hook, so a test can tell that the owner was already set when the call
        // came.
        ownerWhenAdded = getOwner();
        Component::onAdd();
    }
    void onRemove() override {
        note("remove");
        // Copied before the base hook and the action run. A test may compare this pointer after
        // the node is dead, but must not follow it.
        ownerWhenRemoved = getOwner();
        Component::onRemove();
        run(onRemoveAction);
    }

    // The actions receive the component itself, so one lambda can serve several components and
    // tell them apart by name.
    std::function<void(JournalComponent*)> onUpdate;
    std::function<void(JournalComponent*)> onEnterAction;
    std::function<void(JournalComponent*)> onRemoveAction;
    Node* ownerWhenAdded = nullptr;
    Node* ownerWhenRemoved = nullptr;
    float lastDelta = 0.0f;
    bool* destroyed = nullptr;

private:
    void note(const char* hook) { _journal->push_back(getName() + "." + hook); }
    void run(const std::function<void(JournalComponent*)>& action) {
        // Calling an empty std::function throws, and an action that a test leaves unset is empty.
        if (action) {
            action(this);
        }
    }

    Journal* _journal;
};

// A node that counts the per-frame updates the scheduler gives it.
class CountingNode : public Node {
public:
    static CountingNode* create() { return createAutoreleased<CountingNode>(); }
    void update(float dt) override {
        // Counted before the base update, which is the call that passes the frame on to the
        // components.
        ++updates;
        Node::update(dt);
    }
    int updates = 0;
};

// Adds a script engine, a frame step and manual lifetime control to the node fixture. The kept
// list pairs the extra retains with releases at teardown, so a test can clear the pool and go on
// using its nodes.
class ComponentTest : public test::NodeFixture {
protected:
    // Call it before creating the components under test: one built while no engine is set stays
    // silent even if an engine is installed later.
    ComponentRecordingEngine* installEngine() {
        auto* engine = new ComponentRecordingEngine(&journal);
        ScriptEngineManager::getInstance()->setScriptEngine(engine);
        return engine;
    }
    // Goes through the scheduler, so it reaches a node only while that node's update is scheduled
    // and running. Tests that call node->update directly skip that condition.
    void frame(float dt = 0.25f) { director->getScheduler()->update(dt); }
    // Leaves the components' containers as their only owners; the nodes
    // given survive the drain.
    void drainPoolKeeping(std::vector<Node*> nodes) {
        // The retain has to come before the clear, since for a node fresh from create() the pool
        // may hold the last reference.
        for (Node* node : nodes) {
            node->retain();
        }
        PoolManager::getInstance()->getCurrentPool()->clear();
        kept.insert(kept.end(), nodes.begin(), nodes.end());
    }
    void TearDown() override {
        // Releasing before the base teardown lets the nodes die, and their components note the
        // removal, while the base fixture is still set up.
        for (Node* node : kept) {
            node->release();
        }
        test::NodeFixture::TearDown();
    }
    std::vector<Node*> kept;
};

// The count rises by exactly one on adding and falls back on removal, so the node holds one
// reference and gives it up again. The second removal answers false and leaves no journal entry.
TEST_F(ComponentTest, AddingAttachesRetainsAndNotifies) {
    Node* node = Node::create();
    JournalComponent* c = JournalComponent::create("c", &journal);
    const unsigned countBefore = c->getReferenceCount();

    ASSERT_TRUE(node->addComponent(c));
    EXPECT_EQ(c->getOwner(), node);
    EXPECT_EQ(c->ownerWhenAdded, node);
    EXPECT_EQ(node->getComponent("c"), c);
    EXPECT_EQ(node->getComponent("other"), nullptr);
    EXPECT_EQ(c->getReferenceCount(), countBefore + 1);

    ASSERT_TRUE(node->removeComponent("c"));
    EXPECT_EQ(c->ownerWhenRemoved, node) << "onRemove runs while the owner is still set";
    EXPECT_EQ(c->getOwner(), nullptr);
    EXPECT_EQ(c->getReferenceCount(), countBefore);
    EXPECT_EQ(node->getComponent("c"), nullptr);
    EXPECT_FALSE(node->removeComponent("c"));
    EXPECT_THAT(journal, ElementsAre("c.add", "c.remove"));
}

// An unknown name, an empty name and a component that belongs to no node all get the plain
// negative answer, and removing all is allowed with nothing to remove. Only the null add is
// checked for a log line.
TEST_F(ComponentTest, NodeWithoutComponentsAnswersNullAndFalse) {
    Node* node = Node::create();
    Component* stray = Component::create();
    EXPECT_EQ(node->getComponent(""), nullptr);
    EXPECT_FALSE(node->removeComponent("x"));
    EXPECT_FALSE(node->removeComponent(stray));
    node->removeAllComponents();

    test::LogCapture log;
    EXPECT_FALSE(node->addComponent(nullptr));
    // The cast spells out the pointer overload, since removal also goes by name.
    EXPECT_FALSE(node->removeComponent(static_cast<Component*>(nullptr)));
    EXPECT_TRUE(log.contains("Node::addComponent: the component is null"));
}

// A refused add returns false, logs, and leaves the second component without an owner or an add
// event, yet it still turns the node's update back on. The count shows it: with the update
// unscheduled and the add refused, one frame takes updates from 0 to 1.
TEST_F(ComponentTest, SecondComponentWithTheSameNameIsRefusedButStillSchedulesTheUpdate) {
    CountingNode* node = CountingNode::create();
    node->onEnter();
    JournalComponent* first = JournalComponent::create("same", &journal);
    JournalComponent* second = JournalComponent::create("same", &journal);
    ASSERT_TRUE(node->addComponent(first));
    // Undoes the scheduling done by the first add, so the update counted below can only stem from
    // the refused one.
    node->unscheduleUpdate();

    test::LogCapture log;
    EXPECT_FALSE(node->addComponent(second));
    EXPECT_TRUE(log.contains("a component named \"same\" is already added"));
    EXPECT_EQ(second->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("same"), first);

    frame();
    EXPECT_EQ(node->updates, 1);
    // There is no "same.enter": a component added to a node that has already entered gets its add
    // hook but no enter hook.
    EXPECT_THAT(journal, ElementsAre("same.add", "same.update"));
    node->onExit();
}

// Removal by pointer goes by the component's name, not its identity. The stranger was never added
// but is also called "shared", so the held component is the one detached and notified.
TEST_F(ComponentTest, RemovingByComponentRemovesWhicheverHoldsItsName) {
    Node* node = Node::create();
    JournalComponent* held = JournalComponent::create("shared", &journal);
    JournalComponent* stranger = JournalComponent::create("shared", &journal);
    ASSERT_TRUE(node->addComponent(held));

    EXPECT_TRUE(node->removeComponent(stranger));
    EXPECT_EQ(held->getOwner(), nullptr);
    EXPECT_EQ(node->getComponent("shared"), nullptr);
    EXPECT_THAT(journal, ElementsAre("shared.add", "shared.remove"));
}

// Updates reach 1 in the first frame and stay at 1 after the second, so removing all also takes
// the node off the scheduler. The next test holds the exception.
TEST_F(ComponentTest, RemovingAllDetachesEveryComponentAndUnschedulesTheUpdate) {
    CountingNode* node = CountingNode::create();
    node->onEnter();
    JournalComponent* a = JournalComponent::create("a", &journal);
    JournalComponent* b = JournalComponent::create("b", &journal);
    node->addComponent(a);
    node->addComponent(b);
    frame();
    ASSERT_EQ(node->updates, 1);

    node->removeAllComponents();
    EXPECT_EQ(a->getOwner(), nullptr);
    EXPECT_EQ(b->getOwner(), nullptr);
    EXPECT_EQ(a->ownerWhenRemoved, node);
    frame();
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

// With no components left, removing all changes nothing, so an update the node scheduled for
// itself survives. Removing the last component by name leaves the update alone too, or the frame
// would not be counted.
TEST_F(ComponentTest, RemovingAllFromANodeWithoutComponentsKeepsItsUpdate) {
    CountingNode* node = CountingNode::create();
    node->onEnter();
    node->scheduleUpdate();
    node->addComponent(JournalComponent::create("a", &journal));
    node->removeComponent("a");

    node->removeAllComponents();
    frame();
    EXPECT_EQ(node->updates, 1);
    node->onExit();
}

// The enabled flag does not filter updates: two frames give two. The component is added after
// onEnter, so the journal holds one add and two updates, the exit makes four entries, and the
// frame after it adds none.
TEST_F(ComponentTest, EveryComponentIsUpdatedEachFrameEvenWhenDisabled) {
    Node* node = Node::create();
    node->onEnter();
    JournalComponent* c = JournalComponent::create("c", &journal);
    c->setEnabled(false);
    node->addComponent(c);

    frame(0.5f);
    frame(0.5f);
    EXPECT_THAT(journal, ElementsAre("c.add", "c.update", "c.update"));
    EXPECT_FLOAT_EQ(c->lastDelta, 0.5f);

    node->onExit();
    frame();
    EXPECT_EQ(journal.size(), 4u) << "a node that left the scene is not updated";
    EXPECT_EQ(journal.back(), "c.exit");
}

// The node is made with new, so the test holds its one reference. The hook releases it in the
// middle of the update and still sees a count of 1, because update holds a reference of its own: 1
// + 1 - 1. Without that, the node would be destroyed while going through its components.
TEST_F(ComponentTest, OwnerStaysAliveWhileItsComponentsAreUpdated) {
    auto* node = new Node();
    JournalComponent* c = JournalComponent::create("c", &journal);
    // Keeps the component alive past the pool clear and the node's death, so its owner can still
    // be asked for.
    c->retain();
    node->addComponent(c);
    unsigned countSeen = 0;
    c->onUpdate = [&countSeen](JournalComponent* self) {
        Node* owner = self->getOwner();
        owner->release();
        countSeen = owner->getReferenceCount();
    };

    node->update(0.1f);
    EXPECT_EQ(countSeen, 1u);
    // Let go of by the update, the node lives to the end of the frame: its
    // caller may still be inside it.
    EXPECT_EQ(c->getOwner(), node);
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Then it died, and removed its component.
    EXPECT_EQ(c->getOwner(), nullptr);
    EXPECT_THAT(journal, ElementsAre("c.add", "c.update", "c.remove"));
    c->release();
}

// On entering and on leaving alike, the node comes first, then its component, then its child. The
// exit order is not the entry order reversed.
TEST_F(ComponentTest, NodeLifeCycleReachesComponentsBeforeChildren) {
    JournalNode* parent = JournalNode::create("p", &journal);
    parent->addChild(JournalNode::create("child", &journal));
    parent->addComponent(JournalComponent::create("c", &journal));
    // Drops the entry made by adding the component, so only the life cycle is compared.
    journal.clear();

    parent->onEnter();
    parent->onExit();
    EXPECT_THAT(journal, ElementsAre("p.enter", "c.enter", "child.enter", "p.exit", "c.exit", "child.exit"));
}

// The release drops the only reference, so the node is destroyed at once. The pool still holds the
// component, which is why its fields can be read afterwards. The dead node is compared by address
// only.
TEST_F(ComponentTest, DestroyingTheNodeRemovesItsComponents) {
    auto* node = new Node();
    JournalComponent* c = JournalComponent::create("c", &journal);
    node->addComponent(c);
    node->release();

    EXPECT_EQ(c->getOwner(), nullptr);
    EXPECT_EQ(c->ownerWhenRemoved, node);
    EXPECT_THAT(journal, ElementsAre("c.add", "c.remove"));
}

// A node's cleanup tells its components' script sides of their removal
// while the node is whole; an action the script runs on the leaving node is
// stopped with one line. The components stay attached (a node put back
// keeps them) and their script onRemove is not heard again at the node's
// destruction; a component still attached when its node is destroyed gets
// its native onRemove only: no script hears of a dying owner.
TEST_F(ComponentTest, CleanupTellsTheScriptOnceAndADyingOwnerReachesNoScript) {
    ComponentRecordingEngine* engine = installEngine();
    engine->scriptHook = [](Component* component, int32_t code) {
        // The owner is checked because the action is run on it. This starts an action in the
        // middle of the cleanup, which then has to stop it.
        if (code == kComponentOnRemove && component->getOwner() != nullptr) {
            auto* fade = new ActionInterval();
            fade->initWithDuration(1.0f);
            fade->autorelease();
            component->getOwner()->runAction(fade);
        }
    };
    const test::LogCapture log;
    auto* cleaned = new Node();
    JournalComponent* fader = JournalComponent::create("fader", &journal);
    cleaned->addComponent(fader);
    // Script code 3 is noted without a "fader.remove", since cleanup tells the script side and
    // leaves the native hook for the real removal.
    cleaned->cleanup();
    EXPECT_THAT(journal, ElementsAre("fader.add", "script.fader.2", "script.fader.3"));
    EXPECT_EQ(fader->getOwner(), cleaned);
    EXPECT_EQ(cleaned->getNumberOfRunningActions(), 0);
    EXPECT_TRUE(log.contains("1 action run by a component's onRemove on node"));
    // The script has already heard of the removal, so a second cleanup adds no entry and the size
    // stays 3.
    cleaned->cleanup();
    EXPECT_EQ(journal.size(), 3u);
    cleaned->release();
    EXPECT_THAT(journal, ElementsAre("fader.add", "script.fader.2", "script.fader.3", "fader.remove"));
    EXPECT_EQ(fader->ownerWhenRemoved, cleaned);

    journal.clear();
    engine->scriptHook = nullptr;
    // This node is released without a cleanup. Code 3 is therefore missing from the journal and
    // only the native hook marks the end.
    auto* destroyed = new Node();
    destroyed->addComponent(JournalComponent::create("kept", &journal));
    destroyed->release();
    EXPECT_THAT(journal, ElementsAre("kept.add", "script.kept.2", "kept.remove"));
}

// A cleaned-up node put back in a scene keeps its components, and their
// script side hears a later removal again.
TEST_F(ComponentTest, ANodePutBackAfterItsCleanupKeepsItsComponents) {
    // Code 3 appears twice, once from cleanup and once from removeComponent after the node has
    // entered again. The enter hook in between shows that the component stayed attached.
    installEngine();
    Node* node = Node::create();
    JournalComponent* c = JournalComponent::create("c", &journal);
    node->addComponent(c);
    node->cleanup();
    node->onEnter();
    node->removeComponent(c);
    EXPECT_THAT(journal, ElementsAre("c.add", "script.c.2", "script.c.3", "c.enter", "script.c.0", "c.remove",
                                     "script.c.3"));
}

// Ties the numbers to the hooks: 2 for add, 0 for enter, 4 for update, 1 for exit and 3 for
// remove. The script side receives these bare numbers, so changing one changes what scripts hear.
TEST_F(ComponentTest, ScriptEngineHearsEveryHookWithItsCode) {
    installEngine();
    Node* node = Node::create();
    JournalComponent* c = JournalComponent::create("c", &journal);
    ASSERT_EQ(c->getScriptType(), kScriptTypeJavascript);

    node->addComponent(c);
    node->onEnter();
    frame();
    node->onExit();
    node->removeComponent(c);

    EXPECT_THAT(journal, ElementsAre("c.add", "script.c.2", "c.enter", "script.c.0", "c.update", "script.c.4",
                                     "c.exit", "script.c.1", "c.remove", "script.c.3"));
}

// The mark holds back one event only. The first onEnter finds it set, clears it and sends nothing;
// the second finds it clear and sends code 0. A plain Component is used so that the journal can
// hold script entries only.
TEST_F(ComponentTest, CallFromScriptClearsTheMarkAndSendsNothing) {
    ComponentRecordingEngine* engine = installEngine();
    Component* c = Component::create();
    c->setName("c");

    engine->setCallingFromScript(true);
    c->onEnter();
    EXPECT_FALSE(engine->isCallingFromScript());
    EXPECT_TRUE(journal.empty());

    c->onEnter();
    EXPECT_THAT(journal, ElementsAre("script.c.0"));
}

// Whether a component talks to a script is settled when it is built, not when a hook runs. Here
// the engine arrives after create(), so the hooks stay silent.
TEST_F(ComponentTest, ComponentBuiltWithoutScriptEngineSendsNothing) {
    Component* c = Component::create();
    c->setName("c");
    installEngine();
    c->onAdd();
    c->update(0.1f);
    EXPECT_TRUE(journal.empty());
}

// Both components carry an action that removes the other, so the test needs no assumption about
// which is visited first. If a runs first, b is removed, its hook must be skipped and only a
// stays; if b runs first, the roles swap.
TEST_F(ComponentTest, ComponentsRemovingEachOtherDuringUpdateOrEnterRunOnlyOne) {
    struct Case {
        const char* hook;
        bool duringUpdate;
    };
    for (const Case& testCase : {Case{"update", true}, Case{"enter", false}}) {
        SCOPED_TRACE(testCase.hook);
        journal.clear();
        Node* node = Node::create();
        JournalComponent* a = JournalComponent::create("a", &journal);
        JournalComponent* b = JournalComponent::create("b", &journal);
        auto removeOther = [node](JournalComponent* self) {
            node->removeComponent(self->getName() == "a" ? "b" : "a");
        };
        (testCase.duringUpdate ? a->onUpdate : a->onEnterAction) = removeOther;
        (testCase.duringUpdate ? b->onUpdate : b->onEnterAction) = removeOther;
        node->addComponent(a);
        node->addComponent(b);
        // From here only the container refers to a and b, so no pool reference can hide a removed
        // component being used too late.
        drainPoolKeeping({node});

        if (testCase.duringUpdate) {
            node->update(0.1f);
        } else {
            node->onEnter();
            node->onExit();
        }
        const int ran =
            static_cast<int>(std::count(journal.begin(), journal.end(), std::string("a.") + testCase.hook) +
                             std::count(journal.begin(), journal.end(), std::string("b.") + testCase.hook));
        EXPECT_EQ(ran, 1) << "the removed component's hook must not run";
        const bool aHeld = node->getComponent("a") != nullptr;
        const bool bHeld = node->getComponent("b") != nullptr;
        // Exactly one component is left, whichever ran.
        EXPECT_NE(aHeld, bHeld);
    }
}

// Removing itself drops the container's reference inside the hook, so update must hold another
// until the hook returns. It must also let go of it by the time update ends, since the flag is
// checked with no further pool clear.
TEST_F(ComponentTest, ComponentRemovingItselfDuringUpdateDiesAfterItsHook) {
    Node* node = Node::create();
    JournalComponent* c = JournalComponent::create("c", &journal);
    bool destroyed = false;
    c->destroyed = &destroyed;
    c->onUpdate = [node](JournalComponent* self) {
        EXPECT_TRUE(node->removeComponent(self));
        EXPECT_EQ(self->getName(), "c") << "still alive inside its own hook";
    };
    node->addComponent(c);
    // With the pool's reference still in place the component would outlive the update and the flag
    // would stay false.
    drainPoolKeeping({node});

    node->update(0.1f);
    EXPECT_TRUE(destroyed);
    EXPECT_THAT(journal, ElementsAre("c.add", "c.update", "c.remove"));
}

// A component added in the middle of an update gets its add hook at once but has to wait for the
// following update to receive its own.
TEST_F(ComponentTest, ComponentAddedDuringUpdateIsUpdatedFromTheNextFrame) {
    Node* node = Node::create();
    JournalComponent* a = JournalComponent::create("a", &journal);
    JournalComponent* late = JournalComponent::create("late", &journal);
    a->onUpdate = [node, late](JournalComponent*) { node->addComponent(late); };
    node->addComponent(a);

    node->update(0.1f);
    EXPECT_THAT(journal, ElementsAre("a.add", "a.update", "late.add"));
    journal.clear();
    // The action of a runs again and tries to add the same component once more. Its name is taken
    // by now, so the add is refused and one update is counted.
    node->update(0.1f);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "late.update"), 1);
}

// The remove hooks themselves remove b and add a new component while removeAllComponents is at
// work. Whatever the order, a and b must be notified once each and the newcomer must stay
// attached.
TEST_F(ComponentTest, HooksChangingTheContainerDuringRemoveAllAreSafe) {
    CountingNode* node = CountingNode::create();
    node->onEnter();
    JournalComponent* a = JournalComponent::create("a", &journal);
    JournalComponent* b = JournalComponent::create("b", &journal);
    JournalComponent* replacement = JournalComponent::create("r", &journal);
    a->onRemoveAction = [node, replacement](JournalComponent*) {
        node->removeComponent("b");
        node->addComponent(replacement);
    };
    // Both hooks make the same attempt, so the later add of the replacement finds its name taken
    // and is refused.
    b->onRemoveAction = a->onRemoveAction;
    node->addComponent(a);
    node->addComponent(b);
    // The replacement is in no container yet; without this reference the pool clear would destroy
    // it.
    replacement->retain();
    drainPoolKeeping({node});

    node->removeAllComponents();
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "a.remove"), 1);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "b.remove"), 1);
    EXPECT_EQ(node->getComponent("r"), replacement);
    frame();
    EXPECT_EQ(node->updates, 1) << "the component added meanwhile keeps the update running";
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "r.update"), 1);
    node->onExit();
    replacement->release();
}

// The parent has entered, so addChild makes the child enter too, and the component's hook takes it
// out again before addChild returns. The rest of the entering must not mark the node as running
// after that.
TEST_F(ComponentTest, ComponentTakingItsOwnerOutOfTheTreeEndsTheEntering) {
    Node* parent = Node::create();
    parent->onEnter();
    JournalComponent* c = JournalComponent::create("c", &journal);
    c->onEnterAction = [](JournalComponent* self) { self->getOwner()->removeFromParent(); };
    Node* fresh = Node::create();
    fresh->addComponent(c);
    // The test's own reference keeps the node usable after it has left the tree.
    fresh->retain();

    parent->addChild(fresh);
    EXPECT_EQ(fresh->getParent(), nullptr);
    EXPECT_FALSE(fresh->isRunning());
    fresh->release();
    parent->onExit();
}

}  // namespace
}  // namespace lark
