// One widget's part of an older editor action: keyframes read from JSON and
// binary studio data, the sequences they build, seeking to a time, and
// frame numbers a hostile file may hold.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/actions/Spawn.h"
#include "lark/scene/Node.h"
#include "lark/studio/ActionManagerEx.h"
#include "lark/studio/ActionNode.h"
#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/JsonValueHelper.h"
#include "tests/studio/EditorActionSupport.h"
#include "tests/studio/StudioTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

// Tests one node at a time, mostly without an action around it: JSON goes in through nodeOf, and
// the results are read from the keyframe lists or from the widget itself.
class ActionNodeTest : public EditorActionFixture {
protected:
    // Positions as the current editor writes them (older versions count
    // from the parent's anchor point).
    void SetUp() override {
        // The base has to run first, because the load below needs the root that it sets up.
        EditorActionFixture::SetUp();
        // Loads no actions. The call is made for its version number, which stays in the store and
        // decides how later frames read their positions, even for nodes loaded on their own.
        ActionManagerEx::getInstance()->initWithDictionaryEx("none.json", JsonValueHelper::nullValue(), root,
                                                             1600);
    }

    // A node of widget `tag` loaded from a JSON frame list, at unit time
    // 0.1.
    ActionNode* nodeOf(int tag, const std::string& frames) {
        rapidjson::Document document;
        parse(document, "{\"ActionTag\":" + std::to_string(tag) + ",\"actionframelist\":" + frames + "}");
        ActionNode* node = ActionNode::create();
        node->loadFromJson(document, root);
        // The frame list carries no unit time. An action would pass its own to the node; here
        // there is none, so it is set by hand.
        node->setUnitDuration(0.1f);
        return node;
    }

    // The node's lists and their frame numbers: "0:10,20 3:5".
    static std::string listsOf(const ActionNode* node) {
        std::string out;
        for (int list = 0; list < ActionNode::kFrameListCount; ++list) {
            // Lists without keyframes are left out, so an expected text also states that the other
            // lists are empty.
            if (node->getFrames(list).empty()) continue;
            out += (out.empty() ? "" : " ") + std::to_string(list) + ":";
            for (size_t i = 0; i < node->getFrames(list).size(); ++i) {
                out += (i == 0 ? "" : ",") + std::to_string(node->getFrames(list).at(i)->getFrameNumber());
            }
        }
        return out;
    }
};

TEST_F(ActionNodeTest, AFrameObjectMakesOneKeyframePerPropertyGroup) {
    ActionNode* node = nodeOf(
        11, R"([{"frameid":7,"tweenType":3,"tweenParameter":[1,2.5],"positionx":4,"scalex":2,"opacity":9},
               {"frameid":8,"tweenType":5}])");
    // Frame 8 appears nowhere: an object with a number and a tween but no property makes no
    // keyframe. Frame 7 makes three, and each gets the tween type and parameters of the object.
    EXPECT_EQ(listsOf(node), "0:7 1:7 3:7");
    for (int list : {0, 1, 3}) {
        ActionFrame* frame = node->getFrames(list).at(0);
        EXPECT_EQ(frame->getTweenType(), 3);
        EXPECT_EQ(frame->getTweenParameters(), (std::vector<float>{1.0f, 2.5f}));
    }
    auto* move = static_cast<ActionMoveFrame*>(node->getFrames(0).at(0));
    // A group needs just one of its keys, and the missing one reads as 0. For scaley below this
    // means a scale of 0, not 1.
    EXPECT_EQ(move->getTargetPosition(), lark::Vec2(4.0f, 0.0f));
    auto* scale = static_cast<ActionScaleFrame*>(node->getFrames(1).at(0));
    EXPECT_EQ(scale->getTargetScaleX(), 2.0f);
    EXPECT_EQ(scale->getTargetScaleY(), 0.0f);
    EXPECT_EQ(static_cast<ActionFadeFrame*>(node->getFrames(3).at(0))->getTargetOpacity(), 9);
    EXPECT_EQ(node->getBoundObject(), first);
    EXPECT_EQ(node->getActionTag(), 11);
}

