// Panels read from a UI file, in both forms, draw the pixels of the same
// panels built in code.
#include <gtest/gtest.h>

#include <string>

#include "lark/studio/readers/GUIReader.h"
#include "lark/ui/Layout.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/ui/LayoutTestSupport.h"

namespace larkstudio {
namespace test {
namespace {

using lark::Color3B;
using lark::ui::Layout;

class UiFilePixelTest : public lark::test::LayoutGLTest {
protected:
    static Layout* panelInCode(const std::string& name, float x, float y, float width, float height) {
        Layout* panel = Layout::create();
        panel->setName(name);
        panel->setPosition(lark::Vec2(x, y));
        panel->setContentSize(lark::Size(width, height));
        panel->setBackGroundColorType(Layout::BackGroundColorType::SOLID);
        panel->setBackGroundColorOpacity(255);
        return panel;
    }

    lark::test::PixelRect drawn(lark::Node* root) {
        lark::Node* holder = lark::Node::create();
        holder->addChild(root);
        return drawOnSurface(holder);
    }
};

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
    ASSERT_EQ(expected.at(10, 10), lark::Color4B(200, 0, 0, 255));

    GUIReader* reader = GUIReader::getInstance();
    for (const char* file : {"pixel_panels.json", "pixel_panels.lsb"}) {
        const std::string path = lark::test::fixturePath(std::string("studio/readers/ui/") + file);
        lark::ui::Widget* loaded = std::string(file).find(".json") != std::string::npos
                                       ? reader->loadJsonUiFile(path)
                                       : reader->loadBinaryUiFile(path);
        ASSERT_NE(loaded, nullptr) << file;
        EXPECT_EQ(drawn(loaded).bytes(), expected.bytes()) << file;
    }
}

}  // namespace
}  // namespace test
}  // namespace larkstudio
