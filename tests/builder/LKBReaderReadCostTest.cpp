// What one read costs: a document named by many placeholders is read from
// its file once, each nested document's reader goes as soon as its nodes
// are made, and the bytes of the nested documents read are paid from the
// read's budget. A small document naming a heavy one (a large string
// table, thousands of sound keyframes) over and over peaks at a bounded
// multiple of one read of the heavy document; a light document used a few
// times reads as it always did. String references that stand for far more
// text than the documents hold fail the read before the copies pile up.
// Documents of little but callback and sound keyframes keep within the
// reader's figure for their bytes, and an image that never loads is tried
// once a read however many keyframes and nodes name it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "lark/base/AutoreleasePool.h"
#include "lark/base/PoolManager.h"
#include "lark/builder/LKBAnimationManager.h"
#include "lark/builder/LKBFile.h"
#include "lark/builder/LKBSequence.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "lark/scene/Sprite.h"
#include "tests/builder/BuilderTestSupport.h"
#include "tests/support/HeapInUse.h"
#include "tests/support/LogCapture.h"

namespace larkbuilder {
namespace test {
namespace {

using lark::Node;

// The platform's file utilities, counting the reads of each file and the
// look-ups of each name.
class CountingFileUtils : public lark::FileUtilsApple {
public:
    using FileUtilsApple::init;

    Status getContents(const std::string& filename, lark::ResizableBuffer* buffer) override {
        ++_reads[filename];
        return FileUtilsApple::getContents(filename, buffer);
    }
    std::string fullPathForFilename(const std::string& filename) override {
        ++_lookUps[filename];
        return FileUtilsApple::fullPathForFilename(filename);
    }
    // The reads of files whose path ends with `name`.
    int readsOf(const std::string& name) const { return countEndingWith(_reads, name); }
    // The look-ups of names that end with `name`.
    int lookUpsOf(const std::string& name) const { return countEndingWith(_lookUps, name); }
    void forget() {
        _reads.clear();
        _lookUps.clear();
    }

private:
    static int countEndingWith(const std::map<std::string, int>& counts, const std::string& name) {
        int count = 0;
        for (const auto& entry : counts) {
            const std::string& path = entry.first;
            if (path.size() >= name.size() &&
                path.compare(path.size() - name.size(), name.size(), name) == 0) {
                count += entry.second;
            }
        }
        return count;
    }

    std::map<std::string, int> _reads;
    std::map<std::string, int> _lookUps;
};

// Hears of every node a read announces (nested readers share the listener)
// and samples what is alive then: the heap above the start, and the nested
// readers, each of which holds the loader library.
class ReadSampler : public NodeLoaderListener {
public:
    void start(const lark::Ref* library) {
        _library = library;
        _readersBefore = static_cast<int>(library->getReferenceCount());
        _heapBefore = static_cast<int64_t>(lark::test::heapBytesInUse());
    }
    void nodeLoaded(Node* /*node*/, NodeLoader* /*loader*/) override { sample(); }
    void sample() {
        mostNestedReaders = std::max(mostNestedReaders, nestedReaders());
        peak = std::max(peak, static_cast<int64_t>(lark::test::heapBytesInUse()) - _heapBefore);
    }
    int nestedReaders() const { return static_cast<int>(_library->getReferenceCount()) - _readersBefore; }

    int mostNestedReaders = 0;
    int64_t peak = 0;

private:
    const lark::Ref* _library = nullptr;
    int _readersBefore = 0;
    int64_t _heapBefore = 0;
};

struct MeasuredRead {
    bool read = false;
    int nestedRoots = 0;
    int emptyPlaceholders = 0;
    int mostNestedReaders = 0;
    // Nested readers still alive once the read has returned.
    int nestedReadersAfter = 0;
    int64_t peak = 0;
    LKBReader::ReadCost cost;
};

class LKBReaderReadCostTest : public BuilderTest {
protected:
    void SetUp() override {
        BuilderTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        files = new CountingFileUtils();
        ASSERT_TRUE(files->init());
        files->setSearchPaths({lark::test::fixtureDirectory()});
        lark::FileUtils::setDelegate(files);
    }
    void TearDown() override {
        if (files != nullptr) {
            lark::FileUtils::setDelegate(nullptr);
            files = nullptr;
        }
        BuilderTest::TearDown();
    }

