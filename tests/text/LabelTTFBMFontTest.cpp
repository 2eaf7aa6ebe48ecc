// The older label classes over Label: LabelTTF (system font) and
// LabelBMFont (bitmap font).
#include <gtest/gtest.h>

#include <string>

#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"
#include "lark/text/LabelBMFont.h"
#include "lark/text/LabelTTF.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/TestRenderer.h"
#include "tests/text/TextGLTest.h"

namespace lark {
namespace {

// Both older classes keep an inner Label that does the work, and the tests compare the outer node
// with it. LabelTTF brings its own size up to date when visited or asked, while LabelBMFont has it
// as soon as it is created.
class LabelTTFBMFontTest : public test::TextGLTest {};

TEST_F(LabelTTFBMFontTest, ALabelTTFKnowsItsSizeAfterAVisitOrAsking) {
    LabelTTF* label = LabelTTF::create("Hello", "DejaVu Sans", 14);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getRenderLabel()->getParent(), label);
    EXPECT_EQ(label->getRenderLabel()->getAnchorPoint(), Vec2::ZERO);
    EXPECT_EQ(label->getFontName(), "DejaVu Sans");
    EXPECT_EQ(label->getFontSize(), 14.0f);
    EXPECT_EQ(label->getString(), "Hello");
    EXPECT_TRUE(label->isCascadeColorEnabled());
    EXPECT_TRUE(label->isCascadeOpacityEnabled());
    // Until then the node has no size of its own.
    EXPECT_EQ(label->Node::getContentSize().width, 0.0f);
    auto renderer = test::makeTestRenderer();
    label->visit(renderer.get(), Mat4::IDENTITY, 0);
    EXPECT_GT(label->Node::getContentSize().width, 0.0f);
    EXPECT_TRUE(label->getContentSize().equals(label->getRenderLabel()->getContentSize()));
    // Finding the text at position 0 only checks how the description begins; what follows it is
    // left open.
    EXPECT_EQ(label->getDescription().rfind(
                  "<LabelTTF | FontName = DejaVu Sans, FontSize = 14.000000, Label = 'Hello'>", 0),
              0u);
}

TEST_F(LabelTTFBMFontTest, DisablingTheShadowAlsoRemovesTheStroke) {
    LabelTTF* label = LabelTTF::create("Hi", "DejaVu Sans", 14);
    label->enableStroke(Color3B(255, 0, 0), 2);
    EXPECT_EQ(label->getRenderLabel()->getLabelEffectType(), LabelEffect::OUTLINE);
    label->enableShadow(Size(2, -2), 0.5f, 1);
    EXPECT_TRUE(label->getRenderLabel()->isShadowEnabled());
    // The opacity passes through a byte: 0.5 * 255 = 127.5 is cut to 127, and 127 / 255 is about
    // 0.498, so comparing with 0.5 would fail.
    EXPECT_EQ(label->getRenderLabel()->getShadowColor().a, static_cast<uint8_t>(0.5f * 255) / 255.0f);
    label->disableShadow();
    EXPECT_FALSE(label->getRenderLabel()->isShadowEnabled());
    EXPECT_EQ(label->getRenderLabel()->getLabelEffectType(), LabelEffect::NORMAL);

    label->setFlippedX(true);
    // Flipping is done by a negative scale on the inner label; the outer node's scale is not what
    // is checked here.
    EXPECT_EQ(label->getRenderLabel()->getScaleX(), -1.0f);
    label->setFlippedX(false);
    EXPECT_EQ(label->getRenderLabel()->getScaleX(), 1.0f);
    label->setHorizontalAlignment(TextHAlignment::RIGHT);
    EXPECT_EQ(label->getVerticalAlignment(), TextVAlignment::TOP);
    EXPECT_EQ(label->getTextDefinition()._alignment, TextHAlignment::RIGHT);
}

TEST_F(LabelTTFBMFontTest, ALabelBMFontForwardsAndTakesTheInnerSize) {
    // A font file that cannot be loaded gives no label at all, so callers have to check for null.
    EXPECT_EQ(LabelBMFont::create("AB", "/no/such.fnt"), nullptr);
    LabelBMFont* label = LabelBMFont::create("AB", test::fixturePath("bmfont/ui/a.fnt"));
    ASSERT_NE(label, nullptr);
    EXPECT_GT(label->Node::getContentSize().width, 0.0f);
    EXPECT_TRUE(label->getContentSize().equals(label->getInnerLabel()->getContentSize()));
    EXPECT_EQ(label->getDescription(), "<LabelBMFont | Tag = -1, Label = 'AB'>");
    // A tag names a letter of the inner label.
    Node* second = label->getChildByTag(1);
    ASSERT_NE(second, nullptr);
    // Tag 1 is taken as a letter index, here the 'B' of "AB". The node returned is a child of the
    // inner label, not of the LabelBMFont it was asked of.
    EXPECT_EQ(second, static_cast<Node*>(label->getLetter(1)));
    EXPECT_EQ(second->getParent(), label->getInnerLabel());
    label->setString("A");
    EXPECT_LT(label->Node::getContentSize().width, label->getInnerLabel()->getContentSize().width + 1);
    // "A" has only index 0, so the same tag no longer finds a letter.
    EXPECT_EQ(label->getChildByTag(1), nullptr);
}

}  // namespace
}  // namespace lark