TEST_F(ActionNodeTest, ColourChannelsAreTheLowBytesOfTheirNumbers) {
    // A channel wraps where an opacity would be held: -1 becomes 255, 256 becomes 0 and 300
    // becomes 300 - 256 = 44.
    ActionNode* node = nodeOf(11, R"([{"colorr":-1,"colorg":256,"colorb":300}, {"colorr":7}])");
    ASSERT_EQ(node->getFrames(4).size(), 2u);
    EXPECT_EQ(static_cast<ActionTintFrame*>(node->getFrames(4).at(0))->getTargetColor(),
              lark::Color3B(255, 0, 44));
    // Channels missing from JSON read as 0. The binary reader differs: there a channel not yet
    // read gives 255.
    EXPECT_EQ(static_cast<ActionTintFrame*>(node->getFrames(4).at(1))->getTargetColor(),
              lark::Color3B(7, 0, 0));
}

TEST_F(ActionNodeTest, PositionFramesPlayAsMovesOfTheirSpans) {
    ActionNode* node = nodeOf(11, R"([{"frameid":0,"positionx":0,"positiony":0},
                                      {"frameid":10,"positionx":100,"positiony":0},
                                      {"frameid":30,"positionx":100,"positiony":200}])");
    lark::Spawn* built = node->rebuildAction();
    ASSERT_NE(built, nullptr);
    // Frames 0 to 30 at 0.1 s, with each move as long as the gap between its two frames: 1 s and
    // then 2 s.
    EXPECT_NEAR(built->getDuration(), 3.0f, 1e-5f);
    // Placed off the path, so that the seek has to move the widget for the next check to hold.
    first->setPosition(lark::Vec2(-5.0f, -5.0f));
    EXPECT_TRUE(node->seekToTime(0.0f));
    EXPECT_EQ(first->getPosition(), lark::Vec2(0.0f, 0.0f));

    node->startPlayback();
    EXPECT_FALSE(node->isPlaybackDone());
    // The first step only starts the clock: 61 steps are one second.
    advance(61);
    EXPECT_NEAR(first->getPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(first->getPosition().y, 0.0f, 1e-3f);
    // Now at 2.0 s, which is frame 20, halfway between frames 10 and 30: y is halfway to 200.
    advance(60);
    EXPECT_NEAR(first->getPosition().y, 100.0f, 1e-2f);
    // One step more than the last second needs, so the sequence is past its end and reports that
    // it is done.
    advance(61);
    EXPECT_NEAR(first->getPosition().y, 200.0f, 1e-3f);
    EXPECT_TRUE(node->isPlaybackDone());
}

TEST_F(ActionNodeTest, ALoneKeyframeIsTakenAsSoonAsPlaybackStarts) {
    ActionNode* node = nodeOf(11, R"([{"frameid":20,"opacity":50}])");
    // A seek before the first keyframe still applies that keyframe; the false tells that the time
    // lay outside the frames, not that nothing was done.
    EXPECT_FALSE(node->seekToTime(0.0f));
    EXPECT_EQ(first->getOpacity(), 50);
    // Undoes the seek, so that the 50 below can come only from playback.
    first->setOpacity(255);
    node->startPlayback();
    // One keyframe spans no time, so two steps are enough to apply it and finish.
    advance(2);
    EXPECT_EQ(first->getOpacity(), 50);
    EXPECT_TRUE(node->isPlaybackDone());
}

TEST_F(ActionNodeTest, SeekingPlacesTheWidgetBetweenItsFrames) {
    ActionNode* node = nodeOf(11, R"([{"frameid":10,"positionx":0,"positiony":0,"rotation":30},
                                      {"frameid":20,"positionx":100,"positiony":50,"rotation":90}])");
    const struct Case {
        float time;
        bool found;
        lark::Vec2 position;
        float rotation;
    } cases[] = {
        {1.5f, true, {50.0f, 25.0f}, 60.0f},
        {1.0f, true, {0.0f, 0.0f}, 30.0f},
        {2.0f, true, {100.0f, 50.0f}, 90.0f},
        // Before the first frame: that frame, whole.
        {0.5f, false, {0.0f, 0.0f}, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        // Values that no case expects, so that a seek which changed nothing would fail even where
        // the target is (0, 0).
        first->setPosition(lark::Vec2(-1.0f, -1.0f));
        first->setRotation(-1.0f);
        EXPECT_EQ(node->seekToTime(c.time), c.found);
        EXPECT_NEAR(first->getPosition().x, c.position.x, 1e-3f);
        EXPECT_NEAR(first->getPosition().y, c.position.y, 1e-3f);
        EXPECT_NEAR(first->getRotation(), c.rotation, 1e-3f);
    }
    // After the last frame nothing changes.
    first->setPosition(lark::Vec2(-1.0f, -1.0f));
    // 5.0 s is frame 50, past the last one at 20. The result is false as it is before the first
    // frame, so the return value alone doesn't tell the two apart.
    EXPECT_FALSE(node->seekToTime(5.0f));
    EXPECT_EQ(first->getPosition(), lark::Vec2(-1.0f, -1.0f));
}

