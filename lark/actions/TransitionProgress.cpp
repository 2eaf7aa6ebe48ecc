/*
 * Wipes between scenes by animating the percentage of a timer that shows a picture of one scene.
 * On entering, prepareProgress picks the scene and the range, the scene is rendered into a
 * texture, and makeProgressTimer wraps the texture's sprite. The timer then runs from _from to _to
 * and calls finish. Subclasses change the wipe through these two hooks, while the base keeps the
 * order of steps and the early exits.
 */
#include "lark/actions/TransitionProgress.h"

#include "lark/actions/ProgressActions.h"
#include "lark/actions/Sequence.h"
#include "lark/base/Log.h"
#include "lark/scene/Director.h"
#include "lark/scene/ProgressTimer.h"
#include "lark/scene/RenderTexture.h"
#include "lark/scene/Sprite.h"

namespace lark {

TransitionProgress* TransitionProgress::create(float t, Scene* scene) {
    return createAutoreleased<TransitionProgress>(&TransitionScene::initWithDuration, t, scene);
}

void TransitionProgress::chooseSceneOrder() {
    _isInSceneOnTop = false;
}

// Runs inside onEnter after the base has entered, and must set all three fields, because onEnter
// reads them straight afterwards.
void TransitionProgress::prepareProgress() {
    _sceneToBeModified = _outScene;
    _from = 100.0f;
    _to = 0.0f;
}

// With no timer from here, onEnter takes its early exit, so a usable wipe has to override this.
ProgressTimer* TransitionProgress::makeProgressTimer(RenderTexture* /*texture*/) {
    return nullptr;
}

void TransitionProgress::onEnter() {
    TransitionScene::onEnter();
    if (!hasScenes()) {
        return;
    }
    prepareProgress();
    const Size size = _director->getWinSize();
    // A subclass that picks no scene leaves the texture null too and ends through the same branch.
    RenderTexture* texture =
        _sceneToBeModified != nullptr
            ? RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height),
                                    Texture2D::PixelFormat::RGBA8888, RenderTexture::kDepth24Stencil8)
            : nullptr;
    if (texture == nullptr) {
        // Nothing to wipe: end now, with both scenes as finish leaves them,
        // rather than stay on the stage with input off.
        log("TransitionProgress::onEnter error: no render texture of %dx%d; the transition ends at once",
            static_cast<int>(size.width), static_cast<int>(size.height));
        finish();
        return;
    }
    texture->getSprite()->setAnchorPoint(Vec2(0.5f, 0.5f));
    texture->setPosition(Vec2(size.width / 2, size.height / 2));
    texture->setAnchorPoint(Vec2(0.5f, 0.5f));
    // Cleared to opaque black, so parts the scene leaves undrawn show black in the picture and not
    // what lies behind it.
    texture->beginWithClear(0.0f, 0.0f, 0.0f, 1.0f);
    _sceneToBeModified->visit();
    texture->end();

    ProgressTimer* timer = makeProgressTimer(texture);
    // Checked before any scene is hidden, so this exit leaves the visibility of both scenes to
    // finish.
    if (timer == nullptr) {
        log("TransitionProgress::onEnter error: no progress timer to run; the transition ends at once");
        finish();
        return;
    }
    // From here on the picture stands in for the out-scene.
    if (_sceneToBeModified == _outScene) {
        // Skipped when the in-scene is pictured: the real out-scene must then stay visible beneath
        // the growing picture.
        hideOutShowIn();
    }
    // With a duration of 2 seconds and a range of 100 to 0, the timer stands at 75 after half a
    // second; finish is called only once it reaches 0.
    timer->runAction(
        Sequence::create(ProgressFromTo::create(_duration, _from, _to), finishAction(), nullptr));
    addChild(timer, 2, kProgressTimerTag);
}

void TransitionProgress::stopTransitionActions() {
    TransitionScene::stopTransitionActions();
    // No timer is found when onEnter ended early, or once onExit has removed it.
    if (Node* timer = getChildByTag(kProgressTimerTag)) {
        timer->stopAllActions();
    }
}

void TransitionProgress::onExit() {
    // The timer is removed with cleanup, which also ends any wipe still running on it.
    removeChildByTag(kProgressTimerTag, true);
    TransitionScene::onExit();
}

