// The director's statistics display drawn with atlas labels: what it shows,
// when the texts change, where the lines stand and what their pixels are.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/DirectorStatsLabelFactory.h"
#include "lark/scene/Scene.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/LabelAtlas.h"
#include "lark/text/LabelAtlasStatsFactory.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::kSurfaceSize;

// Becomes 16667 microseconds once frame() has rounded it to its whole-microsecond clock.
constexpr float kFrame = 1.0f / 60.0f;

// The label must be a non-null LabelAtlas, since the cast's result is used unchecked. Callers that
// need the text after the label changes or is replaced copy it into their own string.
const std::string& textOf(Node* label) {
    return dynamic_cast<LabelAtlas*>(label)->getString();
}

class DirectorStatsDisplayTest : public test::AtlasGLTest {
protected:
    void SetUp() override {
        test::AtlasGLTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // tested here before the director is touched.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // The factory has to be in place before a frame runs, because the labels are made during a
        // frame and not by setDisplayStats().
        LabelAtlasStatsFactory::install();
        director = Director::getInstance();
        // Time stands still unless frame() moves clock, so every delta is exact. The callback
        // captures the fixture and is valid only while the fixture lives.
        director->setTimeSource([this]() { return clock; });
        director->setClearColor(Color4F(0, 0, 0, 1));
        director->setDisplayStats(true);
        scene = Scene::create();
        director->runWithScene(scene);
        director->startAnimation();
    }

    void TearDown() override {
        // install() is static, so the factory would otherwise stay installed after this test.
        DirectorStatsLabelFactory::install(nullptr);
        test::AtlasGLTest::TearDown();
    }

    // Moves the clock first, so that the loop sees the step as its delta. frame(0.0f) runs a loop
    // in which no time passes.
    void frame(float seconds = kFrame) {
        clock += std::chrono::microseconds(static_cast<int64_t>(std::lround(seconds * 1e6)));
        director->mainLoop();
    }

    Director* director = nullptr;
    Scene* scene = nullptr;
    Director::Clock::time_point clock{};
};

TEST_F(DirectorStatsDisplayTest, TheFrameRateConvergesFromTheInitialStep) {
    // An independent low-pass filter of the same steps, from 0.016 s.
    double smoothed = 0.016;
    for (int i = 0; i < 300; ++i) {
        frame();
        // Each step weighs 0.1. After 300 frames the initial value's share is 0.9^300, about
        // 2e-14, so only the steady rate is left.
        smoothed = director->getDeltaTime() * 0.1 + smoothed * 0.9;
        // 0.016 s means 62.5 frames per second, and two steps of weight 0.1 cannot pull that down
        // to 60 yet. A rate above 60.5 here shows that the value is smoothed and not taken from
        // the last step.
        if (i == 1) {
            EXPECT_NEAR(director->getFrameRate(), 1.0 / smoothed, 0.01);
            EXPECT_GT(director->getFrameRate(), 60.5f);
        }
    }
    EXPECT_NEAR(director->getFrameRate(), 60.0f, 0.05f);
}

TEST_F(DirectorStatsDisplayTest, TheFrameRateTextChangesAtMostEveryTenthOfASecond) {
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    // Holds copies, so a later change of the label's text cannot alter the entry it is compared
    // with.
    std::vector<std::string> texts{textOf(director->getFPSLabel())};
    float sinceChange = 0.0f;
    for (int i = 0; i < 60; ++i) {
        frame();
        sinceChange += director->getDeltaTime();
        const std::string& text = textOf(director->getFPSLabel());
        if (text != texts.back()) {
            EXPECT_GT(sinceChange, 0.1f) << "frame " << i;
            sinceChange = 0.0f;
            texts.push_back(text);
        }
    }
    EXPECT_EQ(texts.front(), "00.0");
    // A change needs more than 0.1 s, which is six or seven frames of 1/60 s. Sixty frames give 8
    // to 10 changes, and the starting text makes that 9 to 11 entries.
    EXPECT_GE(texts.size(), 9u);
    EXPECT_LE(texts.size(), 11u);
    EXPECT_TRUE(std::regex_match(texts.back(), std::regex(R"(\d+\.\d / \d\.\d{3})"))) << texts.back();
}

