// The animation manager's shared store of animated nodes: keyframe records
// become the property and keyframe objects a run plays, with the values the
// reader has always given each property kind; a later entry of the same
// sequence and name replaces the earlier one, a cleared sequence lists
// nothing, an abandoned node lists nothing, sprite frames stay alive while
// listed; every node keeps its own slot among many, a node that died
// leaves nothing for a node made later at its address, moving hands
// everything over in place of what the target had, and base values and
// objects keep their first-recorded order.
#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

#include "lark/builder/LKBAnimatedNodes.h"
#include "lark/builder/LKBSequence.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/Node.h"
#include "lark/scene/SpriteFrame.h"

namespace larkbuilder {
namespace test {
namespace {

// Stands for "not there": findSlot and findBaseValue answer with it, and it ends the chains of
// base values and objects walked below.
constexpr uint32_t kNone = LKBAnimatedNodes::kNone;

// Same type and, all the way down, the same numbers.
bool sameValue(const lark::Value& a, const lark::Value& b) {
    // Types come first, so a float 3 and an integer 3 differ even where their text would agree.
    if (a.getType() != b.getType()) {
        return false;
    }
    switch (a.getType()) {
        case lark::Value::Type::VECTOR: {
            const lark::ValueVector& x = a.asValueVector();
            const lark::ValueVector& y = b.asValueVector();
            if (x.size() != y.size()) return false;
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case lark::Value::Type::MAP: {
            const lark::ValueMap& x = a.asValueMap();
            const lark::ValueMap& y = b.asValueMap();
            // With equal sizes, finding every key of x in y proves that the key sets are the same,
            // so no pass the other way is needed.
            if (x.size() != y.size()) return false;
            for (const auto& entry : x) {
                auto found = y.find(entry.first);
                if (found == y.end() || !sameValue(entry.second, found->second)) return false;
            }
            return true;
        }
        case lark::Value::Type::NONE:
            return true;
        default:
            // The types are known to agree here, so the remaining kinds are compared by their
            // text, which makes the check as fine as asString and no finer.
            return a.asString() == b.asString();
    }
}

// Fills the numbers, the bytes and the flag all at once, so a test can tell which of them a
// property kind picks up. The object stays as the record's default.
LKBKeyframeRecord record(float time, float x, float y = 0.0f) {
    LKBKeyframeRecord keyframe;
    keyframe.time = time;
    keyframe.easingType = 5;
    keyframe.easingOpt = 0.25f;
    keyframe.x = x;
    keyframe.y = y;
    keyframe.bytes[0] = 10;
    keyframe.bytes[1] = 20;
    keyframe.bytes[2] = 30;
    keyframe.flag = true;
    return keyframe;
}

const auto kDegrees = static_cast<int32_t>(LKBPropertyKind::DEGREES);

// The node's properties: one of degrees with one keyframe at the time.
void fillOne(LKBAnimatedNodes& store, uint32_t slot, int32_t sequenceId, const char* name, float time) {
    // The calls must come in this order: beginProperties picks the slot and drops what it listed,
    // beginProperty opens an entry, addRecord adds to the entry opened last, and endProperties
    // closes the list.
    store.beginProperties(slot);
    store.beginProperty(sequenceId, store.nameId(name), kDegrees);
    // The time doubles as the value, so one number identifies the keyframe later.
    store.addRecord(record(time, time));
    store.endProperties();
}

TEST(LKBAnimatedNodesTest, RecordsBecomeKeyframesWithTheValueOfTheirKind) {
    struct Case {
        LKBPropertyKind kind;
        lark::Value expected;
    };
    // Expected values belong to the second record, x = 3 and y = 4. Pair kinds take both numbers,
    // DEGREES takes x alone, BYTE the first byte and COLOR all three. INTEGER takes nothing from a
    // record and ends as an empty value.
    const Case cases[] = {
        {LKBPropertyKind::POSITION, lark::Value(lark::ValueVector{lark::Value(3.0f), lark::Value(4.0f)})},
        {LKBPropertyKind::SCALE_PAIR, lark::Value(lark::ValueVector{lark::Value(3.0f), lark::Value(4.0f)})},
        {LKBPropertyKind::FLOAT_PAIR, lark::Value(lark::ValueVector{lark::Value(3.0f), lark::Value(4.0f)})},
        {LKBPropertyKind::DEGREES, lark::Value(3.0f)},
        {LKBPropertyKind::FLAG, lark::Value(true)},
        {LKBPropertyKind::BYTE, lark::Value(static_cast<unsigned char>(10))},
        {LKBPropertyKind::COLOR,
         lark::Value(lark::ValueMap{{"r", lark::Value(static_cast<unsigned char>(10))},
                                    {"g", lark::Value(static_cast<unsigned char>(20))},
                                    {"b", lark::Value(static_cast<unsigned char>(30))}})},
        {LKBPropertyKind::INTEGER, lark::Value()},
    };
    for (const Case& c : cases) {
        LKBAnimatedNodes store;
        auto* node = new lark::Node();
        // Each case has a fresh store and node, so the slot's first entry is the property under
        // test.
        const uint32_t slot = store.slotOf(node);
        store.beginProperties(slot);
        store.beginProperty(1, store.nameId("p"), static_cast<int32_t>(c.kind));
        store.addRecord(record(0.0f, 1.0f, 2.0f));
        store.addRecord(record(1.5f, 3.0f, 4.0f));
        store.endProperties();
        LKBSequenceProperty* property = store.property(store.firstEntry(slot));
        ASSERT_NE(property, nullptr);
        // The property object is built from the records on request and then kept; asking again
        // must give the same pointer.
        EXPECT_EQ(store.property(store.firstEntry(slot)), property) << "made once";
        EXPECT_EQ(property->getName(), "p");
        EXPECT_EQ(property->getType(), static_cast<int32_t>(c.kind));
        // Stops the test before at(1) could reach past the end.
        ASSERT_EQ(property->getKeyframes().size(), 2u);
        LKBKeyframe* last = property->getKeyframes().at(1);
        EXPECT_EQ(last->getTime(), 1.5f);
        EXPECT_EQ(last->getEasingType(), 5);
        EXPECT_EQ(last->getEasingOpt(), 0.25f);
        EXPECT_TRUE(sameValue(last->getValue(), c.expected)) << static_cast<int32_t>(c.kind);
        EXPECT_EQ(last->getObject(), nullptr);
        node->release();
    }
}

// Follows the frame's reference count through the life of the store: 1 for the test, 2 once a
// record lists it, 3 when a keyframe object is made from that record, and 1 again after the store
// is gone.
TEST(LKBAnimatedNodesTest, SpriteFramesStayAliveWhileListed) {
    auto* frame = new lark::SpriteFrame();
    auto* node = new lark::Node();
    {
        LKBAnimatedNodes store;
        const uint32_t slot = store.slotOf(node);
        store.beginProperties(slot);
        store.beginProperty(0, store.nameId("displayFrame"),
                            static_cast<int32_t>(LKBPropertyKind::SPRITE_FRAME));
        LKBKeyframeRecord keyframe;
        keyframe.object = frame;
        store.addRecord(keyframe);
        store.endProperties();
        // The record alone holds a reference, before any property object exists.
        EXPECT_EQ(frame->getReferenceCount(), 2u);
        EXPECT_EQ(store.property(store.firstEntry(slot))->getKeyframes().at(0)->getObject(), frame);
        // Asking for the property made a keyframe object, which holds a reference of its own
        // beside the record's.
        EXPECT_EQ(frame->getReferenceCount(), 3u);
    }
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    node->release();
    frame->release();
}

TEST(LKBAnimatedNodesTest, LaterEntriesReplaceAndClearedSequencesListNothing) {
    LKBAnimatedNodes store;
    auto* node = new lark::Node();
    const uint32_t slot = store.slotOf(node);
    const uint32_t rotation = store.nameId("rotation");
    store.beginProperties(slot);
    store.beginProperty(0, rotation, kDegrees);
    store.addRecord(record(0.0f, 1.0f));
    store.beginProperty(1, rotation, kDegrees);
    store.addRecord(record(0.0f, 2.0f));
    // Sequence 0 already has a rotation entry, so this reopens it in place: the value 1 is
    // dropped, 3 and 4 take over, and the entry stays ahead of sequence 1.
    store.beginProperty(0, rotation, kDegrees);
    store.addRecord(record(0.0f, 3.0f));
    store.addRecord(record(1.0f, 4.0f));
    ASSERT_EQ(store.entryCount(slot), 2u);
    const uint32_t first = store.firstEntry(slot);
    EXPECT_EQ(store.entry(first).sequenceId, 0);
    ASSERT_EQ(store.property(first)->getKeyframes().size(), 2u);
    EXPECT_EQ(store.property(first)->getKeyframes().at(0)->getValue().asFloat(), 3.0f);
    // Entries of one slot lie next to each other, so first + 1 is the entry of sequence 1.
    EXPECT_EQ(store.property(first + 1)->getKeyframes().at(0)->getValue().asFloat(), 2.0f);

    // This runs while the slot's properties are still open. The first entry is looked up afresh
    // afterwards, because clearing may move it.
    store.clearSequence(0);
    ASSERT_EQ(store.entryCount(slot), 1u);
    EXPECT_EQ(store.entry(store.firstEntry(slot)).sequenceId, 1);

    // A made property entered by hand replaces a listed one too.
    auto* made = new LKBSequenceProperty();
    made->setName("rotation");
    made->setType(kDegrees);
    // Sequence 1 already lists a rotation property built from records. The store takes its own
    // reference to the new one, which makes two with the test's.
    store.addProperty(1, rotation, made);
    store.endProperties();
    EXPECT_EQ(store.property(store.firstEntry(slot)), made);
    EXPECT_EQ(made->getReferenceCount(), 2u);
    // Beginning again empties the slot, even though nothing new is added before the end.
    store.beginProperties(slot);
    EXPECT_EQ(made->getReferenceCount(), 1u) << "properties begun afresh release the old";
    store.endProperties();
    made->release();
    node->release();
}

// A node given up halfway must lose its entries and the frame its record held, while a node
// completed earlier in the same store keeps its own.
TEST(LKBAnimatedNodesTest, AnAbandonedNodeListsNothingAndHoldsNothing) {
    LKBAnimatedNodes store;
    auto* frame = new lark::SpriteFrame();
    auto* kept = new lark::Node();
    auto* broken = new lark::Node();
    fillOne(store, store.slotOf(kept), 0, "rotation", 1.0f);
    const uint32_t slot = store.slotOf(broken);
    store.beginProperties(slot);
    store.beginProperty(0, store.nameId("displayFrame"), static_cast<int32_t>(LKBPropertyKind::SPRITE_FRAME));
    LKBKeyframeRecord keyframe;
    keyframe.object = frame;
    store.addRecord(keyframe);
    // Takes the place of endProperties: the entry and record added since beginProperties are
    // dropped, and the frame's count falls from 2 back to 1.
    store.abandonProperties();
    EXPECT_EQ(store.entryCount(slot), 0u);
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    const uint32_t keptSlot = store.findSlot(kept);
    ASSERT_EQ(store.entryCount(keptSlot), 1u);
    // The kept node's keyframe was recorded at time 1, so dropping the later records must not have
    // disturbed the earlier ones.
    EXPECT_EQ(store.property(store.firstEntry(keptSlot))->getKeyframes().at(0)->getTime(), 1.0f);
    kept->release();
    broken->release();
    frame->release();
}

// With no size hint, a hint too small, a large one, and room given back
// before the last look-ups.
TEST(LKBAnimatedNodesTest, ManyNodesKeepTheirSlotsWhileOthersGo) {
    // A hint of 0 means that reserveFor is not called at all. The hint may affect room only, never
    // results, so all sizings run the same steps.
    struct Sizing {
        const char* name;
        std::size_t hintedBytes;
        bool fitAtEnd;
    };
    const Sizing sizings[] = {{"no hint", 0, false},
                              {"small hint", 100, false},
                              {"large hint", 256 * 1024, false},
                              {"large hint, then fitted", 256 * 1024, true}};
    for (const Sizing& sizing : sizings) {
        SCOPED_TRACE(sizing.name);
        LKBAnimatedNodes store;
        if (sizing.hintedBytes != 0) {
            store.reserveFor(sizing.hintedBytes);
        }
        std::vector<lark::Node*> nodes;
        for (int i = 0; i < 300; ++i) {
            nodes.push_back(new lark::Node());
            const uint32_t slot = store.slotOf(nodes.back());
            // Asking for a listed node again must return its slot, not open a second one.
            EXPECT_EQ(store.slotOf(nodes.back()), slot);
            // The index is stored as the node's base value, so a look-up that lands on the wrong
            // node shows up as a wrong number.
            store.setBaseValue(slot, store.nameId("rotation"), lark::Value(float(i)));
        }
        // Every third node dies; the others are still found, through probe
        // runs the dead ones shared.
        for (int i = 0; i < 300; i += 3) {
            // The test holds the only reference it knows of, so this ends the node; the null marks
            // it to be skipped later. Of 300 nodes, 100 go and 200 stay.
            nodes[i]->release();
            nodes[i] = nullptr;
        }
        store.forgetDeadNodes();
        if (sizing.fitAtEnd) {
            // Room is given back only after the dead nodes are dropped, and the slots and names
            // are looked up again afterwards.
            store.fitToSize();
        }
        const uint32_t rotation = store.findName("rotation");
        for (int i = 0; i < 300; ++i) {
            if (nodes[i] == nullptr) continue;
            const uint32_t slot = store.findSlot(nodes[i]);
            // Stops before kNone could be used as an index in the checks that follow.
            ASSERT_NE(slot, kNone) << i;
            EXPECT_EQ(store.liveNode(slot), nodes[i]);
            ASSERT_NE(store.findBaseValue(slot, rotation), kNone);
            EXPECT_EQ(store.baseValue(store.findBaseValue(slot, rotation)).asFloat(), float(i));
        }
        // A node listed after the room was given back is found too.
        auto* later = new lark::Node();
        const uint32_t laterSlot = store.slotOf(later);
        EXPECT_EQ(store.findSlot(later), laterSlot);
        later->release();
        for (lark::Node* node : nodes) {
            if (node != nullptr) node->release();
        }
    }
}

// The entry still counts and still yields a property object; only its keyframe list is empty. No
// record was ever added, so building the object has to cope with a store that holds none at all.
TEST(LKBAnimatedNodesTest, APropertyWithoutKeyframesAloneInTheStorePlaysNone) {
    LKBAnimatedNodes store;
    auto* node = new lark::Node();
    const uint32_t slot = store.slotOf(node);
    store.beginProperties(slot);
    store.beginProperty(0, store.nameId("rotation"), kDegrees);
    store.endProperties();
    ASSERT_EQ(store.entryCount(slot), 1u);
    LKBSequenceProperty* property = store.property(store.firstEntry(slot));
    ASSERT_NE(property, nullptr);
    EXPECT_TRUE(property->getKeyframes().empty());
    node->release();
}

// Slots are found by node address, and an address can be reused. A new node must therefore start
// empty even if it lands where a listed one died.
TEST(LKBAnimatedNodesTest, ANodeMadeWhereADeadOneLayStartsAfresh) {
    LKBAnimatedNodes store;
    auto* frame = new lark::SpriteFrame();
    auto* first = new lark::Node();
    const uint32_t slot = store.slotOf(first);
    fillOne(store, slot, 0, "rotation", 1.0f);
    store.setObject(slot, store.nameId("displayFrame"), frame);
    EXPECT_EQ(frame->getReferenceCount(), 2u);
    first->release();
    // The pointer serves as a bare address here, since the node is gone. The look-up must fail
    // already, before forgetDeadNodes has run.
    EXPECT_EQ(store.findSlot(first), kNone) << "a dead node is not found";

    // The same address, should the allocator hand it out again, or any
    // other: nothing of the dead node shows.
    auto* second = new lark::Node();
    const uint32_t fresh = store.slotOf(second);
    EXPECT_EQ(store.entryCount(fresh), 0u);
    EXPECT_EQ(store.findObject(fresh, store.nameId("displayFrame")), nullptr);
    // Only after this call is the dead node's hold on the frame sure to be gone, leaving the
    // test's single reference.
    store.forgetDeadNodes();
    EXPECT_EQ(frame->getReferenceCount(), 1u) << "a dropped node's objects are released";
    second->release();
    frame->release();
}

// The target starts with sequence 0 and the value 9, the source with sequence 1 and the value 2,
// so each check can tell whose data survived.
TEST(LKBAnimatedNodesTest, MovingHandsEverythingOverInPlaceOfTheTargets) {
    LKBAnimatedNodes store;
    auto* from = new lark::Node();
    auto* to = new lark::Node();
    const uint32_t rotation = store.nameId("rotation");
    fillOne(store, store.slotOf(to), 0, "rotation", 9.0f);
    store.setBaseValue(store.slotOf(to), rotation, lark::Value(9.0f));
    fillOne(store, store.slotOf(from), 1, "rotation", 2.0f);
    store.setBaseValue(store.slotOf(from), rotation, lark::Value(2.0f));

    store.moveNode(from, to);
    EXPECT_EQ(store.findSlot(from), kNone);
    const uint32_t slot = store.findSlot(to);
    ASSERT_NE(slot, kNone);
    // One entry, not two: the target's old list is replaced, not merged with the source's.
    ASSERT_EQ(store.entryCount(slot), 1u);
    EXPECT_EQ(store.entry(store.firstEntry(slot)).sequenceId, 1);
    EXPECT_EQ(store.property(store.firstEntry(slot))->getKeyframes().at(0)->getTime(), 2.0f);
    EXPECT_EQ(store.baseValue(store.findBaseValue(slot, rotation)).asFloat(), 2.0f);
    from->release();
    // Had the record stayed tied to the source, releasing that node would have made it look dead.
    EXPECT_EQ(store.findSlot(to), slot) << "the moved record follows the target's life";
    to->release();
}

TEST(LKBAnimatedNodesTest, BaseValuesAndObjectsKeepTheirFirstOrder) {
    LKBAnimatedNodes store;
    auto* node = new lark::Node();
    auto* a = new lark::SpriteFrame();
    auto* b = new lark::SpriteFrame();
    const uint32_t slot = store.slotOf(node);
    // Becomes a vector of three values: the two floats and then the 3, which keeps its integer
    // type.
    store.setBasePair(slot, store.nameId("position"), 1.0f, 2.0f, 3);
    store.setBaseValue(slot, store.nameId("rotation"), lark::Value(4.0f));
    store.setBaseValue(slot, store.nameId("opacity"), lark::Value(static_cast<unsigned char>(5)));
    const lark::Value& early = store.baseValue(store.findBaseValue(slot, store.nameId("rotation")));
    // The reference taken above must still read 4, so the new value cannot overwrite the old one
    // where it lies. Looking the name up again gives "six".
    store.setBaseValue(slot, store.nameId("rotation"), lark::Value("six"));
    EXPECT_EQ(early.asFloat(), 4.0f) << "a value handed out stays as it was";
    std::vector<std::string> names;
    // Walks the slot's chain in the order in which names were first set. Rotation was set twice
    // but appears once, still in second place.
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
    // The name is already listed, so b takes over its place, a is released, and b is now listed
    // under two names.
    store.setObject(slot, store.nameId("normal"), b);
    EXPECT_EQ(a->getReferenceCount(), 1u) << "the replaced object is released";
    // Setting null removes the name from the list instead of storing a null object, so the walk
    // below meets "normal" alone.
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
