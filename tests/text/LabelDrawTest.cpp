// Labels drawn on the headless GL context: a TrueType label's glyphs land
// where its layout puts them with FreeType's own coverage, an outline
// surrounds the glyph, a bitmap-font label shows its page's cells, and the
// passes and commands each kind of label draws with.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "lark/text/FontAtlas.h"
#include "lark/text/Label.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/PixelCheck.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

using test::kSurfaceSize;

// draw() returns the surface's pixels and leaves the number of draw calls in drawCalls. The next
// draw overwrites that number, so a test checks it first.
class LabelDrawTest : public test::AtlasGLTest {
protected:
    test::PixelRect draw(Label* label) {
        startDrawing();
        // Created after startDrawing(), so that calls made while preparing the surface stay out of
        // the count.
        test::GLCallJournal journal;
        render(label);
        drawCalls = journal.count("glDrawElements");
        return test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    }

    size_t drawCalls = 0;
};

// The expected picture joins two sources: positions from the label's layout and coverage from a
// separate FreeType face. An error in placing or in rasterising therefore shows up as differing
// pixels.
TEST_F(LabelDrawTest, TrueTypeGlyphsLandWhereTheLayoutPutsThemWithFreeTypesCoverage) {
    constexpr int kFontSize = 20;
    Label* label = Label::createWithTTF("Tg", test::kDejaVuSans, kFontSize);
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(4, 20);
    const test::PixelRect pixels = draw(label);
    EXPECT_EQ(drawCalls, 1u);

    // FreeType measures sizes in 64ths of a point or pixel, so 20 becomes 1280.
    test::ReferenceFace face(test::kDejaVuSans, kFontSize * 64);
    ASSERT_NE(face.face(), nullptr);
    std::vector<bool> covered(kSurfaceSize * kSurfaceSize, false);
    int letterIndex = 0;
    for (const char character : std::string("Tg")) {
        int width = 0;
        int rows = 0;
        // Fills in width and rows, and leaves this letter in the face's glyph slot. The
        // bitmap_left check below reads that slot, so it has to come before the next letter is
        // rendered.
        const std::vector<unsigned char> glyph =
            face.render(static_cast<unsigned char>(character), width, rows);
        const Label::LetterInfo& info = label->getLettersInfo().at(static_cast<size_t>(letterIndex));
        // The atlas keeps a one-pixel edge around each image.
        const int left = 4 + static_cast<int>(info.positionX + label->getLinesOffsetX()[0]) + 1;
        // top is the row just above the image: the quad's upper edge, less the one-pixel border.
        // With top = 40, the image's row 0 lands on y = 39 and row 1 on y = 38.
        const int top = 20 + static_cast<int>(info.positionY + label->getLetterOffsetY()) - 1;
        // The pen starts at 0 for the first letter alone, so there the left edge equals FreeType's
        // bearing; later letters also carry the advance before them.
        if (letterIndex == 0) {
            EXPECT_EQ(left - 4, face.face()->glyph->bitmap_left);
        }
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < width; ++x) {
                const int px = left + x;
                const int py = top - 1 - y;
                // Stops the test before an index outside covered is written.
                ASSERT_TRUE(px >= 0 && px < kSurfaceSize && py >= 0 && py < kSurfaceSize) << px << "," << py;
                // Marks the image's whole rectangle, including pixels of zero coverage, which are
                // compared with FreeType just below.
                covered[py * kSurfaceSize + px] = true;
                const int expected = glyph[y * width + x];
                // The text is drawn at full red on black, so the red channel alone gives the
                // coverage; the 2 allows for rounding.
                EXPECT_LE(std::abs(pixels.at(px, py).r - expected), 2)
                    << "letter " << character << " pixel " << x << "," << y;
            }
        }
        ++letterIndex;
    }
    // Nothing is drawn outside the glyphs' images.
    for (int y = 0; y < kSurfaceSize; ++y) {
        for (int x = 0; x < kSurfaceSize; ++x) {
            if (!covered[y * kSurfaceSize + x]) {
                EXPECT_EQ(pixels.at(x, y).r, 0) << x << "," << y;
            }
        }
    }
}