    // Reads a fixture with a reader of its own and samples it; what the
    // read made goes with the pool afterwards, after `inspect` has seen the
    // root.
    MeasuredRead measuredRead(const std::string& name, const std::function<void(Node*)>& inspect = nullptr) {
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        ReadSampler sampler;
        NodeLoaderLibrary* library = NodeLoaderLibrary::getInstance();
        auto* own = new LKBReader(library, nullptr, nullptr, &sampler);
        sampler.start(library);
        Node* root = own->readNodeGraphFromFile(name, nullptr, lark::Size(320.0f, 480.0f));
        sampler.sample();
        if (root != nullptr && inspect) {
            inspect(root);
        }
        MeasuredRead measured;
        measured.mostNestedReaders = sampler.mostNestedReaders;
        measured.nestedReadersAfter = sampler.nestedReaders();
        measured.peak = sampler.peak;
        measured.cost = own->getReadCost();
        measured.read = root != nullptr;
        if (root != nullptr) {
            for (Node* child : root->getChildren()) {
                const bool empty = dynamic_cast<LKBFile*>(child) != nullptr;
                measured.emptyPlaceholders += empty ? 1 : 0;
                measured.nestedRoots += empty ? 0 : 1;
            }
        }
        own->release();
        lark::PoolManager::getInstance()->getCurrentPool()->clear();
        return measured;
    }

    CountingFileUtils* files = nullptr;
};

int linesContaining(const lark::test::LogCapture& log, const std::string& fragment) {
    const auto lines = log.lines();
    return static_cast<int>(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(fragment) != std::string::npos;
    }));
}

TEST_F(LKBReaderReadCostTest, ManyPlaceholdersNamingAHeavyDocumentCostWhatTheBudgetPaysFor) {
    struct Case {
        const char* fan;
        const char* heavy;
        int placeholders;
    };
    const Case cases[] = {
        {"builder/heavy-strings-fan", "builder/heavy-strings", 1024},
        {"builder/heavy-sounds-fan", "builder/heavy-sounds", 256},
    };
    for (const Case& c : cases) {
        const std::string heavyFile = std::string(c.heavy) + ".lkbi";
        const auto heavySize = static_cast<int64_t>(lark::test::readFixture(heavyFile).size());
        ASSERT_GT(heavySize, 0) << c.heavy;
        const int paid = static_cast<int>(LKBReader::kMaxNestedBytes / heavySize);
        ASSERT_LT(paid, c.placeholders) << c.heavy;

        const MeasuredRead once = measuredRead(c.heavy);
        ASSERT_GT(once.peak, 0) << c.heavy;
        files->forget();
        lark::test::LogCapture log;
        const MeasuredRead fan = measuredRead(c.fan);

        EXPECT_EQ(files->readsOf(heavyFile), 1) << c.fan;
        EXPECT_EQ(fan.nestedRoots, paid) << c.fan;
        EXPECT_EQ(fan.emptyPlaceholders, c.placeholders - paid) << c.fan;
        EXPECT_EQ(fan.cost.nestedDocuments, paid) << c.fan;
        EXPECT_EQ(fan.cost.nestedBytes, paid * heavySize) << c.fan;
        EXPECT_EQ(linesContaining(log, "comes after"), 1) << c.fan;
        EXPECT_TRUE(log.contains("comes after one read's " + std::to_string(LKBReader::kMaxNestedBytes) +
                                 " bytes of nested documents"))
            << c.fan;
        // One document open inside the fan at a time, and none left over.
        EXPECT_LE(fan.mostNestedReaders, 1) << c.fan;
        EXPECT_EQ(fan.nestedReadersAfter, 0) << c.fan;
        // What each paid read keeps, and one read in progress besides.
        EXPECT_LE(fan.peak, (paid + 2) * once.peak)
            << c.fan << ": one read of the document peaks at " << once.peak;
    }
}

TEST_F(LKBReaderReadCostTest, ADocumentUsedAFewTimesReadsAsBefore) {
    const auto itemSize = static_cast<int64_t>(lark::test::readFixture("builder/parts/item.lkbi").size());
    lark::test::LogCapture log;
    Node* root = read("builder/reused");
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->getChildrenCount(), 4u);
    LKBAnimationManager* earlier = nullptr;
    for (Node* nested : root->getChildren()) {
        EXPECT_NE(dynamic_cast<lark::Sprite*>(nested), nullptr);
        EXPECT_TRUE(nested->isVisible());
        auto* manager = dynamic_cast<LKBAnimationManager*>(nested->getUserObject());
        ASSERT_NE(manager, nullptr);
        EXPECT_NE(manager, earlier);
        earlier = manager;
    }
    EXPECT_EQ(files->readsOf("builder/parts/item.lkbi"), 1);
    EXPECT_EQ(reader->getReadCost().nestedDocuments, 4);
    EXPECT_EQ(reader->getReadCost().nestedBytes, 4 * itemSize);
    EXPECT_FALSE(log.contains("comes after"));
    // The next read reads the file again, for itself.
    read("builder/reused");
    EXPECT_EQ(files->readsOf("builder/parts/item.lkbi"), 2);
}

