// Render textures on the headless GL context: a sprite drawn into one and
// read back (as the texture, as an image and through the node's own
// sprite), the order of a clear's steps, refused pairs and sizes, the
// texture sizes with and without non-power-of-two support, and saving by
// name into the writable directory.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "lark/base/Scheduler.h"
#include "lark/platform/FileUtils.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/renderer/GroupCommand.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scene/Sprite.h"
#include "tests/scene/SpriteTestSupport.h"
#include "tests/support/HeadlessDirector.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::isColor;
using test::kBackground;
using test::kBlue;
using test::kGreen;
using test::kRed;
using test::kWhite;
using test::packedColor;
using test::PixelRect;

// Sprites drawn through the director's renderer, which owns the render
// groups, with a 2D projection over the 64 x 64 surface.
class RenderTextureTest : public test::SpriteGLTest {
protected:
    void SetUp() override {
        test::SpriteGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        director = test::startHeadlessDirector(Size(test::kSurfaceSize, test::kSurfaceSize));
        test::useDriverCapabilities();
        director->setProjection(Director::Projection::_2D);
        Camera::setDefaultViewport(0, 0, test::kSurfaceSize, test::kSurfaceSize);
        glViewport(0, 0, test::kSurfaceSize, test::kSurfaceSize);
        director->getRenderer()->setClearColor(Color4F(packedColor(kBackground)));
        director->getRenderer()->clear();
    }

    void TearDown() override {
        test::SpriteGLTest::TearDown();
        if (context != nullptr) {
            test::shutDownDirector();
        }
    }

    Renderer* directorRenderer() const { return director->getRenderer(); }

    // The checker filling a 32 x 32 area from (0, 0): red, green on top;
    // blue, white below.
    Sprite* checkerSprite() {
        Sprite* sprite = Sprite::createWithTexture(makeChecker());
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setScale(16);
        return sprite;
    }

    // The checker drawn into a fresh 32 x 32 render texture, rendered.
    RenderTexture* renderChecker() {
        RenderTexture* target = RenderTexture::create(32, 32);
        EXPECT_NE(target, nullptr);
        if (target == nullptr) {
            return nullptr;
        }
        target->beginWithClear(0, 0, 0, 0);
        checkerSprite()->visit(directorRenderer(), Mat4::IDENTITY, 0);
        target->end();
        directorRenderer()->render();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return target;
    }

    // The first command of the root queue's 2D group must be a render
    // texture's group; its queue.
    const RenderQueue& groupQueue() const {
        const auto& root = directorRenderer()->getRenderQueue(0).getSubQueue(RenderQueue::GLOBALZ_ZERO);
        EXPECT_FALSE(root.empty());
        EXPECT_EQ(root.front()->getType(), RenderCommand::Type::GROUP);
        const auto* group = static_cast<const GroupCommand*>(root.front());
        return directorRenderer()->getRenderQueue(group->getRenderQueueID());
    }

    Director* director = nullptr;
};

TEST_F(RenderTextureTest, SpriteDrawnIntoItReadsBackAsTextureImageAndThroughItsSprite) {
    RenderTexture* target = renderChecker();
    ASSERT_NE(target, nullptr);

    // The texture, rows bottom-up as GL holds them.
    const PixelRect texels = PixelRect::readTexture(target->getSprite()->getTexture()->getName(), 32, 32);
    EXPECT_TRUE(isColor(texels, 4, 4, packedColor(kBlue)));
    EXPECT_TRUE(isColor(texels, 28, 4, packedColor(kWhite)));
    EXPECT_TRUE(isColor(texels, 4, 28, packedColor(kRed)));
    EXPECT_TRUE(isColor(texels, 28, 28, packedColor(kGreen)));
    // Nothing reached the screen.
    EXPECT_TRUE(isColor(8, 8, packedColor(kBackground)));

    // The image, first row at the top.
    Image* image = target->newImage(true);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getWidth(), 32);
    ASSERT_EQ(image->getHeight(), 32);
    auto pixel = [image](int x, int y) {
        const unsigned char* p = image->getData() + (y * 32 + x) * 4;
        return Color4B(p[0], p[1], p[2], p[3]);
    };
    EXPECT_EQ(pixel(4, 4), packedColor(kRed));
    EXPECT_EQ(pixel(28, 4), packedColor(kGreen));
    EXPECT_EQ(pixel(4, 28), packedColor(kBlue));
    EXPECT_EQ(pixel(28, 28), packedColor(kWhite));
    image->release();
    Image* unflipped = target->newImage(false);
    ASSERT_NE(unflipped, nullptr);
    EXPECT_EQ(unflipped->getData()[0], 0u);    // blue: no red
    EXPECT_EQ(unflipped->getData()[2], 255u);  // blue
    unflipped->release();

    // The node's sprite shows it upright on the screen.
    target->setPosition(Vec2(32, 32));
    target->visit(directorRenderer(), Mat4::IDENTITY, 0);
    directorRenderer()->render();
    EXPECT_TRUE(isColor(20, 44, packedColor(kRed)));
    EXPECT_TRUE(isColor(44, 44, packedColor(kGreen)));
    EXPECT_TRUE(isColor(20, 20, packedColor(kBlue)));
    EXPECT_TRUE(isColor(44, 20, packedColor(kWhite)));
    EXPECT_TRUE(isColor(8, 8, packedColor(kBackground)));
}

