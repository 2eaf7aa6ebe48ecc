// What each transition of the family does to the scenes while it runs: the
// drawing order, where the scenes start and how they move, the grids of the
// tile transitions and their proxies, the flips' hidden in-scene, and the
// transitions that draw through render textures when none can be made.
#include <gtest/gtest.h>

#include "lark/actions/TransitionCrossFade.h"
#include "lark/actions/TransitionFade.h"
#include "lark/actions/TransitionFlips.h"
#include "lark/actions/TransitionMoveIn.h"
#include "lark/actions/TransitionPageTurn.h"
#include "lark/actions/TransitionProgress.h"
#include "lark/actions/TransitionSlideIn.h"
#include "lark/actions/TransitionSplits.h"
#include "lark/actions/TransitionTiles.h"
#include "lark/actions/TransitionZooms.h"
#include "lark/scene/EventDispatcher.h"
#include "lark/scene/GridBase.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/NodeGrid.h"
#include "tests/actions/TransitionTestSupport.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::JournalScene;

// Adds the two steps the tests share: making an in-scene that writes to the journal, and
// installing a transition. Both put their object in `kept`, so that it can still be looked at
// after the director has dropped it. Each test calls runOutScene before it makes a transition, so
// that there is a running scene to leave.
class TransitionFamilyTest : public test::TransitionFixture {
protected:
    JournalScene* inScene() {
        JournalScene* in = JournalScene::create("B", &journal);
        kept.pushBack(in);
        return in;
    }
    // Installs the transition and runs `frames` frames after the install.
    TransitionScene* install(TransitionScene* transition, int frames = 0) {
        EXPECT_NE(transition, nullptr);
        kept.pushBack(transition);
        director->replaceScene(transition);
        // The replacement takes effect in this frame and the extra ones follow it, so install(t,
        // 2) runs three frames in all.
        frame();
        for (int i = 0; i < frames; ++i) {
            frame();
        }
        return transition;
    }
};

