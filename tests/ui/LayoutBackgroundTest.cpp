// Layout backgrounds drawn and read back: a solid colour under the
// children, the nine-cell picture nine-sliced over the whole layout or
// plain at its own size, the stored cap insets surviving a reload, and the
// image's life (created empty, loaded into, removed, refused).
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lark/renderer/Texture2D.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/scene/TextureCache.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using test::CellLayout;
using test::everyPixel;
using test::kBackdrop;
using test::kNineCellColours;
using test::OpenLayout;
using test::PixelRect;
using ui::Layout;

constexpr int kX = 2;
constexpr int kY = 12;
constexpr int kWidth = 60;
constexpr int kHeight = 40;

// The nine cells sliced with 10-point caps over the 60 x 40 layout.
const CellLayout kSlicedOverLayout{{kX, kX + 10, kX + kWidth - 10, kX + kWidth},
                                   {kY, kY + 10, kY + kHeight - 10, kY + kHeight}};

// The picture plain, 30 x 30 in the middle of the layout.
const CellLayout kPlainInMiddle{{kX + 15, kX + 25, kX + 35, kX + 45}, {kY + 5, kY + 15, kY + 25, kY + 35}};

class LayoutBackgroundTest : public test::LayoutGLTest {
protected:
    OpenLayout* layoutAtPlace() {
        OpenLayout* layout = OpenLayout::create();
        layout->setContentSize(Size(kWidth, kHeight));
        layout->setPosition(Vec2(kX, kY));
        return layout;
    }

    // Every pixel as the cells laid out, the backdrop elsewhere; the image
    // sampled nearest so that every pixel is one cell's.
    static ::testing::AssertionResult drawnAs(const PixelRect& pixels, const CellLayout& cells) {
        return everyPixel(pixels, [&cells](int x, int y) -> std::optional<Color4B> {
            const std::optional<int> cell = cells.cellAt(x, y);
            return cell ? kNineCellColours[*cell] : kBackdrop;
        });
    }

    PixelRect drawNearest(OpenLayout* layout) {
        ui::Scale9Sprite* image = layout->backGroundImage();
        if (image != nullptr && image->getTexture() != nullptr) {
            image->getTexture()->setAliasTexParameters();
        }
        Node* root = Node::create();
        root->addChild(layout);
        PixelRect pixels = drawOnSurface(root);
        layout->removeFromParent();
        return pixels;
    }

    const std::string nineCells = test::fixturePath("ui/nine-cells.png");
};

TEST_F(LayoutBackgroundTest, ASolidColourLiesUnderTheChildren) {
    OpenLayout* layout = OpenLayout::create();
    layout->setContentSize(Size(20.0f, 20.0f));
    layout->setPosition(Vec2(4.0f, 4.0f));
    layout->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
    layout->setBackGroundColor(Color3B(0, 0, 255));
    layout->addChild(test::colourLayer(Color4B(255, 0, 0, 255), 5.0f, 5.0f, 5.0f, 5.0f));
    Node* root = Node::create();
    root->addChild(layout);
    const PixelRect pixels = drawOnSurface(root);
    EXPECT_TRUE(everyPixel(pixels, [](int x, int y) -> std::optional<Color4B> {
        if (x >= 9 && x < 14 && y >= 9 && y < 14) {
            return Color4B(255, 0, 0, 255);
        }
        if (x >= 4 && x < 24 && y >= 4 && y < 24) {
            return Color4B(0, 0, 255, 255);
        }
        return kBackdrop;
    }));
}

TEST_F(LayoutBackgroundTest, NineSlicedTheCornersStayWhilePlainTheImageKeepsItsSize) {
    OpenLayout* layout = layoutAtPlace();
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImageCapInsets(Rect(10.0f, 10.0f, 10.0f, 10.0f));
    layout->setBackGroundImage(nineCells);
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(Size(30.0f, 30.0f)));
    EXPECT_TRUE(drawnAs(drawNearest(layout), kSlicedOverLayout));

    layout->setBackGroundImageScale9Enabled(false);
    EXPECT_TRUE(drawnAs(drawNearest(layout), kPlainInMiddle));

    // Resized while sliced, the image follows the layout.
    layout->setBackGroundImageScale9Enabled(true);
    layout->setContentSize(Size(40.0f, 30.0f));
    const CellLayout resized{{kX, kX + 10, kX + 30, kX + 40}, {kY, kY + 10, kY + 20, kY + 30}};
    EXPECT_TRUE(drawnAs(drawNearest(layout), resized));
}

