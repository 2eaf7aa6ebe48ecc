/*
 * Builds the list of frames that Animate plays, along with the delay units they add up to. Sprite
 * frames, textures and image files all end in addSpriteFrame(), which wraps the picture in an
 * AnimationFrame of one unit; ready AnimationFrames are taken over as a list with their own units.
 * _frames and _totalDelayUnits have to change together, because Animate divides by the total to
 * place each frame in time.
 */
#include "lark/actions/Animation.h"

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/TextureCache.h"

namespace lark {

Animation* Animation::create() {
    return createAutoreleased<Animation>();
}

Animation* Animation::createWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay,
                                             uint32_t loops) {
    return createAutoreleased<Animation>(&Animation::initWithSpriteFrames, frames, delay, loops);
}

Animation* Animation::create(const Vector<AnimationFrame*>& frames, float delayPerUnit, uint32_t loops) {
    return createAutoreleased<Animation>(&Animation::initWithAnimationFrames, frames, delayPerUnit, loops);
}

Animation* Animation::clone() const {
    // Copies the list but not its entries: both animations refer to the same AnimationFrame
    // objects.
    Animation* copy = create(_frames, _delayPerUnit, _loops);
    if (copy != nullptr) {
        copy->setRestoreOriginalFrame(_restoreOriginalFrame);
    }
    return copy;
}

bool Animation::init() {
    _loops = 1;
    _delayPerUnit = 0.0f;
    return true;
}

bool Animation::initWithSpriteFrames(const Vector<SpriteFrame*>& frames, float delay, uint32_t loops) {
    _delayPerUnit = delay;
    _loops = loops;
    for (SpriteFrame* frame : frames) {
        // Null entries are logged and skipped while the init still succeeds, so the animation may
        // end up shorter than the list, or empty. Three valid frames give a total of 3 units.
        addSpriteFrame(frame);
    }
    return true;
}

bool Animation::initWithAnimationFrames(const Vector<AnimationFrame*>& frames, float delayPerUnit,
                                        uint32_t loops) {
    _delayPerUnit = delayPerUnit;
    _loops = loops;
    _frames = frames;
    for (const AnimationFrame* frame : _frames) {
        _totalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void Animation::addSpriteFrame(SpriteFrame* frame) {
    if (frame == nullptr) {
        log("Animation::addSpriteFrame error: the sprite frame is nullptr");
        return;
    }
    AnimationFrame* entry = AnimationFrame::create(frame, 1.0f, ValueMap());
    if (entry == nullptr) {
        return;
    }
    _frames.pushBack(entry);
    _totalDelayUnits += 1.0f;
}

void Animation::addSpriteFrameWithFile(const std::string& filename) {
    TextureCache* cache = Director::getInstance()->getTextureCache();
    // A missing cache is handled like an image that could not be loaded.
    Texture2D* texture = cache != nullptr ? cache->addImage(filename) : nullptr;
    if (texture == nullptr) {
        log("Animation::addSpriteFrameWithFile error: no texture from %s", printableName(filename).c_str());
        return;
    }
    const Size size = texture->getContentSize();
    // The rectangle spans the texture's whole content size, making the full image one frame.
    addSpriteFrame(SpriteFrame::createWithTexture(texture, Rect(0.0f, 0.0f, size.width, size.height)));
}

void Animation::addSpriteFrameWithTexture(Texture2D* texture, const Rect& rect) {
    if (texture == nullptr) {
        log("Animation::addSpriteFrameWithTexture error: the texture is nullptr");
        return;
    }
    // A null result is caught and logged by addSpriteFrame().
    addSpriteFrame(SpriteFrame::createWithTexture(texture, rect));
}

}  // namespace lark