TEST_F(DirectorStatsDisplayTest, CountsChangeTheTextsOnlyWhenTheyChange) {
    frame();
    frame();
    ASSERT_NE(director->getDrawnBatchesLabel(), nullptr);
    // Nothing drawn: the texts keep their starting digits.
    EXPECT_EQ(textOf(director->getDrawnBatchesLabel()), "000");
    EXPECT_EQ(textOf(director->getDrawnVerticesLabel()), "00000");

    Texture2D* glyphs = director->getTextureCache()->getTextureForKey("/lk_fps_images");
    ASSERT_NE(glyphs, nullptr);
    auto* label = new LabelAtlas();
    // Cells are 12 x 32 pixels and begin at '.', the same layout the pixel test below reads from
    // this texture.
    ASSERT_TRUE(label->initWithString("12", glyphs, 12, 32, '.'));
    scene->addChild(label);
    // The scene holds its own reference from addChild(), so the creator's can go.
    label->release();
    frame();
    // One batch and twelve vertices are the scene's label alone; the three statistics labels are
    // on display too but do not count themselves.
    EXPECT_EQ(textOf(director->getDrawnBatchesLabel()), "GL calls:     1");
    // Two quads of six indices.
    EXPECT_EQ(textOf(director->getDrawnVerticesLabel()), "GL verts:    12");
}

TEST_F(DirectorStatsDisplayTest, TheLinesStandInTheLowerLeftCornerByScale) {
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    // Lines are 22 pixels apart, divided by the content scale factor: 0, 22 and 44 at factor 1,
    // then 0, 11 and 22 at factor 2, where the labels shrink to 0.5.
    EXPECT_EQ(director->getFPSLabel()->getPosition(), Vec2(0, 0));
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 22));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 44));
    EXPECT_FLOAT_EQ(director->getFPSLabel()->getScale(), 1.0f);

    // Ten frames last about 0.167 s, past the 0.1 s interval, so the text has left "00.0" and can
    // be told from that of a newly made label.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    const std::string fps = textOf(director->getFPSLabel());
    ASSERT_NE(fps, "00.0");
    Node* before = director->getFPSLabel();

    director->setContentScaleFactor(2.0f);
    // With no time passing, an equal text below means that the old text was carried over to the
    // new label.
    frame(0.0f);
    Node* after = director->getFPSLabel();
    ASSERT_NE(after, nullptr);
    // Only the address of the old label is compared; it must not be dereferenced any more.
    EXPECT_NE(after, before);
    EXPECT_EQ(textOf(after), fps);
    EXPECT_FLOAT_EQ(after->getScale(), 0.5f);
    EXPECT_EQ(director->getDrawnBatchesLabel()->getPosition(), Vec2(0, 11));
    EXPECT_EQ(director->getDrawnVerticesLabel()->getPosition(), Vec2(0, 22));
    director->setContentScaleFactor(1.0f);
}

TEST_F(DirectorStatsDisplayTest, WithoutAFactoryNothingIsShownUntilOneIsInstalled) {
    // Undoes the install from SetUp(). A frame without a factory just leaves the labels null, and
    // the next frame after an install makes them.
    DirectorStatsLabelFactory::install(nullptr);
    frame();
    EXPECT_EQ(director->getFPSLabel(), nullptr);
    LabelAtlasStatsFactory::install();
    frame();
    EXPECT_NE(director->getFPSLabel(), nullptr);
}