TEST_F(LKBReaderReadCostTest, ReferencesStandingForFarMoreTextThanTheDocumentsHoldFailTheRead) {
    // 200 sound keyframes naming one 60,000-byte file name: 61 KB standing
    // for 12 MB of copied names, alone or named by 64 placeholders.
    struct Case {
        const char* name;
        const char* nested;
    };
    const Case cases[] = {{"builder/long-names", nullptr}, {"builder/long-names-fan", "builder/long-names"}};
    for (const Case& c : cases) {
        int64_t given = static_cast<int64_t>(lark::test::readFixture(std::string(c.name) + ".lkbi").size());
        if (c.nested != nullptr) {
            given += static_cast<int64_t>(lark::test::readFixture(std::string(c.nested) + ".lkbi").size());
        }
        lark::test::LogCapture log;
        const MeasuredRead measured = measuredRead(c.name);
        EXPECT_FALSE(measured.read) << c.name;
        EXPECT_EQ(linesContaining(log, "bytes of text; the read fails"), 1) << c.name;
        // The copies stop where the bound does.
        EXPECT_LE(measured.peak, LKBReader::kTextFloor + (LKBReader::kTextPerDocumentByte + 8) * given)
            << c.name;
    }
}

TEST_F(LKBReaderReadCostTest, ALongTextNamedOftenWithinTheBoundReads) {
    // 400 sound keyframes naming one 2,000-byte file name: 4 KB of document
    // standing for 800 KB of names.
    lark::test::LogCapture log;
    Node* root = read("builder/longish-names");
    ASSERT_NE(root, nullptr);
    auto* manager = dynamic_cast<LKBAnimationManager*>(root->getUserObject());
    ASSERT_NE(manager, nullptr);
    ASSERT_EQ(manager->getSequenceList().size(), 1u);
    LKBSequenceProperty* sounds = manager->getSequenceList().at(0)->getSoundChannel();
    ASSERT_NE(sounds, nullptr);
    ASSERT_EQ(sounds->getKeyframes().size(), 400u);
    for (LKBKeyframe* keyframe : sounds->getKeyframes()) {
        ASSERT_EQ(keyframe->getValue().asValueVector().at(0).asString(), std::string(2000, 's'));
    }
    EXPECT_FALSE(log.contains("the read fails"));
    EXPECT_GE(reader->getReadCost().textBytes, 400 * 2000);
}

