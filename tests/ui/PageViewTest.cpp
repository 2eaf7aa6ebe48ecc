// The page view: a release under 500 points per second snaps back, from
// 500 on it turns a page, never past the last; each turn that comes to
// rest on another page sends one page-turn event, a snap back none; the
// indicator's dots are laid out around its origin and its getters answer
// without it; a layout component lays the pages out with the view.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/base/ObjectFactory.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"
#include "lark/ui/LayoutComponent.h"
#include "lark/ui/PageView.h"
#include "lark/ui/PageViewIndicator.h"
#include "lark/ui/WidgetTypes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SurfaceDrawing.h"
#include "tests/ui/ScrollTestSupport.h"

namespace lark {
namespace {

using ui::PageView;
using ui::PageViewIndicator;
using ui::ScrollView;
using Lines = std::vector<std::string>;

class PageViewTest : public test::ScrollTest {
protected:
    void SetUp() override {
        ScrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        // A flat camera: drag steps through it are exact, so release
        // speeds are what the test makes them.
        director->setProjection(Director::Projection::_2D);
        scene = Scene::create();
        director->replaceScene(scene);
        director->mainLoop();
    }

    // A 300 x 300 view of `count` pages at the origin, laid out, page
    // turns noted in `turns`.
    PageView* pagesOf(int count) {
        PageView* view = PageView::create();
        view->setContentSize(Size(300.0f, 300.0f));
        for (int i = 0; i < count; ++i) {
            view->addPage(ui::Layout::create());
        }
        view->addEventListener([this](Ref*, PageView::EventType type) {
            turns.push_back("turn " + std::to_string(static_cast<int>(type)));
        });
        scene->addChild(view);
        view->doLayout();
        return view;
    }

    // A swipe along x at `speed` points per second (negative: leftwards)
    // in five moves 10 ms apart, released where it ended, then 2 s of
    // frames.
    void swipe(float speed) {
        const float step = speed / 100.0f;
        began(150.0f, 150.0f);
        for (int i = 1; i <= 5; ++i) {
            advanceClock(10);
            moved(150.0f + step * static_cast<float>(i), 150.0f);
        }
        ended(150.0f + step * 5.0f, 150.0f);
        steps(120);
    }

