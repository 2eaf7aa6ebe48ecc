/*
 * Each frame here pushes one stored value into its node when the playhead enters it; the next
 * frame and the frame index are ignored, so nothing changes between two key frames. The node has
 * to be set first: without one, or with one of an unsuitable kind, entering does nothing. Cloning
 * asks the base for a copy and then hands over the frame's own value through its setter.
 */
#include "lark/studio/timeline/PropertyFrames.h"

#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Node.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteFrame.h"
#include "lark/scene/SpriteFrameCache.h"

namespace larkstudio {
namespace timeline {

// --- visibility

VisibleFrame* VisibleFrame::create() {
    return lark::createAutoreleased<VisibleFrame>();
}

void VisibleFrame::enterKeyframe(Frame* /*nextFrame*/, uint32_t /*currentFrameIndex*/) {
    if (_node != nullptr) {
        _node->setVisible(_visible);
    }
}

Frame* VisibleFrame::clone() {
    VisibleFrame* copy = cloneShared<VisibleFrame>();
    copy->setVisible(_visible);
    return copy;
}

// --- texture

TextureFrame* TextureFrame::create() {
    return lark::createAutoreleased<TextureFrame>();
}

void TextureFrame::setNode(lark::Node* node) {
    Frame::setNode(node);
    // The cast gives null for a null node too, so a sprite pointer from an earlier node never
    // lingers.
    _sprite = dynamic_cast<lark::Sprite*>(node);
}

void TextureFrame::enterKeyframe(Frame* /*nextFrame*/, uint32_t /*currentFrameIndex*/) {
    if (_sprite == nullptr) {
        return;
    }
    // A new texture may pick its own blend function (premultiplied or not);
    // the editor's choice on the sprite stands.
    const lark::BlendFunc blendFunc = _sprite->getBlendFunc();
    // The name is looked up on every entering, so a sprite frame cached since the last time is
    // found; only a miss makes the name a texture file.
    lark::SpriteFrame* spriteFrame =
        lark::SpriteFrameCache::getInstance()->getSpriteFrameByName(_textureName);
    if (spriteFrame != nullptr) {
        _sprite->setSpriteFrame(spriteFrame);
    } else {
        _sprite->setTexture(_textureName);
    }
    const lark::BlendFunc now = _sprite->getBlendFunc();
    if (now.src != blendFunc.src || now.dst != blendFunc.dst) {
        _sprite->setBlendFunc(blendFunc);
    }
}

Frame* TextureFrame::clone() {
    TextureFrame* copy = cloneShared<TextureFrame>();
    copy->setTextureName(_textureName);
    return copy;
}

// --- z order

ZOrderFrame* ZOrderFrame::create() {
    return lark::createAutoreleased<ZOrderFrame>();
}

void ZOrderFrame::enterKeyframe(Frame* /*nextFrame*/, uint32_t /*currentFrameIndex*/) {
    if (_node != nullptr) {
        _node->setLocalZOrder(_zOrder);
    }
}

Frame* ZOrderFrame::clone() {
    ZOrderFrame* copy = cloneShared<ZOrderFrame>();
    copy->setZOrder(_zOrder);
    return copy;
}

// --- blend function

BlendFuncFrame* BlendFuncFrame::create() {
    return lark::createAutoreleased<BlendFuncFrame>();
}

void BlendFuncFrame::enterKeyframe(Frame* /*nextFrame*/, uint32_t /*currentFrameIndex*/) {
    // A cast across to the interface: a null node, or one without blending, yields null and is
    // left alone.
    if (auto* blending = dynamic_cast<lark::BlendProtocol*>(_node)) {
        blending->setBlendFunc(_blendFunc);
    }
}

Frame* BlendFuncFrame::clone() {
    BlendFuncFrame* copy = cloneShared<BlendFuncFrame>();
    copy->setBlendFunc(_blendFunc);
    return copy;
}

}  // namespace timeline
}  // namespace larkstudio
