// The XML reader's conversions (y down and degrees to y up and radians,
// the tool's tween and blend numbering, colour percentages, durations to
// positions, skew unwrapping, pivots) and the elements it cannot place.
#include <gtest/gtest.h>

#include <string>

#include "tests/studio/armature/ArmatureTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// A document whose armature "a" has bones "b1" and "b2", with one movement
// "m" of the tracks given, and the texture elements given.
std::string xmlDocument(const std::string& tracks, const std::string& textures = "",
                        const std::string& version = "1.5") {
    // The pieces are joined as plain text, so tracks, textures and version must already be valid
    // XML. The movement has a fixed length of 20, and both bones are declared, so a track for
    // either one finds its bone.
    return "<skeleton version=\"" + version +
           "\"><armatures><armature name=\"a\"><b name=\"b1\"/><b name=\"b2\"/></armature></armatures>"
           "<animations><animation name=\"a\"><mov name=\"m\" dr=\"20\">" +
           tracks + "</mov></animation></animations><TextureAtlas>" + textures + "</TextureAtlas></skeleton>";
}

class ArmatureXmlReaderTest : public ArmatureManagerTest {
protected:
    // A missing movement records a failure and returns null, because ADD_FAILURE does not stop the
    // test. A missing track returns null without a failure, so callers assert on the result before
    // using it. trackAttributes goes inside the track's start tag, after a space.
    MovementBoneData* readTrack(const std::string& frames, const std::string& trackAttributes = "",
                                const std::string& version = "1.5") {
        read(kArmatureFormatXml,
             xmlDocument("<b name=\"b1\" " + trackAttributes + ">" + frames + "</b>", "", version));
        AnimationData* animation = manager()->getAnimationData("a");
        if (animation == nullptr || animation->getMovement("m") == nullptr) {
            ADD_FAILURE() << "no movement read";
            return nullptr;
        }
        return animation->getMovement("m")->getMovementBoneData("b1");
    }
    // Wraps a single f element in a track and returns the key at index 0. The children string goes
    // between the element's tags, which is where a colorTransform belongs.
    FrameData* readFrame(const std::string& attributes, const std::string& children = "") {
        MovementBoneData* track = readTrack("<f " + attributes + ">" + children + "</f>");
        return track != nullptr ? track->getFrameData(0) : nullptr;
    }
};

TEST_F(ArmatureXmlReaderTest, DegreesAndDownwardYBecomeRadiansAndUpwardY) {
    // The two skews are given the same 90 degrees to show that only kY changes sign: kX gives
    // +pi/2 and kY gives -pi/2. cY is left out, so scaleY shows its default of 1.
    FrameData* frame =
        readFrame("x=\"4\" y=\"10\" kX=\"90\" kY=\"90\" cX=\"2\" z=\"3\" dI=\"1\" twR=\"1.5\"");
    ASSERT_NE(frame, nullptr);
    EXPECT_NEAR(frame->skewX, 1.5707963, 1e-6);
    EXPECT_NEAR(frame->skewY, -1.5707963, 1e-6);
    EXPECT_EQ(frame->x, 4.0f);
    EXPECT_EQ(frame->y, -10.0f);
    EXPECT_EQ(frame->scaleX, 2.0f);
    EXPECT_EQ(frame->scaleY, 1.0f);
    EXPECT_EQ(frame->zOrder, 3);
    EXPECT_EQ(frame->displayIndex, 1);
    EXPECT_EQ(frame->tweenRotate, 1.5f);
}

