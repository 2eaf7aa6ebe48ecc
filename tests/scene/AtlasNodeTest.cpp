// AtlasNode: item counts, refusals, the colour kept apart from the colour
// applied, the blend rule, the atlas capacity, and a node drawn on the
// headless GL context and read back.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "lark/platform/Image.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/AtlasNode.h"
#include "lark/scene/Director.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::kSurfaceSize;
using test::LogCapture;

const Color4B kRed(255, 0, 0, 255);
const Color4B kGreen(0, 255, 0, 255);

// An atlas node that lays out items as a one-row strip, item k of `items`
// at x = k x item width: the way an atlas label fills its quads.
class StripAtlasNode : public AtlasNode {
public:
    // Builds a node in two phases and hands it over autoreleased, so a test uses the result
    // without releasing it. A refused init deletes the half-made node and gives null, which is why
    // the tests assert the pointer before using it. The quads are not laid out here; a test that
    // needs them calls updateAtlasValues itself.
    static StripAtlasNode* create(Texture2D* texture, int32_t itemWidth, int32_t itemHeight,
                                  std::vector<int> items) {
        auto* node = new StripAtlasNode();
        node->items = std::move(items);
        // The item list must be stored before this call, since its size is passed as the item
        // count and becomes both the atlas capacity and the number of quads to draw.
        if (!node->initWithTexture(texture, itemWidth, itemHeight,
                                   static_cast<int32_t>(node->items.size()))) {
            delete node;
            return nullptr;
        }
        node->autorelease();
        return node;
    }

    // Writes one quad for each entry of items. It needs an initialised node, because _itemsPerRow
    // is a divisor here. On a 32 x 16 sheet of 16-pixel items, _itemsPerRow is 2, so item 1 falls
    // in column 1, row 0, and gets u from 16 / 32 = 0.5 to 1 and v from 0 to 1.
    void updateAtlasValues() override {
        const float wide = static_cast<float>(getTexture()->getPixelsWide());
        const float high = static_cast<float>(getTexture()->getPixelsHigh());
        for (size_t k = 0; k < items.size(); ++k) {
            const int column = items[k] % _itemsPerRow;
            const int row = items[k] / _itemsPerRow;
            // The divisor is a float, so the quotient keeps its fraction; an integer division
            // would turn 16 / 32 into 0.
            const float left = column * _itemWidth / wide;
            const float right = left + _itemWidth / wide;
            // Rows count down from the top of the sheet, so top is the smaller v. It is paired
            // below with y1, the higher edge on screen, which keeps the item upright.
            const float top = row * _itemHeight / high;
            const float bottom = top + _itemHeight / high;
            const float x0 = static_cast<float>(k * _itemWidth);
            const float x1 = x0 + _itemWidth;
            const float y1 = static_cast<float>(_itemHeight);
            // The displayed colour is used rather than getColor(), as it is already scaled by the
            // opacity when opacity modifies RGB. The corners hold a copy, so a quad shows the
            // colour and opacity of the moment it was written.
            const Color4B colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);
            V3F_C4B_T2F_Quad quad;
            quad.tl = {Vec3(x0, y1, 0), colour, {left, top}};
            quad.tr = {Vec3(x1, y1, 0), colour, {right, top}};
            quad.bl = {Vec3(x0, 0, 0), colour, {left, bottom}};
            quad.br = {Vec3(x1, 0, 0), colour, {right, bottom}};
            _textureAtlas->updateQuad(&quad, static_cast<int64_t>(k));
        }
    }

    // Reads the quad command the node last filled, so the count has a meaning only after a render.
    int64_t quadsInLastCommand() const { return _quadCommand.getQuadCount(); }

    using AtlasNode::_itemsPerColumn;
    using AtlasNode::_itemsPerRow;
    using AtlasNode::setAtlasCapacity;

    // Sheet item numbers in strip order, counted row by row from the top left. The length fixes
    // the atlas capacity at creation, and nothing in this class resizes the atlas if the list
    // grows later.
    std::vector<int> items;
};

