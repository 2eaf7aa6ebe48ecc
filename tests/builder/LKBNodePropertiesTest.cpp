// The flat list of a node's animated properties: keyframe records become
// the property and keyframe objects a run plays, with the values the
// reader has always given each property kind; a later entry of the same
// sequence and name replaces the earlier one, a cleared sequence lists
// nothing, and sprite frames stay alive while listed.
#include <gtest/gtest.h>

#include <cstddef>

#include "lark/builder/LKBNodeProperties.h"
#include "lark/builder/LKBSequence.h"
#include "lark/builder/LKBTypes.h"
#include "lark/scene/SpriteFrame.h"

namespace larkbuilder {
namespace test {
namespace {

// Same type and, all the way down, the same numbers.
bool sameValue(const lark::Value& a, const lark::Value& b) {
    // Types are compared first, since two values of different types may print as the same text.
    if (a.getType() != b.getType()) {
        return false;
    }
    switch (a.getType()) {
        case lark::Value::Type::VECTOR: {
            const lark::ValueVector& x = a.asValueVector();
            const lark::ValueVector& y = b.asValueVector();
            if (x.size() != y.size()) return false;
            // Goes into each element in order, so nested vectors and maps are compared to any
            // depth.
            for (std::size_t i = 0; i < x.size(); ++i) {
                if (!sameValue(x[i], y[i])) return false;
            }
            return true;
        }
        case lark::Value::Type::MAP: {
            const lark::ValueMap& x = a.asValueMap();
            const lark::ValueMap& y = b.asValueMap();
            // Equal sizes plus every key of one found in the other mean the same set of keys, so
            // one direction of lookup is enough.
            if (x.size() != y.size()) return false;
            for (const auto& entry : x) {
                auto found = y.find(entry.first);
                if (found == y.end() || !sameValue(entry.second, found->second)) return false;
            }
            return true;
        }
        // Values without content have nothing further to compare once the types agree.
        case lark::Value::Type::NONE:
            return true;
        default:
            // Plain values are compared by their printed text, so the comparison is as fine as
            // asString() prints.
            return a.asString() == b.asString();
    }
}

// Fills every field of a record, whatever its kind will be, so the tests show which fields a kind
// takes. With x = 3 and y = 4, POSITION gives the pair (3, 4), DEGREES gives 3 and BYTE gives
// bytes[0] = 10.
LKBKeyframeRecord record(float time, float x, float y = 0.0f) {
    LKBKeyframeRecord keyframe;
    keyframe.time = time;
    // The easing is set to values other than 0 so that losing it on the way would be noticed.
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

TEST(LKBNodePropertiesTest, RecordsBecomeKeyframesWithTheValueOfTheirKind) {
    struct Case {
        LKBPropertyKind kind;
        lark::Value expected;
    };
    // The kinds fall into groups: pairs take x and y, DEGREES takes x, FLAG takes the flag, BYTE
    // and COLOR take the bytes. INTEGER gets an empty value, as a record of that kind carries over
    // nothing.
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
        LKBNodeProperties properties;
        // begin() opens the entry for a sequence and a name, and the addRecord() calls that follow
        // append to it, so the order matters.
        properties.begin(1, "p", static_cast<int32_t>(c.kind));
        properties.addRecord(record(0.0f, 1.0f, 2.0f));
        // The second record has other numbers than the first, so for pairs and degrees a mix-up of
        // the two keyframes would show.
        properties.addRecord(record(1.5f, 3.0f, 4.0f));
        // The property object is made from the records on request. Asking again returns the same
        // object, so a pointer to it stays good while the list is unchanged.
        LKBSequenceProperty* property = properties.property(0);
        ASSERT_NE(property, nullptr);
        EXPECT_EQ(properties.property(0), property) << "made once";
        EXPECT_EQ(property->getName(), "p");
        EXPECT_EQ(property->getType(), static_cast<int32_t>(c.kind));
        ASSERT_EQ(property->getKeyframes().size(), 2u);
        LKBKeyframe* last = property->getKeyframes().at(1);
        EXPECT_EQ(last->getTime(), 1.5f);
        EXPECT_EQ(last->getEasingType(), 5);
        EXPECT_EQ(last->getEasingOpt(), 0.25f);
        EXPECT_TRUE(sameValue(last->getValue(), c.expected)) << static_cast<int32_t>(c.kind);
        EXPECT_EQ(last->getObject(), nullptr);
    }
}

// Follows the frame's reference count: 1 from new, 2 once the record is listed, 3 when the made
// keyframe holds it too, and 1 again when the list is gone.
TEST(LKBNodePropertiesTest, SpriteFramesStayAliveWhileListed) {
    auto* frame = new lark::SpriteFrame();
    {
        // The inner scope destroys the list, and with it the property made from it, before the
        // last count is taken.
        LKBNodeProperties properties;
        properties.begin(0, "displayFrame", static_cast<int32_t>(LKBPropertyKind::SPRITE_FRAME));
        LKBKeyframeRecord keyframe;
        keyframe.object = frame;
        properties.addRecord(keyframe);
        EXPECT_EQ(frame->getReferenceCount(), 2u);
        EXPECT_EQ(properties.property(0)->getKeyframes().at(0)->getObject(), frame);
        EXPECT_EQ(frame->getReferenceCount(), 3u);
    }
    EXPECT_EQ(frame->getReferenceCount(), 1u);
    // Drops the reference from new, the last one left.
    frame->release();
}

TEST(LKBNodePropertiesTest, LaterEntriesReplaceAndClearedSequencesListNothing) {
    LKBNodeProperties properties;
    const auto degrees = static_cast<int32_t>(LKBPropertyKind::DEGREES);
    properties.begin(0, "rotation", degrees);
    properties.addRecord(record(0.0f, 1.0f));
    properties.begin(1, "rotation", degrees);
    properties.addRecord(record(0.0f, 2.0f));
    // Sequence 0 and "rotation" are already listed, so this starts that entry afresh in its old
    // place: the value 1 is dropped and the size stays 2.
    properties.begin(0, "rotation", degrees);
    properties.addRecord(record(0.0f, 3.0f));
    properties.addRecord(record(1.0f, 4.0f));
    ASSERT_EQ(properties.size(), 2u);
    EXPECT_EQ(properties.entry(0).sequenceId, 0);
    // Two keyframes and not three: the new records do not join the ones they replace.
    ASSERT_EQ(properties.property(0)->getKeyframes().size(), 2u);
    EXPECT_EQ(properties.property(0)->getKeyframes().at(0)->getValue().asFloat(), 3.0f);
    EXPECT_EQ(properties.property(1)->getKeyframes().at(0)->getValue().asFloat(), 2.0f);

    // Removing an entry moves the later ones up, so sequence 1 is now found at index 0. Indexes
    // must not be kept across this call.
    properties.clearSequence(0);
    ASSERT_EQ(properties.size(), 1u);
    EXPECT_EQ(properties.entry(0).sequenceId, 1);

    // A made property entered by hand replaces a listed one too.
    auto* made = new LKBSequenceProperty();
    made->setName("rotation");
    made->setType(degrees);
    // Replaces the listed rotation of sequence 1, which held the value 2, and takes a reference to
    // the property passed in.
    properties.set(1, "rotation", made);
    EXPECT_EQ(properties.property(0), made);
    made->release();
    // After the test's own release the one reference left is that of the list.
    EXPECT_EQ(made->getReferenceCount(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