TEST_F(ArmatureXmlReaderTest, TweenTypesAndBlendTypesFollowTheToolsNumbering) {
    // The mapping is not one fixed offset: 2 becomes 3, while 5 and -1 come through unchanged. NaN
    // is accepted as text and gives 0.
    const struct {
        const char* twE;
        int tweenEasing;
    } tweens[] = {{"NaN", 0}, {"2", 3}, {"5", 5}, {"-1", -1}};
    for (const auto& c : tweens) {
        FrameData* frame = readFrame(std::string("twE=\"") + c.twE + "\"");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->tweenEasing, c.tweenEasing) << c.twE;
        // The documents reuse the same names, so the manager is dropped before the next case. The
        // frame pointer must not be used after this; the next read creates a new manager.
        ArmatureDataManager::destroyInstance();
    }
    // Two tool numbers, 0 and 7, share one blend pair, so the number cannot be recovered from the
    // record.
    const struct {
        const char* bd;
        lark::BlendFunc blend;
    } blends[] = {
        {"0", {1, 0x303}}, {"7", {1, 0x303}}, {"3", {0x306, 0x303}}, {"5", {1, 0x301}}, {"8", {0x302, 1}}};
    for (const auto& c : blends) {
        FrameData* frame = readFrame(std::string("bd=\"") + c.bd + "\"");
        ASSERT_NE(frame, nullptr);
        EXPECT_EQ(frame->blendFunc, c.blend) << c.bd;
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureXmlReaderTest, ColourTransformsArePercentagesOf255PlusOffsets) {
    // A channel is 2.55 times its percentage plus its offset, cut down to a whole number. For red
    // that is 254.99... + 1 = 255.99..., hence 255; for green it is 0 + 10 = 10. Blue has neither
    // attribute and comes out as 100, not 255.
    FrameData* frame =
        readFrame("", "<colorTransform a=\"0\" aM=\"100\" r=\"1\" rM=\"100\" g=\"10\" gM=\"0\"/>");
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isUseColorInfo);
    // 2.55 x 100 in double lies just below 255.
    EXPECT_EQ(frame->a, 254);
    EXPECT_EQ(frame->r, 255);
    EXPECT_EQ(frame->g, 10);
    EXPECT_EQ(frame->b, 100);
}

TEST_F(ArmatureXmlReaderTest, DurationsBecomePositionsAndATrackClosesAtItsLength) {
    // A key's position is the sum of the durations before it: 0, then 5, then 5 + 10 = 15. The
    // total, 20, is the position of an extra key the reader appends, so three f elements give four
    // keys.
    MovementBoneData* track = readTrack(
        "<f dr=\"5\" evt=\"go\" sd=\"s\"/><f dr=\"10\"/><f dr=\"5\" x=\"7\" evt=\"end\" mov=\"next\"/>");
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->frameList.size(), 4u);
    const int positions[] = {0, 5, 15, 20};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(track->getFrameData(i)->frameIndex, positions[i]);
    EXPECT_EQ(track->duration, 20.0f);
    EXPECT_EQ(track->getFrameData(0)->soundName, "s");
    // The closing key repeats the last key's x and duration but not its event or movement name.
    // Copying those as well would leave two keys carrying the same "end" event.
    FrameData* closing = track->getFrameData(3);
    EXPECT_EQ(closing->x, 7.0f);
    EXPECT_EQ(closing->duration, 5);
    EXPECT_EQ(closing->eventName, "");
    EXPECT_EQ(closing->movementName, "");
}

TEST_F(ArmatureXmlReaderTest, NeighbouringSkewsMoreThanHalfATurnApartAreUnwrapped) {
    // 170 and -170 degrees are 340 apart by number but only 20 apart on the circle. The earlier
    // key is moved by a full turn, 170 - 360 = -190, so the span to -170 is the short way round;
    // the later key keeps its value.
    MovementBoneData* track = readTrack("<f dr=\"5\" kX=\"170\"/><f dr=\"5\" kX=\"-170\"/>");
    ASSERT_NE(track, nullptr);
    EXPECT_NEAR(track->getFrameData(0)->skewX, 170 * 0.017453292 - 2 * 3.141592653589793, 1e-5);
    EXPECT_NEAR(track->getFrameData(1)->skewX, -170 * 0.017453292, 1e-5);
}

