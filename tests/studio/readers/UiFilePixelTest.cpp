// UI files read in both forms draw the pixels of the same trees built in
// code: panels, and one widget of every leaf class; the full mix of leaf
// widgets reads into equal trees from both forms; text fields read draw
// each label once, when first shown, with one face for all.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/platform/ios/SystemFontFaceCache.h"
#include "lark/scene/Sprite.h"
#include "lark/studio/readers/GUIReader.h"
#include "lark/text/Label.h"
#include "lark/ui/Button.h"
#include "lark/ui/CheckBox.h"
#include "lark/ui/ImageView.h"
#include "lark/ui/Layout.h"
#include "lark/ui/LoadingBar.h"
#include "lark/ui/Slider.h"
#include "lark/ui/Text.h"
#include "lark/ui/TextAtlas.h"
#include "lark/ui/TextBMFont.h"
#include "lark/ui/TextField.h"
#include "tests/studio/readers/ReaderTestSupport.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/ui/LayoutTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::Color3B;
using lark::ui::Layout;

// Each test builds a tree by direct calls or takes a first drawing as its reference, then loads
// the JSON and binary forms and compares them with it. Pictures are compared byte for byte with no
// tolerance, so a one-unit change in one colour channel fails a test.
class UiFilePixelTest : public lark::test::LayoutGLTest {
protected:
    // Gives a panel with an opaque solid background. The colour is left to the caller, and a
    // caller that wants a gradient overrides the type afterwards.
    static Layout* panelInCode(const std::string& name, float x, float y, float width, float height) {
        Layout* panel = Layout::create();
        panel->setName(name);
        panel->setPosition(lark::Vec2(x, y));
        panel->setContentSize(lark::Size(width, height));
        panel->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        panel->setBackGroundColorOpacity(255);
        return panel;
    }

    // Puts the tree under a fresh holder so that the scale applies to everything without touching
    // the root's own properties, which come from the file. The root must have no parent when it is
    // passed in, so a tree drawn twice has to be detached in between.
    lark::test::PixelRect drawn(lark::Node* root, float scale = 1.0f) {
        lark::Node* holder = lark::Node::create();
        holder->setScale(scale);
        holder->addChild(root);
        return drawOnSurface(holder);
    }

    // The form is chosen by the file name alone: a name containing ".json" goes to the JSON
    // reader, and any other name to the binary one. The result can be null when a read fails, so
    // callers assert on it before use.
    lark::ui::Widget* load(const char* file) {
        const std::string path = lark::test::fixturePath(std::string("studio/readers/ui/") + file);
        return std::string(file).find(".json") != std::string::npos
                   ? GUIReader::getInstance()->loadJsonUiFile(path)
                   : GUIReader::getInstance()->loadBinaryUiFile(path);
    }
};

std::string asset(const std::string& name) {
    return lark::test::fixturePath(name);
}

std::string control(const std::string& name) {
    return asset("ui/controls/" + name + ".png");
}

// Leaf `index` of the full mix (tests/fixtures/ui_descriptions.py), built
// by direct calls.
lark::ui::Widget* leafInCode(int index) {
    using namespace lark::ui;
    static const char* const kinds[] = {"ImageView", "Text",       "Button",     "CheckBox",
                                        "Slider",    "LoadingBar", "TextBMFont", "TextAtlas"};
    // The class repeats every eight indices: 1 gives a Text, 7 a TextAtlas and 8 an ImageView
    // again. The index must not be negative, since the remainder would then fall outside the
    // table.
    const std::string kind = kinds[index % 8];
    Widget* widget = nullptr;
    if (kind == "ImageView") {
        widget = ImageView::create(control("normal"));
    } else if (kind == "Text") {
        widget = Text::create("t" + std::to_string(index), "", 12);
    } else if (kind == "Button") {
        widget = Button::create(control("normal"), control("pressed"), control("disabled"));
    } else if (kind == "CheckBox") {
        widget = CheckBox::create(control("back"), control("back-pressed"), control("cross"),
                                  control("back-disabled"), control("cross-disabled"));
    } else if (kind == "Slider") {
        auto* slider = Slider::create(control("bar"), control("ball"));
        slider->loadSlidBallTexturePressed(control("ball-pressed"));
        slider->loadSlidBallTextureDisabled(control("ball"));
        slider->loadProgressBarTexture(control("bar"));
        // The remainder by 101 keeps the percentage within 0 to 100; index 4 gives 4.
        slider->setPercent(index % 101);
        widget = slider;
    } else if (kind == "LoadingBar") {
        // Multiplying by 7 spreads neighbouring bars apart before the wrap to 0 to 100: index 5
        // gives 35 percent, and its odd index picks direction 1.
        auto* bar = LoadingBar::create(control("bar"), float(index * 7 % 101));
        bar->setDirection(LoadingBar::Direction(index % 2));
        widget = bar;
    } else if (kind == "TextBMFont") {
        widget = TextBMFont::create("ab", asset("bmfont/ui/a.fnt"));
    } else {
        widget = TextAtlas::create(std::to_string(index % 97), asset("charmap/digits.png"), 16, 32, "0");
    }
    widget->setContentSize(lark::Size(36, 30));
    // Cells of 40 by 40 points, twelve to a row and eight rows, fill a 480 by 320 screen. Index 8
    // lands at (324, 4), index 13 at (44, 44), and index 96 wraps back to (4, 4). A leaf of 36 by
    // 30 fits its cell without touching the next.
    widget->setPosition(lark::Vec2(float(index % 12 * 40 + 4), float(index / 12 % 8 * 40 + 4)));
    // With a zero anchor the position is the leaf's corner, not its centre, which keeps it inside
    // its cell.
    widget->setAnchorPoint(lark::Vec2::ZERO);
    return widget;
}