TEST_F(RenderTextureTest, ClearRunsBeginThenClearThenEnd) {
    RenderTexture* target = RenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    target->clear(0, 1, 0, 1);
    EXPECT_FALSE(target->isDrawing());

    const RenderQueue& queue = groupQueue();
    const auto& steps = queue.getSubQueue(RenderQueue::GLOBALZ_ZERO);
    ASSERT_EQ(queue.size(), 3u);
    ASSERT_EQ(steps.size(), 3u);
    GLint bound = -1;
    // Begin: the render texture's frame buffer is bound.
    static_cast<CustomCommand*>(steps[0])->execute();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), target->getFrameBuffer());
    EXPECT_TRUE(isColor(3, 3, Color4B(0, 0, 0, 0)));
    // Clear: green in the texture.
    static_cast<CustomCommand*>(steps[1])->execute();
    EXPECT_TRUE(isColor(3, 3, Color4B(0, 255, 0, 255)));
    // End: the screen again, left as it was.
    static_cast<CustomCommand*>(steps[2])->execute();
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(bound, 0);
    EXPECT_TRUE(isColor(3, 3, packedColor(kBackground)));
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(viewport[2], test::kSurfaceSize);
    directorRenderer()->render();
}

TEST_F(RenderTextureTest, UnpairedBeginAndEndAreRefused) {
    RenderTexture* target = RenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    const Mat4 projection = director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION);
    {
        test::LogCapture log;
        target->end();
        EXPECT_TRUE(log.contains("RenderTexture::end"));
        EXPECT_EQ(directorRenderer()->getRenderQueue(0).size(), 0u);
    }
    target->begin();
    {
        test::LogCapture log;
        target->begin();
        target->clear(1, 0, 0, 1);
        target->clearDepth(1);
        EXPECT_EQ(log.count(), 3u);
        EXPECT_TRUE(target->isDrawing());
    }
    target->end();
    EXPECT_FALSE(target->isDrawing());
    // One group in the frame, the projection back as it was.
    EXPECT_EQ(directorRenderer()->getRenderQueue(0).size(), 1u);
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION), projection);
    {
        test::LogCapture log;
        target->end();
        EXPECT_TRUE(log.contains("no begin"));
    }
    directorRenderer()->render();
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RenderTextureTest, MadeBeforeTheDirectorItDrawsOnceThereIsOne) {
    test::shutDownDirector();
    // Nothing installed a renderer yet when the node is built.
    RenderTexture* target = RenderTexture::create(16, 16);
    ASSERT_NE(target, nullptr);
    target->retain();
    director = Director::getInstance();
    auto* view = new test::HeadlessGLView(Size(test::kSurfaceSize, test::kSurfaceSize), nullptr);
    director->setOpenGLView(view);
    view->release();
    director->setProjection(Director::Projection::_2D);
    target->clear(0, 0, 1, 1);
    directorRenderer()->render();
    EXPECT_TRUE(
        isColor(PixelRect::readFrom(target->getFrameBuffer(), 0, 0, 16, 16), 8, 8, packedColor(kBlue)));
    target->release();
}