    Lines turns;
};

TEST_F(PageViewTest, UnderFiveHundredPointsASecondSnapsBackFromThereOnAPageTurns) {
    PageView* view = pagesOf(3);
    swipe(-499.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, 0.0f);
    EXPECT_TRUE(turns.empty());
    swipe(-500.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -300.0f);
    EXPECT_EQ(turns, (Lines{"turn 0"}));
    // Back to the right.
    swipe(600.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 0);
    EXPECT_EQ(turns, (Lines{"turn 0", "turn 0"}));
}

TEST_F(PageViewTest, SwipingPastTheLastPageStaysThereAndSendsNothing) {
    PageView* view = pagesOf(3);
    view->setCurrentPageIndex(2);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -600.0f);
    swipe(-2000.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -600.0f);
    EXPECT_TRUE(turns.empty());
}

TEST_F(PageViewTest, APageTurnThatEndsOnThePageItStartedFromSendsNothing) {
    PageView* view = pagesOf(3);
    view->setCurrentPageIndex(1);
    // A slow drag most of the way to page 2, then back: a snap, no event.
    began(150.0f, 150.0f);
    advanceClock(200);
    moved(40.0f, 150.0f);
    advanceClock(200);
    moved(140.0f, 150.0f);
    advanceClock(600);
    ended(140.0f, 150.0f);
    steps(120);
    EXPECT_EQ(view->getCurrentPageIndex(), 1);
    EXPECT_TRUE(turns.empty());
    // Scrolled to page 2 by hand past the centre, released slowly: the
    // snap ends on page 2, a turn.
    began(290.0f, 150.0f);
    advanceClock(300);
    moved(100.0f, 150.0f);
    advanceClock(600);
    ended(100.0f, 150.0f);
    steps(120);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
    EXPECT_EQ(turns, (Lines{"turn 0"}));
}

// Pages added and scrolled to before any layout (a game's first frame):
// the scroll lays them out first, as a jump does, and comes to rest on the
// page.
TEST_F(PageViewTest, AScrollAskedBeforeTheFirstLayoutEndsOnThePage) {
    PageView* view = PageView::create();
    view->setContentSize(Size(300.0f, 300.0f));
    for (int i = 0; i < 3; ++i) {
        view->addPage(ui::Layout::create());
    }
    scene->addChild(view);
    view->scrollToPage(2, 0.2f);
    steps(60);
    EXPECT_FLOAT_EQ(view->getInnerContainerPosition().x, -600.0f);
    EXPECT_EQ(view->getCurrentPageIndex(), 2);
}

TEST_F(PageViewTest, TheIndicatorLaysItsDotsOutAroundItsOrigin) {
    Texture2D* texture = test::newPackedTexture(10, 10, std::vector<uint32_t>(100, 0xFFFFFFFFu));
    SpriteFrameCache::getInstance()->addSpriteFrame(
        SpriteFrame::createWithTexture(texture, Rect(0, 0, 10, 10)), "test-dot-10");
    texture->release();
    PageViewIndicator* indicator = PageViewIndicator::create();
    indicator->setIndexNodesTexture("test-dot-10", ui::Widget::TextureSource::SPRITE_FRAME);
    indicator->reset(5);
    ASSERT_EQ(indicator->getIndexNodesCount(), 5u);
    const float expected[] = {-66.0f, -33.0f, 0.0f, 33.0f, 66.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(indicator->getIndexNode(i)->getPositionX(), expected[i]);
        EXPECT_FLOAT_EQ(indicator->getIndexNode(i)->getPositionY(), 5.0f);
        EXPECT_EQ(indicator->getIndexNode(i)->getOpacity(), 76);
    }
    indicator->highlightIndex(3);
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), Vec2(33.0f, 5.0f));
    indicator->highlightIndex(5);
    EXPECT_EQ(indicator->getCurrentIndexNode()->getPosition(), Vec2(33.0f, 5.0f));
    // Vertical: top to bottom.
    indicator->setDirection(ScrollView::Direction::VERTICAL);
    EXPECT_FLOAT_EQ(indicator->getIndexNode(0)->getPositionY(), 66.0f);
    EXPECT_FLOAT_EQ(indicator->getIndexNode(4)->getPositionY(), -66.0f);
    indicator->reset(2);
    EXPECT_EQ(indicator->getIndexNodesCount(), 2u);
    SpriteFrameCache::getInstance()->removeSpriteFrameByName("test-dot-10");
}

TEST_F(PageViewTest, DotsThatCannotBeMadeEndTheReset) {
    test::LogCapture log;
    for (auto type : {ui::Widget::TextureSource::FILE, static_cast<ui::Widget::TextureSource>(7)}) {
        PageViewIndicator* indicator = PageViewIndicator::create();
        indicator->setIndexNodesTexture("no/such/dot.png", type);
        indicator->reset(3);
        EXPECT_EQ(indicator->getIndexNodesCount(), 0u);
        EXPECT_FALSE(indicator->getCurrentIndexNode()->isVisible());
    }
    EXPECT_TRUE(log.contains("no dot can be made"));
}