TEST_F(UiFilePixelTest, PanelsDrawAsTheTreeBuiltInCode) {
    Layout* root = panelInCode("root", 0, 0, 64, 64);
    root->setBackGroundColor(Color3B(30, 60, 90));
    Layout* red = panelInCode("red", 8, 8, 20, 20);
    red->setBackGroundColor(Color3B(200, 0, 0));
    root->addChild(red);
    Layout* fade = panelInCode("fade", 36, 8, 20, 40);
    fade->setBackGroundColorType(Layout::BackGroundColorType::GRADIENT);
    fade->setBackGroundColor(Color3B(0, 0, 255), Color3B(255, 255, 0));
    fade->setBackGroundColorVector(lark::Vec2(0, 1));
    root->addChild(fade);
    const lark::test::PixelRect expected = drawn(root);
    // The red panel covers 8 to 28 on both axes, so this pixel lies inside it. Without the check,
    // two blank pictures would compare equal and the test would pass.
    ASSERT_EQ(expected.at(10, 10), lark::Color4B(200, 0, 0, 255));

    GUIReader* reader = GUIReader::getInstance();
    for (const char* file : {"pixel_panels.json", "pixel_panels.lsb"}) {
        const std::string path = lark::test::fixturePath(std::string("studio/readers/ui/") + file);
        lark::ui::Widget* loaded = std::string(file).find(".json") != std::string::npos
                                       ? reader->loadJsonUiFile(path)
                                       : reader->loadBinaryUiFile(path);
        ASSERT_NE(loaded, nullptr) << file;
        // Both forms are held to the one picture drawn from code, so they must also equal each
        // other.
        EXPECT_EQ(drawn(loaded).bytes(), expected.bytes()) << file;
    }
}

TEST_F(UiFilePixelTest, LeafWidgetsDrawAsTheTreeBuiltInCode) {
    Layout* root = panelInCode("root", 0, 0, 480, 320);
    root->setBackGroundColor(Color3B(150, 200, 255));
    Layout* group = panelInCode("group0", 0, 0, 480, 320);
    group->setBackGroundColor(Color3B(150, 200, 255));
    root->addChild(group);
    // The whole screen on the small surface; the leaves show on it.
    const float scale = 64.0f / 480.0f;
    // The panels are drawn first without leaves, as a reference for what an empty screen looks
    // like.
    const lark::test::PixelRect bare = drawn(root, scale);
    // The first drawing left the root under its holder; it must be detached before the second
    // holder can take it.
    root->removeFromParent();
    // Eight consecutive indices take each leaf class exactly once, all in the bottom row. The
    // group is still a child of the root, so the leaves join the tree already drawn.
    for (int index = 1; index <= 8; ++index) group->addChild(leafInCode(index));
    const lark::test::PixelRect expected = drawn(root, scale);
    // Proves that the leaves left a mark at this small scale; otherwise files that lost them would
    // still match.
    ASSERT_NE(expected.bytes(), bare.bytes());
    for (const char* file : {"leaf_pixels.json", "leaf_pixels.lsb"}) {
        lark::ui::Widget* loaded = load(file);
        ASSERT_NE(loaded, nullptr) << file;
        EXPECT_EQ(drawn(loaded, scale).bytes(), expected.bytes()) << file;
    }
}

