// A loader that gives up on a file names it once, however often it is asked.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "lark/platform/FileUtils.h"
#include "lark/platform/UnloadableFiles.h"
#include "lark/platform/ios/FileUtilsApple.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// Drives UnloadableFiles through its reporting calls and checks the captured log, mostly by
// counting the lines that carry a quoted name. The names already told of outlive a single test, so
// the fixture forgets them before and after each one, and the tests that reuse the fixture for
// several cases reset whatever state their counts depend on. The cases cover repeated, quiet and
// concurrent reports, the choice between missing and unreadable, the escaping of names, and the
// bound on how many are remembered.
class UnloadableFilesTest : public ::testing::Test {
protected:
    void SetUp() override { UnloadableFiles::forgetReported(); }
    void TearDown() override {
        // The flag sits on the shared FileUtils instance, so a test that turned it off would
        // otherwise silence the tests that run after it.
        FileUtils::getInstance()->setPopupNotify(true);
        UnloadableFiles::forgetReported();
    }

    // Counts lines, not occurrences. The quotes are part of the search, so "b.ogg" does not match
    // a line that names "a/b.ogg".
    size_t linesNaming(const std::string& name) const {
        size_t count = 0;
        for (const std::string& line : _log.lines()) {
            count += line.find("\"" + name + "\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }

    // GoogleTest builds a new fixture for each test, so each starts with its own capture.
    test::LogCapture _log;
};

TEST_F(UnloadableFilesTest, EachNameIsToldOfOnceWhateverTheLoader) {
    struct Case {
        const char* loader;
        const char* name;
        UnloadableFiles::Problem problem;
        const char* line;
    };
    const std::vector<Case> cases = {
        {"TextureCache", "missing.png", UnloadableFiles::Problem::NotFound,
         "TextureCache: cannot find \"missing.png\""},
        {"Label", "broken.ttf", UnloadableFiles::Problem::Unreadable, "Label: cannot read \"broken.ttf\""},
        {"AudioEngine", "a/b.ogg", UnloadableFiles::Problem::NotFound,
         "AudioEngine: cannot find \"a/b.ogg\""},
    };
    for (const Case& c : cases) {
        for (int frame = 0; frame < 60; ++frame) {
            UnloadableFiles::report(c.loader, c.name, c.problem);
        }
        // Another loader asking for the same name adds nothing.
        UnloadableFiles::notFound("SpriteFrameCache", c.name);
        EXPECT_TRUE(_log.contains(c.line)) << c.line;
        EXPECT_EQ(linesNaming(c.name), 1u) << c.name;
    }
}

TEST_F(UnloadableFilesTest, ProbesWithTheNotifyFlagOffLogNothing) {
    FileUtils::getInstance()->setPopupNotify(false);
    UnloadableFiles::notFound("ParticleSystem", "optional.png");
    EXPECT_EQ(linesNaming("optional.png"), 0u);
    // Not remembered while quiet: a real load later still says so.
    FileUtils::getInstance()->setPopupNotify(true);
    UnloadableFiles::notFound("TextureCache", "optional.png");
    EXPECT_EQ(linesNaming("optional.png"), 1u);
}

TEST_F(UnloadableFilesTest, FailedToLoadTellsMissingFromUnreadable) {
    test::TempDir dir("unloadable");
    // The empty file exists but has no bytes, which must read as "cannot read"; absent.fnt is
    // never written, so it must come out as "cannot find".
    dir.write("empty.fnt", "");
    auto* files = static_cast<FileUtilsApple*>(FileUtils::getInstance());
    const std::string oldRoot = files->getResourceRootPath();
    files->setResourceRootPath(dir.path());
    UnloadableFiles::failedToLoad("BMFontConfiguration", "empty.fnt");
    UnloadableFiles::failedToLoad("BMFontConfiguration", "absent.fnt");
    // TearDown does not restore the root, so it is put back here, before the temporary folder goes
    // away.
    files->setResourceRootPath(oldRoot);
    EXPECT_TRUE(_log.contains("BMFontConfiguration: cannot read \"empty.fnt\""));
    EXPECT_TRUE(_log.contains("BMFontConfiguration: cannot find \"absent.fnt\""));
}

TEST_F(UnloadableFilesTest, ThreadsAskingForOneNameLogItOnce) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 200; ++i) UnloadableFiles::notFound("AudioEngine", "shared.ogg");
        });
    }
    // Joining first means all 800 calls (4 threads of 200) have finished before the lines are
    // counted.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(linesNaming("shared.ogg"), 1u);
}

