// The armature records: construction defaults, the transform difference a
// tween applies, frame copies and the stores' replacement rules, and the
// transform conversions.
#include <gtest/gtest.h>

#include <cmath>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/studio/armature/ArmatureRecords.h"
#include "lark/studio/armature/TransformMath.h"

namespace larkstudio {
namespace test {
namespace {

// Checks the plain data records without building an armature node: what a new record contains,
// what copying and subtracting take over or leave alone, and how the stores treat names used
// twice. Several cases put a marker value into a field beforehand, so that a field which should
// stay untouched can be told from one that was reset. The last case sends a transform through
// TransformMath to an affine and to a matrix and back again. Angles are in radians, and
// floating-point results are mostly compared within a tolerance.
constexpr double kRecordsTestPi = 3.141592653589793;

class ArmatureRecordsTest : public ::testing::Test {
protected:
    // No frame loop runs here to empty the autorelease pool, so records made through create() are
    // let go after each test instead of piling up.
    void TearDown() override { lark::PoolManager::getInstance()->getCurrentPool()->clear(); }
};

TEST_F(ArmatureRecordsTest, NewRecordsHaveTheirDefaults) {
    FrameData frame;
    EXPECT_EQ(frame.duration, 1);
    EXPECT_TRUE(frame.isTween);
    EXPECT_EQ(frame.tweenEasing, 0);
    EXPECT_EQ(frame.displayIndex, 0);
    EXPECT_EQ(frame.blendFunc.src, 1u);
    EXPECT_EQ(frame.blendFunc.dst, 0x303u);
    EXPECT_EQ(frame.easingParams, nullptr);
    TextureData* texture = TextureData::create();
    EXPECT_EQ(texture->pivotX, 0.5f);
    EXPECT_EQ(texture->pivotY, 0.5f);
    ArmatureData armature;
    EXPECT_FLOAT_EQ(armature.dataVersion, 0.1f);
    MovementData* movement = MovementData::create();
    EXPECT_TRUE(movement->loop);
    EXPECT_EQ(movement->scale, 1.0f);
    // The base class starts with no kind of display; each derived class has to set its own.
    EXPECT_EQ(DisplayData().displayType, kDisplayNone);
    EXPECT_EQ(SpriteDisplayData().displayType, kDisplaySprite);
    EXPECT_EQ(ArmatureDisplayData().displayType, kDisplayArmature);
    EXPECT_EQ(ParticleDisplayData().displayType, kDisplayParticle);
}

TEST_F(ArmatureRecordsTest, SubtractBringsSkewChangesTowardHalfATurnOnlyWithTheLimit) {
    struct Case {
        bool limit;
        float tweenRotate;
        float skewXChange;
        float skewYChange;
    } const cases[] = {
        {true, 0.0f, float(-6.0 + 6.2831855), float(6.0 - 6.2831855)},
        {false, 0.0f, -6.0f, 6.0f},
        // One whole turn more on x, one less on y.
        {false, 1.0f, float(-6.0 + 2 * kRecordsTestPi), float(6.0 - 2 * kRecordsTestPi)},
    };
    for (const Case& c : cases) {
        BaseData from;
        BaseData to;
        // The plain differences are -3 - 3 = -6 on x and 3 - (-3) = 6 on y, both more than half a
        // turn (about 3.1416). With the limit, a whole turn is added or taken away: -6 + 6.2832 =
        // 0.2832 on x and -0.2832 on y. Without it, the long way round is kept.
        from.skewX = 3.0f;
        to.skewX = -3.0f;
        from.skewY = -3.0f;
        to.skewY = 3.0f;
        // The extra turns are set only on the record the tween goes to, so that is where subtract
        // has to find them.
        to.tweenRotate = c.tweenRotate;
        from.x = 1.0f;
        to.x = 4.5f;
        BaseData change;
        // A marker: 7 must survive, since subtract does not work out a change of z-order.
        change.zOrder = 7;
        change.subtract(&from, &to, c.limit);
        EXPECT_NEAR(change.skewX, c.skewXChange, 1e-5) << c.limit << " " << c.tweenRotate;
        EXPECT_NEAR(change.skewY, c.skewYChange, 1e-5) << c.limit << " " << c.tweenRotate;
        EXPECT_EQ(change.x, 3.5f);
        // Both scales are equal, so the change is 0. It is a difference to be added, not a factor,
        // which would be 1.
        EXPECT_EQ(change.scaleX, 0.0f);
        EXPECT_EQ(change.zOrder, 7);
    }
}

TEST_F(ArmatureRecordsTest, SubtractGivesSignedColourOnlyWhenARecordUsesColour) {
    BaseData from;
    BaseData to;
    // Setting a colour does not by itself turn on colour use; the first subtraction depends on
    // both flags still being off.
    from.setColor(lark::Color4B(200, 100, 50, 255));
    to.setColor(lark::Color4B(100, 150, 50, 0));
    BaseData change;
    change.subtract(&from, &to, false);
    EXPECT_FALSE(change.isUseColorInfo);
    // If the channels were subtracted in spite of the flags, the sum would be -255 - 100 + 50 + 0
    // = -305.
    EXPECT_EQ(change.a + change.r + change.g + change.b, 0);

    // Only one of the two records uses colour, and that must be enough.
    to.isUseColorInfo = true;
    change.subtract(&from, &to, false);
    EXPECT_TRUE(change.isUseColorInfo);
    // 100 - 200 is negative, so the channels of a record must be signed and wider than a byte.
    EXPECT_EQ(change.r, -100);
    EXPECT_EQ(change.g, 50);
    EXPECT_EQ(change.b, 0);
    EXPECT_EQ(change.a, -255);
}

TEST_F(ArmatureRecordsTest, AFrameCopyTakesParametersOnlyFromAFrameThatHasThem) {
    FrameData source;
    source.x = 3.0f;
    source.duration = 9;
    source.frameIndex = 40;
    source.eventName = "hit";
    source.blendFunc = lark::BlendFunc::ADDITIVE;
    source.isTween = false;
    const float params[] = {0.25f, 0.5f};
    source.setEasingParams(params, 2);

    FrameData copy;
    copy.copy(&source);
    ASSERT_EQ(copy.easingParamCount, 2);
    // The copy needs an array of its own. With a shared one, replacing or freeing the parameters
    // of one frame would reach into the other.
    ASSERT_NE(copy.easingParams, source.easingParams);
    EXPECT_EQ(copy.easingParams[1], 0.5f);
    EXPECT_EQ(copy.duration, 9);
    // The index and the event name belong to a frame's place in its track and are not copied; 40
    // and "hit" stay with the source.
    EXPECT_EQ(copy.frameIndex, 0);
    EXPECT_EQ(copy.eventName, "");
    EXPECT_EQ(copy.blendFunc, lark::BlendFunc::ADDITIVE);
    EXPECT_FALSE(copy.isTween);
    EXPECT_EQ(copy.x, 3.0f);

    FrameData plain;
    // Copying a frame without parameters must also clear the old ones, or the copy would keep
    // easing with those of its previous source.
    copy.copy(&plain);
    EXPECT_EQ(copy.easingParamCount, 0);
    EXPECT_EQ(copy.easingParams, nullptr);

    // From a bare transform record only the transform comes.
    BaseData transform;
    transform.x = 8.0f;
    copy.duration = 4;
    copy.copy(&transform);
    EXPECT_EQ(copy.x, 8.0f);
    EXPECT_EQ(copy.duration, 4);
}

TEST_F(ArmatureRecordsTest, SpriteDisplaysCopyTheirSkinOnlyFromSprites) {
    SpriteDisplayData sprite;
    sprite.skinData.x = 5.0f;
    ArmatureDisplayData nested;
    nested.displayName = "weapon";
    // The name and the kind come from the armature display, so this sprite object now reports
    // another kind than its class suggests. The skin stays at 5, as the source has none to give.
    sprite.copy(&nested);
    EXPECT_EQ(sprite.displayName, "weapon");
    EXPECT_EQ(sprite.displayType, kDisplayArmature);
    EXPECT_EQ(sprite.skinData.x, 5.0f);

    SpriteDisplayData other;
    other.skinData.x = 9.0f;
    sprite.copy(&other);
    EXPECT_EQ(sprite.skinData.x, 9.0f);
}

TEST_F(ArmatureRecordsTest, StoresReplaceByNameWhileMovementNamesKeepEveryAddition) {
    AnimationData* animation = AnimationData::create();
    auto* first = new MovementData();
    first->name = "walk";
    auto* second = new MovementData();
    second->name = "walk";
    animation->addMovement(first);
    animation->addMovement(second);
    // Gives up the references from new. The store holds only the second record under "walk", so
    // first must not be used after this.
    first->release();
    second->release();
    // One record against two entries in the names list below: the count follows the dictionary,
    // not the list.
    EXPECT_EQ(animation->getMovementCount(), 1);
    EXPECT_EQ(animation->getMovement("walk"), second);
    EXPECT_EQ(animation->movementNames, (std::vector<std::string>{"walk", "walk"}));
    EXPECT_EQ(animation->getMovement("run"), nullptr);

    MovementBoneData track;
    // The track is empty, so 0 is already past the end; an index outside the list gives null on
    // either side.
    EXPECT_EQ(track.getFrameData(0), nullptr);
    EXPECT_EQ(track.getFrameData(-1), nullptr);
}

TEST_F(ArmatureRecordsTest, TransformsRoundTripThroughAffinesAndMatrices) {
    BaseData record;
    record.x = 3.0f;
    record.y = -2.0f;
    record.skewX = 0.4f;
    record.skewY = 0.25f;
    record.scaleX = 1.5f;
    record.scaleY = 0.5f;
    lark::AffineTransform affine{};
    TransformMath::baseDataToAffine(&record, &affine);
    // The x axis is scaled by scaleX and turned by skewY, the y axis by scaleY and skewX. That
    // makes a about 1.5 * 0.9689 = 1.4534 and c about 0.5 * 0.3894 = 0.1947.
    EXPECT_NEAR(affine.a, 1.5 * std::cos(0.25), 1e-6);
    EXPECT_NEAR(affine.c, 0.5 * std::sin(0.4), 1e-6);
    BaseData back;
    TransformMath::affineToBaseData(affine, &back);
    lark::Mat4 matrix;
    TransformMath::baseDataToMatrix(&record, &matrix);
    BaseData fromMatrix;
    TransformMath::matrixToBaseData(matrix, &fromMatrix);
    // Both ways back are held to the same values, so the affine and the matrix conversions must
    // agree on the signs of the two skews.
    for (const BaseData* result : {&back, &fromMatrix}) {
        EXPECT_NEAR(result->x, 3.0f, 1e-6);
        EXPECT_NEAR(result->y, -2.0f, 1e-6);
        EXPECT_NEAR(result->skewX, 0.4f, 1e-5);
        EXPECT_NEAR(result->skewY, 0.25f, 1e-5);
        EXPECT_NEAR(result->scaleX, 1.5f, 1e-5);
        EXPECT_NEAR(result->scaleY, 0.5f, 1e-5);
    }

    // A pure rotation: b is minus the sine.
    BaseData rotation;
    // Equal skews of opposite sign turn both axes by the same angle, which keeps them at right
    // angles. With a scale of 1, b is the sine of skewY: sin(-0.5), about -0.4794.
    rotation.skewX = 0.5f;
    rotation.skewY = -0.5f;
    TransformMath::baseDataToAffine(&rotation, &affine);
    EXPECT_NEAR(affine.b, -std::sin(0.5), 1e-6);

    // A record made relative to a parent at (10, 0) turned a quarter turn.
    BaseData parent;
    parent.x = 10.0f;
    parent.skewX = float(kRecordsTestPi / 2);
    parent.skewY = -float(kRecordsTestPi / 2);
    BaseData child;
    child.x = 10.0f;
    child.y = -5.0f;
    // Changes the child in place. Its offset from the parent is (10 - 10, -5 - 0) = (0, -5), and
    // undoing the parent's quarter turn moves that length of 5 from the y axis onto the x axis.
    TransformMath::makeRelativeToParent(&child, &parent);
    // Five below the parent lies five along its turned x axis.
    EXPECT_NEAR(std::fabs(child.x), 5.0f, 1e-5);
    EXPECT_NEAR(child.y, 0.0f, 1e-5);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
