// A transition that blends the out-scene's picture into the in-scene's: both
// scenes are rendered once into textures when the transition enters, and the
// out-scene's picture fades out over the in-scene's. The scenes' own
// animation does not show meanwhile. When a picture cannot be made, the
// transition ends at once (in the next frame) rather than stay on the stage
// with input off.
#pragma once

#include "lark/actions/TransitionScene.h"

namespace lark {

class RenderTexture;
class Sprite;

class TransitionCrossFade : public TransitionScene {
public:
    static TransitionCrossFade* create(float t, Scene* scene);

    ~TransitionCrossFade() override;

    void onEnter() override;
    void onExit() override;
    // Neither scene is drawn directly; only the pictures are.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

protected:
    // Also stops the picture's fade.
    void stopTransitionActions() override;

private:
    // A window-sized picture of `scene`; null (with a log line) when the
    // render texture cannot be made.
    RenderTexture* makePicture(Scene* scene);

    // The out-scene picture's sprite while it fades; retained. The sprite is
    // drawn by its render texture, never entered, so its fade is added
    // unpaused and stopped here.
    Sprite* _fadingSprite = nullptr;
};

}  // namespace lark
