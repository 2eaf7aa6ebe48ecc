#include "lark/actions/TransitionSceneOriented.h"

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

}  // namespace lark