TEST_F(ActionNodeTest, OlderEditorsPlacePositionsFromTheParentsAnchor) {
    lark::ui::Layout* panel = lark::ui::Layout::create();
    // The tag and the place under the root must be set before loading, since nodes look up their
    // widget by tag while they load.
    panel->setActionTag(13);
    root->addChild(panel);
    const std::string animation =
        R"({"actionlist":[{"name":"a","unittime":0.1,"actionnodelist":[
              {"ActionTag":11,"actionframelist":[{"frameid":0,"positionx":10,"positiony":20}]},
              {"ActionTag":13,"actionframelist":[{"frameid":0,"positionx":10,"positiony":20}]}]}]})";
    rapidjson::Document document;
    parse(document, animation);
    // The root is 100 x 30 points anchored at its centre: (50, 15).
    const struct Case {
        // 1599 and 1600 are the two sides of the change. The older side adds the root's anchor
        // point: (10 + 50, 20 + 15) = (60, 35). Version 0 counts as old too.
        int version;
        lark::Vec2 widget;
    } cases[] = {{1599, {60.0f, 35.0f}}, {0, {60.0f, 35.0f}}, {1600, {10.0f, 20.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        // The key is the same on each pass, so each load replaces the actions of the pass before.
        ActionManagerEx::getInstance()->initWithDictionaryEx("ui/a.json", document, root, c.version);
        ActionObject* action = ActionManagerEx::getInstance()->getActionByName("a.json", "a");
        ASSERT_NE(action, nullptr);
        ASSERT_EQ(action->getActionNodes().size(), 2u);
        auto position = [&](size_t node) {
            // The cast holds because list 0 takes position keyframes and nothing else.
            return static_cast<ActionMoveFrame*>(action->getActionNodes().at(node)->getFrames(0).at(0))
                ->getTargetPosition();
        };
        EXPECT_EQ(position(0), c.widget);
        EXPECT_EQ(position(1), lark::Vec2(10.0f, 20.0f)) << "a layout keeps its position";
    }
}

// Binary frames act key by key: the colour is made when "colorr" comes,
// with the channels read before it (-1 until then); a frame without
// "frameid" keeps the number before it. Laid out by hand.
TEST_F(ActionNodeTest, BinaryFramesActInTheEditorsKeyOrder) {
    HandLaidBody body;
    body.text("");
    const uint32_t nodeAttributes = body.attribute('T', body.text("ActionTag"));
    body.attribute('R', body.text("actionframelist"));
    const int nodeType = body.objectType(body.text("node"), nodeAttributes);
    // The order in which attributes are added is the order of the frame's keys. This type has the
    // number first, then red before green and blue.
    const uint32_t redFirstAttributes = body.attribute('T', body.text("frameid"));
    for (const char* key : {"colorr", "colorg", "colorb"}) body.attribute('T', body.text(key));
    const int redFirstType = body.objectType(body.text("frame"), redFirstAttributes);
    // The same colour keys with red at the end, and no "frameid" at all, so this frame has to keep
    // the number of the one before it.
    const uint32_t redLastAttributes = body.attribute('T', body.text("colorb"));
    for (const char* key : {"colorg", "colorr"}) body.attribute('T', body.text(key));
    const int redLastType = body.objectType(body.text("frame"), redLastAttributes);
    const auto type = [](int index) { return static_cast<int16_t>(index); };

    // The last argument is the index of the first child times 16; children lie one after another
    // from there. Moving a record means changing every offset that points past it.
    body.node(type(nodeType), -1, 2, 0, 16);                  // 0: the node
    body.node(type(nodeType), 0, 0, body.text("11"), 0);      // 1: ActionTag
    body.node(type(nodeType), 1, 2, 0, 3 * 16);               // 2: actionframelist
    // Its four children are records 5 to 8, and those of the next frame are 9 to 11. The member
    // numbers start again at 0 for each type.
    body.node(type(redFirstType), -1, 4, 0, 5 * 16);          // 3: frame, red first
    body.node(type(redLastType), -1, 3, 0, 9 * 16);           // 4: frame, red last
    body.node(type(redFirstType), 0, 0, body.text("3"), 0);   // 5
    body.node(type(redFirstType), 1, 0, body.text("10"), 0);  // 6
    body.node(type(redFirstType), 2, 0, body.text("20"), 0);  // 7
    body.node(type(redFirstType), 3, 0, body.text("30"), 0);  // 8
    body.node(type(redLastType), 0, 0, body.text("30"), 0);   // 9
    body.node(type(redLastType), 1, 0, body.text("20"), 0);   // 10
    body.node(type(redLastType), 2, 0, body.text("10"), 0);   // 11
    const Bytes file = body.file();

    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    ActionNode* node = ActionNode::create();
    node->loadFromBinary(&document, document.getRootNode(), root);
    EXPECT_EQ(node->getActionTag(), 11);
    EXPECT_EQ(node->getBoundObject(), first);
    // One keyframe for each frame, although each has three colour keys: red alone makes it. Both
    // have number 3, the second by keeping it.
    ASSERT_EQ(listsOf(node), "4:3,3");
    // Green and blue were still -1 when red came, and -1 as a byte is 255. The 20 and 30 read
    // afterwards don't change the keyframe already made.
    EXPECT_EQ(static_cast<ActionTintFrame*>(node->getFrames(4).at(0))->getTargetColor(),
              lark::Color3B(10, 255, 255));
    EXPECT_EQ(static_cast<ActionTintFrame*>(node->getFrames(4).at(1))->getTargetColor(),
              lark::Color3B(10, 20, 30));
}

TEST_F(ActionNodeTest, ANodeWithoutFramesOrWidgetPlaysNothing) {
    ActionNode* empty = nodeOf(11, "[]");
    // With no keyframes both indexes fall back to 0, so a caller gets a span of nothing and needs
    // no special case.
    EXPECT_EQ(empty->firstFrameIndex(), 0);
    EXPECT_EQ(empty->lastFrameIndex(), 0);
    EXPECT_EQ(empty->rebuildAction(), nullptr);

    // No widget has tag 99. The keyframes are still read, but there is nothing to play them on.
    ActionNode* unbound = nodeOf(99, R"([{"frameid":0,"opacity":0},{"frameid":5,"opacity":255}])");
    EXPECT_EQ(unbound->getTargetNode(), nullptr);
    EXPECT_EQ(unbound->rebuildAction(), nullptr);
    unbound->startPlayback();
    // Playback without a widget is done at once, not left running forever.
    EXPECT_TRUE(unbound->isPlaybackDone());
    // True although no widget moved: the result says that the time falls within the frames.
    EXPECT_TRUE(unbound->seekToTime(0.0f));
    EXPECT_EQ(first->getOpacity(), 255);

    // Not a widget root: nothing is read.
    rapidjson::Document document;
    parse(document, R"({"ActionTag":11,"actionframelist":[{"frameid":1,"opacity":1}]})");
    ActionNode* orphan = ActionNode::create();
    // A plain node as root stops the load before even the tag is read, so it keeps its default of
    // 0.
    orphan->loadFromJson(document, lark::Node::create());
    EXPECT_EQ(orphan->getActionTag(), 0);
    EXPECT_EQ(listsOf(orphan), "");
}

TEST_F(ActionNodeTest, FallingFrameNumbersMakeZeroLengthSteps) {
    ActionNode* node = nodeOf(11, R"([{"frameid":20,"positionx":0},{"frameid":10,"positionx":50},
                                      {"frameid":30,"positionx":100}])");
    lark::Spawn* built = node->rebuildAction();
    ASSERT_NE(built, nullptr);
    // The step from 20 down to 10 takes no time and the one from 10 to 30 takes 20 x 0.1 s, so the
    // whole lasts 2 s.
    EXPECT_NEAR(built->getDuration(), 2.0f, 1e-4f);
    // First and last go by place in the list, not by size: the smallest number here is 10, yet the
    // first index is 20.
    EXPECT_EQ(node->firstFrameIndex(), 20);
    EXPECT_EQ(node->lastFrameIndex(), 30);
    node->seekToTime(0.0f);
    node->startPlayback();
    // More steps than the 2 s need, so the widget must stand on the last keyframe.
    advance(200);
    EXPECT_NEAR(first->getPosition().x, 100.0f, 1e-3f);
}

