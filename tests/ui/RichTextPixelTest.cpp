// Rich-text rows drawn and read back: rows are bottom-aligned, and the
// extra line height and the vertical space open a gap above each row that
// counts in the widget's height (the lowest row ends at the widget's
// bottom, nothing draws below it).
#include <gtest/gtest.h>

#include <optional>

#include "lark/ui/RichText.h"
#include "tests/ui/LayoutTestSupport.h"

namespace lark {
namespace {

using test::colourLayer;
using test::kBackdrop;
using test::PixelRect;

constexpr Color4B kRowRed(255, 0, 0, 255);
constexpr Color4B kRowGreen(0, 255, 0, 255);

using RichTextPixelTest = test::LayoutGLTest;

TEST_F(RichTextPixelTest, RowsAreBottomAlignedUnderTheirGaps) {
    ui::RichText* rich = ui::RichText::create();
    rich->ignoreContentAdaptWithSize(false);
    rich->setContentSize(Size(20.0f, 1.0f));
    rich->setAnchorPoint(Vec2::ZERO);
    rich->setPosition(Vec2(8.0f, 8.0f));
    rich->setZRLineHeight(4);
    rich->setVerticalSpace(2.0f);
    // A red block that fills the first row, a green one that wraps.
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B(255, 255, 255), 255,
                                                            colourLayer(kRowRed, 0.0f, 0.0f, 20.0f, 10.0f)));
    rich->pushBackElement(ui::RichElementCustomNode::create(0, Color3B(255, 255, 255), 255,
                                                            colourLayer(kRowGreen, 0.0f, 0.0f, 10.0f, 6.0f)));
    Node* root = Node::create();
    root->addChild(rich);
    const PixelRect pixels = drawOnSurface(root);

    // Rows of 10 + 4 and 6 + 4, each under 2 of vertical space: 28 high.
    EXPECT_FLOAT_EQ(rich->getContentSize().height, 28.0f);
    EXPECT_TRUE(test::everyPixel(pixels, [](int x, int y) -> std::optional<Color4B> {
        if (x >= 8 && x < 28 && y >= 20 && y < 30) return kRowRed;
        if (x >= 8 && x < 18 && y >= 8 && y < 14) return kRowGreen;
        return kBackdrop;
    }));
}

}  // namespace
}  // namespace lark
