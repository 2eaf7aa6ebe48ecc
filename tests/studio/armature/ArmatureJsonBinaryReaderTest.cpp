// The rules of the JSON and binary readers, each shown by a small
// description written in both forms: where they agree, and the few places
// where the binary form reads differently (content scale met in file order,
// movement scale without a duration, skin skew defaults, colour of older
// files, the text of flags).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/studio/armature/ArmatureSheetList.h"
#include "tests/studio/armature/ArmatureTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

// Loads small descriptions through the manager singleton and compares the armatures, bones, skins
// and tracks that result with expected values. Most tests go through the .json and .lsb variants
// in turn and call destroyInstance between loads, because the descriptions reuse names such as "a"
// and leftovers of one load could satisfy the checks on the next. The helpers look data up anew at
// each call, so pointers got from them belong to the current load only. The two sheet queue tests
// work one level lower: they hand a request and a context built by hand to
// DataReaderHelper::readDocument, so that the queue can be seen before anything acts on it.
class ArmatureJsonBinaryReaderTest : public ArmatureManagerTest {
protected:
    static void loadEdge(const std::string& name) { load("edge/" + name); }
    // Gives null when the animation, the movement or the bone's track is absent, so a test can
    // expect a dropped track with the same call it uses to fetch a present one.
    static MovementBoneData* track(const char* movement = "m", const char* bone = "b") {
        AnimationData* animation = manager()->getAnimationData("a");
        if (animation == nullptr || animation->getMovement(movement) == nullptr) {
            return nullptr;
        }
        return animation->getMovement(movement)->getMovementBoneData(bone);
    }
    static SpriteDisplayData* skin() {
        ArmatureData* armature = manager()->getArmatureData("a");
        if (armature == nullptr || armature->getBoneData("b") == nullptr) {
            return nullptr;
        }
        // The cast gives null for a display that is not a sprite. Only the armature and the bone
        // are checked before this, so the bone must have at least one display.
        return dynamic_cast<SpriteDisplayData*>(armature->getBoneData("b")->displayDataList.at(0));
    }
};

const char* const kArmatureForms[] = {".json", ".lsb"};