// Two frames of one number: playback passes the first at once, so a seek
// to their time, or between them and the next, holds the later one.
TEST_F(ActionNodeTest, OfTwoFramesOfOneNumberTheLaterHolds) {
    ActionNode* node = nodeOf(11, R"([{"frameid":0,"positionx":0},{"frameid":10,"positionx":50},
                                      {"frameid":10,"positionx":100},{"frameid":20,"positionx":200}])");
    const struct Case {
        float time;
        // At 1.5 s the start is the later frame 10: halfway from 100 to 200 is 150, where the
        // earlier one would give 125. At 0.5 s the earlier one is the goal: halfway from 0 to 50
        // is 25.
        float x;
    } cases[] = {{1.0f, 100.0f}, {1.5f, 150.0f}, {0.5f, 25.0f}, {2.0f, 200.0f}, {0.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        EXPECT_TRUE(node->seekToTime(c.time));
        EXPECT_NEAR(first->getPosition().x, c.x, 1e-3f);
    }
}

// Frame numbers from both ends of the int range: the span is taken in 64
// bits, so a seek lands in the middle instead of overflowing.
TEST_F(ActionNodeTest, FrameNumbersAcrossTheWholeIntRangeSeekSoundly) {
    ActionNode* node =
        nodeOf(11, R"([{"frameid":-2147483648,"positionx":0},{"frameid":2147483647,"positionx":100}])");
    // The span is 4294967295 frames, which this tiny unit time turns into about 4.3 s. As a 32-bit
    // int the same difference would not fit.
    node->setUnitDuration(1e-9f);
    EXPECT_EQ(node->firstFrameIndex(), INT32_MIN);
    EXPECT_EQ(node->lastFrameIndex(), INT32_MAX);
    // Time 0 is frame 0, which lies 2147483648 frames after the first: half of the span, so x is
    // 50.
    EXPECT_TRUE(node->seekToTime(0.0f));
    EXPECT_NEAR(first->getPosition().x, 50.0f, 1e-2f);
    // Numbers past the editor's usual range are kept as they are.
    ActionNode* late = nodeOf(11, R"([{"frameid":200000,"opacity":1},{"frameid":300000,"opacity":2}])");
    EXPECT_EQ(late->firstFrameIndex(), 200000);
}

