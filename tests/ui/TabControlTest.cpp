// The tab control: its defaults, the first tab selected and zoomed, the
// geometry of headers and containers for each dock place, taps on headers,
// removal without a report, clearing the selection, refused input, and a
// control ending before its headers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/scene/Sprite.h"
#include "lark/text/Label.h"
#include "lark/ui/Layout.h"
#include "lark/ui/TabControl.h"
#include "lark/ui/TabHeader.h"
#include "tests/support/LogCapture.h"
#include "tests/ui/ControlTestSupport.h"

namespace lark {
namespace {

using ui::Layout;
using ui::TabControl;
using ui::TabHeader;

// Drives a tab control in a running scene through its public calls and simulated taps, then checks
// its selection, its layout and what it reports. SetUp adds one empty control, and its listener
// appends each reported index to reports; tabs then fills it. Inserting the first tab already
// selects it and reports 0, so tests about later reports clear the list first. The control's
// lower-left corner is at (100, 100), so a local point becomes a scene point by adding 100 to both
// coordinates.
class TabControlTest : public test::ControlGLTest {
protected:
    void SetUp() override {
        test::ControlGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        control = TabControl::create();
        control->setAnchorPoint(Vec2::ZERO);
        control->setPosition(Vec2(100.0f, 100.0f));
        scene->addChild(control);
        control->setTabChangedEventListener(
            [this](int index, TabControl::EventType) { reports.push_back(index); });
    }

    TabHeader* header(const std::string& title) {
        return TabHeader::create(title, test::controlImage("back"), test::controlImage("cross"));
    }

    // n tabs titled "0", "1", ...
    void tabs(int n) {
        // Each index equals the current tab count, so every insertion appends; this counts on a
        // control that has no tabs yet.
        for (int i = 0; i < n; ++i) {
            control->insertTab(i, header(std::to_string(i)), Layout::create());
        }
    }

