/*
 * Runs a colour layer's fade in and fade out, with the scene swap between them. Initialisation
 * stores the colour with zero alpha, and onEnter builds the layer and starts the sequence on it.
 * The layer is found again by its tag when its actions are stopped or it is removed.
 */
#include "lark/actions/TransitionFade.h"

#include "lark/actions/CallFunc.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/Sequence.h"
#include "lark/scene/LayerColor.h"

namespace lark {

TransitionFade* TransitionFade::create(float t, Scene* scene, const Color3B& color) {
    // The cast picks one of the two initWithDuration overloads; a bare member pointer would be
    // ambiguous.
    auto init = static_cast<bool (TransitionFade::*)(float, Scene*, const Color3B&)>(
        &TransitionFade::initWithDuration);
    return createAutoreleased<TransitionFade>(init, t, scene, color);
}

TransitionFade* TransitionFade::create(float t, Scene* scene) {
    return create(t, scene, Color3B(0, 0, 0));
}

bool TransitionFade::initWithDuration(float t, Scene* scene, const Color3B& color) {
    if (!TransitionScene::initWithDuration(t, scene)) {
        return false;
    }
    _color = Color4B(color.r, color.g, color.b, 0);
    return true;
}

bool TransitionFade::initWithDuration(float t, Scene* scene) {
    return initWithDuration(t, scene, Color3B(0, 0, 0));
}

void TransitionFade::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    LayerColor* layer = LayerColor::create(_color);
    if (layer == nullptr) {
        // Without its colour the fade has nothing to run: it ends at once
        // rather than leave input off.
        finish();
        return;
    }
    // The in-scene stays hidden until the swap in the middle of the sequence.
    _inScene->setVisible(false);
    addChild(layer, 2, kFadeLayerTag);
    Node* fading = getChildByTag(kFadeLayerTag);
    // Each fade gets half the time: a duration of 1 second gives 0.5 in and 0.5 out.
    const float half = _duration / 2;
    fading->runAction(
        Sequence::create(FadeIn::create(half),
                         CallFunc::create(this, static_cast<SEL_CallFunc>(&TransitionScene::hideOutShowIn)),
                         FadeOut::create(half), finishAction(), nullptr));
}

void TransitionFade::onExit() {
    TransitionScene::onExit();
    removeChildByTag(kFadeLayerTag, false);
}

void TransitionFade::stopTransitionActions() {
    TransitionScene::stopTransitionActions();
    // The layer is absent when onEnter ended early.
    if (Node* layer = getChildByTag(kFadeLayerTag)) {
        layer->stopAllActions();
    }
}

}  // namespace lark
