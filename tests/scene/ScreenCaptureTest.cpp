// The screen capture on the headless GL context: the frame read at the end
// of the frame (top row first), one capture per frame, file names relative
// to the writable path or absolute, a second capture while one saves, a
// frame buffer that cannot be read; and sprites made from Base64 text.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>

#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/ScreenCapture.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFromBase64.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/Base64Text.h"
#include "tests/support/DirectorGLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// What one callback received.
struct Capture {
    bool succeeded = false;
    // Tells a callback with a null image from one with pixels; the size and the two colours mean
    // something only when this is true.
    bool hadImage = false;
    int width = 0;
    int height = 0;
    Color4B topLeft;
    Color4B bottomLeft;
    std::string path;
};

class ScreenCaptureTest : public test::DirectorGLTest {
protected:
    void SetUp() override {
        test::DirectorGLTest::SetUp();
        // A skip or fatal failure in the base set-up returns from that function only, so it has to
        // be checked here before GL or the writable path is touched.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        saved = FileUtils::getInstance()->getWritablePath();
        // The trailing slash matters, since file names are expected to resolve to the directory, a
        // slash and the name.
        FileUtils::getInstance()->setWritablePath(dir.path() + "/");
        paintScreen();
    }

    void TearDown() override {
        // Without a context SetUp() may have stopped before the old path was saved, and there
        // would be nothing to restore.
        if (context != nullptr) {
            FileUtils::getInstance()->setWritablePath(saved);
        }
        test::DirectorGLTest::TearDown();
    }

    // Red over the top half of the screen, blue below.
    static void paintScreen() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom, so a box starting at half the height covers the upper
        // half. glClear() respects the scissor box, which leaves the blue below intact.
        glScissor(0, test::kSurfaceSize / 2, test::kSurfaceSize, test::kSurfaceSize / 2);
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Left enabled, the scissor test would confine later clears and draws to the upper half.
        glDisable(GL_SCISSOR_TEST);
    }

    // A callback that records into `slot` and counts its calls.
    utils::CaptureCallback recordInto(std::optional<Capture>* slot, int* calls) {
        // Holds bare pointers to the test's locals. A capture into a file calls back later, so the
        // test must wait for the call before those locals go out of scope.
        return [slot, calls](bool succeeded, Image* image, const std::string& path) {
            ++*calls;
            Capture capture;
            capture.succeeded = succeeded;
            capture.path = path;
            if (image != nullptr) {
                capture.hadImage = true;
                capture.width = image->getWidth();
                capture.height = image->getHeight();
                const unsigned char* p = image->getData();
                capture.topLeft = Color4B(p[0], p[1], p[2], p[3]);
                // Steps over all rows but the last, at four bytes per pixel: for a 64 x 64 image
                // that is 63 * 64 * 4 = 16128 bytes. The cast makes the product size_t, so it
                // cannot overflow int.
                p += static_cast<size_t>(image->getHeight() - 1) * image->getWidth() * 4;
                capture.bottomLeft = Color4B(p[0], p[1], p[2], p[3]);
            }
            *slot = capture;
        };
    }

    // What the director does once a frame is drawn.
    void finishFrame() {
        // Sends the event without drawing a frame, so the painted red and blue are still there
        // when the capture reads them.
        Director::getInstance()->getEventDispatcher()->dispatchCustomEvent(Director::EVENT_AFTER_DRAW);
    }

    // Runs the scheduler until `done` holds (at most 10 s).
    template <typename Done>
    bool runUntil(Done done) {
        // A steady clock keeps the limit correct even if the system time is changed during the
        // wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done()) {
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            // The result of a file capture arrives through the scheduler, and no main loop runs
            // here, so it has to be driven by hand. A zero delta is enough for that.
            Director::getInstance()->getScheduler()->update(0.0f);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // Opened as binary so that no byte is translated. A file that cannot be opened gives an empty
    // string, which then fails the comparison of the first bytes.
    static std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    test::TempDir dir{"capture"};
    std::string saved;
};

TEST_F(ScreenCaptureTest, WithoutAFileNameTheCallbackGetsTheFrameTopRowFirst) {
    std::optional<Capture> capture;
    int calls = 0;
    // With an empty file name nothing is saved; the callback receives the pixels instead.
    utils::captureScreen(recordInto(&capture, &calls), "");
    EXPECT_EQ(calls, 0);  // waits for the frame's end
    finishFrame();
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(capture->succeeded);
    ASSERT_TRUE(capture->hadImage);
    EXPECT_EQ(capture->width, test::kSurfaceSize);
    EXPECT_EQ(capture->height, test::kSurfaceSize);
    // GL delivers the bottom row first, so red at the start of the data proves that the rows were
    // flipped.
    EXPECT_EQ(capture->topLeft, Color4B(255, 0, 0, 255));
    EXPECT_EQ(capture->bottomLeft, Color4B(0, 0, 255, 255));
    EXPECT_TRUE(capture->path.empty());
}

