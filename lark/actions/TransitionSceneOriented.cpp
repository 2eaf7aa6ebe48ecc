/*
 * Adds an orientation to the basic transition and builds the two-part turn that flip transitions
 * share. A subclass describes its flip in a FlipShape; runFlip turns that and the orientation into
 * one action sequence per scene, timed so that the out-scene has gone edge-on before the in-scene
 * appears.
 */
#include "lark/actions/TransitionSceneOriented.h"

#include "lark/actions/DelayTime.h"
#include "lark/actions/Hide.h"
#include "lark/actions/OrbitCamera.h"
#include "lark/actions/ScaleActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/Show.h"
#include "lark/actions/Spawn.h"

namespace lark {

TransitionSceneOriented* TransitionSceneOriented::create(float t, Scene* scene, Orientation orientation) {
    return createAutoreleased<TransitionSceneOriented>(&TransitionSceneOriented::initWithDuration, t, scene,
                                                       orientation);
}

bool TransitionSceneOriented::initWithDuration(float t, Scene* scene, Orientation orientation) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _orientation = orientation;
    return true;
}

void TransitionSceneOriented::runFlip(const FlipShape& shape) {
    if (!hasScenes()) {
        return;
    }
    // Turn (delta of the zenith) and the in-scene's starting zenith: either
    // +90 from 270, or -90 from 90.
    static constexpr float kAngles[4] = {-90.0f, 90.0f, 90.0f, 270.0f};
    // RIGHT and DOWN share the value 1, so this one test covers both. A horizontal RIGHT gives i =
    // 1: turn +90, in-scene from 270 to 360, face on. A vertical DOWN gives i = 0: turn -90,
    // in-scene from 90 to 0, also face on.
    const bool one = _orientation == Orientation::RIGHT;
    const int i = (shape.vertical ? !one : one) ? 1 : 0;
    const float deltaZ = kAngles[i];
    const float inAngleZ = kAngles[i + 2];
    const float half = _duration / 2;

    // The base order draws the in-scene on top, so it would cover the out-scene's half of the turn
    // if it were visible.
    _inScene->setVisible(false);
    OrbitCamera* inOrbit = OrbitCamera::create(half, 1.0f, 0.0f, inAngleZ, deltaZ, shape.inAngleX, 0.0f);
    OrbitCamera* outOrbit = OrbitCamera::create(half, 1.0f, 0.0f, 0.0f, deltaZ, shape.outAngleX, 0.0f);
    FiniteTimeAction* inTurn = inOrbit;
    FiniteTimeAction* outTurn = outOrbit;
    if (shape.zoom) {
        _inScene->setScale(0.5f);
        // Show sits inside the Spawn, so the in-scene appears as its turn and growth begin.
        inTurn = Spawn::create(inOrbit, ScaleTo::create(half, 1.0f), Show::create(), nullptr);
        outTurn = Spawn::create(outOrbit, ScaleTo::create(half, 0.5f), nullptr);
        runTransitionAction(_inScene,
                            Sequence::create(DelayTime::create(half), inTurn, finishAction(), nullptr));
    } else {
        runTransitionAction(_inScene, Sequence::create(DelayTime::create(half), Show::create(), inTurn,
                                                       finishAction(), nullptr));
    }
    // For a duration of 1 the out-scene turns until 0.5, hides and waits until 1, while the
    // in-scene waits until 0.5 and then turns. The closing delay makes both sequences equally
    // long; finish is called from the in-scene's one.
    runTransitionAction(_outScene,
                        Sequence::create(outTurn, Hide::create(), DelayTime::create(half), nullptr));
}

}  // namespace lark
