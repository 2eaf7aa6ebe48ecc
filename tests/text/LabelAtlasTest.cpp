/*
 * Writes a small character map as a PNG, builds labels from it and checks the quads, sizes,
 * capacity, colours and pixels they produce. The fixture makes the map before each test, and a
 * test names it directly or through a property list written beside it. One formula both paints the
 * map and predicts the screen, so the drawing test needs no stored reference image. Some tests
 * change the Director's content scale, which outlives them, so the fixture puts it back to 1
 * afterwards.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "lark/platform/Image.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/text/LabelAtlas.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::kSurfaceSize;

constexpr int kCell = 16;
constexpr int kImage = 64;  // 4 x 4 cells

// Pixel (x, y) of cell k, x from the cell's left, y from its top row in
// memory: every pixel of the image differs from its neighbours and from the
// same pixel of any other cell.
Color4B cellPixel(int k, int x, int y) {
    // The factors keep every channel within a byte: k = 15 gives 225, and x or y = 15 gives 240.
    // Pixel (2, 3) of cell 5 is (75, 32, 48). The full alpha means that premultiplying leaves the
    // colours as they are.
    return Color4B(static_cast<uint8_t>(k * 15), static_cast<uint8_t>(x * 16), static_cast<uint8_t>(y * 16),
                   255);
}

// The character map as a PNG written by the engine's own encoder.
std::string writeCharMap(const test::TempDir& dir, const std::string& name) {
    std::vector<unsigned char> rgba;
    for (int y = 0; y < kImage; ++y) {
        for (int x = 0; x < kImage; ++x) {
            // Division picks the cell and the remainder picks the pixel in it: x = 20, y = 35 is
            // column 1 of row 2, so cell 9, at pixel (4, 3).
            const Color4B c = cellPixel((y / kCell) * (kImage / kCell) + x / kCell, x % kCell, y % kCell);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    auto* image = new Image();
    const std::string path = dir / name;
    // The result is kept so that the image can be released before a failure is reported; the save
    // is skipped when the pixels were not accepted.
    const bool saved =
        image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), kImage, kImage, 8) &&
        image->saveToFile(path, false);
    image->release();
    // An ASSERT cannot be used here because it returns nothing from a function that returns a
    // string, so after a failed save the path is still returned.
    EXPECT_TRUE(saved) << path;
    return path;
}

// Width and height come in as complete value elements, not numbers, so a case can pass a real
// where integer() would write an integer. The strings are inserted unescaped and must not contain
// markup characters.
std::string plist(const std::string& texture, const std::string& width, const std::string& height,
                  int first) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
           "<key>textureFilename</key><string>" +
           texture + "</string><key>itemWidth</key>" + width + "<key>itemHeight</key>" + height +
           "<key>firstChar</key><integer>" + std::to_string(first) + "</integer></dict></plist>\n";
}

std::string integer(int value) {
    return "<integer>" + std::to_string(value) + "</integer>";
}

struct Cell {
    float left, right, top, bottom;
};

// The texture rectangle of cell k of the 4 x 4 map.
Cell cellRect(int k) {
    // The cast comes before the division, which would otherwise give 0. Each cell is a quarter of
    // the image: cell 6, column 2 of row 1, spans 0.5 to 0.75 across and 0.25 to 0.5 down.
    const float size = static_cast<float>(kCell) / kImage;
    const float left = static_cast<float>(k % 4) * size;
    const float top = static_cast<float>(k / 4) * size;
    return {left, left + size, top, top + size};
}

::testing::AssertionResult quadShowsCell(const V3F_C4B_T2F_Quad& quad, int index, int cell) {
    const Cell c = cellRect(cell);
    auto same = [](float a, float b) { return std::fabs(a - b) < 1e-6f; };
    const float x = static_cast<float>(index * kCell);
    // Texture v grows down the image while vertex y grows up, so the top corners pair c.top with y
    // = kCell. Swapping them would show the cell upside down.
    const bool textured = same(quad.tl.texCoords.u, c.left) && same(quad.tl.texCoords.v, c.top) &&
                          same(quad.tr.texCoords.u, c.right) && same(quad.tr.texCoords.v, c.top) &&
                          same(quad.bl.texCoords.u, c.left) && same(quad.bl.texCoords.v, c.bottom) &&
                          same(quad.br.texCoords.u, c.right) && same(quad.br.texCoords.v, c.bottom);
    const bool placed = quad.bl.vertices == Vec3(x, 0, 0) && quad.br.vertices == Vec3(x + kCell, 0, 0) &&
                        quad.tl.vertices == Vec3(x, kCell, 0) &&
                        quad.tr.vertices == Vec3(x + kCell, kCell, 0);
    if (textured && placed) {
        return ::testing::AssertionSuccess();
    }
    // The message gives the top-left texture corner and the left edge; when both look right, the
    // mismatch is in another corner.
    return ::testing::AssertionFailure()
           << "quad " << index << " shows (" << quad.tl.texCoords.u << ", " << quad.tl.texCoords.v
           << ") at x " << quad.bl.vertices.x << ", expected cell " << cell;
}

class LabelAtlasTest : public test::AtlasGLTest {
protected:
    void SetUp() override {
        test::AtlasGLTest::SetUp();
        // A skip or a fatal failure in the base SetUp leaves that function alone, so it has to be
        // tested for here before going on.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        ASSERT_TRUE(dir.ok());
        mapPath = writeCharMap(dir, "digits.png");
    }

    void TearDown() override {
        Director::getInstance()->setContentScaleFactor(1.0f);
        test::AtlasGLTest::TearDown();
    }

    // The label must have an atlas, which one made by create() without arguments lacks, and index
    // must lie within the atlas's quads. The reference points into the atlas's array, so fetch it
    // again after a text change that resizes it.
    const V3F_C4B_T2F_Quad& quad(LabelAtlas* label, int index) {
        return label->getTextureAtlas()->getQuads()[index];
    }

    test::TempDir dir{"lark-labelatlas"};
    std::string mapPath;
};

// '1' - '0' is 1, so letter i shows cell i + 1. Starting at '1' instead of '0' also tells the cell
// number apart from the letter's position.
TEST_F(LabelAtlasTest, EachByteTakesItsCellFromTheFirstCharacter) {
    LabelAtlas* label = LabelAtlas::create("1234", mapPath, kCell, kCell, '0');
    ASSERT_NE(label, nullptr);
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(quadShowsCell(quad(label, i), i, i + 1));
    }
    EXPECT_TRUE(label->getContentSize().equals(Size(4 * kCell, kCell)));
    EXPECT_EQ(label->getQuadsToDraw(), 4);
    EXPECT_EQ(label->getTextureAtlas()->getTotalQuads(), 4);
    EXPECT_EQ(label->getString(), "1234");
    EXPECT_EQ(label->getDescription(), "<LabelAtlas | Tag = -1, Label = '1234'>");
}

TEST_F(LabelAtlasTest, BytesBelowTheFirstCharacterWrapAroundModulo256) {
    // 255 cells would be needed: ('/' - '0') mod 256 = 255 is column 3 of
    // row 63, far below the image, which the label still addresses.
    LabelAtlas* label = LabelAtlas::create("/", mapPath, kCell, kCell, '0');
    ASSERT_NE(label, nullptr);
    const V3F_C4B_T2F_Quad& q = quad(label, 0);
    EXPECT_FLOAT_EQ(q.tl.texCoords.u, 0.75f);
    EXPECT_FLOAT_EQ(q.tl.texCoords.v, 63 * 0.25f);
    // A first character above 255 wraps the same way: 'A' - 321 = -256.
    label = LabelAtlas::create("A", mapPath, kCell, kCell, 'A' + 256);
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(quadShowsCell(quad(label, 0), 0, 0));
}

TEST_F(LabelAtlasTest, ALongerTextSetsTheCapacityToExactlyItsLength) {
    LabelAtlas* label = LabelAtlas::create("12", mapPath, kCell, kCell, '0');
    ASSERT_NE(label, nullptr);
    TextureAtlas* atlas = label->getTextureAtlas();
    // Room for 20 quads is more than any text below needs, so the later drop to 5 shows that the
    // resize depends on the quads held, here 2, and not on the capacity.
    ASSERT_TRUE(atlas->resizeCapacity(20));

    label->setString("1");
    EXPECT_EQ(atlas->getCapacity(), 20);
    EXPECT_EQ(label->getQuadsToDraw(), 1);
    // A shorter text lowers the number drawn, while the second quad stays in the atlas.
    EXPECT_EQ(atlas->getTotalQuads(), 2);

    label->setString("12345");
    EXPECT_EQ(atlas->getCapacity(), 5);
    EXPECT_EQ(atlas->getTotalQuads(), 5);
    EXPECT_TRUE(quadShowsCell(quad(label, 4), 4, 5));
    EXPECT_TRUE(label->getContentSize().equals(Size(5 * kCell, kCell)));
}

TEST_F(LabelAtlasTest, ATextNoAtlasCanDrawIsRefusedAndTheLabelKept) {
    LabelAtlas* label = LabelAtlas::create("12", mapPath, kCell, kCell, '0');
    ASSERT_NE(label, nullptr);
    test::LogCapture log;
    // At 1,048,576 letters the text must be refused as a whole: string, draw count and size have
    // to keep describing the same two letters.
    label->setString(std::string(1 << 20, '1'));
    EXPECT_EQ(label->getString(), "12");
    EXPECT_EQ(label->getQuadsToDraw(), 2);
    EXPECT_TRUE(label->getContentSize().equals(Size(2 * kCell, kCell)));
    EXPECT_TRUE(log.contains("LabelAtlas::setString"));
    // A new label has no earlier text to keep, so here the refusal shows as a null result.
    EXPECT_EQ(LabelAtlas::create(std::string(1 << 20, '1'), mapPath, kCell, kCell, '0'), nullptr);
}

TEST_F(LabelAtlasTest, QuadsTakeTheDisplayedColourWithOpacityAsAlpha) {
    LabelAtlas* label = LabelAtlas::create("12", mapPath, kCell, kCell, '0');
    ASSERT_NE(label, nullptr);
    // Both values are set after the label is made, so the existing quads have to be recoloured.
    label->setColor(Color3B(200, 100, 50));
    label->setOpacity(128);
    // With premultiplied alpha the colour is multiplied by the opacity once
    // (by the atlas node), never twice.
    const bool premultiplied = label->getTexture()->hasPremultipliedAlpha();
    // 200 * 128 / 255 is 100.4, stored as 100; a second multiplication would bring it down to
    // about 50.
    const Color4B expected = premultiplied ? Color4B(100, 50, 25, 128) : Color4B(200, 100, 50, 128);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(quad(label, i).tl.colors, expected);
        EXPECT_EQ(quad(label, i).br.colors, expected);
    }
}

TEST_F(LabelAtlasTest, ACharMapPropertyListGivesCellsInPoints) {
    // The first character is passed as an int, so the list holds the code 48. Cells of 32 pixels
    // divide the map into 2 x 2, which still has the cells 1 to 3 that the text uses.
    dir.write("digits.plist", plist("digits.png", integer(32), integer(32), '0'));
    Director::getInstance()->setContentScaleFactor(2.0f);
    LabelAtlas* label = LabelAtlas::create("123", dir / "digits.plist");
    ASSERT_NE(label, nullptr);
    // 32 pixels at scale 2: 16 points per cell.
    EXPECT_TRUE(label->getContentSize().equals(Size(3 * kCell, kCell)));
}

TEST_F(LabelAtlasTest, BrokenPropertyListsAreReportedAsFailures) {
    struct Case {
        const char* what;
        std::string file;
        std::string content;
    };
    // From the missing image on, each list has one bad value among usable ones, so a failure
    // points at that value.
    const Case cases[] = {
        {"missing file", "absent.plist", ""},
        {"not a property list", "garbage.plist", "\x01\x02 not xml"},
        {"missing image", "noimage.plist", plist("absent.png", integer(16), integer(16), '0')},
        {"zero width", "zero.plist", plist("digits.png", integer(0), integer(16), '0')},
        {"zero height", "flat.plist", plist("digits.png", integer(16), integer(0), '0')},
        {"negative width", "negative.plist", plist("digits.png", integer(-16), integer(16), '0')},
        {"huge width", "huge.plist", plist("digits.png", "<real>1e30</real>", integer(16), '0')},
        {"less than a point", "tiny.plist", plist("digits.png", integer(1), integer(16), '0')},
    };
    // At scale 2 a width of 1 pixel is half a point, which the last case relies on; at scale 1 it
    // would be a whole point.
    Director::getInstance()->setContentScaleFactor(2.0f);
    for (const Case& c : cases) {
        // Empty content marks the missing file: nothing is written, so the path leads nowhere.
        if (!c.content.empty()) {
            dir.write(c.file, c.content);
        }
        // A new capture for each case keeps one case's message from satisfying the next.
        test::LogCapture log;
        EXPECT_EQ(LabelAtlas::create("1", dir / c.file), nullptr) << c.what;
        EXPECT_FALSE(log.lines().empty()) << c.what;
    }
}

// Without a character map there is no atlas, so the text is just stored, and rendering has to cope
// with the null atlas.
TEST_F(LabelAtlasTest, AnEmptyLabelTakesTextWithoutDrawing) {
    LabelAtlas* label = LabelAtlas::create();
    ASSERT_NE(label, nullptr);
    label->setString("123");
    EXPECT_EQ(label->getString(), "123");
    EXPECT_EQ(label->getTextureAtlas(), nullptr);
    startDrawing();
    render(label);
    EXPECT_EQ(renderer->getDrawnBatches(), 0u);
}

TEST_F(LabelAtlasTest, ALabelDrawsItsImageCellsPixelForPixel) {
    LabelAtlas* label = LabelAtlas::create("1234", mapPath, kCell, kCell, '0');
    ASSERT_NE(label, nullptr);
    // Raising the label by 8 pixels lets the test also see that the rows below the text stay
    // black.
    label->setPosition(Vec2(0, 8));
    startDrawing();
    render(label);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);

    const test::PixelRect pixels = test::PixelRect::read(0, 0, kSurfaceSize, kSurfaceSize);
    EXPECT_TRUE(test::everyPixel(
        pixels,
        [](int x, int y) -> std::optional<Color4B> {
            if (y < 8 || y >= 8 + kCell) {
                return Color4B(0, 0, 0, 255);
            }
            // The four letters must span the surface's full width, since a cell is expected at
            // every x. In height, y = 8 shows the cell's row 15 and y = 23 its row 0.
            const int index = x / kCell;
            // Screen rows run up, the image's rows down.
            return cellPixel(index + 1, x % kCell, kCell - 1 - (y - 8));
        },
        1));
}

}  // namespace
}  // namespace lark
