// The store of older editor actions and the actions it keeps: file-name
// keys, both file forms alike, playing, pausing, looping with the
// completion action at each end, completion actions that stop or release
// what runs them, and binary files whose children are shared.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "lark/actions/CallFunc.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/BinaryDataDocument.h"
#include "tests/studio/EditorActionSupport.h"
#include "tests/studio/StudioTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

// The child of `node` named `name`, or null.
const BinaryDataNode* animationChildNamed(const BinaryDataDocument& document, const BinaryDataNode* node,
                                          const char* name) {
    // Without a node the children stay null, and the loop tests that before it asks the node for
    // its child count. The pointer returned points into the document's data, so it is good while
    // the document lives.
    const BinaryDataNode* children = node != nullptr ? node->getChildren(&document) : nullptr;
    for (int i = 0; children != nullptr && i < node->getChildCount(); ++i) {
        if (std::strcmp(children[i].getName(&document), name) == 0) return &children[i];
    }
    return nullptr;
}

// Every keyframe as text, so that two loads compare value by value.
std::string actionKeyframeText(const ActionFrame* frame) {
    char text[256];
    int used = std::snprintf(text, sizeof(text), "kind %d at %d tween %d [", frame->getFrameKind(),
                             frame->getFrameNumber(), frame->getTweenType());
    // `used` marks the end of the parameter list, where the values of the frame's own kind are
    // then written. A rotation frame becomes, for instance, "kind 2 at 15 tween -1 [ 0.1 0.2 0.3
    // 0.4 ] 90".
    for (float parameter : frame->getTweenParameters()) {
        used += std::snprintf(text + used, sizeof(text) - size_t(used), " %g", double(parameter));
    }
    if (auto* move = dynamic_cast<const ActionMoveFrame*>(frame)) {
        std::snprintf(text + used, sizeof(text) - size_t(used), " ] %g %g",
                      double(move->getTargetPosition().x), double(move->getTargetPosition().y));
    } else if (auto* scale = dynamic_cast<const ActionScaleFrame*>(frame)) {
        std::snprintf(text + used, sizeof(text) - size_t(used), " ] %g %g", double(scale->getTargetScaleX()),
                      double(scale->getTargetScaleY()));
    } else if (auto* rotation = dynamic_cast<const ActionRotationFrame*>(frame)) {
        std::snprintf(text + used, sizeof(text) - size_t(used), " ] %g",
                      double(rotation->getTargetRotation()));
    } else if (auto* fade = dynamic_cast<const ActionFadeFrame*>(frame)) {
        std::snprintf(text + used, sizeof(text) - size_t(used), " ] %d", fade->getTargetOpacity());
    } else if (auto* tint = dynamic_cast<const ActionTintFrame*>(frame)) {
        const lark::Color3B color = tint->getTargetColor();
        std::snprintf(text + used, sizeof(text) - size_t(used), " ] %d %d %d", color.r, color.g, color.b);
    }
    return text;
}

// One line for each action, each of its nodes and each keyframe, in stored order, so that
// comparing two dumps also compares order and counts. An action that isn't found becomes a line of
// its own instead of a failure, so two empty stores would give equal dumps; callers have to check
// the size as well.
std::vector<std::string> dumpStoredActions(ActionManagerEx* store, const std::string& file,
                                           const std::vector<std::string>& names) {
    std::vector<std::string> out;
    for (const std::string& name : names) {
        ActionObject* action = store->getActionByName(file, name);
        if (action == nullptr) {
            out.push_back(name + " missing");
            continue;
        }
        char line[160];
        std::snprintf(line, sizeof(line), "%s loop %d unit %g total %g nodes %zu", action->getName().c_str(),
                      action->getLoop(), double(action->getUnitTime()), double(action->getTotalTime()),
                      action->getActionNodes().size());
        out.push_back(line);
        for (ActionNode* node : action->getActionNodes()) {
            // Whether the node found its widget is part of the text, so a form that reads the tag
            // but binds nothing would differ.
            out.push_back("node " + std::to_string(node->getActionTag()) + " unit " +
                          std::to_string(node->getUnitDuration()) + (node->getTargetNode() ? " bound" : ""));
            for (int list = 0; list < ActionNode::kFrameListCount; ++list) {
                for (ActionFrame* frame : node->getFrames(list)) {
                    out.push_back("list " + std::to_string(list) + ": " + actionKeyframeText(frame));
                }
            }
        }
    }
    return out;
}

