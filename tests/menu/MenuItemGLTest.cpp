/*
 * Checks the menu items that draw text or pictures, using real textures in the GL context of the
 * shared fixture. Tests that need image files write small one-colour PNGs into a temporary
 * directory, build items from them and compare sizes, images and, in the last test, drawn pixels.
 * The default font name and size belong to the MenuItemFont class, not to an item, so a change
 * made by one test would reach the next one unless TearDown put it back. Files that do not exist
 * are used on purpose, to show that an item is still made and that something is logged.
 */
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/menu/MenuItemAtlasFont.h"
#include "lark/menu/MenuItemFont.h"
#include "lark/menu/MenuItemImage.h"
#include "lark/platform/Image.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/text/Label.h"
#include "lark/text/LabelAtlas.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

// Font and image items need textures: the shared GL context, with image
// files the test writes.
class MenuItemGLTest : public test::AtlasGLTest {
protected:
    // Restores the static font defaults that the first test changes and also expects at its start,
    // so the tests can run in any order or be repeated in one process.
    void TearDown() override {
        MenuItemFont::setFontName("Marker Felt");
        MenuItemFont::setFontSize(32);
        test::AtlasGLTest::TearDown();
    }

    // A PNG of one colour (0xRRGGBBAA).
    std::string writePng(const std::string& name, int width, int height, uint32_t rgba) {
        // Fills the pixels with the same four bytes, highest byte first: 0xFF0000FF becomes FF 00
        // 00 FF, opaque red. A 20 x 10 image takes 20 * 10 * 4 = 800 bytes.
        std::vector<unsigned char> pixels;
        for (int i = 0; i < width * height; ++i) {
            for (int shift : {24, 16, 8, 0}) {
                pixels.push_back(static_cast<unsigned char>(rgba >> shift));
            }
        }
        Image image;
        // EXPECT and not ASSERT, because googletest's ASSERT macros need a function returning
        // void. After a failure the path is still returned and the test goes on.
        EXPECT_TRUE(
            image.initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), width, height, 8));
        const std::string path = dir.file(name);
        EXPECT_TRUE(image.saveToFile(path, false));
        return path;
    }

    // googletest builds a new fixture for each test, so this member is constructed anew each time.
    test::TempDir dir{"menu"};
};

// An item takes the class defaults at the moment it is created. Later changes of the defaults
// affect new items only, while the item's own setters pass through to its label and resize the
// item.
TEST_F(MenuItemGLTest, FontItemsTakeTheDefaultsOfTheirTime) {
    EXPECT_EQ(MenuItemFont::getFontName(), "Marker Felt");
    EXPECT_EQ(MenuItemFont::getFontSize(), 32);

    MenuItemFont* first = MenuItemFont::create("Play");
    ASSERT_NE(first, nullptr);
    auto* label = dynamic_cast<Label*>(first->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(first->getFontNameObj(), "Marker Felt");
    EXPECT_EQ(first->getFontSizeObj(), 32);
    EXPECT_EQ(label->getSystemFontName(), "Marker Felt");
    EXPECT_EQ(label->getSystemFontSize(), 32.0f);
    EXPECT_EQ(first->getString(), "Play");
    // A copy, kept as the size at 32 points: the larger second item and the shrunken first one are
    // both measured against it.
    const Size size = first->getContentSize();
    EXPECT_GT(size.width, 0.0f);
    EXPECT_GT(size.height, 0.0f);
    EXPECT_TRUE(size.equals(label->getContentSize()));

    MenuItemFont::setFontSize(48);
    MenuItemFont::setFontName("DejaVu Sans");
    MenuItemFont* second = MenuItemFont::create("Play");
    EXPECT_EQ(second->getFontSizeObj(), 48);
    EXPECT_EQ(second->getFontNameObj(), "DejaVu Sans");
    EXPECT_GT(second->getContentSize().height, size.height);
    // The first item keeps its font.
    EXPECT_EQ(first->getFontSizeObj(), 32);
    EXPECT_EQ(label->getSystemFontSize(), 32.0f);

    // Its own font size and text resize it.
    first->setFontSizeObj(16);
    EXPECT_EQ(label->getSystemFontSize(), 16.0f);
    EXPECT_LT(first->getContentSize().height, size.height);
    // Measured after the font shrank to 16, so the growth checked next can come only from the
    // longer text.
    const float narrow = first->getContentSize().width;
    first->setString("Play again");
    EXPECT_GT(first->getContentSize().width, narrow);
    first->setFontNameObj("DejaVu Sans Mono");
    EXPECT_EQ(label->getSystemFontName(), "DejaVu Sans Mono");
    EXPECT_TRUE(first->getContentSize().equals(label->getContentSize()));
}

TEST_F(MenuItemGLTest, AtlasFontItemsAreSizedByTheirCells) {
    // Ten 16 x 32 cells from '0'.
    const std::string digits = writePng("digits.png", 160, 32, 0xFFFFFFFF);
    // The item's size is the number of characters times the cell: 3 * 16 = 48 for "123" and 5 * 16
    // = 80 for "12345", both 32 high.
    MenuItemAtlasFont* made = MenuItemAtlasFont::create("123", digits, 16, 32, '0');
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_cast<LabelAtlas*>(made->getLabel()), nullptr);
    EXPECT_TRUE(made->getContentSize().equals(Size(48, 32)));
    made->setString("12345");
    EXPECT_EQ(made->getString(), "12345");
    EXPECT_TRUE(made->getContentSize().equals(Size(80, 32)));

    // A character map that cannot be read: an item that stays usable.
    test::LogCapture log;
    // No test writes none.png. The item must still come back non-null, with the failure named in
    // the log.
    MenuItemAtlasFont* missing = MenuItemAtlasFont::create("1", dir.file("none.png"), 16, 32, '0');
    ASSERT_NE(missing, nullptr);
    EXPECT_TRUE(log.contains("LabelAtlas::initWithString"));
    // Nothing is compared after these calls: the check is that changing the text, pressing,
    // activating and drawing all return without a usable character map.
    missing->setString("22");
    missing->selected();
    missing->activate();
    startDrawing();
    render(missing);
}

