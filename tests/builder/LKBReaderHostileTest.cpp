// Hostile documents fail the whole read with null and leave nothing
// half-built behind: truncation at every length, over-wide integers, string
// references outside the table, unknown property kinds, classes without a
// loader and trees nested 100,000 deep.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "tests/builder/BuilderTestSupport.h"
#include "tests/support/LogCapture.h"

namespace larkbuilder {
namespace test {
namespace {

// Feeds damaged or extreme documents to the reader and checks that a read gives either a complete
// tree or null. Most are laid out by hand, number by number, from a shared valid header; others
// are fixtures cut short or filled with far-off keyframe times. The first test proves that the
// hand layout reads, so the cases built on it fail for the defect they carry. After a failure the
// tests look at the log, at the reader's list of animated nodes and at the manager it leaves
// behind.
class LKBReaderHostileTest : public BuilderTest {
protected:
    // Uses the fixture's one reader for each call and passes no owner. The size is the same in
    // every read, so the bytes are what differs.
    lark::Node* readBytes(const std::shared_ptr<lark::Data>& data) {
        return reader->readNodeGraphFromBytes(data, nullptr, lark::Size(320, 480));
    }

    // A header with these strings and no sequences.
    static HandBytes header(std::initializer_list<const char*> strings) {
        HandBytes bytes;
        // The string count is taken from the list itself, so the table is sound. Nodes refer to
        // strings by their position: with "LKNode" and "tag", 0 is the class and 1 the property
        // name.
        bytes.magic().unsignedInt(5).raw({0}).unsignedInt(uint32_t(strings.size()));
        for (const char* text : strings) bytes.text(text);
        bytes.unsignedInt(0).signedInt(-1);
        return bytes;
    }
};

TEST_F(LKBReaderHostileTest, AHandLaidDocumentReads) {
    // One "LKNode" with the tag 9: class, target NONE, no animation, one
    // regular property (INTEGER "tag", platform 0, 9), no children.
    HandBytes bytes = header({"LKNode", "tag"});
    // A node without properties and children is six numbers: class, target, animation, two
    // property counts and the child count. The other tests rely on this order.
    bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0);
    bytes.unsignedInt(1).unsignedInt(0).unsignedInt(6).unsignedInt(1).raw({0}).signedInt(9);
    bytes.unsignedInt(0);
    lark::Node* root = readBytes(bytes.data());
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTag(), 9);
}

TEST_F(LKBReaderHostileTest, EveryTruncationFails) {
    for (const char* name : {"builder/properties.lkbi", "builder/sequences.lkbi", "builder/script.lkbi"}) {
        const std::vector<unsigned char> whole = lark::test::readFixture(name);
        ASSERT_FALSE(whole.empty());
        // Reading the whole file first shows that it is valid, so each failure below comes from
        // the cut and not from the fixture.
        ASSERT_NE(readBytes(dataOf(whole, whole.size())), nullptr) << name;
        // Every length from none to one byte short of the whole is tried.
        for (size_t length = 0; length < whole.size(); ++length) {
            // A new reader for each length keeps state left by one failed read from influencing
            // the next.
            LKBReader* fresh = new LKBReader(NodeLoaderLibrary::getInstance());
            EXPECT_EQ(fresh->readNodeGraphFromBytes(dataOf(whole, length), nullptr, lark::Size(320, 480)),
                      nullptr)
                << name << " cut at " << length;
            fresh->release();
        }
        // Each fixture leaves the remains of many failed reads in the pool; emptying it here stops
        // them from piling up across files.
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
    }
}

TEST_F(LKBReaderHostileTest, RecordsThatCannotBeReadFailTheWholeRead) {
    struct Case {
        const char* what;
        HandBytes bytes;
        // Null where no particular message is expected; the read must still return null.
        const char* logged;
    };
    std::vector<Case> cases;
    {
        HandBytes bytes;
        bytes.magic().raw({0, 0, 0, 0, 0, 0, 0, 0});  // a version of 64 zero bits
        cases.push_back({"64 zero bits", bytes, nullptr});
    }
    {
        HandBytes bytes = header({"LKNode"});
        // The table holds one string, so 0 is the one valid class reference here.
        bytes.unsignedInt(4000000000u);
        cases.push_back({"class reference outside the table", bytes, "outside the table"});
    }
    {
        HandBytes bytes = header({"LKNode", "tag"});
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0);
        // The same layout as the readable document with the kind 6 replaced by 28, so the kind
        // alone is at fault.
        bytes.unsignedInt(1).unsignedInt(0).unsignedInt(28).unsignedInt(1).raw({0}).signedInt(9);
        bytes.unsignedInt(0);
        cases.push_back({"property kind 28", bytes, "Unexpected property type: '28'!"});
    }
    {
        HandBytes bytes = header({"LKNothing"});
        // Complete as a record, and its class reference is inside the table; it fails because no
        // loader is registered for that name.
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0);
        cases.push_back({"class without a loader", bytes, "no corresponding node loader for LKNothing"});
    }
    {
        // A good parent whose second child has no loader.
        HandBytes bytes = header({"LKNode", "LKNothing"});
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(2);
        // The first child is valid and is read before the bad one, so the failure comes when part
        // of the tree already exists and has to be dropped.
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0);
        bytes.unsignedInt(1).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0);
        cases.push_back({"child without a loader", bytes, "no corresponding node loader"});
    }
    {
        HandBytes bytes = header({"LKNode"});
        // Claims 4,294,967,280 children with no bytes after the count, so the read must end when
        // the data does.
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(
            0xFFFFFFF0u);
        cases.push_back({"a child count beyond the data", bytes, nullptr});
    }
    {
        HandBytes bytes;
        bytes.raw({'i', 'b', 'c', 'd'});
        cases.push_back({"wrong magic", bytes, nullptr});
    }
    {
        // A class name a document chose prints escaped: it forges no line.
        HandBytes bytes = header({"LK\npelu: 3 frames drawn\x1b[2J"});
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0);
        cases.push_back({"class name with control characters", bytes,
                         R"(no corresponding node loader for LK\npelu: 3 frames drawn\x1b[2J)"});
    }
    for (Case& c : cases) {
        // A capture for each case, so a message from an earlier one cannot satisfy the check.
        lark::test::LogCapture log;
        EXPECT_EQ(readBytes(c.bytes.data()), nullptr) << c.what;
        if (c.logged != nullptr) {
            EXPECT_TRUE(log.contains(c.logged)) << c.what;
        }
        // The cases share one reader, so a failed read must also leave its list of animated nodes
        // empty for the next.
        EXPECT_EQ(reader->getNodesWithAnimationManagers().size(), 0u) << c.what;
        EXPECT_FALSE(log.holdsRawControlCharacter()) << c.what << ": " << log.last();
    }
}