class ActionManagerExTest : public EditorActionFixture {
protected:
    // Fetched on each call and not kept, because some completion actions below destroy the
    // instance and a stored pointer would dangle.
    ActionManagerEx* store() { return ActionManagerEx::getInstance(); }

    // The default version, 1600, is one whose positions are taken as written; for 1599 the
    // parent's anchor point would be added to them.
    void loadJson(const std::string& fixture, const std::string& path, int version = 1600) {
        rapidjson::Document document;
        readJsonFixture(document, fixture);
        // The document ends with this function while the tests go on using the actions, so the
        // store has to copy what it needs from the JSON.
        store()->initWithDictionaryEx(path, document["animation"], root, version);
    }

    void loadBinary(const std::string& fixture, const std::string& path) {
        const lark::test::Bytes file =
            lark::test::readBytes(lark::test::fixturePath("studio/actions/" + fixture + ".lsb"));
        // The bytes and the document are gone when this function returns, as with the JSON. A
        // failed ASSERT leaves this helper but not the test that called it.
        BinaryDataDocument document;
        ASSERT_TRUE(document.load(file.data(), file.size()));
        store()->initWithBinary(path, root, &document,
                                animationChildNamed(document, document.getRootNode(), "animation"));
    }

    // A completion action counting its calls and running `then` each time.
    lark::CallFunc* counter(int* calls, std::function<void()> then = nullptr) {
        return lark::CallFunc::create([calls, then] {
            // Counts before running `then`, so the call is recorded even when `then` stops the
            // action or destroys the store.
            ++*calls;
            if (then) then();
        });
    }
};

TEST_F(ActionManagerExTest, FilesAreKeyedByTheirNameAlone) {
    // Stored under ui/ and then looked up through a/b/ and with no directory at all: the path is
    // dropped both when loading and when searching.
    loadJson("shop", "ui/shop.json");
    ActionObject* open = store()->getActionByName("a/b/shop.json", "open");
    ASSERT_NE(open, nullptr);
    // Two actions named "open": the first in file order.
    EXPECT_FLOAT_EQ(open->getUnitTime(), 0.1f);
    EXPECT_FALSE(open->getLoop());
    EXPECT_EQ(store()->getActionByName("shop.json", "open"), open);
    EXPECT_NE(store()->getActionByName("shop.json", "pulse"), nullptr);
    // The extension belongs to the key, and names compare by case, so neither of these two lookups
    // finds the action.
    EXPECT_EQ(store()->getActionByName("ui/shop.lsb", "open"), nullptr);
    EXPECT_EQ(store()->getActionByName("ui/shop.json", "Open"), nullptr);
    // An unknown action or file makes play and stop return null, so a caller can try a name
    // without asking first.
    EXPECT_EQ(store()->playActionByName("shop.json", "none"), nullptr);
    EXPECT_EQ(store()->stopActionByName("none.json", "open"), nullptr);
    EXPECT_EQ(store()->getStudioVersionNumber(), 1600);
}

TEST_F(ActionManagerExTest, TotalTimeIsTheLongestNodeSpan) {
    // The time covers first to last keyframe, not the count from frame 0: 10 to 40 is 30 frames x
    // 0.1 s = 3.0 s, where counting from 0 would give 4.0.
    loadJson("shop", "shop.json");
    // Frames 10 to 40 at 0.1 s.
    EXPECT_FLOAT_EQ(store()->getActionByName("shop.json", "open")->getTotalTime(), 3.0f);
    EXPECT_FLOAT_EQ(store()->getActionByName("shop.json", "pulse")->getTotalTime(), 0.3f);
    // With no nodes there is no span, so the total is 0, while the unit time already has its
    // default of 0.1.
    ActionObject* empty = ActionObject::create();
    EXPECT_EQ(empty->getTotalTime(), 0.0f);
    EXPECT_FLOAT_EQ(empty->getUnitTime(), 0.1f);
}