// A texture of solid columns side by side, each `columnWidth` pixels wide.
Texture2D* columnsTexture(const std::vector<Color4B>& columns, int columnWidth, int height,
                          bool premultiplied) {
    const int wide = columnWidth * static_cast<int>(columns.size());
    std::vector<unsigned char> rgba;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < wide; ++x) {
            // With columns 16 pixels wide, x from 0 to 15 picks column 0 and x from 16 to 31 picks
            // column 1.
            const Color4B& c = columns[static_cast<size_t>(x / columnWidth)];
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    }
    auto* image = new Image();
    // The premultiplied flag only labels the pixels; the bytes are passed as given. That is
    // correct for the colours used here because their alpha is 255, where straight and
    // premultiplied values are the same.
    const bool decoded = image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), wide, height,
                                                8, premultiplied);
    auto* texture = new Texture2D();
    // A failed decode skips the upload. Either failure is recorded by the EXPECT below, but the
    // texture is still returned, so the calling test runs on and reports its own checks too.
    const bool made = decoded && texture->initWithImage(image);
    image->release();
    texture->autorelease();
    EXPECT_TRUE(made);
    return texture;
}

// Square solid items in a row.
Texture2D* itemSheet(const std::vector<Color4B>& items, int itemSize, bool premultiplied) {
    // The sheet is as high as one item, so it has a single row and item k is simply column k.
    return columnsTexture(items, itemSize, itemSize, premultiplied);
}

// One column as wide as the whole texture, for tests that care about size or alpha kind and not
// about the picture.
Texture2D* blankTexture(int wide, int high, bool premultiplied = false) {
    return columnsTexture({Color4B::WHITE}, wide, high, premultiplied);
}

using AtlasNodeTest = test::AtlasGLTest;

// Counts are whole items only, with the remainder dropped: 256 / 24 is 10.67 and gives 10 a row,
// 128 / 24 is 5.33 and gives 5 a column.
TEST_F(AtlasNodeTest, ItemCountsComeFromTheTextureSize) {
    struct Case {
        int item;
        float contentScale;
        bool ignoreContentScale;
        int perRow;
        int perColumn;
    };
    const Case cases[] = {
        {16, 1.0f, false, 16, 8},
        {24, 1.0f, false, 10, 5},
        // 128 x 64 points at two pixels a point.
        {16, 2.0f, false, 8, 4},
        {16, 2.0f, true, 16, 8},
    };
    Texture2D* texture = blankTexture(256, 128);
    for (const Case& c : cases) {
        // Packs the case into one number for the failure message: item 16 at scale 2 with the
        // scale ignored reads 1621.
        SCOPED_TRACE(c.item * 100 + c.contentScale * 10 + c.ignoreContentScale);
        Director::getInstance()->setContentScaleFactor(c.contentScale);
        // Made with new rather than create, so that the ignore flag can be set before init works
        // out the counts. The node is therefore owned here and released at the end of each pass.
        auto* node = new StripAtlasNode();
        node->setIgnoreContentScaleFactor(c.ignoreContentScale);
        ASSERT_TRUE(node->initWithTexture(texture, c.item, c.item, 4));
        EXPECT_EQ(node->_itemsPerRow, c.perRow);
        EXPECT_EQ(node->_itemsPerColumn, c.perColumn);
        EXPECT_EQ(node->getQuadsToDraw(), 4);
        EXPECT_EQ(node->getTextureAtlas()->getCapacity(), 4);
        EXPECT_EQ(node->getTexture(), texture);
        node->release();
    }
    Director::getInstance()->setContentScaleFactor(1.0f);
}