TEST_F(RenderTextureTest, SizesOutsideTheTextureLimitsAreRefusedWithALogLine) {
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
    const struct {
        int w, h;
    } refused[] = {{0, 16}, {16, 0}, {-4, 16}, {maxSize + 1, 1}, {1, maxSize + 1}, {1 << 30, 1 << 30}};
    for (const auto& size : refused) {
        SCOPED_TRACE(std::to_string(size.w) + " x " + std::to_string(size.h));
        test::LogCapture log;
        EXPECT_EQ(RenderTexture::create(size.w, size.h), nullptr);
        EXPECT_TRUE(log.contains("RenderTexture::initWithWidthAndHeight"));
    }
    // A format that cannot be drawn into is refused too.
    test::LogCapture log;
    EXPECT_EQ(RenderTexture::create(16, 16, Texture2D::PixelFormat::A8), nullptr);
    EXPECT_TRUE(log.contains("incomplete"));
}

TEST_F(RenderTextureTest, TextureSizeFollowsNonPowerOfTwoSupport) {
    RenderTexture* npot = RenderTexture::create(100, 50);
    ASSERT_NE(npot, nullptr);
    EXPECT_EQ(npot->getSprite()->getTexture()->getPixelsWide(), 100);
    EXPECT_EQ(npot->getSprite()->getTexture()->getPixelsHigh(), 50);

    // Settings that never asked the driver report no NPOT support.
    Configuration::destroyInstance();
    RenderTexture* pot = RenderTexture::create(100, 50);
    ASSERT_NE(pot, nullptr);
    EXPECT_EQ(pot->getSprite()->getTexture()->getPixelsWide(), 128);
    EXPECT_EQ(pot->getSprite()->getTexture()->getPixelsHigh(), 64);
    EXPECT_TRUE(pot->getSprite()->getContentSize().equals(Size(100, 50)));
    pot->clear(1, 0, 0, 1);
    directorRenderer()->render();
    Image* image = pot->newImage();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getWidth(), 100);
    EXPECT_EQ(image->getHeight(), 50);
    EXPECT_EQ(image->getData()[0], 255u);
    image->release();
}

TEST_F(RenderTextureTest, AutoDrawDrawsTheChildrenButNotItsOwnSprite) {
    RenderTexture* target = RenderTexture::create(32, 32);
    ASSERT_NE(target, nullptr);
    target->setAutoDraw(true);
    target->setClearFlags(GL_COLOR_BUFFER_BIT);
    target->setClearColor(Color4F(0, 0, 0, 0));
    // The first frame: the child only.
    target->addChild(checkerSprite());
    target->visit(directorRenderer(), Mat4::IDENTITY, 0);
    directorRenderer()->render();
    // Moved away, the child no longer covers the centre; a texture that
    // drew its own sprite would still show there.
    target->getChildren().back()->setPosition(Vec2(100, 100));
    target->visit(directorRenderer(), Mat4::IDENTITY, 0);
    directorRenderer()->render();
    const PixelRect texels = PixelRect::readTexture(target->getSprite()->getTexture()->getName(), 32, 32);
    EXPECT_EQ(test::countPixels(texels, Color4B(0, 0, 0, 0)), 32 * 32);
}

class RenderTextureSaveTest : public RenderTextureTest {
protected:
    void SetUp() override {
        RenderTextureTest::SetUp();
        saved = FileUtils::getInstance()->getWritablePath();
        FileUtils::getInstance()->setWritablePath(dir.path() + "/");
    }
    void TearDown() override {
        FileUtils::getInstance()->setWritablePath(saved);
        RenderTextureTest::TearDown();
    }

    static std::string head(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        char bytes[4] = {0, 0, 0, 0};
        in.read(bytes, 4);
        return std::string(bytes, 4);
    }

    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
            names.push_back(entry.path().filename().string());
        }
        return names;
    }

    test::TempDir dir{"rtex"};
    std::string saved;
};