TEST_F(DirectorStatsDisplayTest, ARestartReleasesTheLabelsAndTheNextFrameMakesThemAgain) {
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    director->restart();
    director->mainLoop();
    EXPECT_EQ(director->getFPSLabel(), nullptr);
    // Display, scene and animation are set up again as in SetUp(). The member scene still holds
    // the old pointer and is not used from here on. Unlike a scale change, a restart brings the
    // text back to "00.0".
    director->setDisplayStats(true);
    director->runWithScene(Scene::create());
    director->startAnimation();
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    EXPECT_EQ(textOf(director->getFPSLabel()), "00.0");
}

// Draws the three labels as the director queues them (vertices, batches,
// frame rate, each from the identity) and compares the pixels with the
// labels' cells composited from the glyph texture as GL holds it.
TEST_F(DirectorStatsDisplayTest, TheLinesShowTheirTextsFromTheGlyphImage) {
    frame();
    ASSERT_NE(director->getFPSLabel(), nullptr);
    startDrawing();
    for (Node* label :
         {director->getDrawnVerticesLabel(), director->getDrawnBatchesLabel(), director->getFPSLabel()}) {
        label->visit(renderer.get(), Mat4::IDENTITY, 0);
    }
    renderer->render();
    Texture2D* glyphs = director->getTextureCache()->getTextureForKey("/lk_fps_images");
    ASSERT_NE(glyphs, nullptr);
    EXPECT_EQ(glyphs->getPixelFormat(), Texture2D::PixelFormat::RGBA4444);
    const test::PixelRect frameBuffer = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    const test::PixelRect texels = test::PixelRect::readTexture(glyphs->getName(), 999, 54);
    const bool premultiplied = glyphs->hasPremultipliedAlpha();

    struct Line {
        std::string text;
        int y;
    };
    // In drawing order: vertices, batches, frame rate.
    const Line lines[] = {{"00000", 44}, {"000", 22}, {"00.0", 0}};
    // Three floats per pixel, starting at black, with row 0 at the bottom as glReadPixels delivers
    // it.
    std::vector<float> expected(kSurfaceSize * kSurfaceSize * 3, 0.0f);
    int lit = 0;
    for (const Line& line : lines) {
        for (std::size_t i = 0; i < line.text.size(); ++i) {
            // Cells count from '.', so '.' is cell 0 and '0' is cell 2, whose texels start at
            // column 24.
            const int cell = line.text[i] - '.';
            // Cells are 32 high but lines only 22 apart, so neighbouring lines overlap by 10 rows
            // and must be composited in drawing order. Rows above the surface are cut off.
            for (int dy = 0; dy < 32 && line.y + dy < kSurfaceSize; ++dy) {
                for (int dx = 0; dx < 12; ++dx) {
                    const int x = static_cast<int>(i) * 12 + dx;
                    // Screen rows run up, the image's rows down.
                    const Color4B t = texels.at(cell * 12 + dx, 31 - dy);
                    const float alpha = t.a / 255.0f;
                    float* out = &expected[((line.y + dy) * kSurfaceSize + x) * 3];
                    const uint8_t source[3] = {t.r, t.g, t.b};
                    for (int c = 0; c < 3; ++c) {
                        // Premultiplied colours already contain their alpha; multiplying again
                        // would darken the edges.
                        const float s = premultiplied ? source[c] : source[c] * alpha;
                        out[c] = s + out[c] * (1.0f - alpha);
                    }
                    lit += t.a > 128 ? 1 : 0;
                }
            }
        }
    }
    // Guards against a blank glyph texture, with which an empty screen would match an empty
    // expectation.
    EXPECT_GT(lit, 100);
    EXPECT_TRUE(test::everyPixel(
        frameBuffer,
        [&](int x, int y) -> std::optional<Color4B> {
            const float* e = &expected[(y * kSurfaceSize + x) * 3];
            return Color4B(static_cast<uint8_t>(std::lround(e[0])), static_cast<uint8_t>(std::lround(e[1])),
                           static_cast<uint8_t>(std::lround(e[2])), 255);
        },
        3));
}

}  // namespace
}  // namespace lark
