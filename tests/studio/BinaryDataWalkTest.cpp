// Walks of binary studio data: every description of the fixture writer's
// corpus reads the same in JSON and in binary form (stored and
// compressed), and trees that share or loop their children, or nest too
// deep, end the walk within the node table's record count.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "lark/studio/BinaryDataDocument.h"
#include "lark/studio/BinaryDataWalk.h"
#include "lark/studio/JsonDocument.h"
#include "tests/studio/StudioTestSupport.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/LogCapture.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

std::vector<std::string> corpusNames() {
    std::vector<std::string> names;
    const std::filesystem::path dir = lark::test::fixtureDirectory() + "/studio/corpus";
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(dir, error)) {
        if (entry.path().extension() == ".json") names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<StreamItem> binaryFileStream(const std::string& fixture, size_t* nodes, bool* complete) {
    const Bytes file = lark::test::readFixture(fixture);
    BinaryDataDocument document;
    if (!document.load(file.data(), file.size())) {
        ADD_FAILURE() << fixture << " does not load";
        return {};
    }
    *nodes = document.getNodeCount();
    return binaryStream(document, complete);
}

// The JSON file and each binary file give the same stream, and each walk
// visits every record of its node table once.
void expectSameStreams(const std::string& json, const std::vector<std::string>& binaries) {
    const Bytes text = lark::test::readFixture(json);
    rapidjson::Document parsed;
    ASSERT_TRUE(
        parseJsonDocument(parsed, reinterpret_cast<const char*>(text.data()), text.size(), json.c_str()));
    const std::vector<StreamItem> expected = jsonStream(parsed);
    for (const std::string& binary : binaries) {
        size_t nodes = 0;
        bool complete = false;
        const std::vector<StreamItem> read = binaryFileStream(binary, &nodes, &complete);
        EXPECT_TRUE(complete) << binary;
        EXPECT_EQ(read.size(), nodes) << binary;
        ASSERT_EQ(read.size(), expected.size()) << binary;
        for (size_t i = 0; i < read.size(); ++i) {
            ASSERT_EQ(read[i], expected[i]) << binary << " node " << i;
        }
    }
}

TEST(BinaryDataWalkTest, EveryCorpusDescriptionReadsTheSameInJsonAndInBothBinaryForms) {
    const std::vector<std::string> names = corpusNames();
    ASSERT_GE(names.size(), 10u) << "the writer's corpus is missing from " << lark::test::fixtureDirectory();
    for (const std::string& name : names) {
        const std::string stem = "studio/corpus/" + name;
        expectSameStreams(stem + ".json", {stem + ".lsb", stem + "-stored.lsb"});
    }
}

// The benchmarks' workload: 1,011 widgets, about 42,000 nodes.
TEST(BinaryDataWalkTest, TheThousandWidgetUiFileReadsTheSameInBothForms) {
    expectSameStreams("studio/ui/ui1000.json", {"studio/ui/ui1000.lsb"});
    const Bytes file = lark::test::readFixture("studio/ui/ui1000.lsb");
    BinaryDataDocument document;
    ASSERT_TRUE(document.load(file.data(), file.size()));
    EXPECT_GT(document.getNodeCount(), 40000u);
    EXPECT_LT(document.getNodeCount(), 45000u);
}

struct WalkCount {
    size_t visits = 0;
    int deepest = 0;
};

WalkCount walk(const Bytes& file, bool* complete) {
    BinaryDataDocument document;
    WalkCount count;
    if (!document.load(file.data(), file.size())) {
        ADD_FAILURE() << "does not load";
        return count;
    }
    *complete = walkBinaryData(document, document.getRootNode(), [&](const BinaryDataNode&, int depth) {
        ++count.visits;
        count.deepest = std::max(count.deepest, depth);
    });
    return count;
}

// The root lists 255 arrays, each listing those same 255 arrays: 4 KB that
// a walk three levels deep would take 255^3 (16.6 million) visits through,
// and that never ends without a bound.
TEST(BinaryDataWalkTest, SharedChildrenEndTheWalkWithinTheNodeCount) {
    HandLaidBody body;
    body.node(-1, -1, 255, 0, 16);
    for (int i = 0; i < 255; ++i) body.node(-1, -1, 255, 0, 16);
    body.text("");
    const Bytes file = body.file();
    ASSERT_EQ(body.nodes.size(), 4096u);
    LogCapture log;
    bool complete = true;
    const WalkCount count = walk(file, &complete);
    EXPECT_FALSE(complete);
    EXPECT_LE(count.visits, 256u);
    EXPECT_TRUE(log.contains("walkBinaryData: more than the 256 nodes"));
}

TEST(BinaryDataWalkTest, ANodeListingItselfEndsTheWalk) {
    HandLaidBody body;
    body.node(-1, -1, 1, 0, 0);
    body.text("");
    LogCapture log;
    bool complete = true;
    const WalkCount count = walk(body.file(), &complete);
    EXPECT_FALSE(complete);
    EXPECT_LE(count.visits, 1u);
    EXPECT_TRUE(log.contains("walkBinaryData"));
}

// A chain of arrays, each the only child of the one before: within the
// record count, deeper than the limit.
TEST(BinaryDataWalkTest, NestingDeeperThanTheLimitEndsTheWalk) {
    const struct Case {
        int levels;
        bool complete;
    } cases[] = {
        {kMaxBinaryDataDepth, true}, {kMaxBinaryDataDepth + 1, true}, {kMaxBinaryDataDepth + 2, false}};
    for (const Case& c : cases) {
        HandLaidBody body;
        for (int level = 0; level < c.levels; ++level) {
            const bool last = level == c.levels - 1;
            body.node(-1, -1, last ? 0 : 1, 0, last ? 0 : static_cast<uint32_t>(16 * (level + 1)));
        }
        body.text("");
        LogCapture log;
        bool complete = !c.complete;
        const WalkCount count = walk(body.file(), &complete);
        EXPECT_EQ(complete, c.complete) << c.levels;
        EXPECT_LE(count.deepest, kMaxBinaryDataDepth) << c.levels;
        EXPECT_EQ(log.contains("deeper than"), !c.complete) << c.levels;
    }
}

TEST(BinaryDataWalkTest, NoRootNoWalk) {
    BinaryDataDocument empty;
    int visits = 0;
    EXPECT_FALSE(walkBinaryData(empty, empty.getRootNode(), [&](const BinaryDataNode&, int) { ++visits; }));
    EXPECT_EQ(visits, 0);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