TEST_F(RenderTextureSaveTest, NameDecidesTheFormatWithoutRegardToCase) {
    const std::string png = "\x89PNG";
    const std::string jpeg = "\xFF\xD8\xFF";
    const struct {
        const char* name;
        const std::string& magic;
    } cases[] = {{"shot.PNG", png}, {"a.png.bak", png}, {"shot", jpeg}, {"shot.bmp", jpeg}, {"b.jpg", jpeg}};
    RenderTexture* target = renderChecker();
    ASSERT_NE(target, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string reported;
        bool written = false;
        ASSERT_TRUE(target->saveToFile(
            c.name, true, [&reported, &written](RenderTexture*, const std::string& path, bool done) {
                reported = path;
                written = done;
            }));
        EXPECT_TRUE(reported.empty());  // written when the frame renders
        directorRenderer()->render();
        const std::string expected = dir.path() + "/" + c.name;
        EXPECT_EQ(reported, expected);
        EXPECT_TRUE(written);
        EXPECT_EQ(head(expected).substr(0, c.magic.size()), c.magic);
    }
    // Only the named files: no temporary file stayed behind.
    EXPECT_EQ(entries().size(), 5u);

    // The PNG keeps the pixels, first row at the top.
    Image decoded;
    ASSERT_TRUE(decoded.initWithImageFile(dir.path() + "/shot.PNG"));
    ASSERT_EQ(decoded.getWidth(), 32);
    EXPECT_EQ(decoded.getData()[0], 255u);  // red at the top left
    EXPECT_EQ(decoded.getData()[1], 0u);
}

TEST_F(RenderTextureSaveTest, NamesLeavingTheWritableDirectoryAreRefused) {
    RenderTexture* target = RenderTexture::create(8, 8);
    ASSERT_NE(target, nullptr);
    for (const char* name : {"", "../up.png", "a/b.png", "/tmp/abs.png", "a\\b.png", "..png"}) {
        SCOPED_TRACE(name);
        test::LogCapture log;
        bool called = false;
        EXPECT_FALSE(target->saveToFile(
            name, true, [&called](RenderTexture*, const std::string&, bool) { called = true; }));
        EXPECT_TRUE(log.contains("RenderTexture::saveToFile"));
        directorRenderer()->render();
        EXPECT_FALSE(called);
    }
    EXPECT_TRUE(entries().empty());
}

TEST_F(RenderTextureSaveTest, FailedSaveLeavesNoPartialFile) {
    RenderTexture* target = renderChecker();
    ASSERT_NE(target, nullptr);
    // A directory stands where the file should go: the rename fails.
    std::filesystem::create_directory(dir.path() + "/taken.png");
    int calls = 0;
    bool written = true;
    ASSERT_TRUE(target->saveToFile("taken.png", true, [&](RenderTexture*, const std::string&, bool done) {
        ++calls;
        written = done;
    }));
    test::LogCapture log;
    directorRenderer()->render();
    // The callback hears that nothing was written, and the log says where.
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(written);
    EXPECT_TRUE(log.contains("RenderTexture::saveToFile: " + dir.path() + "/taken.png was not written"));
    EXPECT_TRUE(std::filesystem::is_directory(dir.path() + "/taken.png"));
    EXPECT_EQ(entries(), std::vector<std::string>{"taken.png"});
}

// Saves asked for in one frame are each their own: every file is written and
// every callback told once, with its own path; one asked for from a
// callback, while the frame is drawn, runs in the next frame.
TEST_F(RenderTextureSaveTest, SavesInOneFrameAreEachWrittenAndToldOnce) {
    RenderTexture* target = renderChecker();
    ASSERT_NE(target, nullptr);
    std::vector<std::string> told;
    auto record = [&told](RenderTexture*, const std::string& path, bool written) {
        told.push_back(path.substr(path.rfind('/') + 1) + (written ? " written" : " lost"));
    };
    std::filesystem::create_directory(dir.path() + "/taken.png");
    ASSERT_TRUE(target->saveToFile("one.png", true, record));
    ASSERT_TRUE(target->saveToFile("taken.png", true, record));
    ASSERT_TRUE(target->saveToFile("two.jpg", false,
                                   [&](RenderTexture* texture, const std::string& path, bool written) {
                                       record(texture, path, written);
                                       EXPECT_TRUE(texture->saveToFile("three.png", true, record));
                                   }));
    directorRenderer()->render();
    EXPECT_EQ(told, (std::vector<std::string>{"one.png written", "taken.png lost", "two.jpg written"}));
    // The next frame: its update queues the save, its drawing writes it.
    Director::getInstance()->getScheduler()->update(0);
    directorRenderer()->render();
    EXPECT_EQ(told.size(), 4u);
    EXPECT_EQ(told.back(), "three.png written");
    directorRenderer()->render();
    EXPECT_EQ(told.size(), 4u);
    for (const char* name : {"one.png", "two.jpg", "three.png"}) {
        EXPECT_TRUE(std::filesystem::is_regular_file(dir.path() + "/" + name)) << name;
    }
}

}  // namespace
}  // namespace lark
