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

class UnloadableFilesTest : public ::testing::Test {
protected:
    void SetUp() override { UnloadableFiles::forgetReported(); }
    void TearDown() override {
        FileUtils::getInstance()->setPopupNotify(true);
        UnloadableFiles::forgetReported();
    }

    size_t linesNaming(const std::string& name) const {
        size_t count = 0;
        for (const std::string& line : _log.lines()) {
            count += line.find("\"" + name + "\"") != std::string::npos ? 1 : 0;
        }
        return count;
    }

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
    dir.write("empty.fnt", "");
    auto* files = static_cast<FileUtilsApple*>(FileUtils::getInstance());
    const std::string oldRoot = files->getResourceRootPath();
    files->setResourceRootPath(dir.path());
    UnloadableFiles::failedToLoad("BMFontConfiguration", "empty.fnt");
    UnloadableFiles::failedToLoad("BMFontConfiguration", "absent.fnt");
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
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(linesNaming("shared.ogg"), 1u);
}

}  // namespace
}  // namespace lark