TEST_F(UnloadableFilesTest, ANameIsPrintedOnOneLineWithItsControlCharactersEscaped) {
    struct Case {
        std::string name;
        const char* printed;
    };
    // The length 8 keeps the bytes after the NUL, which a plain literal would lose. The csi
    // literal is split because a hex escape takes every hex digit that follows, so the "2" would
    // join \x9b.
    const std::vector<Case> cases = {
        {"a.png\npelu: 3 frames drawn\n\x1b[2J", R"(a.png\npelu: 3 frames drawn\n\x1b[2J)"},
        {"tab\there\r.png", R"(tab\there\r.png)"},
        {std::string("nul\0.png", 8), R"(nul\x00.png)"},
        {"del\x7f.png", R"(del\x7f.png)"},
        // U+009B is a terminal's one-byte CSI; 0xff is no UTF-8.
        {"csi\xc2\x9b"
         "2J.png",
         R"(csi\u009b2J.png)"},
        {"bad\xff\xc3.png", R"(bad\xff\xc3.png)"},
        {"back\\slash.png", R"(back\\slash.png)"},
        {"héros/勇者.png", "héros/勇者.png"},
    };
    for (const Case& c : cases) {
        _log.clear();
        UnloadableFiles::notFound("TextureCache", c.name);
        const std::vector<std::string> lines = _log.lines();
        // An unescaped newline could split the report into several lines; stopping here also keeps
        // lines[0] valid.
        ASSERT_EQ(lines.size(), 1u) << c.printed;
        EXPECT_EQ(lines[0], std::string("TextureCache: cannot find \"") + c.printed + "\"\n");
    }
}

TEST_F(UnloadableFilesTest, PastTheBoundOfNamesOneLineSaysFurtherNamesAreNotListed) {
    // Many small names reach the count; a few heavy ones the bytes.
    const struct {
        const char* what;
        size_t nameBytes;
        // How many names fit before the bound is met. 4096 names of 12 bytes come to only 49152
        // bytes, so the count stops them; at 32768 bytes each, 32 names already make 1048576.
        size_t fitting;
    } cases[] = {
        {"many small names", 12, FileUtils::kMaxNoticedNames},
        {"heavy names under the count", size_t(32) << 10,
         FileUtils::kMaxNoticedNameBytes / (size_t(32) << 10)},
    };
    FileUtils* files = FileUtils::getInstance();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases run inside one test, so SetUp clears the names for the first one only.
        UnloadableFiles::forgetReported();
        _log.clear();
        // The leading index keeps names distinct and the padding fixes their length: 0 gives
        // "0.png" and seven x's. The largest index, 6095, needs 8 bytes, so the subtraction cannot
        // wrap below zero.
        auto nameOf = [&](size_t i) {
            std::string name = std::to_string(i) + ".png";
            return name + std::string(c.nameBytes - name.size(), 'x');
        };
        for (size_t i = 0; i < c.fitting; ++i) UnloadableFiles::notFound("TextureCache", nameOf(i));
        EXPECT_EQ(_log.count(), c.fitting);
        const auto full = files->noticedNamesSize();
        EXPECT_EQ(full.first, c.fitting);
        EXPECT_LE(full.second, FileUtils::kMaxNoticedNameBytes);

        for (size_t i = c.fitting; i < c.fitting + 2000; ++i)
            UnloadableFiles::notFound("TextureCache", nameOf(i));
        // Names within the bound are still told of once only.
        UnloadableFiles::notFound("AudioEngine", nameOf(0));
        const std::vector<std::string> lines = _log.lines();
        // The 2000 extra names add one line between them, and the repeat of name 0 adds none.
        ASSERT_EQ(lines.size(), c.fitting + 1);
        EXPECT_EQ(lines.back(),
                  "UnloadableFiles: the list of names told of is full (4096 names or 1048576 bytes); further "
                  "files that cannot be loaded are not named\n");
        // Names past the bound are not stored, so neither the count nor the bytes grow.
        EXPECT_EQ(files->noticedNamesSize(), full);
    }
}

}  // namespace
}  // namespace lark
