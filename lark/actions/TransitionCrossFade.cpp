/*
 * Blends two scenes by drawing pictures of them instead of the scenes themselves. On entering,
 * both scenes are rendered into textures, stacked in a transparent layer, and the upper picture
 * fades to opacity 0. The fading sprite is retained from then until stopTransitionActions or the
 * destructor lets it go, so its actions can still be stopped by pointer.
 */
#include "lark/actions/TransitionCrossFade.h"

#include "lark/actions/CallFunc.h"
#include "lark/actions/FadeActions.h"
#include "lark/actions/Sequence.h"
#include "lark/actions/TransitionFade.h"
#include "lark/base/Log.h"
#include "lark/scene/ActionManager.h"
#include "lark/scene/Director.h"
#include "lark/scene/LayerColor.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scene/Sprite.h"

namespace lark {

TransitionCrossFade* TransitionCrossFade::create(float t, Scene* scene) {
    return createAutoreleased<TransitionCrossFade>(&TransitionScene::initWithDuration, t, scene);
}

TransitionCrossFade::~TransitionCrossFade() {
    if (_fadingSprite != nullptr) {
        _fadingSprite->release();
    }
}

void TransitionCrossFade::draw(Renderer* /*renderer*/, const Mat4& /*transform*/, uint32_t /*flags*/) {}

RenderTexture* TransitionCrossFade::makePicture(Scene* scene) {
    const Size size = _director->getWinSize();
    RenderTexture* picture =
        RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                              Texture2D::PixelFormat::RGBA8888, RenderTexture::kDepth24Stencil8);
    if (picture == nullptr) {
        log("TransitionCrossFade::onEnter error: no render texture of %dx%d; the transition ends at once",
            static_cast<int>(size.width), static_cast<int>(size.height));
        return nullptr;
    }
    picture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    picture->setPosition(Vec2(size.width / 2, size.height / 2));
    picture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // What the scene draws between begin and end lands in the texture, not on the screen.
    picture->begin();
    scene->visit();
    picture->end();
    return picture;
}

void TransitionCrossFade::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    LayerColor* layer = LayerColor::create(Color4B(0, 0, 0, 0));
    // Each step runs only if the one before it succeeded, so a null outPicture stands for a
    // failure of any of the three.
    RenderTexture* inPicture = layer != nullptr ? makePicture(_inScene) : nullptr;
    RenderTexture* outPicture = inPicture != nullptr ? makePicture(_outScene) : nullptr;
    if (outPicture == nullptr) {
        // Without the pictures nothing would ever call finish: the switch
        // happens now, so that input comes back on.
        finish();
        return;
    }
    Sprite* inSprite = inPicture->getSprite();
    Sprite* outSprite = outPicture->getSprite();
    inSprite->setBlendFunc(BlendFunc{GL_ONE, GL_ONE});
    // The out-picture is weighted by its alpha: at opacity 127 an opaque pixel gives about half
    // out-scene and half in-scene.
    outSprite->setBlendFunc(BlendFunc::ALPHA_NON_PREMULTIPLIED);
    layer->addChild(inPicture);
    layer->addChild(outPicture);
    inSprite->setOpacity(255);
    outSprite->setOpacity(255);

    // The scenes swap visibility only after the fade has reached 0, and the finish call comes
    // after the swap.
    Action* fade =
        Sequence::create(FadeTo::create(_duration, 0),
                         CallFunc::create(this, static_cast<SEL_CallFunc>(&TransitionScene::hideOutShowIn)),
                         finishAction(), nullptr);
    _fadingSprite = outSprite;
    _fadingSprite->retain();
    _director->getActionManager()->addAction(fade, _fadingSprite, false);
    addChild(layer, 2, TransitionFade::kFadeLayerTag);
}

void TransitionCrossFade::onExit() {
    // The fade must stop before the layer is removed, because the removal is asked not to clean
    // up.
    stopTransitionActions();
    removeChildByTag(TransitionFade::kFadeLayerTag, false);
    TransitionScene::onExit();
}

void TransitionCrossFade::stopTransitionActions() {
    TransitionScene::stopTransitionActions();
    if (_fadingSprite != nullptr) {
        _fadingSprite->stopAllActions();
        _fadingSprite->release();
        // Cleared so that a second call, or the destructor, does not release the sprite again.
        _fadingSprite = nullptr;
    }
}

}  // namespace lark
