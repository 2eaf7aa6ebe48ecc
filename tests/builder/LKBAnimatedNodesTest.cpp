// The animation manager's shared store of animated nodes: every node keeps
// its own slot among many, a node that died leaves nothing for a node made
// later at its address, moving hands everything over in place of what the
// target had, and base values and objects keep their first-recorded order.
#include <gtest/gtest.h>

#include <vector>

#include "lark/builder/LKBAnimatedNodes.h"
#include "lark/builder/LKBSequence.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Node.h"
#include "lark/scene/SpriteFrame.h"

namespace larkbuilder {
namespace test {
namespace {

constexpr uint32_t kNone = LKBAnimatedNodes::kNone;

LKBNodeProperties oneProperty(int32_t sequenceId, const char* name, float time) {
    LKBNodeProperties properties;
    properties.begin(sequenceId, name, static_cast<int32_t>(LKBPropertyKind::DEGREES));
    LKBKeyframeRecord keyframe;
    keyframe.time = time;
    properties.addRecord(keyframe);
    return properties;
}

TEST(LKBAnimatedNodesTest, ManyNodesKeepTheirSlotsWhileOthersGo) {
    LKBAnimatedNodes store;
    std::vector<lark::Node*> nodes;
    for (int i = 0; i < 300; ++i) {
        nodes.push_back(new lark::Node());
        const uint32_t slot = store.slotOf(nodes.back());
        EXPECT_EQ(store.slotOf(nodes.back()), slot);
        store.setBaseValue(slot, store.nameId("rotation"), lark::Value(float(i)));
    }
    // Every third node dies; the others are still found, through probe
    // runs the dead ones shared.
    for (int i = 0; i < 300; i += 3) {
        nodes[i]->release();
        nodes[i] = nullptr;
    }
    store.forgetDeadNodes();
    const uint32_t rotation = store.findName("rotation");
    for (int i = 0; i < 300; ++i) {
        if (nodes[i] == nullptr) continue;
        const uint32_t slot = store.findSlot(nodes[i]);
        ASSERT_NE(slot, kNone) << i;
        EXPECT_EQ(store.liveNode(slot), nodes[i]);
        ASSERT_NE(store.findBaseValue(slot, rotation), kNone);
        EXPECT_EQ(store.baseValue(store.findBaseValue(slot, rotation)).asFloat(), float(i));
    }
    for (lark::Node* node : nodes) {
        if (node != nullptr) node->release();
    }
}

TEST(LKBAnimatedNodesTest, APropertyWithoutKeyframesAloneInTheStorePlaysNone) {
    LKBAnimatedNodes store;
    auto* node = new lark::Node();
    LKBNodeProperties properties;
    properties.begin(0, "rotation", static_cast<int32_t>(LKBPropertyKind::DEGREES));
    const uint32_t slot = store.slotOf(node);
    store.setProperties(slot, properties);
    ASSERT_EQ(store.entryCount(slot), 1u);
    LKBSequenceProperty* property = store.property(store.firstEntry(slot));
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(property->getKeyframes().empty());
    node->release();
}

TEST(LKBAnimatedNodesTest, ANodeMadeWhereADeadOneLayStartsAfresh) {
    LKBAnimatedNodes store;
    auto* frame = new lark::SpriteFrame();
    auto* first = new lark::Node();
    const uint32_t slot = store.slotOf(first);
    store.setProperties(slot, oneProperty(0, "rotation", 1.0f));
    store.setObject(slot, store.nameId("displayFrame"), frame);
    EXPECT_EQ(frame->getReferenceCount(), 2u);
    first->release();
    EXPECT_EQ(store.findSlot(first), kNone) << "a dead node is not found";

    // The same address, should the allocator hand it out again, or any
    // other: nothing of the dead node shows.
    auto* second = new lark::Node();
    const uint32_t fresh = store.slotOf(second);
    EXPECT_EQ(store.entryCount(fresh), 0u);
    EXPECT_EQ(store.findObject(fresh, store.nameId("displayFrame")), nullptr);
    store.forgetDeadNodes();
    EXPECT_EQ(frame->getReferenceCount(), 1u) << "a dropped node's objects are released";
    second->release();
    frame->release();
}

TEST(LKBAnimatedNodesTest, MovingHandsEverythingOverInPlaceOfTheTargets) {
    LKBAnimatedNodes store;
    auto* from = new lark::Node();
    auto* to = new lark::Node();
    const uint32_t rotation = store.nameId("rotation");
    store.setProperties(store.slotOf(to), oneProperty(0, "rotation", 9.0f));
    store.setBaseValue(store.slotOf(to), rotation, lark::Value(9.0f));
    store.setProperties(store.slotOf(from), oneProperty(1, "rotation", 2.0f));
    store.setBaseValue(store.slotOf(from), rotation, lark::Value(2.0f));

    store.moveNode(from, to);
    EXPECT_EQ(store.findSlot(from), kNone);
    const uint32_t slot = store.findSlot(to);
    ASSERT_NE(slot, kNone);
    ASSERT_EQ(store.entryCount(slot), 1u);
    EXPECT_EQ(store.entry(store.firstEntry(slot)).sequenceId, 1);
    EXPECT_EQ(store.property(store.firstEntry(slot))->getKeyframes().at(0)->getTime(), 2.0f);
    EXPECT_EQ(store.baseValue(store.findBaseValue(slot, rotation)).asFloat(), 2.0f);
    from->release();
    EXPECT_EQ(store.findSlot(to), slot) << "the moved record follows the target's life";
    to->release();
}

TEST(LKBAnimatedNodesTest, BaseValuesAndObjectsKeepTheirFirstOrder) {
    LKBAnimatedNodes store;
    auto* node = new lark::Node();
    auto* a = new lark::SpriteFrame();
    auto* b = new lark::SpriteFrame();
    const uint32_t slot = store.slotOf(node);
    store.setBasePair(slot, store.nameId("position"), 1.0f, 2.0f, 3);
    store.setBaseValue(slot, store.nameId("rotation"), lark::Value(4.0f));
    store.setBaseValue(slot, store.nameId("opacity"), lark::Value(static_cast<unsigned char>(5)));
    const lark::Value& early = store.baseValue(store.findBaseValue(slot, store.nameId("rotation")));
    store.setBaseValue(slot, store.nameId("rotation"), lark::Value("six"));
    EXPECT_EQ(early.asFloat(), 4.0f) << "a value handed out stays as it was";
    std::vector<std::string> names;
    for (uint32_t i = store.firstBaseValue(slot); i != kNone; i = store.nextBaseValue(i)) {
        names.push_back(store.name(store.baseValueName(i)));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"position", "rotation", "opacity"}));
    const lark::Value& pair = store.baseValue(store.findBaseValue(slot, store.nameId("position")));
    ASSERT_EQ(pair.getType(), lark::Value::Type::VECTOR);
    ASSERT_EQ(pair.asValueVector().size(), 3u);
    EXPECT_EQ(pair.asValueVector()[0].asFloat(), 1.0f);
    EXPECT_EQ(pair.asValueVector()[1].asFloat(), 2.0f);
    EXPECT_EQ(pair.asValueVector()[2].getType(), lark::Value::Type::INTEGER);
    EXPECT_EQ(pair.asValueVector()[2].asInt(), 3);
    EXPECT_EQ(store.baseValue(store.findBaseValue(slot, store.nameId("rotation"))).asString(), "six");
    EXPECT_EQ(store.baseValue(store.findBaseValue(slot, store.nameId("opacity"))).asInt(), 5);

    store.setObject(slot, store.nameId("normal"), a);
    store.setObject(slot, store.nameId("selected"), b);
    store.setObject(slot, store.nameId("normal"), b);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the replaced object is released";
    store.setObject(slot, store.nameId("selected"), nullptr);
    std::vector<std::string> objects;
    for (uint32_t i = store.firstObject(slot); i != kNone; i = store.object(i).next) {
        objects.push_back(store.name(store.object(i).nameId));
    }
    EXPECT_EQ(objects, (std::vector<std::string>{"normal"}));
    EXPECT_EQ(store.findObject(slot, store.nameId("normal")), b);
    node->release();
    a->release();
    b->release();
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