// Shared first step of the wipes' makeProgressTimer; the caller then adds type, midpoint and rate.
// The texture must not be null, but the result may be.
ProgressTimer* TransitionProgress::makeCentredTimer(RenderTexture* texture, float percentage) {
    ProgressTimer* timer = ProgressTimer::create(texture->getSprite());
    if (timer == nullptr) {
        return nullptr;
    }
    timer->getSprite()->setFlippedY(true);
    const Size size = _director->getWinSize();
    // Set here so that the timer already shows the right amount before its action first updates
    // it.
    timer->setPercentage(percentage);
    timer->setPosition(Vec2(size.width / 2, size.height / 2));
    timer->setAnchorPoint(Vec2(0.5f, 0.5f));
    return timer;
}

// One wipe: its create and its timer's type, direction or midpoint and rate.
#define LARK_DEFINE_PROGRESS_TRANSITION(Name, setUp, percentage)                       \
    Name* Name::create(float t, Scene* scene) {                                        \
        return createAutoreleased<Name>(&TransitionScene::initWithDuration, t, scene); \
    }                                                                                  \
    ProgressTimer* Name::makeProgressTimer(RenderTexture* texture) {                   \
        ProgressTimer* timer = makeCentredTimer(texture, percentage);                  \
        if (timer != nullptr) {                                                        \
            setUp;                                                                     \
        }                                                                              \
        return timer;                                                                  \
    }

// Each set-up is a parenthesised comma expression, so its inner commas do not split the macro's
// arguments. The last argument is the starting percentage and has to match the _from of
// prepareProgress: 100 for the wipes that shrink the out-scene's picture, 0 for
// TransitionProgressInOut. That number is the only difference in timer set-up between the out-in
// and in-out wipes.
LARK_DEFINE_PROGRESS_TRANSITION(TransitionProgressRadialLKW,
                                (timer->setType(ProgressTimer::Type::RADIAL),
                                 timer->setReverseDirection(false)),
                                100.0f)
LARK_DEFINE_PROGRESS_TRANSITION(TransitionProgressRadialCW,
                                (timer->setType(ProgressTimer::Type::RADIAL),
                                 timer->setReverseDirection(true)),
                                100.0f)
LARK_DEFINE_PROGRESS_TRANSITION(TransitionProgressHorizontal,
                                (timer->setType(ProgressTimer::Type::BAR),
                                 timer->setMidpoint(Vec2(1.0f, 0.0f)),
                                 timer->setBarChangeRate(Vec2(1.0f, 0.0f))),
                                100.0f)
LARK_DEFINE_PROGRESS_TRANSITION(TransitionProgressVertical,
                                (timer->setType(ProgressTimer::Type::BAR),
                                 timer->setMidpoint(Vec2(0.0f, 0.0f)),
                                 timer->setBarChangeRate(Vec2(0.0f, 1.0f))),
                                100.0f)
LARK_DEFINE_PROGRESS_TRANSITION(TransitionProgressOutIn,
                                (timer->setType(ProgressTimer::Type::BAR),
                                 timer->setMidpoint(Vec2(0.5f, 0.5f)),
                                 timer->setBarChangeRate(Vec2(1.0f, 1.0f))),
                                100.0f)
LARK_DEFINE_PROGRESS_TRANSITION(TransitionProgressInOut,
                                (timer->setType(ProgressTimer::Type::BAR),
                                 timer->setMidpoint(Vec2(0.5f, 0.5f)),
                                 timer->setBarChangeRate(Vec2(1.0f, 1.0f))),
                                0.0f)

#undef LARK_DEFINE_PROGRESS_TRANSITION

void TransitionProgressInOut::chooseSceneOrder() {
    // The real in-scene stays below the out-scene, so during the wipe it shows only through its
    // picture in the timer.
    _isInSceneOnTop = false;
}

void TransitionProgressInOut::prepareProgress() {
    // Picking the in-scene also keeps onEnter from calling hideOutShowIn. The range is the reverse
    // of the base's: at a quarter of the duration the timer stands at 25, not 75.
    _sceneToBeModified = _inScene;
    _from = 0.0f;
    _to = 100.0f;
}

}  // namespace lark
