// The key frames that set a node property on entering and never
// interpolate: visibility, the sprite's texture, the local z order and the
// blend function.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/studio/timeline/Frame.h"

namespace lark {
class Sprite;
}

namespace larkstudio {
namespace timeline {

class VisibleFrame : public Frame {
public:
    static VisibleFrame* create();

    void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    bool _visible = true;
};

// Shows a sprite frame of the shared sprite-frame cache, or else a texture
// file, on a sprite node; the sprite keeps the blend function it had.
class TextureFrame : public Frame {
public:
    static TextureFrame* create();

    // Also notes the node as a sprite (none when it is not one).
    void setNode(lark::Node* node) override;
    void setTextureName(const std::string& textureName) { _textureName = textureName; }
    const std::string& getTextureName() const { return _textureName; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    // The node itself (kept alive by the base) when it is a sprite.
    lark::Sprite* _sprite = nullptr;
    std::string _textureName;
};

class ZOrderFrame : public Frame {
public:
    static ZOrderFrame* create();

    void setZOrder(int32_t zOrder) { _zOrder = zOrder; }
    int32_t getZOrder() const { return _zOrder; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    int32_t _zOrder = 0;
};

// Sets the blend function of a node that has one.
class BlendFuncFrame : public Frame {
public:
    static BlendFuncFrame* create();

    void setBlendFunc(const lark::BlendFunc& blendFunc) { _blendFunc = blendFunc; }
    const lark::BlendFunc& getBlendFunc() const { return _blendFunc; }

    void enterKeyframe(Frame* nextFrame, uint32_t currentFrameIndex) override;
    Frame* clone() override;

protected:
    lark::BlendFunc _blendFunc{1, 0x0303};
};

}  // namespace timeline
}  // namespace larkstudio