TEST_F(ScreenCaptureTest, TwoCapturesInOneFrameGiveOne) {
    std::optional<Capture> first;
    std::optional<Capture> second;
    int firstCalls = 0;
    int secondCalls = 0;
    utils::captureScreen(recordInto(&first, &firstCalls), "");
    utils::captureScreen(recordInto(&second, &secondCalls), "");
    finishFrame();
    // The second frame shows two things: the first request does not fire again, and the second was
    // dropped rather than put off.
    finishFrame();
    EXPECT_EQ(firstCalls, 1);
    EXPECT_EQ(secondCalls, 0);
    // The next frame can be captured again.
    utils::captureScreen(recordInto(&second, &secondCalls), "");
    finishFrame();
    EXPECT_EQ(secondCalls, 1);
}

TEST_F(ScreenCaptureTest, FileNamesAreRelativeToTheWritablePathUnlessAbsolute) {
    const std::string absolute = dir.path() + "/elsewhere.jpg";
    const struct {
        std::string name;
        std::string expectedPath;
        // First bytes of the file, which show that the extension chose the format: a PNG begins
        // with 0x89 and "PNG", a JPEG with FF D8 FF. The escape \x89 ends before the P, as P is
        // not a hex digit.
        std::string magic;
    } cases[] = {
        {"shot.png", dir.path() + "/shot.png", "\x89PNG"},
        {absolute, absolute, "\xFF\xD8\xFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<Capture> capture;
        int calls = 0;
        // Created anew for each case, so the log line of one capture cannot satisfy the check of
        // the next.
        test::LogCapture log;
        utils::captureScreen(recordInto(&capture, &calls), c.name);
        finishFrame();
        ASSERT_TRUE(runUntil([&calls] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(capture->succeeded);
        // A capture into a file reports the full path and passes no image.
        EXPECT_FALSE(capture->hadImage);
        EXPECT_EQ(capture->path, c.expectedPath);
        EXPECT_TRUE(log.contains("onCaptureScreen:" + c.expectedPath));
        EXPECT_EQ(read(c.expectedPath).substr(0, c.magic.size()), c.magic);
    }
    // The saved PNG: the frame, top row first, without alpha.
    Image saved;
    ASSERT_TRUE(saved.initWithImageFile(dir.path() + "/shot.png"));
    ASSERT_EQ(saved.getWidth(), test::kSurfaceSize);
    EXPECT_FALSE(saved.hasAlpha());
    // Without alpha a pixel takes three bytes, so index 0 is the red and index 2 the blue of the
    // top-left pixel: 255 and 0, the red of the upper half.
    EXPECT_EQ(saved.getData()[0], 255u);
    EXPECT_EQ(saved.getData()[2], 0u);
}

TEST_F(ScreenCaptureTest, ACaptureWhileOneIsSavingFails) {
    std::optional<Capture> first;
    std::optional<Capture> second;
    int firstCalls = 0;
    int secondCalls = 0;
    // Called directly, this reads the frame at once instead of waiting for the end-of-frame event,
    // so the second call meets a save still in progress.
    utils::onCaptureScreen(recordInto(&first, &firstCalls), "first.png");
    utils::onCaptureScreen(recordInto(&second, &secondCalls), "second.png");
    // The refusal arrives within the call itself, before the scheduler has run.
    ASSERT_EQ(secondCalls, 1);
    EXPECT_FALSE(second->succeeded);
    EXPECT_FALSE(second->hadImage);
    // A refused capture returns the name as it was given, not resolved against the writable path.
    EXPECT_EQ(second->path, "second.png");
    // Waiting is needed for more than the check: the pending callback writes into locals of this
    // test.
    ASSERT_TRUE(runUntil([&firstCalls] { return firstCalls > 0; }));
    EXPECT_TRUE(first->succeeded);
}

TEST_F(ScreenCaptureTest, AFailedSaveIsReported) {
    std::optional<Capture> capture;
    int calls = 0;
    // The directory is never created, so reading the frame works and writing the file fails. That
    // failure takes the same delayed route as a success.
    utils::onCaptureScreen(recordInto(&capture, &calls), dir.path() + "/missing/shot.png");
    ASSERT_TRUE(runUntil([&calls] { return calls > 0; }));
    EXPECT_FALSE(capture->succeeded);
    EXPECT_EQ(capture->path, dir.path() + "/missing/shot.png");
}

TEST_F(ScreenCaptureTest, AFrameBufferThatCannotBeReadReportsFailure) {
    // A frame buffer without attachments is incomplete.
    GLuint incomplete = 0;
    glGenFramebuffers(1, &incomplete);
    // The capture reads whichever frame buffer is bound, so binding the incomplete one makes the
    // read fail.
    glBindFramebuffer(GL_FRAMEBUFFER, incomplete);
    std::optional<Capture> capture;
    int calls = 0;
    {
        test::LogCapture log;
        utils::onCaptureScreen(recordInto(&capture, &calls), "never.png");
        EXPECT_TRUE(log.contains("captureScreen"));
    }
    // The default frame buffer must be back before the second capture below, which is expected to
    // succeed.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &incomplete);
    ASSERT_EQ(calls, 1);
    EXPECT_FALSE(capture->succeeded);
    EXPECT_FALSE(capture->hadImage);
    // The read fails before a file comes into play, so the path is empty, unlike after a refused
    // or failed save.
    EXPECT_TRUE(capture->path.empty());
    EXPECT_FALSE(FileUtils::getInstance()->isFileExist(dir.path() + "/never.png"));

    // The failure ended that capture: the next one works.
    utils::onCaptureScreen(recordInto(&capture, &calls), "");
    // The counter carries on from the failed capture, so 2 means one more call, made at once
    // because no file is saved.
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(capture->succeeded);
}

using SpriteFromBase64Test = ScreenCaptureTest;

// Base64 text of a 2 x 2 PNG: red, green on top; blue, white below.
std::string pngText(const std::string& directory) {
    const unsigned char pixels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    Image image;
    // EXPECT rather than ASSERT, because the ASSERT macros return without a value and do not
    // compile in a function that returns a string.
    EXPECT_TRUE(image.initWithRawData(pixels, sizeof(pixels), 2, 2, 8));
    const std::string path = directory + "/checker.png";
    EXPECT_TRUE(image.saveToFile(path, false));
    std::ifstream in(path, std::ios::binary);
    return test::base64Encode(
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

TEST_F(SpriteFromBase64Test, DecodesOncePerKey) {
    const std::string text = pngText(dir.path());
    TextureCache* cache = Director::getInstance()->getTextureCache();
    Sprite* first = utils::createSpriteFromBase64Cached(text.c_str(), "checker-key");
    ASSERT_NE(first, nullptr);
    Texture2D* cached = cache->getTextureForKey("checker-key");
    // The sprite shares the very texture stored under the key, not a copy of it.
    ASSERT_EQ(first->getTexture(), cached);
    EXPECT_EQ(cached->getPixelsWide(), 2);
    // The key alone finds the texture: the text is not decoded again (this
    // one would not decode at all).
    Sprite* second = utils::createSpriteFromBase64Cached("not an image", "checker-key");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->getTexture(), cached);

    test::LogCapture log;
    EXPECT_EQ(utils::createSpriteFromBase64Cached("not an image", "other-key"), nullptr);
    // A failed decode leaves no entry behind, so the key stays free for a later attempt with valid
    // text.
    EXPECT_EQ(cache->getTextureForKey("other-key"), nullptr);
    EXPECT_EQ(utils::createSpriteFromBase64("not an image"), nullptr);
    // Null text is accepted and gives null, just like text that does not decode.
    EXPECT_EQ(utils::createSpriteFromBase64(nullptr), nullptr);
    EXPECT_TRUE(log.contains("createSpriteFromBase64"));
}

TEST_F(SpriteFromBase64Test, UncachedSpriteHoldsItsTextureAlone) {
    const std::string text = pngText(dir.path());
    Sprite* sprite = utils::createSpriteFromBase64(text.c_str());
    ASSERT_NE(sprite, nullptr);
    Texture2D* texture = sprite->getTexture();
    ASSERT_NE(texture, nullptr);
    // One reference means that the sprite is the sole owner: neither the texture cache nor the
    // pool holds on, so the texture goes with the sprite.
    EXPECT_EQ(texture->getReferenceCount(), 1u);
    EXPECT_EQ(texture->getPixelsWide(), 2);
    // The top-left texel is red.
    const test::PixelRect texels = test::PixelRect::readTexture(texture->getName(), 2, 2);
    EXPECT_TRUE(test::isColor(texels, 0, 0, Color4B(255, 0, 0, 255)));
}

}  // namespace
}  // namespace lark