TEST_F(TransitionFamilyTest, EachClassChoosesItsSceneOrder) {
    runOutScene();
    struct Case {
        const char* name;
        TransitionScene* transition;
        bool inOnTop;
    };
    // The order is fixed at creation, so none of these transitions is installed. Where the flag is
    // false the out-scene is drawn last and has to move or vanish to uncover the in-scene. A page
    // turn depends on its last argument: a forward turn curls the out-scene away, a backward one
    // lays the in-scene over it.
    const Case cases[] = {
        {"RotoZoom", TransitionRotoZoom::create(1, inScene()), true},
        {"MoveInL", TransitionMoveInL::create(1, inScene()), true},
        {"SlideInL", TransitionSlideInL::create(1, inScene()), false},
        {"SlideInR", TransitionSlideInR::create(1, inScene()), true},
        {"SlideInT", TransitionSlideInT::create(1, inScene()), false},
        {"SlideInB", TransitionSlideInB::create(1, inScene()), true},
        {"FlipX", TransitionFlipX::create(1, inScene()), true},
        {"TurnOffTiles", TransitionTurnOffTiles::create(1, inScene()), false},
        {"FadeTR", TransitionFadeTR::create(1, inScene()), false},
        {"SplitCols", TransitionSplitCols::create(1, inScene()), true},
        {"PageTurn", TransitionPageTurn::create(1, inScene(), false), false},
        {"PageTurnBack", TransitionPageTurn::create(1, inScene(), true), true},
        {"ProgressRadialCW", TransitionProgressRadialCW::create(1, inScene()), false},
        {"ProgressInOut", TransitionProgressInOut::create(1, inScene()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.transition, nullptr);
        EXPECT_EQ(c.transition->isInSceneOnTop(), c.inOnTop);
    }
}

TEST_F(TransitionFamilyTest, FlipsDefaultToTheirOrientation) {
    runOutScene();
    using O = TransitionScene::Orientation;
    EXPECT_EQ(TransitionFlipX::create(1, inScene())->getOrientation(), O::RIGHT);
    EXPECT_EQ(TransitionFlipAngular::create(1, inScene())->getOrientation(), O::RIGHT);
    EXPECT_EQ(TransitionZoomFlipX::create(1, inScene())->getOrientation(), O::RIGHT);
    EXPECT_EQ(TransitionZoomFlipAngular::create(1, inScene())->getOrientation(), O::RIGHT);
    EXPECT_EQ(TransitionFlipY::create(1, inScene())->getOrientation(), O::UP);
    EXPECT_EQ(TransitionZoomFlipY::create(1, inScene())->getOrientation(), O::UP);
    // An orientation that is passed in replaces the default.
    EXPECT_EQ(TransitionFlipY::create(1, inScene(), O::DOWN)->getOrientation(), O::DOWN);
}

TEST_F(TransitionFamilyTest, AFlipHidesTheInSceneForTheFirstHalf) {
    runOutScene();
    JournalScene* in = inScene();
    install(TransitionZoomFlipX::create(1.0f, in), 2);
    EXPECT_FALSE(in->isVisible());
    // The half scale belongs to the zooming flip: its in-scene waits at that size while it is
    // hidden.
    EXPECT_FLOAT_EQ(in->getScale(), 0.5f);
    // Ten more frames carry the one-second flip past its midpoint, where the in-scene takes over.
    for (int i = 0; i < 10; ++i) {
        frame();
    }
    EXPECT_TRUE(in->isVisible());
}

TEST_F(TransitionFamilyTest, AMoveInLeavesTheOutSceneWhereItIs) {
    JournalScene* out = runOutScene();
    JournalScene* in = inScene();
    install(TransitionMoveInR::create(1.0f, in));
    // A move-in starts a full window width away, 960 points, and has not moved yet in the install
    // frame.
    EXPECT_EQ(in->getPosition(), Vec2(960.0f, 0.0f));
    for (int i = 0; i < 8; ++i) {
        frame();
    }
    EXPECT_EQ(out->getPosition(), Vec2::ZERO);
    // Strict bounds on both sides: the scene has left its start but has not arrived, so the
    // out-scene is checked during the movement.
    EXPECT_GT(in->getPosition().x, 0.0f);
    EXPECT_LT(in->getPosition().x, 960.0f);
}

TEST_F(TransitionFamilyTest, ASlideMovesBothScenesTheSameDistanceHalfAPointShortOfTheWindow) {
    JournalScene* out = runOutScene();
    JournalScene* in = inScene();
    install(TransitionSlideInT::create(1.0f, in));
    // The window is 640 points high, so the start is 640 - 0.5 = 639.5, unlike the move-in's full
    // window width.
    EXPECT_EQ(in->getPosition(), Vec2(0.0f, 639.5f));
    for (int i = 0; i < 8; ++i) {
        frame();
    }
    // They overlap by half a point all the way.
    EXPECT_FLOAT_EQ(in->getPosition().y - out->getPosition().y, 639.5f);
    // The out-scene is pushed down as the in-scene comes from above: with the in-scene at 400, the
    // out-scene is at 400 - 639.5 = -239.5.
    EXPECT_LT(out->getPosition().y, 0.0f);
}

TEST_F(TransitionFamilyTest, AFadeAddsATransparentLayerOfItsColour) {
    runOutScene();
    JournalScene* in = inScene();
    TransitionScene* fade = install(TransitionFade::create(1.0f, in, Color3B(10, 20, 30)));
    auto* layer = dynamic_cast<LayerColor*>(fade->getChildByTag(TransitionFade::kFadeLayerTag));
    ASSERT_NE(layer, nullptr);
    // Pins the number itself; the lookup above would go on working if the constant changed.
    EXPECT_EQ(TransitionFade::kFadeLayerTag, -86050082);
    EXPECT_EQ(layer->getColor(), Color3B(10, 20, 30));
    // The layer has to start fully transparent, or the out-scene would vanish behind the colour in
    // the first frame.
    EXPECT_EQ(layer->getOpacity(), 0);
    EXPECT_EQ(layer->getLocalZOrder(), 2);
    EXPECT_FALSE(in->isVisible());
    ASSERT_GT(framesUntilRunning(in), 0);
    // The layer lives only as long as the fade: once the in-scene is running, the transition no
    // longer has it.
    EXPECT_EQ(fade->getChildByTag(TransitionFade::kFadeLayerTag), nullptr);
}

TEST_F(TransitionFamilyTest, TileGridsFollowTheWindowsShape) {
    struct Case {
        Size window;
        Size grid;
    };
    // There are twelve rows in both cases and the columns follow the window's shape: 12 x 960 /
    // 640 = 18 and 12 x 640 / 960 = 8. This keeps the tiles square, 80 points a side in the second
    // case.
    for (const Case& c : {Case{Size(960, 640), Size(18, 12)}, Case{Size(640, 960), Size(8, 12)}}) {
        // The window size is given when the director starts, so each case needs a new one. The old
        // director is shut down first, while `kept` still holds the scenes it was using.
        test::shutDownDirector();
        kept.clear();
        startDirector(c.window);
        runOutScene();
        JournalScene* in = inScene();
        // One frame past the install lets the tile action start, since it is the start that gives
        // the proxy its grid.
        auto* tiles = static_cast<TransitionTileBase*>(install(TransitionFadeUp::create(1.0f, in), 1));
        GridBase* grid = tiles->getOutSceneProxy()->getGrid();
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->getGridSize().width, c.grid.width);
        EXPECT_EQ(grid->getGridSize().height, c.grid.height);
    }
}