TEST_F(LKBReaderHostileTest, ATree100000DeepIsRefused) {
    HandBytes bytes = header({"LKNode"});
    // Each node announces exactly one child and the last one none, so the document is well formed
    // and its depth is the one reason to refuse it.
    for (int i = 0; i < 100000; ++i) {
        bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(1);
    }
    bytes.unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0).unsignedInt(0);
    lark::test::LogCapture log;
    EXPECT_EQ(readBytes(bytes.data()), nullptr);
    EXPECT_TRUE(log.contains("nest deeper than"));
}

TEST_F(LKBReaderHostileTest, AManagerOutlivingItsFailedReadRunsNothing) {
    const std::vector<unsigned char> whole = lark::test::readFixture("builder/sequences.lkbi");
    // One missing byte lets the read get nearly to the end before it fails, when sequences and
    // nodes have been made.
    EXPECT_EQ(readBytes(dataOf(whole, whole.size() - 1)), nullptr);
    // Destroys the nodes that were waiting in the pool, so the manager is left without the root it
    // was read with.
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    LKBAnimationManager* manager = reader->getAnimationManager();
    EXPECT_EQ(manager->getRootNode(), nullptr);
    // The sequence is asked for by name although its nodes are gone; the missing root has to stop
    // the run before any node is touched.
    manager->runAnimationsForSequenceNamed("turn");
    EXPECT_EQ(manager->getRunningSequenceName(), nullptr);
}

TEST_F(LKBReaderHostileTest, KeyframesAtTimesNoFloatSumsLeaveEveryNodeAtANumber) {
    // Steps from and to plus or minus infinity, and steps between 3e38 and
    // -3e38 whose length no float holds, in a sequence that lasts for ever:
    // every sprite stays at a position that is a number, the far callbacks
    // and sounds wait, and the sequence never ends.
    lark::Node* root = reader->readNodeGraphFromFile("builder/far-times", nullptr, lark::Size(320, 480));
    ASSERT_NE(root, nullptr);
    root->onEnter();
    auto* actions = lark::Director::getInstance()->getActionManager();
    for (int frame = 0; frame < 20; ++frame) {
        // The first update has no length; the 19 after it bring the time to 4.75 s.
        actions->update(frame == 0 ? 0.0f : 0.25f);
        for (int tag = 2; tag <= 5; ++tag) {
            const lark::Node* sprite = root->getChildByTag(tag);
            ASSERT_NE(sprite, nullptr);
            // isfinite() is false for infinities and for NaN alike, so a product such as infinity
            // times 0 would be caught too.
            EXPECT_TRUE(std::isfinite(sprite->getPositionX()) && std::isfinite(sprite->getPositionY()))
                << "tag " << tag << " frame " << frame << ": " << sprite->getPositionX() << ", "
                << sprite->getPositionY();
        }
    }
    // The name must not be null before it is compared as text; the assertion stops the test with a
    // clear failure.
    ASSERT_NE(reader->getAnimationManager()->getRunningSequenceName(), nullptr);
    EXPECT_STREQ(reader->getAnimationManager()->getRunningSequenceName(), "far");
    root->onExit();
    // The sequence does not end by itself, so its actions on the root are stopped by hand after
    // the exit.
    root->stopAllActions();
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