TEST_F(LabelDrawTest, AnOutlineSurroundsTheGlyph) {
    TTFConfig config(test::kDejaVuSans, 32);
    config.outlineSize = 2;
    Label* label = Label::createWithTTF(config, "l");
    ASSERT_NE(label, nullptr);
    // Red has no green in it while the text stays white, so the green channel separates fill from
    // outline in the counts below.
    label->enableOutline(Color4B(255, 0, 0, 255), 2);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(20, 4);
    const test::PixelRect pixels = draw(label);
    // Pass 1 draws the outline and pass 0 the text over it. The counts mean little if these passes
    // did not run, hence the ASSERT.
    ASSERT_EQ(label->getLastDrawPasses(), (std::vector<int>{1, 0}));

    int fill = 0;
    int outline = 0;
    int leftOfFill = 0;
    for (int y = 0; y < kSurfaceSize; ++y) {
        for (int x = 0; x < kSurfaceSize; ++x) {
            const Color4B p = pixels.at(x, y);
            // Green from 64 to 200 belongs to blended edge pixels, which count as neither fill nor
            // outline.
            if (p.g > 200) {
                ++fill;
                // Fill pixels sit inside red: two pixels to the left of the
                // stem's left edge are outline.
                if (x >= 2 && pixels.at(x - 1, y).g <= 200 && pixels.at(x - 1, y).r > 100) {
                    // Counts a fill pixel whose left neighbour is not fill but has red in it. The
                    // letter l is a single stem, so this comes to about one per row.
                    ++leftOfFill;
                }
            } else if (p.r > 128 && p.g < 64) {
                ++outline;
            }
        }
    }
    EXPECT_GT(fill, 20);
    EXPECT_GT(outline, fill / 2);
    EXPECT_GT(leftOfFill, 10);

    // The same glyph without the outline has no red.
    Label* plain = Label::createWithTTF("l", test::kDejaVuSans, 32);
    plain->setAnchorPoint(Vec2::ZERO);
    plain->setPosition(20, 4);
    const test::PixelRect plainPixels = draw(plain);
    // Smoothed edges of white text are grey, with red equal to green, so none can pass the test
    // that counted the outline.
    EXPECT_EQ(test::countPixels(plainPixels, [](const Color4B& c) { return c.r > 128 && c.g < 64; }), 0);
}

TEST_F(LabelDrawTest, ABitmapFontLabelShowsItsPageCells) {
    Label* label = Label::createWithBMFont(test::fixturePath("bmfont/ui/a.fnt"), "AB");
    ASSERT_NE(label, nullptr);
    label->setAnchorPoint(Vec2::ZERO);
    label->setPosition(8, 8);
    const test::PixelRect pixels = draw(label);
    // An empty list means that the label did not draw itself but went through the renderer's
    // batching.
    EXPECT_TRUE(label->getLastDrawPasses().empty());
    EXPECT_EQ(drawCalls, 1u);

    // The fixture's cells: A 10 x 12 of alpha 40, B 9 x 12 of alpha 100,
    // white, on a transparent page; a later letter is drawn over an
    // earlier one.
    struct Cell {
        int width;
        int height;
        int alpha;
    };
    // In the order of the text, so that cells[i] belongs to letter i.
    const Cell cells[] = {{10, 12, 40}, {9, 12, 100}};
    std::vector<int> expected(kSurfaceSize * kSurfaceSize, 0);
    for (int i = 0; i < 2; ++i) {
        const Label::LetterInfo& info = label->getLettersInfo().at(static_cast<size_t>(i));
        const int left = 8 + static_cast<int>(info.positionX);
        // Unlike in the TrueType test, no border pixel is added: the letter's position is the
        // corner of its cell.
        const int top = 8 + static_cast<int>(info.positionY + label->getLetterOffsetY());
        for (int y = 0; y < cells[i].height; ++y) {
            for (int x = 0; x < cells[i].width; ++x) {
                int& out = expected[(top - 1 - y) * kSurfaceSize + left + x];
                // White at alpha 40 over black gives 40. Where B covers such a pixel, the result
                // is 100 + 40 * (1 - 100 / 255) = 124.3, stored as 124, so the letters must be
                // blended in text order.
                out = static_cast<int>(std::lround(cells[i].alpha + out * (1.0 - cells[i].alpha / 255.0)));
            }
        }
    }
    EXPECT_TRUE(test::everyPixel(
        pixels,
        [&](int x, int y) -> std::optional<Color4B> {
            const auto v = static_cast<uint8_t>(expected[y * kSurfaceSize + x]);
            return Color4B(v, v, v, 255);
        },
        2));
}

TEST_F(LabelDrawTest, AShadowedOutlinedLabelDrawsShadowOutlineAndText) {
    TTFConfig config(test::kDejaVuSans, 16);
    config.outlineSize = 1;
    Label* label = Label::createWithTTF(config, "ab");
    ASSERT_NE(label, nullptr);
    // The outline pass comes from config.outlineSize alone, as enableOutline is not called. The
    // passes run from back to front: shadow, outline, text.
    label->enableShadow(Color4B(0, 0, 255, 255), Size(2, -2));
    draw(label);
    EXPECT_EQ(label->getLastDrawPasses(), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(drawCalls, 3u);
}

TEST_F(LabelDrawTest, ABitmapFontLabelWithAShadowDrawsItselfWithTheTexturedColourProgram) {
    Label* label = Label::createWithBMFont(test::fixturePath("bmfont/ui/a.fnt"), "AB");
    ASSERT_NE(label, nullptr);
    label->enableShadow();
    // Checked before drawing, because enableShadow itself has to switch the program.
    EXPECT_EQ(label->getGLProgram(),
              GLProgramCache::getInstance()->getGLProgram(GLProgram::SHADER_NAME_POSITION_TEXTURE_COLOR));
    draw(label);
    // One entry for the shadow and one for the text; the shadow takes the label off the batched
    // path that the plain one above uses.
    EXPECT_EQ(label->getLastDrawPasses(), (std::vector<int>{-1, -1}));
}

}  // namespace
}  // namespace lark