TEST_F(PageViewTest, IndicatorFollowsThePagesAndItsGettersAnswerWithoutIt) {
    PageView* view = pagesOf(0);
    EXPECT_FALSE(view->getIndicatorEnabled());
    EXPECT_FLOAT_EQ(view->getIndicatorSpaceBetweenIndexNodes(), 23.0f);
    EXPECT_FLOAT_EQ(view->getIndicatorIndexNodesScale(), 1.0f);
    EXPECT_EQ(view->getIndicatorIndexNodesColor(), Color3B::WHITE);
    EXPECT_EQ(view->getIndicatorSelectedIndexColor(), Color3B(100, 100, 255));
    EXPECT_EQ(view->getIndicatorPosition(), Vec2(150.0f, 30.0f));
    view->setIndicatorEnabled(true);
    PageViewIndicator* indicator = view->getIndicator();
    view->setIndicatorEnabled(true);
    EXPECT_EQ(view->getIndicator(), indicator);
    EXPECT_EQ(indicator->getPosition(), Vec2(150.0f, 30.0f));
    view->addPage(ui::Layout::create());
    view->addPage(ui::Layout::create());
    EXPECT_EQ(indicator->getIndexNodesCount(), 2u);
    view->removePageAtIndex(0);
    EXPECT_EQ(indicator->getIndexNodesCount(), 1u);
    view->setDirection(ScrollView::Direction::VERTICAL);
    EXPECT_EQ(view->getIndicatorPositionAsAnchorPoint(), Vec2(0.1f, 0.5f));
    EXPECT_EQ(indicator->getPosition(), Vec2(30.0f, 150.0f));
    view->setIndicatorEnabled(false);
    EXPECT_EQ(view->getIndicator(), nullptr);

    // A view of no size keeps the anchor when the position is set.
    PageView* unsized = PageView::create();
    unsized->setIndicatorEnabled(true);
    unsized->setIndicatorPosition(Vec2(10.0f, 10.0f));
    EXPECT_EQ(unsized->getIndicatorPositionAsAnchorPoint(), Vec2(0.5f, 0.1f));
    EXPECT_EQ(unsized->getIndicatorPosition(), Vec2(10.0f, 10.0f));
}

TEST_F(PageViewTest, ALayoutComponentLaysThePagesOutWithTheView) {
    ui::Layout* parent = ui::Layout::create();
    parent->setContentSize(Size(600.0f, 400.0f));
    scene->addChild(parent);
    PageView* view = PageView::create();
    view->setContentSize(Size(100.0f, 100.0f));
    view->addPage(ui::Layout::create());
    view->addPage(ui::Layout::create());
    parent->addChild(view);
    view->doLayout();
    EXPECT_TRUE(view->getItem(1)->getContentSize().equals(Size(100.0f, 100.0f)));
    ui::LayoutComponent* component = ui::LayoutComponent::bindLayoutComponent(view);
    component->setPercentWidthEnabled(true);
    component->setPercentHeightEnabled(true);
    component->setPercentWidth(0.5f);
    component->setPercentHeight(0.5f);
    component->refreshLayout();
    EXPECT_TRUE(view->getContentSize().equals(Size(300.0f, 200.0f)));
    EXPECT_TRUE(view->getItem(1)->getContentSize().equals(Size(300.0f, 200.0f)));
    EXPECT_FLOAT_EQ(view->getItem(1)->getLeftBoundary(), 300.0f);
}

TEST_F(PageViewTest, TheFactoryMakesItAndAClonedViewReportsItsOwnTurns) {
    ui::registerWidgetTypes();
    auto* made = dynamic_cast<PageView*>(ObjectFactory::getInstance()->createObject("PageView"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getDescription(), "PageView");
    EXPECT_EQ(made->getDirection(), ScrollView::Direction::HORIZONTAL);
    EXPECT_FALSE(made->isScrollBarEnabled());

    PageView* model = pagesOf(3);
    std::vector<Ref*> senders;
    model->addEventListener([&senders](Ref* sender, PageView::EventType) { senders.push_back(sender); });
    auto* copy = dynamic_cast<PageView*>(model->clone());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->getItems().size(), 3u);
    model->removeFromParent();
    scene->addChild(copy);
    copy->doLayout();
    swipe(-800.0f);
    EXPECT_EQ(copy->getCurrentPageIndex(), 1);
    EXPECT_EQ(senders, (std::vector<Ref*>{copy}));
}

}  // namespace
}  // namespace lark
