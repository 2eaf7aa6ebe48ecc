// One description read from every form gives the same records: JSON and
// binary studio data line for line at each data version, XML after its
// conversions (world-space frames made parent-relative, closing frames).
#include <gtest/gtest.h>

#include <string>

#include "tests/studio/armature/ArmatureTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

class ArmatureFormsTest : public ArmatureManagerTest {};

TEST_F(ArmatureFormsTest, JsonAndBinaryGiveTheSameRecordsAtEveryDataVersion) {
    for (const char* version : {"0.2", "0.3", "1.0", "1.1"}) {
        SCOPED_TRACE(version);
        const std::string json = dumpOf(std::string("hero-") + version + ".json");
        const std::string binary = dumpOf(std::string("hero-") + version + ".lsb");
        EXPECT_NE(json.find("track arm"), std::string::npos) << json;
        EXPECT_EQ(json, binary);
    }
}

TEST_F(ArmatureFormsTest, ExportJsonAndStoredBinaryReadAsTheirTwins) {
    const std::string json = dumpOf("hero-1.1.json");
    EXPECT_EQ(dumpOf("hero-1.1.exportjson"), json);
    EXPECT_EQ(dumpOf("hero-stored-1.1.lsb"), json);
}

TEST_F(ArmatureFormsTest, DataVersionsChangeTheRecords) {
    const std::string old = dumpOf("hero-0.2.json");
    const std::string newer = dumpOf("hero-0.3.json");
    // Below 0.3 positions are summed durations and each track closes with a
    // frame at its length.
    EXPECT_NE(old.find("track arm dl=-0.25 sc=1 dr=20"), std::string::npos) << old;
    EXPECT_NE(old.find("frame fi=20 dr=5"), std::string::npos) << old;
    EXPECT_NE(newer.find("track arm dl=-0.25 sc=1 dr=0"), std::string::npos) << newer;
    EXPECT_EQ(newer.find("frame fi=20"), std::string::npos) << newer;
    // Contours are stored last vertex first; a display of an unknown type is
    // a sprite display that keeps its type.
    EXPECT_NE(newer.find("contour 32,48 64,0 0,0"), std::string::npos) << newer;
    EXPECT_NE(newer.find("display 5 \"\""), std::string::npos) << newer;
    // Colour objects count from 1.1 on.
    EXPECT_EQ(dumpOf("hero-1.0.json").find("color=on"), std::string::npos);
    EXPECT_NE(dumpOf("hero-1.1.json").find("color=on 200,10,20,30"), std::string::npos);
}

TEST_F(ArmatureFormsTest, XmlGivesTheSameRecordsAfterItsConversions) {
    const std::string json = dumpOf("hero-0.2.json", true);
    EXPECT_EQ(dumpOf("hero-1.5.xml", true), json);
    EXPECT_EQ(dumpOf("hero-2.0.xml", true), json);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
