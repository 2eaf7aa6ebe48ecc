// One description, two files: the JSON and the binary reader make the same
// skeleton data of the fixtures written from it (tests/fixtures/
// make_skeleton_fixtures.py), field for field, at any scale, with and
// without a default skin, and with or without the editor's nonessential
// fields in the binary file.
#include <gtest/gtest.h>

#include <string>

#include "lark/skeleton/SkeletonData.h"
#include "lark/skeleton/Skin.h"
#include "tests/skeleton/support/RecordingAttachmentLoader.h"
#include "tests/skeleton/support/SkeletonDataDump.h"
#include "tests/skeleton/support/SkeletonReading.h"
#include "tests/support/FileHelpers.h"
#include "tests/support/GeneratedFixtures.h"

namespace lark {
namespace test {
namespace {

struct AgreeCase {
    const char* name;
    float scale;
};

class SkeletonReadersAgreeTest : public ::testing::TestWithParam<AgreeCase> {};

TEST_P(SkeletonReadersAgreeTest, BothFormsReadTheSame) {
    const AgreeCase& param = GetParam();
    const std::string base = std::string("skeleton/") + param.name;
    const std::string json = readText(fixturePath(base + ".json"));
    RecordingAttachmentLoader loader;
    const ReadResult fromJson = readJsonSkeleton(loader.get(), json, param.scale);
    const ReadResult fromBinary =
        readBinarySkeleton(loader.get(), readFixture(base + "-ne.skel"), param.scale);
    const ReadResult fromLeanBinary =
        readBinarySkeleton(loader.get(), readFixture(base + ".skel"), param.scale);
    ASSERT_TRUE(fromJson.data) << fromJson.error;
    ASSERT_TRUE(fromBinary.data) << fromBinary.error;
    ASSERT_TRUE(fromLeanBinary.data) << fromLeanBinary.error;

    const std::string dump = dumpSkeletonData(fromJson.data.get());
    EXPECT_EQ(dump, dumpSkeletonData(fromBinary.data.get()));
    // Without nonessential fields the binary file has no mesh edges or
    // sizes; everything else is the same.
    EXPECT_EQ(dumpSkeletonData(fromJson.data.get(), false),
              dumpSkeletonData(fromLeanBinary.data.get(), false));
}

TEST(SkeletonReadersAgree, TheComparisonCoversEveryKind) {
    RecordingAttachmentLoader loader;
    const ReadResult read = readBinarySkeleton(loader.get(), readFixture("skeleton/full-ne.skel"));
    ASSERT_TRUE(read.data) << read.error;
    const std::string dump = dumpSkeletonData(read.data.get());
    // Every attachment kind, linked and weighted meshes, every timeline
    // kind, events and draw orders.
    for (const char* fragment :
         {"type=0", "type=1", "type=2", "type=4", "parent=sheet", "bones=[1 2", "skin name=alt",
          "event=footstep", "order=[1 2 0", "string=left", "closed=1"}) {
        EXPECT_NE(dump.find(fragment), std::string::npos) << fragment;
    }
    for (int type = 0; type <= 13; ++type) {
        EXPECT_NE(dump.find("timeline type=" + std::to_string(type) + " "), std::string::npos) << type;
    }
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SkeletonReadersAgreeTest,
                         ::testing::Values(AgreeCase{"full", 1}, AgreeCase{"full", 2},
                                           AgreeCase{"no-default-skin", 1}, AgreeCase{"no-default-skin", 2},
                                           AgreeCase{"large", 1}),
                         [](const ::testing::TestParamInfo<AgreeCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) c = c == '-' ? '_' : c;
                             return name + "_scale" + std::to_string(int(info.param.scale));
                         });

TEST(SkeletonReadersAgree, DefaultSkinComesFirstOnlyWhenThere) {
    RecordingAttachmentLoader loader;
    const ReadResult full = readBinarySkeleton(loader.get(), readFixture("skeleton/full-ne.skel"));
    const ReadResult lean = readBinarySkeleton(loader.get(), readFixture("skeleton/no-default-skin-ne.skel"));
    ASSERT_TRUE(full.data && lean.data) << full.error << lean.error;
    ASSERT_EQ(full.data->skinsCount, 2);
    EXPECT_EQ(full.data->defaultSkin, full.data->skins[0]);
    ASSERT_EQ(lean.data->skinsCount, 2);
    EXPECT_EQ(lean.data->defaultSkin, nullptr);
    EXPECT_STREQ(lean.data->skins[0]->name, "main");
}

}  // namespace
}  // namespace test
}  // namespace lark