// The sprite's own re-initialisers reset the insets to thirds; a sliced
// background loads again with the insets it was given.
TEST_F(LayoutBackgroundTest, AReloadWhileNineSlicingKeepsTheStoredInsets) {
    OpenLayout* layout = layoutAtPlace();
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImageCapInsets(Rect(5.0f, 5.0f, 20.0f, 20.0f));
    layout->setBackGroundImage(nineCells);
    layout->setBackGroundImage(nineCells);
    ui::Scale9Sprite* image = layout->backGroundImage();
    ASSERT_NE(image, nullptr);
    EXPECT_FLOAT_EQ(image->getInsetLeft(), 5.0f);
    EXPECT_FLOAT_EQ(image->getInsetTop(), 5.0f);
    EXPECT_FLOAT_EQ(image->getInsetRight(), 5.0f);
    EXPECT_FLOAT_EQ(image->getInsetBottom(), 5.0f);
    // 12 points in, the bottom edge still shows the picture's first column
    // stretched from its sixth pixel (5-point caps), not the middle column.
    const PixelRect pixels = drawNearest(layout);
    EXPECT_TRUE(test::isColor(pixels, kX + 12, kY + 2, kNineCellColours[6]));
    EXPECT_TRUE(test::isColor(pixels, kX + 12, kY + kHeight - 3, kNineCellColours[0]));
}

TEST_F(LayoutBackgroundTest, NineSlicingWithoutAnImageWaitsForOne) {
    OpenLayout* layout = layoutAtPlace();
    layout->setBackGroundImageScale9Enabled(true);
    ui::Scale9Sprite* empty = layout->backGroundImage();
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->isScale9Enabled());
    EXPECT_TRUE(empty->getPreferredSize().equals(Size(kWidth, kHeight)));
    EXPECT_EQ(empty->getLocalZOrder(), -1);
    EXPECT_TRUE(drawnAs(drawNearest(layout), CellLayout{{0, 0, 0, 0}, {0, 0, 0, 0}}));

    layout->setBackGroundImageCapInsets(Rect(10.0f, 10.0f, 10.0f, 10.0f));
    layout->setBackGroundImage(nineCells);
    EXPECT_EQ(layout->backGroundImage(), empty);
    EXPECT_TRUE(drawnAs(drawNearest(layout), kSlicedOverLayout));
    const ui::ResourceInfo file = layout->getRenderFile();
    EXPECT_EQ(file.type, 0);
    EXPECT_EQ(file.file, nineCells);

    layout->removeBackGroundImage();
    EXPECT_EQ(layout->backGroundImage(), nullptr);
    EXPECT_TRUE(layout->getBackGroundImageTextureSize().equals(Size::ZERO));
    EXPECT_EQ(layout->getRenderFile().file, "");
    layout->removeBackGroundImage();
}

TEST_F(LayoutBackgroundTest, ASpriteFrameOrAnUnknownSourceOrNoName) {
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(nineCells);
    ASSERT_NE(texture, nullptr);
    SpriteFrame* frame = SpriteFrame::createWithTexture(texture, Rect(0.0f, 0.0f, 30.0f, 30.0f));
    SpriteFrameCache::getInstance()->addSpriteFrame(frame, "layout-test-cells");

    OpenLayout* layout = layoutAtPlace();
    layout->setBackGroundImageScale9Enabled(true);
    layout->setBackGroundImageCapInsets(Rect(10.0f, 10.0f, 10.0f, 10.0f));
    layout->setBackGroundImage("layout-test-cells", ui::Widget::TextureSource::SPRITE_FRAME);
    EXPECT_EQ(layout->getRenderFile().type, 1);
    EXPECT_TRUE(drawnAs(drawNearest(layout), kSlicedOverLayout));

    // An empty name changes nothing; a source of no known kind keeps the
    // name and loads nothing.
    layout->setBackGroundImage("");
    EXPECT_EQ(layout->getRenderFile().file, "layout-test-cells");
    test::LogCapture log;
    layout->setBackGroundImage("other", static_cast<ui::Widget::TextureSource>(5));
    EXPECT_TRUE(log.contains("resource type 5 is not a file or a sprite frame"));
    EXPECT_EQ(layout->getRenderFile().file, "other");
    EXPECT_TRUE(drawnAs(drawNearest(layout), kSlicedOverLayout));
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("layout-test-cells");
}

}  // namespace
}  // namespace lark