TEST_F(ArmatureXmlReaderTest, APositiveDelayLosesOne) {
    // Only values above zero are shifted, even fractions: 0.5 becomes -0.5, while 0 and -2 stay as
    // written.
    const struct {
        const char* dl;
        float delay;
    } cases[] = {{"1", 0.0f}, {"0.5", -0.5f}, {"0", 0.0f}, {"-2", -2.0f}};
    for (const auto& c : cases) {
        MovementBoneData* track = readTrack("<f dr=\"1\"/>", std::string("dl=\"") + c.dl + "\" sc=\"2\"");
        ASSERT_NE(track, nullptr);
        EXPECT_EQ(track->delay, c.delay) << c.dl;
        EXPECT_EQ(track->scale, 2.0f);
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureXmlReaderTest, PivotsAreMeasuredFromTheBottomAndContoursFlipY) {
    // The tool measures pY from the top, so the pivot is (64 - 16) / 64 = 0.75, while pX is simply
    // 32 / 64 = 0.5. Contour points keep x and negate y.
    read(kArmatureFormatXml,
         xmlDocument("",
                     "<SubTexture name=\"t\" pX=\"32\" pY=\"16\" width=\"64\" height=\"64\">"
                     "<con><con_vt x=\"1\" y=\"2\"/><con_vt x=\"3\" y=\"-4\"/></con></SubTexture>"
                     "<SubTexture name=\"flat\" pX=\"3\" pY=\"3\" width=\"0\" height=\"8\"/>"));
    TextureData* texture = manager()->getTextureData("t");
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->pivotX, 0.5f);
    EXPECT_EQ(texture->pivotY, 0.75f);
    // The width attribute serves only as the divisor for the pivot here; the record's own width
    // stays 0.
    EXPECT_EQ(texture->width, 0.0f);
    ASSERT_EQ(texture->contourDataList.size(), 1u);
    EXPECT_EQ(texture->getContourData(0)->vertexList, (std::vector<lark::Vec2>{{1, -2}, {3, 4}}));
    // No width: the pivot stays in the middle rather than infinite.
    TextureData* flat = manager()->getTextureData("flat");
    ASSERT_NE(flat, nullptr);
    // The two axes are worked out separately: the zero width affects pivotX alone, and pivotY is
    // still (8 - 3) / 8 = 0.625.
    EXPECT_EQ(flat->pivotX, 0.5f);
    EXPECT_EQ(flat->pivotY, 0.625f);
}

TEST_F(ArmatureXmlReaderTest, FromVersionTwoPositionsAndPivotsUseTheLarkNames) {
    // The 99s are decoys: they would show up if the plain names were still read. The y flip
    // applies to the new names too, so 4 becomes -4.
    MovementBoneData* track =
        readTrack("<f dr=\"1\" x=\"99\" y=\"99\" lark_x=\"3\" lark_y=\"4\"/>", "", "2.0");
    ASSERT_NE(track, nullptr);
    EXPECT_EQ(track->getFrameData(0)->x, 3.0f);
    EXPECT_EQ(track->getFrameData(0)->y, -4.0f);
    ArmatureDataManager::destroyInstance();
    read(kArmatureFormatXml,
         xmlDocument(
             "", "<SubTexture name=\"t\" pX=\"0\" lark_pX=\"16\" lark_pY=\"16\" width=\"64\" height=\"64\"/>",
             "2.0"));
    ASSERT_NE(manager()->getTextureData("t"), nullptr);
    // 16 / 64 = 0.25 comes from lark_pX; the plain pX of 0 would have given 0.
    EXPECT_EQ(manager()->getTextureData("t")->pivotX, 0.25f);
}