TEST_F(UiFilePixelTest, TextFieldsReadDrawEachLabelOnceWhenFirstShownWithOneFace) {
    for (const char* file : {"text_fields.json", "text_fields.lsb"}) {
        SCOPED_TRACE(file);
        // Without the purge, the face opened for the first file would still be cached for the
        // second, and its count of opened faces would be 0 instead of 1.
        lark::SystemFontFaceCache::purge();
        const lark::SystemFontFaceCache::Counts faces = lark::SystemFontFaceCache::counts();
        // The counters run on across reads and tests, so the checks below use differences from
        // values taken before the load.
        const uint64_t before = lark::DeviceTextRenderer::renderCount();
        lark::ui::Widget* root = load(file);
        ASSERT_NE(root, nullptr);
        // Each field was given its placeholder, text, size and font: its
        // label was measured, not drawn.
        EXPECT_EQ(lark::DeviceTextRenderer::renderCount() - before, 0u);
        std::vector<lark::ui::TextField*> fields;
        for (lark::Node* group : root->getChildren()) {
            for (lark::Node* child : group->getChildren()) {
                fields.push_back(dynamic_cast<lark::ui::TextField*>(child));
                // Stops at the first child that is not a text field, before a null pointer can
                // reach the loop that uses the fields.
                ASSERT_NE(fields.back(), nullptr);
            }
        }
        ASSERT_EQ(fields.size(), 12u);

        // The holder is built here rather than through drawn() because the same tree is drawn
        // twice under one parent.
        lark::Node* holder = lark::Node::create();
        holder->setScale(64.0f / 960.0f);
        holder->addChild(root);
        const lark::test::PixelRect first = drawOnSurface(holder);
        EXPECT_EQ(lark::DeviceTextRenderer::renderCount() - before, fields.size());
        EXPECT_EQ(drawOnSurface(holder).bytes(), first.bytes());
        // The second drawing must reuse the twelve textures of the first: the count stays at 12,
        // not 24.
        EXPECT_EQ(lark::DeviceTextRenderer::renderCount() - before, fields.size());
        EXPECT_EQ(lark::SystemFontFaceCache::counts().faceOpens - faces.faceOpens, 1u);
        for (lark::ui::TextField* field : fields) {
            auto* label = static_cast<lark::Label*>(field->getVirtualRenderer());
            ASSERT_NE(label->getTextSprite(), nullptr) << field->getName();
            // The size measured before drawing must match the size of the sprite drawn later, or
            // layout done from the measurement would not fit the picture.
            EXPECT_TRUE(label->getTextSprite()->getContentSize().equals(label->getContentSize()));
        }
        // Asking for the sprites and sizes above must not have caused another rendering.
        EXPECT_EQ(lark::DeviceTextRenderer::renderCount() - before, fields.size());
    }
}

TEST_F(UiFilePixelTest, LeafMixGivesEqualTreesFromBothForms) {
    lark::ui::Widget* json = load("leaf_mix.json");
    lark::ui::Widget* binary = load("leaf_mix.lsb");
    ASSERT_NE(json, nullptr);
    ASSERT_NE(binary, nullptr);
    // Fixes the number of leaves first, so that two trees that both lost their leaves cannot pass
    // as equal.
    ASSERT_EQ(json->getChildren().at(0)->getChildrenCount(), 16u);
    expectSameTree(json, binary, "leaf_mix");
}

TEST_F(UiFilePixelTest, HostileLeafFilesLoadAndDraw) {
    for (const char* file :
         {"leaf_hostile.json", "leaf_hostile.lsb", "leaf_crowded.json", "leaf_crowded.lsb"}) {
        SCOPED_TRACE(file);
        lark::ui::Widget* root = load(file);
        ASSERT_NE(root, nullptr);
        EXPECT_GE(root->getChildrenCount(), 18u);
        for (lark::Node* child : root->getChildren()) {
            // A NaN or infinite value from the file must not survive into the size or the
            // position.
            EXPECT_TRUE(std::isfinite(child->getContentSize().width));
            EXPECT_TRUE(std::isfinite(child->getPosition().y));
        }
        // The picture is not compared with anything; this step passes if the tree can be drawn to
        // the end.
        drawn(root, 0.1f);
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
