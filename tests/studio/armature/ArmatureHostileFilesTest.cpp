// Damaged binary armature files: truncated at every length, children that
// point back at the root, a body size of 4 GiB, a stream that inflates far
// past its declared body, tables outside the body. Each read ends, adds
// what it could place and nothing else; damaged files loaded on the
// loading thread complete like any other.
#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <string>
#include <thread>

#include "lark/base/Scheduler.h"
#include "lark/scene/Director.h"
#include "tests/studio/StudioTestSupport.h"
#include "tests/studio/armature/ArmatureTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace larkstudio {
namespace test {
namespace {

using lark::test::LogCapture;

std::string fixtureText(const std::string& name) {
    const lark::test::Bytes bytes = lark::test::readFixture("studio/armature/" + name);
    return std::string(bytes.begin(), bytes.end());
}

uint32_t headerField(const std::string& file, size_t at) {
    return readLittleEndian32(reinterpret_cast<const unsigned char*>(file.data()) + at);
}

void setHeaderField(std::string& file, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) file[at + size_t(i)] = static_cast<char>(value >> (8 * i));
}

class ArmatureHostileFilesTest : public ArmatureManagerTest {
protected:
    void readBinary(const std::string& file) {
        ArmatureDataManager::destroyInstance();
        read(kArmatureFormatBinary, file, "hostile.lsb");
    }
};

TEST_F(ArmatureHostileFilesTest, AFileTruncatedAtAnyLengthAddsNothing) {
    LogCapture log;
    for (const char* name : {"hero-1.1.lsb", "hero-stored-1.1.lsb"}) {
        const std::string file = fixtureText(name);
        for (size_t length = 0; length < file.size(); ++length) {
            readBinary(file.substr(0, length));
            ASSERT_TRUE(manager()->getArmatureDatas().empty()) << name << " cut at " << length;
        }
        readBinary(file);
        EXPECT_NE(manager()->getArmatureData("hero"), nullptr) << name;
    }
}

TEST_F(ArmatureHostileFilesTest, ChildrenPointingBackAtTheRootEndTheRead) {
    LogCapture log;
    const std::string file = fixtureText("hero-stored-1.1.lsb");
    const uint32_t nodeTable = headerField(file, 80);
    const uint32_t stringTable = headerField(file, 84);
    const size_t body = BinaryDataDocument::kHeaderSize;
    // A node's member list becomes the root's own members, as many as a
    // node can list.
    auto pointBack = [&](std::string& damaged, uint32_t node) {
        damaged[body + nodeTable + node + 4] = static_cast<char>(255);
        setHeaderField(damaged, body + nodeTable + node + 12, 16);
    };
    // One list at a time: each level reads its own keys, so a list pointing
    // back ends a level further down, well within the budget, having placed
    // no more records than the list names.
    for (uint32_t node = 16; node + 16 <= stringTable - nodeTable; node += 16) {
        std::string looping = file;
        pointBack(looping, node);
        readBinary(looping);
        EXPECT_LE(manager()->getArmatureDatas().size(), 255u) << "node " << node / 16;
        EXPECT_LE(manager()->getAnimationDatas().size(), 255u) << "node " << node / 16;
        EXPECT_LE(manager()->getTextureDatas().size(), 255u) << "node " << node / 16;
    }
    EXPECT_FALSE(log.contains("reading stopped"));
    // Every list at once: the lists fan out level after level, so the
    // budget ends the read. What was placed before stays (the first
    // armature); no list is walked after the stop, which is said once.
    std::string everyList = file;
    for (uint32_t node = 16; node + 16 <= stringTable - nodeTable; node += 16) {
        if (everyList[body + nodeTable + node + 4] != 0) {
            pointBack(everyList, node);
        }
    }
    log.clear();
    readBinary(everyList);
    size_t stops = 0;
    const std::string stop = "DataReaderHelper: hostile.lsb: the node tree lists more than " +
                             std::to_string((stringTable - nodeTable) / 16) + " nodes; reading stopped";
    for (const std::string& line : log.lines()) {
        stops += line.find(stop) != std::string::npos ? 1 : 0;
    }
    EXPECT_EQ(stops, 1u);
    EXPECT_EQ(manager()->getArmatureDatas().size(), 1u);
    EXPECT_TRUE(manager()->getAnimationDatas().empty());
    EXPECT_TRUE(manager()->getTextureDatas().empty());
}

TEST_F(ArmatureHostileFilesTest, DeclaredSizesTheBodyCannotHoldAreRefused) {
    LogCapture log;
    const std::string file = fixtureText("hero-1.1.lsb");
    const struct {
        const char* what;
        size_t at;
        uint32_t value;
    } cases[] = {
        {"a body of 4 GiB", 64, 0xFFFFFFFFu},
        {"a body one byte short", 64, headerField(file, 64) - 1},
        {"a node table past the body", 80, headerField(file, 64) + 16},
        {"a string table past the body", 84, headerField(file, 64) + 1},
        {"a compressed size past the file", 68, uint32_t(file.size())},
    };
    for (const auto& c : cases) {
        std::string damaged = file;
        setHeaderField(damaged, c.at, c.value);
        readBinary(damaged);
        EXPECT_TRUE(manager()->getArmatureDatas().empty()) << c.what;
    }
    EXPECT_TRUE(log.contains("is not binary studio data"));
}

TEST_F(ArmatureHostileFilesTest, AStreamThatInflatesPastItsBodyIsRefused) {
    // 48 MB of zeros in about 50 KB, declared as a body of 4 KB.
    const std::vector<unsigned char> zeros(48u << 20, 0);
    uLongf packedSize = compressBound(zeros.size());
    std::vector<unsigned char> packed(packedSize);
    ASSERT_EQ(compress2(packed.data(), &packedSize, zeros.data(), zeros.size(), 9), Z_OK);
    std::string file(BinaryDataDocument::kHeaderSize, '\0');
    setHeaderField(file, 64, 4096);
    setHeaderField(file, 68, uint32_t(packedSize));
    file.append(reinterpret_cast<const char*>(packed.data()), packedSize);
    LogCapture log;
    readBinary(file);
    EXPECT_TRUE(manager()->getArmatureDatas().empty());
}

TEST_F(ArmatureHostileFilesTest, DamagedFilesLoadedOnTheLoadingThreadStillComplete) {
    lark::test::TempDir dir("armature-hostile");
    const std::string whole = fixtureText("hero-1.1.lsb");
    const std::string json = fixtureText("hero-1.1.json");
    const std::string xml = fixtureText("hero-1.5.xml");
    std::string huge = whole;
    setHeaderField(huge, 64, 0xFFFFFFFFu);
    const std::pair<std::string, std::string> files[] = {
        {"half.lsb", whole.substr(0, whole.size() / 2)},
        {"huge.lsb", huge},
        {"half.json", json.substr(0, json.size() / 2)},
        {"half.xml", xml.substr(0, xml.size() / 2)},
        {"empty.json", ""},
        {"whole.lsb", whole},
    };
    LogCapture log;
    for (const auto& file : files) {
        dir.write(file.first, file.second);
        manager()->addArmatureFileInfoAsync(dir.path() + "/" + file.first, nullptr, nullptr);
    }
    lark::Scheduler* scheduler = lark::Director::getInstance()->getScheduler();
    for (int i = 0; i < 2000 && DataReaderHelper::getInstance()->outstandingCount() != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        scheduler->update(1.0f / 60.0f);
    }
    EXPECT_EQ(DataReaderHelper::getInstance()->outstandingCount(), 0u);
    EXPECT_NE(manager()->getArmatureData("hero"), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