TEST_F(ArmatureXmlReaderTest, ChildFramesAreMadeRelativeToTheParentFrameOfTheirTime) {
    // The child's track comes before its parent's, so the result cannot depend on the parent being
    // read first. Both tracks have keys at 0 and 4, giving 15 - 10 = 5 and 15 - 5 = 10. With no
    // version attribute, the plain x and y are used.
    read(kArmatureFormatXml,
         "<skeleton><armatures><armature name=\"a\"><b name=\"p\"/><b name=\"c\" parent=\"p\"/></armature>"
         "</armatures><animations><animation name=\"a\"><mov name=\"m\">"
         "<b name=\"c\"><f dr=\"4\" x=\"15\" y=\"0\"/><f dr=\"4\" x=\"15\" y=\"0\"/></b>"
         "<b name=\"p\"><f dr=\"4\" x=\"10\" y=\"0\"/><f dr=\"4\" x=\"5\" y=\"0\"/></b>"
         "</mov></animation></animations></skeleton>");
    AnimationData* animation = manager()->getAnimationData("a");
    ASSERT_NE(animation, nullptr);
    MovementBoneData* child = animation->getMovement("m")->getMovementBoneData("c");
    ASSERT_NE(child, nullptr);
    EXPECT_NEAR(child->getFrameData(0)->x, 5.0f, 1e-5);
    EXPECT_NEAR(child->getFrameData(1)->x, 10.0f, 1e-5);
    // The parent's own frames stay as they are.
    EXPECT_EQ(animation->getMovement("m")->getMovementBoneData("p")->getFrameData(1)->x, 5.0f);
}

TEST_F(ArmatureXmlReaderTest, ElementsThatCannotBePlacedAreSkippedWithALogLine) {
    LogCapture log;
    // In "back" the durations 5 and -9 put the keys at 0, 5 and -4, so the third falls behind the
    // second. The other bad elements lack a name, lack frames, or name an armature or bone that
    // does not exist.
    read(kArmatureFormatXml,
         "<skeleton><armatures><armature name=\"a\"><b name=\"b1\"/><b/></armature><armature/></armatures>"
         "<animations><animation name=\"ghost\"><mov name=\"m\"><b name=\"b1\"><f "
         "dr=\"1\"/></b></mov></animation>"
         "<animation name=\"a\"><mov name=\"m\"><b name=\"nobody\"><f dr=\"1\"/></b><b name=\"b1\"/>"
         "<b><f dr=\"1\"/></b></mov><mov><b name=\"b1\"><f/></b></mov>"
         "<mov name=\"back\"><b name=\"b1\"><f dr=\"5\"/><f dr=\"-9\"/><f dr=\"1\"/></b></mov></animation>"
         "</animations></skeleton>",
         "anim/broken.xml");
    ArmatureData* armature = manager()->getArmatureData("a");
    ASSERT_NE(armature, nullptr);
    EXPECT_EQ(armature->boneDataDic.size(), 1u);
    EXPECT_EQ(manager()->getAnimationData("ghost"), nullptr);
    AnimationData* animation = manager()->getAnimationData("a");
    ASSERT_NE(animation, nullptr);
    // Only the nameless movement is dropped. "m" and "back" remain, although they lose all their
    // tracks.
    EXPECT_EQ(animation->getMovementCount(), 2);
    EXPECT_TRUE(animation->getMovement("m")->movementBoneDataDic.empty());
    // Positions that fall back would keep the runtime's span search going.
    EXPECT_TRUE(animation->getMovement("back")->movementBoneDataDic.empty());
    // Several elements lack a name, but one matching log line is enough for that fragment; the
    // check does not count lines.
    for (const char* fragment : {"has no armature of its name", "which its armature lacks", "has no frames",
                                 "has no \"name\"", "frame position"}) {
        EXPECT_TRUE(log.contains(fragment)) << fragment;
    }
}

TEST_F(ArmatureXmlReaderTest, TextThatIsNotXmlAddsNothing) {
    // The manager is not reset between texts, so the check also covers anything left by an earlier
    // one.
    for (const char* text : {"", "<skeleton", "just text", "<a><b></a>"}) {
        read(kArmatureFormatXml, text);
        EXPECT_TRUE(manager()->getArmatureDatas().empty()) << text;
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