TEST_F(AtlasNodeTest, RefusesWhatCannotMakeItems) {
    Texture2D* texture = blankTexture(32, 32);
    struct Case {
        const char* what;
        Texture2D* texture;
        int width;
        int height;
        int items;
        const char* logged;
    };
    // 16385 is one more than TextureAtlas::kMaxCapacity, so it is the smallest count refused for
    // being too large.
    const Case cases[] = {
        {"null texture", nullptr, 8, 8, 1, "the texture is null"},
        {"zero width", texture, 0, 8, 1, "an item of 0 x 8 is refused"},
        {"zero height", texture, 8, 0, 1, "an item of 8 x 0 is refused"},
        {"negative width", texture, -8, 8, 1, "an item of -8 x 8 is refused"},
        {"too many items", texture, 8, 8, 16385, "no texture atlas for 16385 items"},
        {"negative items", texture, 8, 8, -1, "no texture atlas for -1 items"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new capture for each case, so the expected message has to come from this refusal and
        // not from an earlier one.
        LogCapture log;
        auto* node = new AtlasNode();
        EXPECT_FALSE(node->initWithTexture(c.texture, c.width, c.height, c.items));
        EXPECT_TRUE(log.contains(c.logged)) << log.last();
        // A refused node is inert: nothing to draw, nothing to crash on.
        EXPECT_EQ(node->getTexture(), nullptr);
        node->release();
    }
    LogCapture log;
    EXPECT_EQ(AtlasNode::create("no/such/sheet.png", 8, 8, 1), nullptr);
    EXPECT_TRUE(log.contains("AtlasNode::initWithTileFile: no texture from 'no/such/sheet.png'"));
}

// Scaling is by opacity / 255 with the fraction dropped: at 128, 100 becomes 50.2 and shows as 50,
// while 255 becomes 128. getColor must go on giving the unscaled colour, or repeated opacity
// changes would darken it step by step.
TEST_F(AtlasNodeTest, ColourIsPremultipliedByOpacityAndKeptAsSet) {
    StripAtlasNode* node = StripAtlasNode::create(blankTexture(32, 32, true), 8, 8, {0});
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(node->isOpacityModifyRGB());
    node->setOpacity(128);
    node->setColor(Color3B(255, 100, 0));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(128, 50, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));

    // Opacity changes premultiply the colour as set again.
    node->setOpacity(255);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 100, 0));
    // Back to 128 before the switch goes off: at 255 the scaled and unscaled colours are equal,
    // and the next check could not tell them apart.
    node->setOpacity(128);

    // Off: the colour as set applies unchanged, and reads back as the
    // node's own colour.
    node->setOpacityModifyRGB(false);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(255, 100, 0));
    EXPECT_EQ(node->getColor(), Color3B(255, 100, 0));
    // Set while the switch is off, so the check after turning it on shows that the scaling starts
    // from this colour and not from the earlier one.
    node->setColor(Color3B(10, 20, 30));
    EXPECT_EQ(node->getDisplayedColor(), Color3B(10, 20, 30));

    // On again: premultiplied from the colour last set.
    node->setOpacityModifyRGB(true);
    EXPECT_EQ(node->getDisplayedColor(), Color3B(5, 10, 15));
    EXPECT_EQ(node->getColor(), Color3B(10, 20, 30));
}

TEST_F(AtlasNodeTest, BlendFollowsTheTextureUnlessSetByHand) {
    Texture2D* straight = blankTexture(16, 16, false);
    Texture2D* premultiplied = blankTexture(16, 16, true);
    struct Case {
        Texture2D* texture;
        BlendFunc blend;
        bool modifiesRGB;
    };
    const Case cases[] = {
        {straight, BlendFunc::ALPHA_NON_PREMULTIPLIED, false},
        {premultiplied, BlendFunc::ALPHA_PREMULTIPLIED, true},
    };
    for (const Case& c : cases) {
        StripAtlasNode* node = StripAtlasNode::create(c.texture, 8, 8, {0});
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getBlendFunc(), c.blend);
        EXPECT_EQ(node->isOpacityModifyRGB(), c.modifiesRGB);
    }

    // One node is now taken from straight to premultiplied and back, as the loop above only covers
    // the choice made at init.
    StripAtlasNode* node = StripAtlasNode::create(straight, 8, 8, {0});
    node->setTexture(premultiplied);
    EXPECT_EQ(node->getTexture(), premultiplied);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_PREMULTIPLIED);
    EXPECT_TRUE(node->isOpacityModifyRGB());
    node->setTexture(straight);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);
    EXPECT_FALSE(node->isOpacityModifyRGB());
    // No texture blends as straight alpha.
    node->setTexture(nullptr);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ALPHA_NON_PREMULTIPLIED);

    // Additive drawing chosen by hand survives texture changes.
    node->setBlendFunc(BlendFunc::ADDITIVE);
    node->setTexture(premultiplied);
    EXPECT_EQ(node->getBlendFunc(), BlendFunc::ADDITIVE);
    // Only the blend function is pinned by the manual choice; whether opacity modifies RGB still
    // follows the new texture.
    EXPECT_TRUE(node->isOpacityModifyRGB());
}

