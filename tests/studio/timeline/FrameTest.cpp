// Key frames of every kind: what entering and applying set on a node, the
// tween switch, linear tween types, easing, equal values, clamped colours,
// clones, and the inner-action frame's guarded setters.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "lark/actions/TweenFunction.h"
#include "lark/studio/timeline/EventFrame.h"
#include "lark/studio/timeline/InnerActionFrame.h"
#include "lark/studio/timeline/InterpolatedFrames.h"
#include "lark/studio/timeline/PropertyFrames.h"
#include "tests/studio/timeline/TimelineTestSupport.h"

namespace larkstudio {
namespace timeline {
namespace {

using test::SetterCountingSprite;

// Two frames of one kind (values a and b, or a and a when `equal`), and
// what they set on a node, as text.
struct FrameKindCase {
    const char* kind;
    // With equal set, both calls give the first value: make(true, true) builds the same frame as
    // make(false, false), since each kind tests second && !equal.
    std::function<Frame*(bool second, bool equal)> make;
    // Gives the property as text, so that floats, bytes and flags can share one comparison against
    // afterEnter and atHalf.
    std::function<std::string(lark::Node*)> read;
    // The first frame's value. It is also what the node must still show after apply with tween
    // off.
    std::string afterEnter;
    // After apply(0.5) with tween on; afterEnter for kinds that never
    // interpolate.
    std::string atHalf;
    // Whether apply sets the node even when both values are equal.
    bool appliesEqualValues;
};

// Default stream formatting keeps six significant digits and drops trailing zeros, so 45.0f reads
// "45" and 0.5f reads "0.5". The expected strings in the table depend on that.
std::string text2(float a, float b) {
    std::ostringstream out;
    out << a << "," << b;
    return out.str();
}

// The cast is unchecked, so the node has to be a sprite. The tests that call read create a
// SetterCountingSprite for it.
lark::Sprite* spriteOf(lark::Node* node) {
    return static_cast<lark::Sprite*>(node);
}

std::vector<FrameKindCase> frameKindCases() {
    // Where a kind interpolates, atHalf is start + (end - start) * 0.5 worked out for each
    // component. Most pairs differ between components, so that a swapped x and y would change the
    // text.
    return {
        {"visible",
         [](bool second, bool equal) {
             auto* f = VisibleFrame::create();
             // The first frame hides and the second shows. Staying hidden at half progress means
             // the second frame's value was not taken early.
             f->setVisible(second && !equal);
             return f;
         },
         [](lark::Node* n) { return std::string(n->isVisible() ? "shown" : "hidden"); }, "hidden", "hidden",
         false},
        {"rotation",
         [](bool second, bool equal) {
             auto* f = RotationFrame::create();
             // From 0 to 90, half progress gives 45. A rotation has one component, so the reader
             // fills the second place of text2 with a fixed 0.
             f->setRotation(second && !equal ? 90.0f : 0.0f);
             return f;
         },
         [](lark::Node* n) { return text2(n->getRotation(), 0.0f); }, "0,0", "45,0", false},
        {"skew",
         [](bool second, bool equal) {
             auto* f = SkewFrame::create();
             // Both axes start away from zero, so the start value has to be added in: 10 + (30 -
             // 10) * 0.5 = 20 and 20 + (60 - 20) * 0.5 = 40.
             f->setSkewX(second && !equal ? 30.0f : 10.0f);
             f->setSkewY(second && !equal ? 60.0f : 20.0f);
             return f;
         },
         [](lark::Node* n) { return text2(n->getSkewX(), n->getSkewY()); }, "10,20", "20,40", false},
        {"rotation skew",
         [](bool second, bool equal) {
             auto* f = RotationSkewFrame::create();
             f->setSkewX(second && !equal ? 30.0f : 10.0f);
             f->setSkewY(second && !equal ? 60.0f : 20.0f);
             return f;
         },
         [](lark::Node* n) { return text2(n->getRotationSkewX(), n->getRotationSkewY()); }, "10,20", "20,40",
         false},
        {"position",
         [](bool second, bool equal) {
             auto* f = PositionFrame::create();
             f->setPosition(second && !equal ? lark::Vec2(100, 50) : lark::Vec2(0, 0));
             return f;
         },
         [](lark::Node* n) { return text2(n->getPosition().x, n->getPosition().y); }, "0,0", "50,25", false},
        {"scale",
         [](bool second, bool equal) {
             auto* f = ScaleFrame::create();
             // The steps differ per axis: 1 + (3 - 1) * 0.5 = 2 and 1 + (5 - 1) * 0.5 = 3.
             f->setScaleX(second && !equal ? 3.0f : 1.0f);
             f->setScaleY(second && !equal ? 5.0f : 1.0f);
             return f;
         },
         [](lark::Node* n) { return text2(n->getScaleX(), n->getScaleY()); }, "1,1", "2,3", false},
        {"anchor point",
         [](bool second, bool equal) {
             auto* f = AnchorPointFrame::create();
             f->setAnchorPoint(second && !equal ? lark::Vec2(1, 1) : lark::Vec2(0, 0));
             return f;
         },
         [](lark::Node* n) { return text2(n->getAnchorPoint().x, n->getAnchorPoint().y); }, "0,0", "0.5,0.5",
         false},
        {"colour",
         [](bool second, bool equal) {
             auto* f = ColorFrame::create();
             // The odd 51 settles how fractions are treated: half of it is 25.5 and the expected
             // blue is 25, so the channel is cut off and not rounded up.
             f->setColor(second && !equal ? lark::Color3B(200, 100, 51) : lark::Color3B(0, 0, 0));
             return f;
         },
         [](lark::Node* n) {
             const lark::Color3B c = n->getColor();
             return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
         },
         "0,0,0", "100,50,25", false},
        {"alpha",
         [](bool second, bool equal) {
             auto* f = AlphaFrame::create();
             // Half of 200 is 100. This is the one kind marked as applying equal values, so its
             // apply must set the opacity even when there is no difference to add.
             f->setAlpha(second && !equal ? 200 : 0);
             return f;
         },
         [](lark::Node* n) { return std::to_string(n->getOpacity()); }, "0", "100", true},
        {"z order",
         [](bool second, bool equal) {
             auto* f = ZOrderFrame::create();
             // An interpolated value would be 7 at half progress. The expected 5 shows that the z
             // order holds until the next key frame is entered.
             f->setZOrder(second && !equal ? 9 : 5);
             return f;
         },
         [](lark::Node* n) { return std::to_string(n->getLocalZOrder()); }, "5", "5", false},
        {"blend function",
         [](bool second, bool equal) {
             auto* f = BlendFuncFrame::create();
             // The two functions share their destination factor and differ in the source, so a
             // change taken from the second frame would show in the first number.
             f->setBlendFunc(second && !equal ? lark::BlendFunc{0x0302, 1} : lark::BlendFunc{1, 1});
             return f;
         },
         [](lark::Node* n) {
             const lark::BlendFunc b = spriteOf(n)->getBlendFunc();
             return std::to_string(b.src) + "," + std::to_string(b.dst);
         },
         "1,1", "1,1", false},
    };
}

class FrameKindTest : public test::TimelineFixture {};

TEST_F(FrameKindTest, EnterSetsTheValueAndApplyInterpolatesOnlyWhenTweening) {
    // Every kind runs with the switch on and off, on a fresh node and fresh frames, so no value is
    // carried over from the previous run.
    for (const FrameKindCase& kase : frameKindCases()) {
        for (bool tween : {true, false}) {
            SCOPED_TRACE(std::string(kase.kind) + (tween ? " tween" : " no tween"));
            auto* node = SetterCountingSprite::create();
            Frame* from = kase.make(false, false);
            Frame* to = kase.make(true, false);
            from->setTween(tween);
            from->setNode(node);
            // Entering must come before apply: it sets the first value and hands over the next
            // frame, from which apply takes the end value.
            from->enterKeyframe(to, 0);
            EXPECT_EQ(kase.read(node), kase.afterEnter);
            from->apply(0.5f);
            EXPECT_EQ(kase.read(node), tween ? kase.atHalf : kase.afterEnter);
        }
    }
}

TEST_F(FrameKindTest, EqualValuesLeaveTheNodeAloneExceptOpacity) {
    for (const FrameKindCase& kase : frameKindCases()) {
        SCOPED_TRACE(kase.kind);
        auto* node = SetterCountingSprite::create();
        Frame* from = kase.make(false, true);
        Frame* to = kase.make(true, true);
        from->setNode(node);
        from->enterKeyframe(to, 0);
        // Entering sets the node too, so the counter is cleared here to leave just the setter
        // calls made by apply.
        node->calls = 0;
        from->apply(0.5f);
        // No interpolated property is written when start and end agree, apart from the opacity,
        // which must be set exactly once.
        EXPECT_EQ(node->calls, kase.appliesEqualValues ? 1 : 0);
    }
}

TEST_F(FrameKindTest, WithoutANodeNothingIsSet) {
    for (const FrameKindCase& kase : frameKindCases()) {
        SCOPED_TRACE(kase.kind);
        Frame* from = kase.make(false, false);
        from->enterKeyframe(kase.make(true, false), 0);
        // Both calls have to return normally without a node to set. The check after them sees that
        // neither gave the frame one.
        from->apply(0.5f);
        EXPECT_EQ(from->getNode(), nullptr);
    }
}

TEST_F(FrameKindTest, ANextFrameOfAnotherKindGivesNoDifference) {
    auto* node = SetterCountingSprite::create();
    auto* rotation = RotationFrame::create();
    rotation->setRotation(30.0f);
    auto* position = PositionFrame::create();
    // The large position would throw the rotation far off 30 if its values were read as a rotation
    // difference.
    position->setPosition(lark::Vec2(1000.0f, 1000.0f));
    rotation->setNode(node);
    rotation->enterKeyframe(position, 0);
    rotation->apply(0.5f);
    EXPECT_FLOAT_EQ(node->getRotation(), 30.0f);

    // A rotation-skew frame is not a skew frame's kind either.
    auto* skew = SkewFrame::create();
    auto* rotationSkew = RotationSkewFrame::create();
    // The two kinds have setters of the same names. If the 90 were accepted as a skew, half
    // progress would give 45 and not 0.
    rotationSkew->setSkewX(90.0f);
    skew->setNode(node);
    skew->enterKeyframe(rotationSkew, 0);
    skew->apply(0.5f);
    EXPECT_FLOAT_EQ(node->getSkewX(), 0.0f);
}

// Progress handed to applyProgress, per tween type: 0 and 10000 linear,
// the others through the shared curves, short parameter lists as none.
TEST_F(FrameKindTest, TweenTypesEaseTheProgress) {
    struct EaseCase {
        int32_t type;
        std::vector<float> params;
        float expected;
    };
    // A quarter is used for each curve, so a linear result is 25 degrees on the rotation from 0 to
    // 100.
    const float p = 0.25f;
    // Expected values come from the easing functions themselves, so the cases check which curve
    // and parameters a frame picks, not the curve's arithmetic. For the eight-value curve, the
    // expected call takes the second value of each pair: 0, 1, 1, 1.
    const std::vector<EaseCase> cases = {
        {0, {}, p},
        {10000, {}, p},
        {lark::easing::SineIn, {}, lark::easing::sineIn(p)},
        {lark::easing::BounceOut, {}, lark::easing::bounceOut(p)},
        // The custom curve reads eight values; two are as none (linear).
        {lark::easing::CustomBezier, {0.1f, 0.9f}, p},
        {lark::easing::CustomBezier, {0, 0, 0, 1, 0, 1, 0, 1}, lark::easing::cubicBezierAt(0, 1, 1, 1, p)},
        // The elastic curves read a period: none gives the default.
        {lark::easing::ElasticOut, {}, lark::easing::elasticOut(p, lark::easing::kDefaultElasticPeriod)},
        {lark::easing::ElasticOut, {0.5f}, lark::easing::elasticOut(p, 0.5f)},
    };
    for (const EaseCase& kase : cases) {
        SCOPED_TRACE(kase.type);
        auto* node = SetterCountingSprite::create();
        auto* from = RotationFrame::create();
        auto* to = RotationFrame::create();
        // The start frame keeps its default of 0, so the rotation divided by 100 is the eased
        // progress.
        to->setRotation(100.0f);
        from->setTweenType(kase.type);
        from->setEasingParams(kase.params);
        from->setNode(node);
        from->enterKeyframe(to, 0);
        from->apply(p);
        EXPECT_NEAR(node->getRotation(), 100.0f * kase.expected, 1e-3f);
    }
}

// Overshooting eases carry colour and opacity beyond their ends: held at
// 0 and 255, never wrapped round.
TEST_F(FrameKindTest, OvershootingColourAndOpacityAreHeldWithinAByte) {
    struct ClampCase {
        int32_t type;
        // Chosen per curve so that the eased result falls outside 0 to 1: above it for BackOut and
        // ElasticOut, below it for BackIn.
        float progress;
        uint8_t expected;
    };
    // The expected values are the ends themselves. A channel computed as 275 and merely cut to a
    // byte would show 19, where 255 is required.
    const std::vector<ClampCase> cases = {
        {lark::easing::BackOut, 0.7f, 255},
        {lark::easing::BackIn, 0.2f, 0},
        {lark::easing::ElasticOut, 0.2f, 255},
    };
    for (const ClampCase& kase : cases) {
        SCOPED_TRACE(kase.type);
        auto* node = SetterCountingSprite::create();
        auto* colour = ColorFrame::create();
        auto* colourTo = ColorFrame::create();
        colour->setColor(lark::Color3B(0, 0, 0));
        colourTo->setColor(lark::Color3B(255, 255, 255));
        auto* alpha = AlphaFrame::create();
        auto* alphaTo = AlphaFrame::create();
        // Only the start needs setting: alphaTo is left at its default, which has to be 255 for
        // the cases that expect full opacity.
        alpha->setAlpha(0);
        // The casts give the braced list one element type. Without them the range for could not
        // deduce it from a ColorFrame and an AlphaFrame pointer.
        for (Frame* frame : {static_cast<Frame*>(colour), static_cast<Frame*>(alpha)}) {
            frame->setTweenType(kase.type);
            frame->setNode(node);
        }
        colour->enterKeyframe(colourTo, 0);
        alpha->enterKeyframe(alphaTo, 0);
        colour->apply(kase.progress);
        alpha->apply(kase.progress);
        // Red stands for all three channels, which run from 0 to 255 alike.
        EXPECT_EQ(node->getColor().r, kase.expected);
        EXPECT_EQ(node->getOpacity(), kase.expected);
    }
}

TEST_F(FrameKindTest, CloneKeepsSharedAndOwnValuesWithoutNodeOrTimeline) {
    auto* node = SetterCountingSprite::create();
    auto* source = ScaleFrame::create();
    source->setFrameIndex(7);
    source->setTween(false);
    source->setTweenType(lark::easing::CubicIn);
    source->setEasingParams({0.5f});
    source->setScaleX(2.0f);
    source->setScaleY(3.0f);
    // The source holds a node when it is cloned, so a copied node pointer would show up in the
    // null check below.
    source->setNode(node);
    // clone returns a Frame pointer, and the dynamic cast also confirms that the copy is of the
    // source's own kind.
    auto* copy = dynamic_cast<ScaleFrame*>(source->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getFrameIndex(), 7u);
    EXPECT_FALSE(copy->isTween());
    EXPECT_EQ(copy->getTweenType(), lark::easing::CubicIn);
    EXPECT_EQ(copy->getEasingParams(), std::vector<float>{0.5f});
    EXPECT_FLOAT_EQ(copy->getScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(copy->getScaleY(), 3.0f);
    EXPECT_EQ(copy->getNode(), nullptr);
    EXPECT_EQ(copy->getTimeline(), nullptr);

    auto* event = EventFrame::create();
    event->setEvent("boom");
    auto* eventCopy = dynamic_cast<EventFrame*>(event->clone());
    ASSERT_NE(eventCopy, nullptr);
    EXPECT_EQ(eventCopy->getEvent(), "boom");
    // Nothing here switches this on, so event frames have it from the start. It makes a timeline
    // step enter a frame it passes over, which a scale frame leaves off.
    EXPECT_TRUE(eventCopy->isEnterWhenPassed());
    EXPECT_FALSE(copy->isEnterWhenPassed());
}

TEST_F(FrameKindTest, InnerActionFrameGuardsItsRangeAndName) {
    auto* frame = InnerActionFrame::create();
    EXPECT_EQ(frame->getInnerActionType(), HoldSingleFrame);
    frame->setStartFrameIndex(3);
    frame->setEndFrameIndex(8);
    frame->setAnimationName("walk");  // ignored: the range is not named
    // Reverses which setters are let through: from here the name is accepted and the range is
    // locked. The range therefore has to be set before this call.
    frame->setEnterWithName(true);
    frame->setStartFrameIndex(30);  // ignored: the range is named
    frame->setEndFrameIndex(80);
    frame->setAnimationName("run");
    // The values from before the switch remain. Reading 30 or 80 would mean a range setter got
    // through while the range was named.
    EXPECT_EQ(frame->getStartFrameIndex(), 3);
    EXPECT_EQ(frame->getEndFrameIndex(), 8);

    frame->setInnerActionType(LoopPlay);
    frame->setSingleFrameIndex(4);
    auto* copy = dynamic_cast<InnerActionFrame*>(frame->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getInnerActionType(), LoopPlay);
    // The single frame index is copied even though the range is not.
    EXPECT_EQ(copy->getSingleFrameIndex(), 4);
    // The copy takes its range from the name, as the source does.
    EXPECT_EQ(copy->getStartFrameIndex(), 0);
    EXPECT_EQ(InnerActionFrame::AllAnimationsName, "-- ALL --");
}

}  // namespace
}  // namespace timeline
}  // namespace larkstudio