TEST_F(MenuItemGLTest, ImageItemsLoadTheirFilesAndFrames) {
    const std::string red = writePng("red.png", 20, 10, 0xFF0000FF);
    const std::string green = writePng("green.png", 8, 8, 0x00FF00FF);
    MenuItemImage* made = MenuItemImage::create(red, green, [](Ref*) {});
    ASSERT_NE(made, nullptr);
    ASSERT_NE(made->getNormalImage(), nullptr);
    ASSERT_NE(made->getSelectedImage(), nullptr);
    EXPECT_EQ(made->getDisabledImage(), nullptr);
    // The two images differ in size on purpose: the item has the 20 x 10 of the normal one, not
    // the 8 x 8 of the selected one.
    EXPECT_TRUE(made->getContentSize().equals(Size(20, 10)));
    EXPECT_TRUE(made->getSelectedImage()->getContentSize().equals(Size(8, 8)));

    MenuItemImage* empty = MenuItemImage::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getNormalImage(), nullptr);
    EXPECT_TRUE(empty->getContentSize().equals(Size::ZERO));

    // Frames become new sprites; the normal one gives the size.
    SpriteFrame* frame = SpriteFrame::create(red, Rect(0, 0, 6, 4));
    ASSERT_NE(frame, nullptr);
    empty->setNormalSpriteFrame(frame);
    empty->setDisabledSpriteFrame(SpriteFrame::create(green, Rect(0, 0, 8, 8)));
    auto* sprite = dynamic_cast<Sprite*>(empty->getNormalImage());
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getSpriteFrame()->getTexture(), frame->getTexture());
    EXPECT_TRUE(empty->getContentSize().equals(Size(6, 4)));
    // With a disabled image present, disabling swaps the visible image: the normal one stays in
    // place but is hidden.
    empty->setEnabled(false);
    EXPECT_FALSE(empty->getNormalImage()->isVisible());
    EXPECT_TRUE(empty->getDisabledImage()->isVisible());

    // A file that cannot be loaded gives no image.
    test::LogCapture log;
    // Only the normal image's file is missing. The item is still made, and at least one line is
    // logged, whatever its wording.
    MenuItemImage* missing = MenuItemImage::create(dir.file("none.png"), green);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->getNormalImage(), nullptr);
    EXPECT_FALSE(log.lines().empty());
}

TEST_F(MenuItemGLTest, APressedImageItemDrawsItsSelectedImage) {
    const std::string red = writePng("red.png", 20, 20, 0xFF0000FF);
    const std::string green = writePng("green.png", 20, 20, 0x00FF00FF);
    MenuItemImage* made = MenuItemImage::create(red, green);
    ASSERT_NE(made, nullptr);
    // Centred on (32, 32), the 20 x 20 item covers 22 to 42 on both axes. The pixel at (10, 10)
    // therefore lies outside it and must keep the black background.
    made->setPosition(32, 32);

    startDrawing();
    render(made);
    EXPECT_TRUE(test::isColor(32, 32, test::packedColor(0xFF0000FF)));
    EXPECT_TRUE(test::isColor(10, 10, test::packedColor(0x000000FF)));

    // Pressing changes which image is shown, not what is already drawn, so the scene is drawn
    // again before the pixel is read.
    made->selected();
    startDrawing();
    render(made);
    EXPECT_TRUE(test::isColor(32, 32, test::packedColor(0x00FF00FF)));
}

}  // namespace
}  // namespace lark