TEST_F(AtlasNodeTest, CapacityChangeKeepsTheOldAtlasWhenItFails) {
    StripAtlasNode* node = StripAtlasNode::create(blankTexture(32, 16), 16, 16, {1, 0});
    ASSERT_NE(node, nullptr);
    node->updateAtlasValues();
    TextureAtlas* atlas = node->getTextureAtlas();
    // Copied by value, so that it can still be compared after the capacity change has given the
    // node other quad storage.
    const V3F_C4B_T2F_Quad second = atlas->getQuads()[1];

    LogCapture log;
    EXPECT_FALSE(node->setAtlasCapacity(TextureAtlas::kMaxCapacity + 1));
    EXPECT_TRUE(log.contains("AtlasNode::setAtlasCapacity: no room for 16385 quads; the atlas keeps its 2"));
    EXPECT_EQ(node->getTextureAtlas(), atlas);
    EXPECT_EQ(atlas->getCapacity(), 2);
    EXPECT_EQ(atlas->getTotalQuads(), 2);

    // Growing changes the capacity alone: the two quads written earlier stay in place, and the
    // total stays 2 until more are added.
    EXPECT_TRUE(node->setAtlasCapacity(5));
    TextureAtlas* grown = node->getTextureAtlas();
    EXPECT_EQ(grown->getCapacity(), 5);
    EXPECT_EQ(grown->getTotalQuads(), 2);
    EXPECT_EQ(grown->getTexture(), node->getTexture());
    EXPECT_EQ(std::memcmp(&grown->getQuads()[1], &second, sizeof second), 0);

    // Shrinking below the number of quads in use cuts the total to the new capacity, here from 2
    // to 1.
    EXPECT_TRUE(node->setAtlasCapacity(1));
    EXPECT_EQ(node->getTextureAtlas()->getTotalQuads(), 1);
}

TEST_F(AtlasNodeTest, NullAtlasIsRefused) {
    StripAtlasNode* node = StripAtlasNode::create(blankTexture(16, 16), 8, 8, {0});
    TextureAtlas* atlas = node->getTextureAtlas();
    LogCapture log;
    node->setTextureAtlas(nullptr);
    EXPECT_EQ(node->getTextureAtlas(), atlas);
    EXPECT_TRUE(log.contains("AtlasNode::setTextureAtlas: a null atlas is refused"));
}

// --- drawing

class AtlasNodeGLTest : public test::AtlasGLTest {
protected:
    // A skip or fatal failure in the base SetUp returns only from that function, so both are
    // checked here before the renderer is started on a context that may not exist.
    void SetUp() override {
        test::AtlasGLTest::SetUp();
        if (!IsSkipped() && !HasFatalFailure()) {
            startDrawing();
        }
    }
};

::testing::AssertionResult rgbNear(int x, int y, const Color3B& expected) {
    const Color4B actual = test::readPixel(x, y);
    // Each channel may be off by 2, which absorbs rounding in blending. The bytes are promoted to
    // int before the subtraction, so a negative difference is handled properly. Alpha is not
    // compared.
    if (std::abs(actual.r - expected.r) <= 2 && std::abs(actual.g - expected.g) <= 2 &&
        std::abs(actual.b - expected.b) <= 2) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << "pixel (" << x << ", " << y << ") is (" << int(actual.r) << ", " << int(actual.g) << ", "
           << int(actual.b) << "), expected (" << int(expected.r) << ", " << int(expected.g) << ", "
           << int(expected.b) << ")";
}