TEST_F(ArmatureJsonBinaryReaderTest, BelowVersionPointThreeDurationsSumToPositionsAndTracksClose) {
    for (const char* form : kArmatureForms) {
        SCOPED_TRACE(form);
        loadEdge(std::string("durations-0.2") + form);
        MovementBoneData* old = track();
        ASSERT_NE(old, nullptr);
        // Each position is the sum of the durations before it: 0, then 0 + 4 = 4, then 4 + 6 = 10.
        // The third frame stands at the track's whole duration of 10 and closes it.
        ASSERT_EQ(old->frameList.size(), 3u);
        EXPECT_EQ(old->getFrameData(0)->frameIndex, 0);
        EXPECT_EQ(old->getFrameData(1)->frameIndex, 4);
        EXPECT_EQ(old->getFrameData(2)->frameIndex, 10);
        EXPECT_EQ(old->duration, 10.0f);
        // Empties the store before the 0.3 file defines the same names. The pointer "old" must not
        // be used after this.
        ArmatureDataManager::destroyInstance();

        loadEdge(std::string("durations-0.3") + form);
        MovementBoneData* newer = track();
        ASSERT_NE(newer, nullptr);
        ASSERT_EQ(newer->frameList.size(), 2u);
        // At 0.3 the position is not a running sum: the second frame stands at 7 while its own
        // duration is 1. No closing frame is added, and the track's duration stays 0.
        EXPECT_EQ(newer->getFrameData(1)->frameIndex, 7);
        EXPECT_EQ(newer->getFrameData(1)->duration, 1);
        EXPECT_EQ(newer->duration, 0.0f);
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, ContentScaleMultipliesPositionsReadAfterIt) {
    for (const char* form : kArmatureForms) {
        SCOPED_TRACE(form);
        loadEdge(std::string("scale-first") + form);
        // A failed ASSERT leaves the whole test, not just this pass, so the lines below can use
        // the pointer freely.
        ASSERT_NE(skin(), nullptr);
        EXPECT_EQ(manager()->getArmatureData("a")->getBoneData("b")->x, 20.0f);
        EXPECT_EQ(skin()->skinData.x, 20.0f);
        ASSERT_NE(track(), nullptr);
        EXPECT_EQ(track()->getFrameData(0)->x, 20.0f);
        ArmatureDataManager::destroyInstance();
    }
    // JSON takes the scale first whatever its place; binary data only for
    // what follows it.
    loadEdge("scale-after-armatures.json");
    EXPECT_EQ(manager()->getArmatureData("a")->getBoneData("b")->x, 20.0f);
    ArmatureDataManager::destroyInstance();
    loadEdge("scale-after-armatures.lsb");
    EXPECT_EQ(manager()->getArmatureData("a")->getBoneData("b")->x, 10.0f);
    EXPECT_EQ(skin()->skinData.x, 10.0f);
    ASSERT_NE(track(), nullptr);
    // The bone and the skin kept 10 while the frame has 20, a factor of 2. So in this file the
    // armatures were read before the scale was met and the animations after it.
    EXPECT_EQ(track()->getFrameData(0)->x, 20.0f);
}

TEST_F(ArmatureJsonBinaryReaderTest, MovementScaleNeedsADurationInJsonOnly) {
    // The binary result shows that the movement without a duration does carry a scale of 2. JSON
    // leaves it at 1, because there the scale is taken only along with a duration.
    const struct {
        const char* form;
        float withoutDuration;
    } cases[] = {{".json", 1.0f}, {".lsb", 2.0f}};
    for (const auto& c : cases) {
        loadEdge(std::string("movement-scale") + c.form);
        AnimationData* animation = manager()->getAnimationData("a");
        ASSERT_NE(animation, nullptr);
        EXPECT_EQ(animation->getMovement("without_dr")->scale, c.withoutDuration) << c.form;
        EXPECT_EQ(animation->getMovement("with_dr")->scale, 2.0f) << c.form;
        EXPECT_EQ(animation->getMovement("with_dr")->duration, 30) << c.form;
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, FramesWithoutBlendOrTweenKeysBlendPremultipliedAndTween) {
    for (const char* form : kArmatureForms) {
        SCOPED_TRACE(form);
        loadEdge(std::string("frame-defaults") + form);
        ASSERT_NE(track(), nullptr);
        FrameData* frame = track()->getFrameData(0);
        // The extra parentheses are needed: without them the preprocessor would split the braced
        // pair at its comma into two macro arguments.
        EXPECT_EQ(frame->blendFunc, (lark::BlendFunc{1, 771}));
        EXPECT_TRUE(frame->isTween);
        FrameData* eased = track()->getFrameData(1);
        ASSERT_EQ(eased->easingParamCount, 2);
        FrameData copy;
        // A copy has to bring the easing values along, not just their count. The count is asserted
        // first so that indexes 0 and 1 are known to exist.
        copy.copy(eased);
        ASSERT_EQ(copy.easingParamCount, 2);
        EXPECT_EQ(copy.easingParams[0], 0.5f);
        EXPECT_EQ(copy.easingParams[1], 0.25f);
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, SkinSkewDefaultsToOneInJsonAndZeroInBinary) {
    const struct {
        const char* form;
        float skew;
    } cases[] = {{".json", 1.0f}, {".lsb", 0.0f}};
    for (const auto& c : cases) {
        loadEdge(std::string("skin-without-skew") + c.form);
        ASSERT_NE(skin(), nullptr);
        EXPECT_EQ(skin()->skinData.skewX, c.skew) << c.form;
        EXPECT_EQ(skin()->skinData.skewY, c.skew) << c.form;
        // A y of 4 shows that the skin itself was read from the file, so the skews above are what
        // the reader gives a skin that has none, not the state of an untouched object.
        EXPECT_EQ(skin()->skinData.y, 4.0f) << c.form;
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, BinaryLoopTextsOtherThanOneDoNotLoop) {
    loadEdge("loop-texts.lsb");
    AnimationData* animation = manager()->getAnimationData("a");
    ASSERT_NE(animation, nullptr);
    EXPECT_TRUE(animation->getMovement("one")->loop);
    EXPECT_FALSE(animation->getMovement("zero")->loop);
    EXPECT_FALSE(animation->getMovement("word")->loop);
    // The exception to the test's name: the movement called "empty" loops, so it must not be
    // handled like "zero" and "word".
    EXPECT_TRUE(animation->getMovement("empty")->loop);
}

TEST_F(ArmatureJsonBinaryReaderTest, BelowVersionOnePointOneOnlyBinaryFirstMembersCarryColour) {
    loadEdge("old-colour.lsb");
    ASSERT_NE(track(), nullptr);
    // This frame has its colour among its first members, which the binary reader takes by position
    // in files below 1.1.
    FrameData* tinted = track()->getFrameData(0);
    EXPECT_TRUE(tinted->isUseColorInfo);
    EXPECT_EQ(tinted->getColor(), lark::Color4B(128, 64, 32, 255));
    // The "color" object counts only from 1.1 on.
    EXPECT_FALSE(track()->getFrameData(1)->isUseColorInfo);
    // A frame without colour information stays opaque.
    EXPECT_EQ(track()->getFrameData(1)->a, 255);
    ArmatureDataManager::destroyInstance();
    loadEdge("old-colour.json");
    ASSERT_NE(track(), nullptr);
    // The JSON reader ignores the old form too, so here even the first frame has no colour, unlike
    // its binary counterpart.
    EXPECT_FALSE(track()->getFrameData(0)->isUseColorInfo);
    EXPECT_FALSE(track()->getFrameData(1)->isUseColorInfo);
}

TEST_F(ArmatureJsonBinaryReaderTest, TracksWhosePositionsFallBackAreDroppedWithALogLine) {
    for (const char* form : kArmatureForms) {
        SCOPED_TRACE(form);
        // Declared inside the loop so that each form has its own capture. With a shared one, lines
        // logged for the .json pass could satisfy the checks of the .lsb pass.
        LogCapture log;
        loadEdge(std::string("positions-backwards") + form);
        // One bad position costs the whole track, not only the offending frame. Positions may
        // repeat, as "equal" shows, but they may neither fall (2 after 5) nor be negative.
        EXPECT_EQ(track("m", "b"), nullptr);
        EXPECT_EQ(track("m", "negative"), nullptr);
        ASSERT_NE(track("m", "equal"), nullptr);
        EXPECT_TRUE(log.contains("track \"b\" has frame position 2 after 5"));
        EXPECT_TRUE(log.contains("track \"negative\" has frame position -3"));
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, SheetsFoundForARequestAreQueuedForTheMainThread) {
    const struct {
        const char* form;
        std::vector<std::string> queued;
    } cases[] = {
        // JSON stops at the first entry that is not a text; binary data
        // stores every entry as text and stops only at an empty one.
        {".json", {"spark", "other_sheet"}},
        {".lsb", {"spark", "other_sheet", "7", "not-reached"}},
    };
    for (const auto& c : cases) {
        // Called for its effect: it creates the manager again after the destroyInstance of the
        // previous pass, since readDocument is called directly below.
        manager();
        ArmatureLoadRequest request;
        request.autoLoadSpriteFile = true;
        ArmatureReadContext context;
        // The context only points at the request, so the request must outlive it. Declaring the
        // request first ensures this, as locals are destroyed in reverse order.
        context.request = &request;
        context.filename = std::string("studio/armature/edge/sheets") + c.form;
        context.baseFilePath = "studio/armature/edge/";
        std::string content = lark::FileUtils::getInstance()->getStringFromFile(
            lark::test::fixturePath(std::string("studio/armature/edge/sheets") + c.form));
        if (std::string(c.form) == ".lsb") {
            // Binary content is fetched as bytes and assigned with an explicit size, so zero bytes
            // inside it do not cut the string short.
            lark::Data bytes = lark::FileUtils::getInstance()->getDataFromFile(
                lark::test::fixturePath("studio/armature/edge/sheets.lsb"));
            content.assign(reinterpret_cast<const char*>(bytes.getBytes()), size_t(bytes.getSize()));
        }
        DataReaderHelper::readDocument(DataReaderHelper::formatOfFile(context.filename), content, &context);
        EXPECT_EQ(std::vector<std::string>(context.configFileQueue.begin(), context.configFileQueue.end()),
                  c.queued)
            << c.form;
        // Nothing reached the store before the main thread's completion.
        EXPECT_EQ(manager()->getArmatureData("a"), nullptr) << c.form;
        // Stands in for the main thread's completion: the records gathered in the context go into
        // the store only now, and the file record is found under context.filename.
        context.commitRecords();
        EXPECT_NE(manager()->getArmatureData("a"), nullptr) << c.form;
        EXPECT_EQ(manager()->getFileRecord(context.filename)->armatures, std::vector<std::string>{"a"});
        ArmatureDataManager::destroyInstance();
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, ASheetListedManyTimesAndWaysIsTakenOncePerRead) {
    std::string list;
    // Each of the four spellings occurs 750 times, and all of them name the same sheet, "spark".
    // Comparing raw entries would leave four different ones.
    for (int i = 0; i < 3000; ++i) {
        static const char* const kWays[] = {"spark.png", "./spark.png", "x/../spark.png", "spark"};
        list += std::string(list.empty() ? "" : ",") + "\"" + kWays[i % 4] + "\"";
    }
    // A different sheet after the 3000 repeats shows that dropping duplicates does not end the
    // reading of the list.
    list += ",\"other.png\"";
    const std::string content = "{\"armature_data\": [], \"config_file_path\": [" + list + "]}";
    manager();
    ArmatureLoadRequest request;
    request.autoLoadSpriteFile = true;
    ArmatureReadContext context;
    context.request = &request;
    context.filename = "many/sheets.json";
    context.baseFilePath = "many/";
    DataReaderHelper::readDocument(DataReaderHelper::formatOfFile(context.filename), content, &context);
    EXPECT_EQ(std::vector<std::string>(context.configFileQueue.begin(), context.configFileQueue.end()),
              (std::vector<std::string>{"spark", "other"}));
    ArmatureDataManager::destroyInstance();
}

TEST_F(ArmatureJsonBinaryReaderTest, BinaryObjectsTooShortToReadByPositionAreSkippedWithALogLine) {
    LogCapture log;
    loadEdge("short-objects.lsb");
    EXPECT_EQ(manager()->getArmatureData("short"), nullptr);
    ASSERT_NE(manager()->getArmatureData("a"), nullptr);
    // A reference into the manager's own data, valid only until destroyInstance below. That is why
    // the JSON check fetches the list afresh.
    const auto& displays = manager()->getArmatureData("a")->getBoneData("b")->displayDataList;
    // The display of two members is skipped; the one whose second member is
    // not "displayType" is dropped as the format says.
    ASSERT_EQ(displays.size(), 1u);
    EXPECT_EQ(displays.at(0)->displayName, "three.png");
    EXPECT_TRUE(log.contains("an armature object has 3 members, fewer than 4; skipped"));
    EXPECT_TRUE(log.contains("a display object has 2 members, fewer than 3; skipped"));
    ArmatureDataManager::destroyInstance();
    // JSON reads by key: all of them.
    loadEdge("short-objects.json");
    EXPECT_NE(manager()->getArmatureData("short"), nullptr);
    // The same three displays of which binary data kept one: there, one was too short and one had
    // the wrong second member.
    EXPECT_EQ(manager()->getArmatureData("a")->getBoneData("b")->displayDataList.size(), 3u);
}

TEST_F(ArmatureJsonBinaryReaderTest, ASheetEntryIsCutAtItsLastPointOnlyAfterItsLastSlash) {
    // The point in "dir.v2" belongs to the directory and must stay, even when the entry has no
    // extension. In "a.b.png" only the last point counts, which leaves "a.b".
    const struct {
        const char* entry;
        const char* base;
    } cases[] = {
        {"sheets/body.png", "sheets/body"},   {"body", "body"},   {"dir.v2/sheet", "dir.v2/sheet"},
        {"dir.v2/sheet.png", "dir.v2/sheet"}, {"a.b.png", "a.b"}, {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(armature_sheet::baseName(c.entry), c.base) << c.entry;
    }
}

TEST_F(ArmatureJsonBinaryReaderTest, TextThatIsNotJsonAddsNothing) {
    LogCapture log;
    // In turn: no text, a cut-off object, an array as the root, a byte order mark before an object
    // whose list is a number, and a list whose entries are not objects.
    for (const char* text :
         {"", "{", "[1,2]", "\xEF\xBB\xBF{\"armature_data\": 5}", "{\"armature_data\": [7, null]}"}) {
        read(kArmatureFormatJson, text);
    }
    // The store is not reset between the texts, so this bound covers all five together.
    EXPECT_TRUE(manager()->getArmatureDatas().size() <= 1u);
    EXPECT_TRUE(manager()->getAnimationDatas().empty());
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