TEST_F(ActionManagerExTest, BothFormsLoadTheSameActions) {
    loadJson("shop", "shop.json");
    const std::vector<std::string> names = {"open", "pulse"};
    const std::vector<std::string> fromJson = dumpStoredActions(store(), "shop.json", names);
    // Loaded under the same file name, so these actions take the place of the JSON ones. The first
    // dump must be taken before this line.
    loadBinary("shop", "ui/shop.json");
    const std::vector<std::string> fromBinary = dumpStoredActions(store(), "shop.json", names);
    EXPECT_EQ(fromJson, fromBinary);
    // Two failed loads would also compare equal, with one "missing" line for each name; this rules
    // that out and keeps the index below in range.
    ASSERT_GT(fromJson.size(), 10u);
    EXPECT_EQ(fromJson[0], "open loop 0 unit 0.1 total 3 nodes 2");
    EXPECT_NE(
        std::find(fromJson.begin(), fromJson.end(), "list 2: kind 2 at 15 tween -1 [ 0.1 0.2 0.3 0.4 ] 90"),
        fromJson.end());
    // The list number and the kind number are counted apart: a tint keyframe is kind 3 but sits in
    // list 4, while list 3 holds the opacities.
    EXPECT_NE(std::find(fromJson.begin(), fromJson.end(), "list 4: kind 3 at 20 tween 0 [ ] 10 20 30"),
              fromJson.end());
}

TEST_F(ActionManagerExTest, LoadingAFileOfTheSameNameReplacesItsActions) {
    loadJson("shop", "ui/shop.json");
    // A different directory but the same file name, so this is the same entry: the old "open" goes
    // and "close" comes in.
    loadBinary("shop_again", "other/shop.json");
    EXPECT_EQ(store()->getActionByName("shop.json", "open"), nullptr);
    ASSERT_NE(store()->getActionByName("shop.json", "close"), nullptr);
    // Without an action list the entry is empty, in either form.
    loadJson("no_list", "shop.json");
    EXPECT_EQ(store()->getActionByName("shop.json", "close"), nullptr);
    // Brings "open" back first. Otherwise it would be gone already, and the check after the binary
    // load would prove nothing.
    loadJson("shop", "shop.json");
    loadBinary("no_list", "shop.json");
    EXPECT_EQ(store()->getActionByName("shop.json", "open"), nullptr);
}

TEST_F(ActionManagerExTest, PlayingStopsPausesAndEnds) {
    loadJson("shop", "shop.json");
    // The checks that follow run before any time has passed, so playing itself must put the
    // widgets on their first keyframes.
    ActionObject* open = store()->playActionByName("shop.json", "open");
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(open->isPlaying());
    // Frame 10 is applied at once.
    EXPECT_EQ(first->getOpacity(), 255);
    EXPECT_EQ(first->getPosition(), lark::Vec2(0.0f, 0.0f));
    EXPECT_EQ(second->getColor(), lark::Color3B(255, 0, 0));
    EXPECT_FLOAT_EQ(second->getRotation(), 30.0f);
    EXPECT_EQ(store()->stopActionByName("shop.json", "open"), open);
    EXPECT_FALSE(open->isPlaying());

    // Pausing ends isPlaying and sets isPaused, and a stop clears the paused state too, so the two
    // flags do not stand together here.
    open->play();
    open->pause();
    EXPECT_FALSE(open->isPlaying());
    EXPECT_TRUE(open->isPaused());
    open->stop();
    EXPECT_FALSE(open->isPaused());

    open->play();
    // At 60 steps a second this is about one second of a three-second action, so it must still be
    // running.
    advance(60);
    EXPECT_TRUE(open->isPlaying());
    // 200 steps in all, about 3.3 s, which is past the end at 3.0 s. This action does not loop, so
    // it stops by itself.
    advance(140);
    EXPECT_FALSE(open->isPlaying());
    EXPECT_NEAR(first->getPosition().x, 40.5f, 1e-3f);
    EXPECT_NEAR(first->getPosition().y, -20.25f, 1e-3f);
    EXPECT_EQ(second->getColor(), lark::Color3B(10, 20, 30));
    // Frames 5 to 15 rotate from 30 to 90 through the custom curve, which
    // ends at its last control value (0.4).
    EXPECT_NEAR(second->getRotation(), 54.0f, 1e-3f);
}

TEST_F(ActionManagerExTest, UpdatingToATimeSeeksEveryNode) {
    loadJson("shop", "shop.json");
    ActionObject* open = store()->getActionByName("shop.json", "open");
    // Seek times count from frame 0, unlike the total time: 3.0 s is frame 30, still before the
    // last frame at 40. That is why the position differs from the one at the end of playback.
    open->updateToFrameByTime(3.0f);
    EXPECT_FLOAT_EQ(open->getCurrentTime(), 3.0f);
    EXPECT_NEAR(first->getPosition().x, 70.25f, 1e-3f);
    EXPECT_NEAR(first->getPosition().y, 14.875f, 1e-3f);
    open->setCurrentTime(1.0f);
    EXPECT_FLOAT_EQ(open->getCurrentTime(), 1.0f);
}