// Moved by (8, 8), the three items cover x 8 to 24, 24 to 40 and 40 to 56, and y 8 to 24. The
// first three probes hit the item centres; the last two lie above and to the left, where the
// background must remain.
TEST_F(AtlasNodeGLTest, DrawsItsItemsInOneBatch) {
    StripAtlasNode* node = StripAtlasNode::create(itemSheet({kRed, kGreen}, 16, false), 16, 16, {1, 0, 1});
    ASSERT_NE(node, nullptr);
    node->updateAtlasValues();
    node->setPosition(Vec2(8.0f, 8.0f));
    render(node);
    EXPECT_EQ(renderer->getDrawnBatches(), 1u);
    EXPECT_TRUE(rgbNear(16, 16, Color3B(0, 255, 0)));
    EXPECT_TRUE(rgbNear(32, 16, Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(48, 16, Color3B(0, 255, 0)));
    EXPECT_TRUE(rgbNear(16, 40, Color3B(0, 0, 0)));
    EXPECT_TRUE(rgbNear(4, 16, Color3B(0, 0, 0)));
}

TEST_F(AtlasNodeGLTest, DrawsOnlyTheQuadsToDrawAndNeverPastTheAtlas) {
    StripAtlasNode* node = StripAtlasNode::create(itemSheet({kRed, kGreen}, 16, false), 16, 16, {0, 1});
    ASSERT_NE(node, nullptr);
    node->updateAtlasValues();
    node->setQuadsToDraw(1);
    render(node);
    EXPECT_EQ(node->quadsInLastCommand(), 1);
    EXPECT_TRUE(rgbNear(8, 8, Color3B(255, 0, 0)));
    EXPECT_TRUE(rgbNear(24, 8, Color3B(0, 0, 0)));

    // A count above the atlas total is cut to the 2 quads it holds, and the negative count further
    // down is drawn as 0.
    node->setQuadsToDraw(1000);
    render(node);
    EXPECT_EQ(node->quadsInLastCommand(), 2);
    EXPECT_TRUE(rgbNear(24, 8, Color3B(0, 255, 0)));

    node->setQuadsToDraw(-3);
    render(node);
    EXPECT_EQ(node->quadsInLastCommand(), 0);
}

// Over black the background adds nothing. Straight alpha multiplies 255 by 128 / 255 while
// blending; premultiplied alpha adds the source as it is, so the vertex colour must bring the 128
// itself. Without that scaling the full 255 comes through.
TEST_F(AtlasNodeGLTest, HalfOpacityHalvesTheColourWithEitherAlpha) {
    struct Case {
        const char* what;
        bool premultipliedTexture;
        bool opacityModifiesRGB;
        Color3B expected;
    };
    const Case cases[] = {
        {"straight alpha", false, false, Color3B(128, 0, 0)},
        {"premultiplied alpha", true, true, Color3B(128, 0, 0)},
        // Premultiplied pixels drawn with an unscaled colour come out whole.
        {"premultiplied, colour not scaled", true, false, Color3B(255, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Wipes the square of the previous case, so that each one blends over black.
        renderer->clear();
        StripAtlasNode* node =
            StripAtlasNode::create(itemSheet({kRed}, 16, c.premultipliedTexture), 16, 16, {0});
        ASSERT_NE(node, nullptr);
        // Overrides what the texture chose at creation, which matters for the last case. This and
        // the opacity come before updateAtlasValues, because that call copies the resulting colour
        // into the quad.
        node->setOpacityModifyRGB(c.opacityModifiesRGB);
        node->setOpacity(128);
        node->updateAtlasValues();
        render(node);
        EXPECT_TRUE(rgbNear(8, 8, c.expected));
    }
}

}  // namespace
}  // namespace lark
