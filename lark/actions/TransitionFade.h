// A transition through a colour: a layer of the colour fades in over the
// out-scene, the scenes swap visibility under the full colour, and the
// layer fades out off the in-scene. Black unless a colour is given.
#pragma once

#include <cstdint>

#include "lark/actions/TransitionScene.h"
#include "lark/base/math/Color.h"

namespace lark {

class TransitionFade : public TransitionScene {
public:
    // Tag of the layer that the fading transitions add to themselves:
    // 0xFADEFADE as a signed node tag.
    static constexpr int32_t kFadeLayerTag = -86050082;

    // Null (with a log line) when the base initialisation fails.
    static TransitionFade* create(float t, Scene* scene, const Color3B& color);
    static TransitionFade* create(float t, Scene* scene);

    bool initWithDuration(float t, Scene* scene, const Color3B& color);
    bool initWithDuration(float t, Scene* scene);

    void onEnter() override;
    void onExit() override;

protected:
    // Also stops the colour layer's fade.
    void stopTransitionActions() override;

private:
    // The layer's colour; its alpha is always 0, so the layer starts
    // transparent.
    Color4B _color = Color4B(0, 0, 0, 0);
};

}  // namespace lark