// "pulse" loops every 0.3 s: its completion action runs at each end, and
// each restart puts the widget back at frame 0.
TEST_F(ActionManagerExTest, ALoopRestartsFromFrameZeroAfterEachCompletion) {
    loadJson("shop", "shop.json");
    int calls = 0;
    std::vector<float> scalesAtEnd;
    // The scale is read inside the completion action, so it shows the order at each end:
    // completion first, restart after. The other way round it would read 1, the scale of frame 0,
    // and not 2.
    ActionObject* pulse = store()->playActionByName(
        "shop.json", "pulse", counter(&calls, [&] { scalesAtEnd.push_back(second->getScaleX()); }));
    ASSERT_NE(pulse, nullptr);
    // 0.3 s is 18 steps. Step 10 is before the first end, step 25 past it and step 45 past the
    // second, while a third can't come before step 54.
    advance(10);
    EXPECT_EQ(calls, 0);
    advance(15);
    EXPECT_EQ(calls, 1);
    advance(20);
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(pulse->isPlaying());
    ASSERT_EQ(scalesAtEnd.size(), 2u);
    EXPECT_FLOAT_EQ(scalesAtEnd[0], 2.0f);
    EXPECT_FLOAT_EQ(scalesAtEnd[1], 2.0f);
    // Every restart began at frame 0.
    pulse->stop();
    // Playing after a stop applies frame 0 at once, before any step, so the scale is back to 1.
    pulse->play();
    EXPECT_FLOAT_EQ(second->getScaleX(), 1.0f);
}

TEST_F(ActionManagerExTest, ASecondCompletionActionReplacesTheFirst) {
    loadJson("shop", "shop.json");
    int firstCalls = 0;
    int secondCalls = 0;
    store()->playActionByName("shop.json", "pulse", counter(&firstCalls));
    // Plays an action that is already playing. The new completion action takes over and the old
    // one is dropped, so the two ends within 45 steps both count for the second.
    store()->playActionByName("shop.json", "pulse", counter(&secondCalls));
    advance(45);
    EXPECT_EQ(firstCalls, 0);
    EXPECT_EQ(secondCalls, 2);
}