TEST_F(TransitionFamilyTest, AfterATileOrSplitTransitionTheProxyHasNoTargetAndNoActiveGrid) {
    runOutScene();
    // A braced list needs one element type, but every lambda has its own. The unary plus turns
    // each into a plain function pointer, and the spelled-out return type makes the three pointers
    // alike.
    for (auto make :
         {+[](Scene* s) -> TransitionTileBase* { return TransitionTurnOffTiles::create(0.3f, s); },
          +[](Scene* s) -> TransitionTileBase* { return TransitionFadeBL::create(0.3f, s); },
          +[](Scene* s) -> TransitionTileBase* { return TransitionSplitRows::create(0.3f, s); }}) {
        JournalScene* in = inScene();
        TransitionTileBase* transition = make(in);
        install(transition);
        EXPECT_NE(transition->getOutSceneProxy()->getTarget(), nullptr);
        ASSERT_GT(framesUntilRunning(in), 0);
        // Reading the proxy after the end is possible because install put the transition in
        // `kept`.
        NodeGrid* proxy = transition->getOutSceneProxy();
        EXPECT_EQ(proxy->getTarget(), nullptr);
        // Either outcome will do: a grid that was dropped or one that was left but switched off.
        EXPECT_TRUE(proxy->getGrid() == nullptr || !proxy->getGrid()->isActive());
    }
}

TEST_F(TransitionFamilyTest, HalfwayThroughASplitTheProxyShowsTheInScene) {
    JournalScene* out = runOutScene();
    JournalScene* in = inScene();
    auto* split = static_cast<TransitionSplitCols*>(install(TransitionSplitCols::create(1.0f, in), 1));
    EXPECT_EQ(split->getOutSceneProxy()->getTarget(), out);
    // Twelve more frames take the one-second split beyond its midpoint. The same proxy serves both
    // scenes in turn, the out-scene first and then the in-scene.
    for (int i = 0; i < 12; ++i) {
        frame();
    }
    EXPECT_EQ(split->getOutSceneProxy()->getTarget(), in);
}

TEST_F(TransitionFamilyTest, APageTurnTargetsBothProxiesAndLetsThemGoAtTheEnd) {
    JournalScene* out = runOutScene();
    JournalScene* in = inScene();
    auto* turn = static_cast<TransitionPageTurn*>(install(TransitionPageTurn::create(0.3f, in, true)));
    EXPECT_EQ(turn->getInSceneProxy()->getTarget(), in);
    EXPECT_EQ(turn->getOutSceneProxy()->getTarget(), out);
    // The in-scene's proxy is still hidden in the install frame and appears with the next one.
    EXPECT_FALSE(turn->getInSceneProxy()->isVisible());
    frame();
    EXPECT_TRUE(turn->getInSceneProxy()->isVisible());
    ASSERT_GT(framesUntilRunning(in), 0);
    // Both proxies must drop their targets, so that neither goes on referring to a scene the
    // transition has finished with.
    EXPECT_EQ(turn->getInSceneProxy()->getTarget(), nullptr);
    EXPECT_EQ(turn->getOutSceneProxy()->getTarget(), nullptr);
}

// A window larger than any texture: no render texture can be made.
TEST_F(TransitionFamilyTest, WithoutARenderTextureThePictureTransitionsEndAtOnceWithInputOn) {
    const std::vector<test::TransitionMaker> makers = {
        {"CrossFade",
         [](float t, Scene* s) -> TransitionScene* { return TransitionCrossFade::create(t, s); }},
        {"RadialLKW",
         [](float t, Scene* s) -> TransitionScene* { return TransitionProgressRadialLKW::create(t, s); }},
        {"Vertical",
         [](float t, Scene* s) -> TransitionScene* { return TransitionProgressVertical::create(t, s); }},
        {"InOut",
         [](float t, Scene* s) -> TransitionScene* { return TransitionProgressInOut::create(t, s); }},
        {"OutIn",
         [](float t, Scene* s) -> TransitionScene* { return TransitionProgressOutIn::create(t, s); }},
        {"base", [](float t, Scene* s) -> TransitionScene* { return TransitionProgress::create(t, s); }},
    };
    for (const test::TransitionMaker& maker : makers) {
        SCOPED_TRACE(maker.name);
        test::shutDownDirector();
        kept.clear();
        startDirector(Size(100000.0f, 100000.0f));
        JournalScene* out = runOutScene();
        JournalScene* in = inScene();
        // A new capture for each case, opened before the transition is made, so that a message
        // from an earlier maker cannot satisfy the check.
        test::LogCapture logs;
        // Ten seconds is far more than the few frames run below, so an in-scene that is running by
        // then got there through the early end and not because the time ran out.
        TransitionScene* transition = maker.make(10.0f, in);
        director->replaceScene(transition);
        frame();
        // The base makes no timer even with a texture; the others no texture.
        EXPECT_TRUE(logs.contains("the transition ends at once"));
        EXPECT_EQ(transition->getChildByTag(TransitionProgress::kProgressTimerTag), nullptr);
        EXPECT_GT(framesUntilRunning(in, 3), 0);
        // The early end has to do the same tidying as a normal one. Events left disabled would
        // leave the new scene deaf to input.
        EXPECT_TRUE(director->getEventDispatcher()->isEnabled());
        EXPECT_TRUE(in->isRunning());
        EXPECT_TRUE(in->isVisible());
        EXPECT_FALSE(out->isRunning());
        // The out-scene has stopped but is left visible, so it would show if it were run again.
        EXPECT_TRUE(out->isVisible());
    }
}

}  // namespace
}  // namespace lark