    // Not retained here: once the control leaves the scene and the pool is cleared, this pointer
    // dangles.
    TabControl* control = nullptr;
    std::vector<int> reports;
};

TEST_F(TabControlTest, ANewControlIsTwoHundredSquareWithHeadersFiftyByTwentyOnTop) {
    EXPECT_EQ(control->getContentSize(), Size(200.0f, 200.0f));
    EXPECT_FLOAT_EQ(control->getHeaderWidth(), 50.0f);
    EXPECT_FLOAT_EQ(control->getHeaderHeight(), 20.0f);
    EXPECT_EQ(control->getHeaderDockPlace(), TabControl::DockPlace::DOCK_TOP);
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_EQ(control->getDescription(), "Widget");
}

TEST_F(TabControlTest, TheFirstTabIsSelectedZoomedAndReported) {
    tabs(1);
    EXPECT_EQ(reports, std::vector<int>{0});
    EXPECT_EQ(control->getSelectedTabIndex(), 0);
    EXPECT_FLOAT_EQ(control->getTabHeader(0)->getScaleX(), 1.1f);
    EXPECT_TRUE(control->getTabHeader(0)->isSelected());
    EXPECT_TRUE(control->getTabContainer(0)->isVisible());
}

TEST_F(TabControlTest, HeadersAndContainersFollowTheDockPlace) {
    tabs(3);
    for (int i = 0; i < 3; ++i) {
        // The anchor is the middle of the header's bottom edge, so x is half a width plus i
        // widths: 25, 75, 125. The y is 200 - 20 = 180, which is also the height left for the
        // containers.
        EXPECT_EQ(control->getTabHeader(i)->getPosition(),
                  Vec2(25.0f + 50.0f * static_cast<float>(i), 180.0f));
        EXPECT_EQ(control->getTabHeader(i)->getContentSize(), Size(50.0f, 20.0f));
        EXPECT_EQ(control->getTabContainer(i)->getPosition(), Vec2::ZERO);
        EXPECT_EQ(control->getTabContainer(i)->getContentSize(), Size(200.0f, 180.0f));
    }
    EXPECT_FALSE(control->getTabContainer(1)->isVisible());
    EXPECT_FLOAT_EQ(control->getTabHeader(1)->getScaleX(), 1.0f);

    control->setHeaderDockPlace(TabControl::DockPlace::DOCK_LEFT);
    for (int i = 0; i < 3; ++i) {
        // Here the anchor is the middle of the right edge: x is the header width, and y steps down
        // from 200 - 10 = 190 to 170 and 150. The containers lose 50 in width and nothing in
        // height.
        EXPECT_EQ(control->getTabHeader(i)->getPosition(),
                  Vec2(50.0f, 190.0f - 20.0f * static_cast<float>(i)));
        EXPECT_EQ(control->getTabHeader(i)->getAnchorPoint(), Vec2(1.0f, 0.5f));
        EXPECT_EQ(control->getTabContainer(i)->getPosition(), Vec2(50.0f, 0.0f));
        EXPECT_EQ(control->getTabContainer(i)->getContentSize(), Size(150.0f, 200.0f));
    }
    control->setHeaderDockPlace(TabControl::DockPlace::DOCK_BOTTOM);
    EXPECT_EQ(control->getTabHeader(2)->getPosition(), Vec2(125.0f, 20.0f));
    EXPECT_EQ(control->getTabContainer(0)->getPosition(), Vec2(0.0f, 20.0f));
    control->setHeaderDockPlace(TabControl::DockPlace::DOCK_RIGHT);
    EXPECT_EQ(control->getTabHeader(1)->getPosition(), Vec2(150.0f, 170.0f));
    EXPECT_EQ(control->getTabContainer(0)->getContentSize(), Size(150.0f, 200.0f));
}

TEST_F(TabControlTest, TappingAnotherHeaderSelectsItAndTappingTheSelectedOneDoesNothing) {
    tabs(3);
    reports.clear();
    // Header 1 spans x 150 .. 200, y 280 .. 300 of the scene.
    tap(175.0f, 290.0f);
    EXPECT_EQ(reports, std::vector<int>{1});
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    EXPECT_TRUE(control->getTabContainer(1)->isVisible());
    EXPECT_FLOAT_EQ(control->getTabHeader(0)->getScaleX(), 1.0f);
    reports.clear();
    // Header 1 is still under this point, but it is now the selected one, so no second report may
    // come.
    tap(175.0f, 290.0f);
    EXPECT_TRUE(reports.empty());
}

TEST_F(TabControlTest, RemovingTheSelectedTabReportsNothingAndLeavesNoSelection) {
    tabs(3);
    reports.clear();
    TabHeader* removed = control->getTabHeader(0);
    // Without this hold, removeTab could drop the last reference and the index check below would
    // read a deleted header.
    removed->retain();
    control->removeTab(0);
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_EQ(control->getTabCount(), 2u);
    EXPECT_EQ(removed->getIndexInTabControl(), -1);
    EXPECT_EQ(control->getTabHeader(0)->getPosition(), Vec2(25.0f, 180.0f));
    removed->release();
}

TEST_F(TabControlTest, SelectingMinusOneClearsTheSelectionAndReportsIt) {
    tabs(2);
    reports.clear();
    // Unlike insertTab and removeTab, this call takes -1 as a valid request: select nothing.
    control->setSelectTab(-1);
    EXPECT_EQ(reports, std::vector<int>{-1});
    EXPECT_EQ(control->getSelectedTabIndex(), -1);
    EXPECT_FALSE(control->getTabContainer(0)->isVisible());
    control->setSelectTab(control->getTabHeader(1));
    EXPECT_EQ(control->getSelectedTabIndex(), 1);
}

TEST_F(TabControlTest, NullPartsAndNegativeIndicesAreRefused) {
    tabs(2);
    test::LogCapture logs;
    control->insertTab(0, nullptr, Layout::create());
    control->insertTab(0, header("x"), nullptr);
    control->insertTab(-1, header("x"), Layout::create());
    // With two tabs, 2 is the highest index an insertion can take, so 5 is refused and not moved
    // to the end.
    control->insertTab(5, header("x"), Layout::create());
    EXPECT_EQ(control->getTabCount(), 2u);
    EXPECT_TRUE(logs.contains("TabControl::insertTab"));
    control->removeTab(-1);
    control->removeTab(2);
    EXPECT_EQ(control->getTabCount(), 2u);
    EXPECT_EQ(control->getTabHeader(-1), nullptr);
    EXPECT_EQ(control->getTabContainer(-1), nullptr);
    EXPECT_EQ(control->getTabHeader(2), nullptr);
    // A header already in a control cannot go in twice.
    control->insertTab(2, control->getTabHeader(0), Layout::create());
    // Index 2 is the append position and the container is new, so the repeated header is the one
    // reason for refusal.
    EXPECT_EQ(control->getTabCount(), 2u);
}

TEST_F(TabControlTest, AControlEndingFirstClearsItsHeaders) {
    tabs(2);
    TabHeader* kept = control->getTabHeader(1);
    kept->retain();
    control->removeFromParent();
    // removeFromParent gives up the scene's reference; clearing the pool drops the pending one, so
    // the control is destroyed here while the header lives on.
    PoolManager::getInstance()->getCurrentPool()->clear();
    EXPECT_EQ(kept->getIndexInTabControl(), -1);
    kept->release();
}

TEST_F(TabControlTest, ACallbackRemovingTheTabDuringItsInsertionEndsSafely) {
    control->setTabChangedEventListener([this](int index, TabControl::EventType) {
        reports.push_back(index);
        // removeTab runs here while insertTab is still on the stack, because the first tab is
        // selected during its own insertion. insertTab must therefore not count on the tab still
        // being there after the report.
        if (index == 0) {
            control->removeTab(0);
        }
    });
    tabs(1);
    EXPECT_EQ(control->getTabCount(), 0u);
}

TEST_F(TabControlTest, HeaderTitlesAndClones) {
    TabHeader* made = header("Title");
    EXPECT_EQ(made->getTitleText(), "Title");
    EXPECT_FALSE(made->getRendererFrontCross()->isVisible());
    EXPECT_EQ(made->getAnchorPoint(), Vec2(0.5f, 0.0f));
    made->setTitleFontSize(16.0f);
    made->setTitleFontName("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_EQ(made->getTitleFontName(), "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    EXPECT_FLOAT_EQ(made->getTitleRenderer()->getTTFConfig().fontSize, 16.0f);
    auto* copy = dynamic_cast<TabHeader*>(made->clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_FLOAT_EQ(copy->getTitleFontSize(), 16.0f);
    // A cloned header takes the font size but not the title.
    EXPECT_EQ(copy->getTitleText(), "");

    // Width and height differ from the defaults of 50 and 20, so a clone left at its defaults
    // would fail.
    control->setHeaderWidth(60.0f);
    control->setHeaderHeight(30.0f);
    control->setHeaderSelectedZoom(0.2f);
    auto* controlCopy = dynamic_cast<TabControl*>(control->clone());
    ASSERT_NE(controlCopy, nullptr);
    EXPECT_FLOAT_EQ(controlCopy->getHeaderWidth(), 60.0f);
    EXPECT_FLOAT_EQ(controlCopy->getHeaderHeight(), 30.0f);
    EXPECT_FLOAT_EQ(controlCopy->getHeaderSelectedZoom(), 0.2f);
    EXPECT_EQ(controlCopy->getTabCount(), 0u);
}

}  // namespace
}  // namespace lark