// Completion actions that stop their own looping action, release the
// whole store or tear it down: the check that ran them ends safely and a
// stopped loop stays stopped.
TEST_F(ActionManagerExTest, ACompletionActionMayStopOrReleaseWhatRunsIt) {
    // Each case gives what the completion action does and whether the loop goes on afterwards.
    const struct Case {
        const char* name;
        std::function<void(ActionObject*)> completion;
        // Replaced objects are released, not stopped: one the test still
        // holds loops on.
        bool keepsPlaying;
    } cases[] = {
        {"stop", [](ActionObject* action) { action->stop(); }, false},
        {"release", [](ActionObject*) { ActionManagerEx::getInstance()->releaseActions(); }, false},
        {"destroy", [](ActionObject*) { ActionManagerEx::destroyInstance(); }, false},
        {"replace", [this](ActionObject*) { loadJson("shop_again", "shop.json"); }, true},
        {"restart", [](ActionObject* action) { action->play(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Loaded again for each case, because the case before may have left the store empty or
        // destroyed, or holding other actions.
        loadJson("shop", "shop.json");
        int calls = 0;
        ActionObject* pulse = store()->getActionByName("shop.json", "pulse");
        // Most cases make the store drop its reference. The test needs one of its own to ask the
        // action about its state afterwards.
        pulse->retain();
        pulse->play(counter(&calls, [&] { c.completion(pulse); }));
        // Past the first end at 18 steps but short of the second, which can't come before step 36,
        // so exactly one call is due.
        advance(25);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(pulse->isPlaying(), c.keepsPlaying);
        // At 50 steps in all a loop that goes on has ended twice and not yet a third time, while a
        // stopped one stays at its single call.
        advance(25);
        EXPECT_EQ(calls, c.keepsPlaying ? 2 : 1);
        // The action may still be looping, and its completion action refers to variables of this
        // pass, so it is stopped before they go out of scope.
        pulse->stop();
        pulse->release();
        // Objects a case left in the pool are freed here, so that they don't live on into the next
        // case.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

// A completion action that drops the last reference to its own action:
// the action lives to the end of its check, then goes.
TEST_F(ActionManagerExTest, AnActionReleasedByItsCompletionEndsItsCheckFirst) {
    loadJson("shop", "shop.json");
    int calls = 0;
    // Nothing is retained here, unlike in the cases above, so the store's end can take the action
    // with it while its check is still running.
    store()->playActionByName("shop.json", "pulse",
                              counter(&calls, [] { ActionManagerEx::destroyInstance(); }));
    // A live loop would reach a second end within 60 steps, so a single call shows that nothing
    // goes on running.
    advance(60);
    EXPECT_EQ(calls, 1);
    // Asking for the store after its end makes a new one, which knows no actions.
    EXPECT_EQ(store()->getActionByName("shop.json", "pulse"), nullptr);
}

// Five levels of 255 children that all share one block: without a bound,
// about 33 million keyframes from a 12 KB file. One read visits at most the
// document's records.
TEST_F(ActionManagerExTest, SharedBinaryChildrenAreReadWithinTheRecordCount) {
    HandLaidBody body;
    body.text("");
    const auto type = [](int index) { return static_cast<int16_t>(index); };
    // A type whose single member is a list. Three of these, for actions, nodes and frames, make up
    // the levels above the keyframes.
    const auto arrayType = [&](const char* member) {
        return body.objectType(body.text("type"), body.attribute('R', body.text(member)));
    };
    const int animationType = arrayType("actionlist");
    const int actionType = arrayType("actionnodelist");
    const int nodeType = arrayType("actionframelist");
    const uint32_t frameAttributes = body.attribute('T', body.text("frameid"));
    // Has to follow "frameid" directly: the type is given just its first attribute, and the
    // members are numbered from there.
    body.attribute('T', body.text("opacity"));
    const int frameType = body.objectType(body.text("frame"), frameAttributes);

    // The last argument is the byte offset of the first child, the record's index times 16. The
    // second is the member's number within its type, or -1 for an object in a list.
    body.node(type(animationType), -1, 1, 0, 1 * 16);
    body.node(type(animationType), 0, 255, 0, 2 * 16);
    // All 255 actions point at the same record, 257. The two levels below repeat this, so the
    // paths multiply while the file grows by only 256 records a level.
    for (int i = 0; i < 255; ++i) body.node(type(actionType), -1, 1, 0, 257 * 16);
    body.node(type(actionType), 0, 255, 0, 258 * 16);
    for (int i = 0; i < 255; ++i) body.node(type(nodeType), -1, 1, 0, 513 * 16);
    body.node(type(nodeType), 0, 255, 0, 514 * 16);
    for (int i = 0; i < 255; ++i) body.node(type(frameType), -1, 2, 0, 769 * 16);
    body.node(type(frameType), 0, 0, body.text("1"), 0);
    body.node(type(frameType), 1, 0, body.text("128"), 0);
    const Bytes file = body.file(true);

    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    // Six single records and three runs of 255: 6 + 765 = 771. If this count changes, the offsets
    // above no longer point where they should.
    ASSERT_EQ(document.getNodeCount(), 771u);
    lark::test::LogCapture log;
    store()->initWithBinary("bomb.json", root, &document, document.getRootNode());
    EXPECT_TRUE(log.contains("visits more nodes than the document holds"));
    size_t keyframes = 0;
    ActionObject* action = store()->getActionByName("bomb.json", "");
    ASSERT_NE(action, nullptr);
    for (ActionNode* node : action->getActionNodes()) keyframes += node->getFrames(3).size();
    // Reaching the bound ends the reading but keeps the keyframes read so far, so the action
    // exists and isn't empty.
    EXPECT_GT(keyframes, 0u);
    EXPECT_LE(keyframes, document.getNodeCount());
}

TEST_F(ActionManagerExTest, NodesAddedByHandTakeTheUnitTime) {
    ActionObject* action = ActionObject::create();
    action->setUnitTime(0.25f);
    ActionNode* node = ActionNode::create();
    // A node takes the action's unit time when it is added, and a later change of that time is
    // passed on to the nodes already held.
    action->addActionNode(node);
    action->addActionNode(nullptr);
    EXPECT_FLOAT_EQ(node->getUnitDuration(), 0.25f);
    action->setUnitTime(0.5f);
    EXPECT_FLOAT_EQ(node->getUnitDuration(), 0.5f);
    action->removeActionNode(nullptr);
    action->removeActionNode(node);
    // This also shows that the null added above was ignored: had it been stored, the list would
    // still hold an entry.
    EXPECT_TRUE(action->getActionNodes().empty());
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