// A hostile file may list a hundred thousand keyframes for one property:
// the sequence they make is built, played, sought and freed without
// recursing once per keyframe.
TEST_F(ActionNodeTest, AHundredThousandKeyframesPlayWithinTheStack) {
    std::string frames = "[";
    for (int i = 0; i < 100000; ++i) {
        // The positions run 0 to 6 and start again, so the x expected at a frame follows from its
        // number.
        frames += (i == 0 ? "" : ",") + std::string("{\"frameid\":") + std::to_string(i) +
                  ",\"positionx\":" + std::to_string(i % 7) + "}";
    }
    frames += "]";
    ActionNode* node = nodeOf(11, frames);
    // One frame for each step, so the step count below can be read as a frame number.
    node->setUnitDuration(1.0f / 60.0f);
    EXPECT_TRUE(node->seekToTime(0.0f));
    node->startPlayback();
    advance(10);
    // The first of the ten steps starts the clock, so this is frame 9, with x = 9 % 7 = 2.
    EXPECT_NEAR(first->getPosition().x, 9 % 7, 0.05f);
    // Stopped before the seek, so that playback and the seek don't both place the widget.
    node->stopPlayback();
    // Between the last two frames, whose positions are 3 and 4, so x is 3.5. A float this large is
    // exact to less than a hundredth of a frame, which the tolerance covers.
    EXPECT_TRUE(node->seekToTime(99998.5f / 60.0f));
    EXPECT_NEAR(first->getPosition().x, (99998 % 7 + 99999 % 7) / 2.0f, 0.05f);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