TEST_F(LKBReaderReadCostTest, SequencesHeavyInCallbackKeyframesKeepWithinTheReadersFigure) {
    // Each three bytes a keyframe, or sequences of one callback and one
    // sound: what the read keeps of them against the figure for their
    // bytes. The floor is the node, the manager and the reader's own.
    struct Case {
        const char* name;
        bool scriptControlled;
        size_t keyframes;
    };
    const Case cases[] = {
        {"builder/heavy-callbacks", false, 300000}, {"builder/heavy-script-callbacks", true, 100000},
        {"builder/callback-sequences", false, 1},   {"builder/script-callback-sequences", true, 1},
        {"builder/heavy-sounds", false, 20000},
    };
    constexpr int64_t kFloor = 64 * 1024;
    for (const Case& c : cases) {
        const auto size = static_cast<int64_t>(lark::test::readFixture(std::string(c.name) + ".lkbi").size());
        size_t keyframes = 0;
        size_t keys = 0;
        const MeasuredRead measured = measuredRead(c.name, [&](Node* root) {
            auto* manager = dynamic_cast<LKBAnimationManager*>(root->getUserObject());
            ASSERT_NE(manager, nullptr);
            LKBSequence* first = manager->getSequenceList().at(0);
            LKBSequenceProperty* channel = first->getCallbackChannel() != nullptr
                                               ? first->getCallbackChannel()
                                               : first->getSoundChannel();
            ASSERT_NE(channel, nullptr);
            keyframes = channel->getKeyframeCount();
            keys = manager->getKeyframeCallbacks().size();
        });
        ASSERT_TRUE(measured.read) << c.name;
        EXPECT_EQ(keyframes, c.keyframes) << c.name;
        EXPECT_EQ(keys > 0, c.scriptControlled) << c.name;
        EXPECT_LE(measured.peak, kFloor + LKBReader::kKeptPerSequenceByte * size)
            << c.name << ": " << size << " bytes kept " << measured.peak;
    }
}

// Reads a fixture and plays its auto-play sequence for `frames` frames of
// `frameSeconds`: the most heap in use above the start meanwhile, and the
// root (with its pool) gone again afterwards. `check` sees the root after
// each frame.
int64_t peakWhilePlaying(const std::string& name, int frames, float frameSeconds,
                         const std::function<void(Node*, int)>& check = nullptr) {
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    const auto before = static_cast<int64_t>(lark::test::heapBytesInUse());
    auto* own = new LKBReader(NodeLoaderLibrary::getInstance());
    Node* root = own->readNodeGraphFromFile(name, nullptr, lark::Size(320.0f, 480.0f));
    own->release();
    int64_t peak = static_cast<int64_t>(lark::test::heapBytesInUse()) - before;
    if (root == nullptr) {
        ADD_FAILURE() << name << " did not read";
        return peak;
    }
    root->onEnter();
    for (int frame = 0; frame < frames; ++frame) {
        lark::Director::getInstance()->getActionManager()->update(frame == 0 ? 0.0f : frameSeconds);
        peak = std::max(peak, static_cast<int64_t>(lark::test::heapBytesInUse()) - before);
        if (check) {
            check(root, frame);
        }
    }
    root->onExit();
    root->cleanup();
    lark::PoolManager::getInstance()->getCurrentPool()->clear();
    return peak;
}

