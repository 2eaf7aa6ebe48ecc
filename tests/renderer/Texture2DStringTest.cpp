/*
 * Checks how text becomes a GL texture: initWithString has the device draw a bitmap, converts it
 * if the default alpha format asks for that, and uploads it. Tests compare the result with the
 * device's own bitmap, read the pixels back, or look at sizes and charges. The default alpha
 * format and the director's content scale factor are shared by the whole process, so the fixture
 * saves both, sets AUTO and 1.0 before each test and restores them afterwards. Refused input must
 * leave the texture without a GL name.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/AllocationAllowance.h"
#include "lark/base/Data.h"
#include "lark/base/FontDefinition.h"
#include "lark/platform/ios/Device.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "tests/support/ChargedHeap.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLTest;
using test::LogCapture;
using PF = Texture2D::PixelFormat;

// The valid starting point: tests that need a bad or different value copy it and change one field.
// It sets no dimensions, so the bitmap's size is left to the text.
FontDefinition helloDefinition() {
    FontDefinition definition;
    definition._fontName = "DejaVu Sans";
    definition._fontSize = 20;
    definition._alignment = TextHAlignment::LEFT;
    definition._vertAlignment = TextVAlignment::TOP;
    return definition;
}

class Texture2DStringTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        // Without a context nothing below is saved or changed. TearDown makes the same check, so
        // it never writes back values that were not saved.
        if (context == nullptr) {
            return;
        }
        // The device refuses bitmaps larger than the maximum texture size,
        // which is 0 until the settings store asked the driver.
        test::useDriverCapabilities();
        // Both values have to be read before the two setters below overwrite them.
        savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        savedScale = Director::getInstance()->getContentScaleFactor();
        Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
        Director::getInstance()->setContentScaleFactor(1.0f);
    }

    void TearDown() override {
        if (context != nullptr) {
            // Undone in the reverse order of SetUp: the shared settings first, the base fixture
            // last.
            Texture2D::setDefaultAlphaPixelFormat(savedDefault);
            Director::getInstance()->setContentScaleFactor(savedScale);
        }
        GLTest::TearDown();
    }

    // Level 0 of an RGBA texture, rows in upload order.
    static test::PixelRect readBack(const Texture2D& texture) {
        return test::PixelRect::readTexture(texture.getName(), texture.getPixelsWide(),
                                            texture.getPixelsHigh());
    }

    PF savedDefault = PF::AUTO;
    float savedScale = 1.0f;
};

// Counts a pixel as drawn from alpha 1 upwards, so faint glyph edges count too.
bool hasAlpha(const Color4B& colour) {
    return colour.a != 0;
}

TEST_F(Texture2DStringTest, HelloHasTheDeviceSizeAndItsPixels) {
    const FontDefinition definition = helloDefinition();
    int width = 0;
    int height = 0;
    bool premultiplied = false;
    // Draws the same text without a texture, as the reference for size and pixels. The call fills
    // in width and height, which start at 0 so that the checks below notice if it did not.
    Data expected = Device::getTextureDataForText("Hello", definition, Device::TextAlign::TOP_LEFT, width,
                                                  height, premultiplied);
    ASSERT_FALSE(expected.isNull());
    ASSERT_GT(width, 0);
    ASSERT_GT(height, 0);

    Texture2D texture;
    ASSERT_TRUE(texture.initWithString("Hello", definition));
    EXPECT_NE(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelsWide(), width);
    EXPECT_EQ(texture.getPixelsHigh(), height);
    EXPECT_FLOAT_EQ(texture.getContentSizeInPixels().width, static_cast<float>(width));
    EXPECT_FLOAT_EQ(texture.getContentSizeInPixels().height, static_cast<float>(height));
    // At scale factor 1 the size in points equals the size in pixels.
    EXPECT_FLOAT_EQ(texture.getContentSize().width, static_cast<float>(width));
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA8888);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    EXPECT_FLOAT_EQ(texture.getMaxS(), 1.0f);
    EXPECT_FLOAT_EQ(texture.getMaxT(), 1.0f);
    EXPECT_NE(texture.getGLProgram(), nullptr);

    const test::PixelRect pixels = readBack(texture);
    ASSERT_EQ(static_cast<int64_t>(pixels.bytes().size()), expected.getSize());
    // Two blank bitmaps would also compare equal, so some drawn pixels are required before the
    // comparison counts for anything.
    EXPECT_GT(test::countPixels(pixels, hasAlpha), 0);
    const test::PixelRect device(
        0, 0, width, height,
        std::vector<uint8_t>(expected.getBytes(), expected.getBytes() + expected.getSize()));
    // Equality pixel by pixel shows that under AUTO the upload neither converts nor flips the
    // device's bitmap.
    EXPECT_TRUE(test::samePixels(pixels, device));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DStringTest, SimpleFormMatchesADefinitionWithWhiteFill) {
    Texture2D fromValues;
    // The zero Size stands for no fixed dimensions, which is why the result can match a definition
    // that sets none.
    ASSERT_TRUE(fromValues.initWithString("Hello", "DejaVu Sans", 20.0f, Size(0.0f, 0.0f),
                                          TextHAlignment::LEFT, TextVAlignment::TOP, true, 0));
    Texture2D fromDefinition;
    ASSERT_TRUE(fromDefinition.initWithString("Hello", helloDefinition()));
    EXPECT_EQ(fromValues.getPixelsWide(), fromDefinition.getPixelsWide());
    EXPECT_EQ(fromValues.getPixelsHigh(), fromDefinition.getPixelsHigh());
    EXPECT_TRUE(test::samePixels(readBack(fromValues), readBack(fromDefinition)));
}

TEST_F(Texture2DStringTest, DimensionsGiveTheTextureSize) {
    Texture2D texture;
    ASSERT_TRUE(texture.initWithString("Hi", "DejaVu Sans", 12.0f, Size(40.0f, 30.0f), TextHAlignment::CENTER,
                                       TextVAlignment::CENTER));
    // The requested box is kept as it is, not rounded up to a power of two such as 64 by 32.
    EXPECT_EQ(texture.getPixelsWide(), 40);
    EXPECT_EQ(texture.getPixelsHigh(), 30);
    EXPECT_GT(test::countPixels(readBack(texture), hasAlpha), 0);
}

TEST_F(Texture2DStringTest, ContentScaleFactorScalesTheBitmap) {
    FontDefinition definition = helloDefinition();
    definition._dimensions = Size(30.0f, 20.0f);
    // The dimensions are in points: 30 by 20 at factor 2 gives a bitmap of 60 by 40 pixels, and
    // getContentSize divides by the factor again to give 30 by 20.
    Director::getInstance()->setContentScaleFactor(2.0f);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithString("Hello", definition));
    EXPECT_EQ(texture.getPixelsWide(), 60);
    EXPECT_EQ(texture.getPixelsHigh(), 40);
    EXPECT_FLOAT_EQ(texture.getContentSize().width, 30.0f);
    EXPECT_FLOAT_EQ(texture.getContentSize().height, 20.0f);
}

TEST_F(Texture2DStringTest, DefaultAlphaFormatConvertsTheBitmap) {
    // Replaces the AUTO set by the fixture, under which the same text gives RGBA8888. The
    // conversion halves the pixel from 32 to 16 bits and must keep the premultiplied flag.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithString("Hello", helloDefinition()));
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(texture.getBitsPerPixelForFormat(), 16);
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DStringTest, EmptyTextIsRefusedWithALogLine) {
    LogCapture captured;
    Texture2D texture;
    EXPECT_FALSE(texture.initWithString("", helloDefinition()));
    // A null pointer is refused just as empty text is, so the two calls together leave at least
    // two log lines.
    EXPECT_FALSE(texture.initWithString(nullptr, helloDefinition()));
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_GE(captured.count(), 2u);
}

TEST_F(Texture2DStringTest, FontSizeZeroIsRefusedWithALogLine) {
    LogCapture captured;
    FontDefinition definition = helloDefinition();
    definition._fontSize = 0;
    Texture2D texture;
    EXPECT_FALSE(texture.initWithString("Hello", definition));
    EXPECT_EQ(texture.getName(), 0u);
    // An ASSERT, because last() on the next line needs a captured line to read.
    ASSERT_GE(captured.count(), 1u);
    EXPECT_NE(captured.last().find("initWithString"), std::string::npos);
}

TEST_F(Texture2DStringTest, VerticalAlignmentOutOfRangeIsRefused) {
    LogCapture captured;
    FontDefinition definition = helloDefinition();
    // A value that matches no alignment must be refused, not drawn with some fallback.
    definition._vertAlignment = static_cast<TextVAlignment>(7);
    Texture2D texture;
    EXPECT_FALSE(texture.initWithString("Hello", definition));
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_GE(captured.count(), 1u);
}

TEST_F(Texture2DStringTest, TheBitmapAndTheTextureAreChargedBeforeTheyAreMade) {
    test::RecordingAllowance allowance;
    // Declared after the allowance and so destroyed before it: the texture still holds a charge
    // when the test ends.
    Texture2D texture;
    {
        const AllocationAllowance::Scope scope(allowance);
        ASSERT_TRUE(texture.initWithString("Hi", "DejaVu Sans", 12.0f, Size(64.0f, 32.0f),
                                           TextHAlignment::LEFT, TextVAlignment::TOP));
    }
    // The order matters: the bitmap is asked for first, then the texture.
    EXPECT_EQ(allowance.whats(), (std::vector<std::string>{"a text bitmap", "a text texture"}));
    // The bitmap is freed once the texture is uploaded: only the texture
    // stays charged.
    EXPECT_EQ(allowance.peakCharged(), 2 * 64 * 32 * 4);
    // In bytes, 8192 for the bitmap and 8192 for the texture make the peak of 16384, and 8192
    // remain. The scope has closed by now, but the charge lasts as long as the texture does.
    EXPECT_EQ(allowance.charged(), 64 * 32 * 4);
}

TEST_F(Texture2DStringTest, AConvertedTextureIsChargedForItsCopyToo) {
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    test::RecordingAllowance allowance;
    Texture2D texture;
    {
        const AllocationAllowance::Scope scope(allowance);
        ASSERT_TRUE(texture.initWithString("Hi", "DejaVu Sans", 12.0f, Size(64.0f, 32.0f),
                                           TextHAlignment::LEFT, TextVAlignment::TOP));
    }
    // Confirms that a conversion took place, without which the figures below would describe
    // another path.
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA4444);
    // The bitmap, and a copy of half its size that the texture of half its
    // size is uploaded from, which alone stays charged.
    EXPECT_EQ(allowance.peakCharged(), 2 * 64 * 32 * 4);
    // The peak is 8192 for the bitmap, 4096 for the copy and 4096 for the texture, 16384 again.
    // Only the texture's 4096 remain.
    EXPECT_EQ(allowance.charged(), 64 * 32 * 2);
}

TEST_F(Texture2DStringTest, ARefusedTextMakesNoTextureAndSaysNothing) {
    // Room for the bitmap but not for the texture made from it.
    test::RecordingAllowance allowance(64 * 32 * 4);
    test::LogCapture log;
    Texture2D texture;
    {
        const AllocationAllowance::Scope scope(allowance);
        EXPECT_FALSE(texture.initWithString("Hi", "DejaVu Sans", 12.0f, Size(64.0f, 32.0f),
                                            TextHAlignment::LEFT, TextVAlignment::TOP));
    }
    EXPECT_EQ(texture.getName(), 0u);
    // Shows that the failure came from the allowance and not from the arguments. Unlike empty text
    // or font size zero, this refusal must not write a log line.
    EXPECT_TRUE(allowance.refused());
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace lark
