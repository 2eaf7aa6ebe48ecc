// The table of every transition's maker, shared by the transition tests.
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
#include "tests/actions/TransitionTestSupport.h"

namespace lark {
namespace test {

namespace {

// Works for a T whose create can be called with just a duration and a scene, any further
// parameters having defaults. The lambda captures nothing, and its stated return type turns the T*
// into a TransitionScene*.
template <class T>
TransitionMaker maker(const char* name) {
    return {name, [](float t, Scene* scene) -> TransitionScene* { return T::create(t, scene); }};
}

}  // namespace

// Builds a new list on each call without making any transition; that happens when an entry's
// function is called. A test that walks the list covers a class only if it has a row here.
std::vector<TransitionMaker> allTransitionMakers() {
    return {
        maker<TransitionRotoZoom>("RotoZoom"),     maker<TransitionJumpZoom>("JumpZoom"),
        maker<TransitionMoveInL>("MoveInL"),       maker<TransitionMoveInR>("MoveInR"),
        maker<TransitionMoveInT>("MoveInT"),       maker<TransitionMoveInB>("MoveInB"),
        maker<TransitionSlideInL>("SlideInL"),     maker<TransitionSlideInR>("SlideInR"),
        maker<TransitionSlideInT>("SlideInT"),     maker<TransitionSlideInB>("SlideInB"),
        maker<TransitionShrinkGrow>("ShrinkGrow"), maker<TransitionFade>("Fade"),
    };
}

}  // namespace test
}  // namespace lark
