// A document of a colour layer, a sprite, a label, a nine-slice sprite and
// a menu item draws the pixels of the same tree built with engine calls
// from the description (tests/fixtures/builder_descriptions.py, pixels()).
#include <gtest/gtest.h>

#include <memory>

#include "lark/builder/LKBReader.h"
#include "lark/builder/NodeLoaderLibrary.h"
#include "lark/menu/Menu.h"
#include "lark/menu/MenuItemImage.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/TextureCache.h"
#include "lark/text/Label.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/studio/ComponentDescriptionFixtures.h"
#include "tests/ui/LayoutTestSupport.h"

namespace larkbuilder {
namespace test {
namespace {

using lark::Vec2;

// Builds the expected tree with engine calls and draws any tree the same way, so that the two
// pictures can differ only through the trees themselves.
class BuilderPixelsTest : public lark::test::LayoutGLTest {
protected:
    // The frame's rectangle starts at the origin and spans the texture's content size, so the full
    // picture is shown.
    static lark::SpriteFrame* wholeImage(const char* path) {
        lark::Texture2D* texture = lark::Director::getInstance()->getTextureCache()->addImage(path);
        return lark::SpriteFrame::createWithTexture(texture,
                                                    lark::Rect(Vec2::ZERO, texture->getContentSize()));
    }

    static lark::Node* builtDirectly() {
        // The numbers below mirror the description the document was generated from; a change on
        // one side needs the same change on the other, or the pictures part.
        lark::LayerColor* layer = lark::LayerColor::create();
        layer->setTag(1);
        layer->setContentSize(lark::Size(64, 64));
        layer->setColor(lark::Color3B(30, 60, 90));
        layer->setOpacity(255);

        lark::Sprite* sprite = lark::Sprite::create();
        sprite->setPosition(Vec2(12, 12));
        sprite->setSpriteFrame(wholeImage("builder/pictures/sprite.png"));
        layer->addChild(sprite);

        lark::Label* label = lark::Label::create();
        label->setPosition(Vec2(40, 52));
        label->setSystemFontName("DejaVu Sans");
        label->setSystemFontSize(10);
        label->setString("Lk");
        label->setColor(lark::Color3B(255, 255, 0));
        layer->addChild(label);

        lark::ui::Scale9Sprite* nine = lark::ui::Scale9Sprite::create();
        // With a zero anchor the position (30, 4) places the sprite's corner, not its centre, and
        // the preferred size of 20 x 14 extends from there.
        nine->setAnchorPoint(Vec2::ZERO);
        nine->setPosition(Vec2(30, 4));
        nine->setSpriteFrame(wholeImage("builder/pictures/nine.png"));
        nine->setPreferredSize(lark::Size(20, 14));
        layer->addChild(nine);

        lark::Menu* menu = lark::Menu::create();
        // Without size or offset the menu adds nothing to the item's own position of (50, 28).
        menu->setContentSize(lark::Size(0, 0));
        menu->setPosition(Vec2(0, 0));
        lark::MenuItemImage* item = lark::MenuItemImage::create();
        item->setPosition(Vec2(50, 28));
        item->setNormalSpriteFrame(wholeImage("builder/pictures/item.png"));
        menu->addChild(item);
        layer->addChild(menu);
        return layer;
    }

    // Both trees are hung under a plain node of their own before drawing, so neither root is
    // treated specially.
    lark::test::PixelRect drawn(lark::Node* root) {
        lark::Node* holder = lark::Node::create();
        holder->addChild(root);
        return drawOnSurface(holder);
    }
};

TEST_F(BuilderPixelsTest, TheDocumentDrawsAsTheTreeBuiltDirectly) {
    // Picture names are looked up while either tree is built, so this has to stay in scope for
    // both.
    larkstudio::test::ScopedFixtureSearchPath searchPath;
    const lark::test::PixelRect expected = drawn(builtDirectly());
    // The sprite's red shows at its centre.
    EXPECT_EQ(expected.at(12, 12), lark::Color4B(200, 40, 40, 255));

    LKBReader* reader = new LKBReader(NodeLoaderLibrary::getInstance());
    // The parent size equals the layer's 64 x 64 content size.
    lark::Node* loaded = reader->readNodeGraphFromFile("builder/pixels", nullptr, lark::Size(64, 64));
    // The reader is let go before the tree is drawn: the loaded nodes must not depend on it.
    reader->release();
    ASSERT_NE(loaded, nullptr);
    // The match is exact, with no tolerance. The colour check above keeps two blank pictures from
    // passing as equal.
    EXPECT_EQ(drawn(loaded).bytes(), expected.bytes());
}

}  // namespace
}  // namespace test
}  // namespace larkbuilder