TEST_F(LKBReaderReadCostTest, PlayedKeyframesKeepWithinTheReadersFigure) {
    // 100,000 property keyframes of three or four bytes each, and 200,000
    // sound keyframes of about nine, auto-played and stepped through for a
    // while: what reading and playing keep together against the figure for
    // the document's bytes. The floor is the nodes, the manager and the
    // reader's own.
    struct Case {
        const char* name;
        int frames;
    };
    const Case cases[] = {
        {"builder/heavy-fades", 30},
        {"builder/heavy-unknown-easing", 30},
        {"builder/played-sounds", 30},
    };
    constexpr int64_t kFloor = 64 * 1024;
    // What a first read sets up once (loaders, caches) is not the document's.
    peakWhilePlaying("builder/heavy-fades", 1, 0.0f);
    for (const Case& c : cases) {
        const auto size = static_cast<int64_t>(lark::test::readFixture(std::string(c.name) + ".lkbi").size());
        const int64_t peak = peakWhilePlaying(c.name, c.frames, 0.2f);
        EXPECT_LE(peak, kFloor + LKBReader::kKeptPerSequenceByte * size)
            << c.name << ": " << size << " bytes kept " << peak;
    }
}

TEST_F(LKBReaderReadCostTest, HeavyTimelinesPlayAsTheirSteps) {
    // 100,000 opacity keyframes 255, 0, 255, 0 ... at 0, 0.5, 1, 0, 0.5, 1
    // ...: half a second down, half a second up, a step of no length (back
    // in time) down, then half a second up, which a frame past the end of
    // the second step reaches having jumped over the third.
    std::vector<int> opacities;
    peakWhilePlaying("builder/heavy-fades", 5, 0.3f,
                     [&](Node* root, int) { opacities.push_back(root->getChildByTag(2)->getOpacity()); });
    const std::vector<int> expected = {255, 102, 51, 204, 102};
    ASSERT_EQ(opacities.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(opacities[i], expected[i], 2) << "frame " << i;
    }
}

TEST_F(LKBReaderReadCostTest, APropertyThatCannotPlayIsNamedOnceARun) {
    // 100,000 keyframes of a property no action animates, and of an easing
    // nobody knows; 10,000 nodes with two keyframes each of the first.
    struct Case {
        const char* name;
        const char* line;
    };
    const Case cases[] = {
        {"builder/heavy-unanimated", "LKBReader: Failed to create animation for property: tint"},
        {"builder/heavy-unknown-easing", "LKBReader: Unknown easing type 20"},
        {"builder/stepped-unanimated", "LKBReader: Failed to create animation for property: tint"},
    };
    for (const Case& c : cases) {
        lark::test::LogCapture log;
        Node* root = read(c.name);
        ASSERT_NE(root, nullptr) << c.name;
        EXPECT_EQ(linesContaining(log, c.line), 1) << c.name;
        auto* manager = dynamic_cast<LKBAnimationManager*>(root->getUserObject());
        ASSERT_NE(manager, nullptr);
        manager->runAnimationsForSequenceIdTweenDuration(manager->getAutoPlaySequenceId(), 0.0f);
        EXPECT_EQ(linesContaining(log, c.line), 2) << c.name;
    }
}

TEST_F(LKBReaderReadCostTest, AnImageThatNeverLoadsIsTriedOnceARead) {
    // 4,000 keyframes name an image that is nowhere and one that is no
    // picture, in turns; particle systems take both as their texture; 8
    // nested documents name them again.
    lark::UnloadableFiles::forgetReported();
    for (int reads = 1; reads <= 2; ++reads) {
        lark::test::LogCapture log;
        Node* root = read("builder/missing-images");
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->getChildrenCount(), 13u);
        EXPECT_EQ(reader->getReadCost().nestedDocuments, 8);
        // Each read tries them afresh: they may have come meanwhile.
        EXPECT_EQ(files->lookUpsOf("builder/pictures/absent.png"), reads);
        EXPECT_EQ(files->readsOf("builder/pictures/garbage.png"), reads);
        // The missing file is named once a process, the undecodable one
        // each time it is tried.
        EXPECT_EQ(linesContaining(log, "cannot find \"builder/pictures/absent.png\""), reads == 1 ? 1 : 0);
        EXPECT_EQ(linesContaining(log, "Image: unknown image format"), 1);
    }
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
