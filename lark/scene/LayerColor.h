// A layer that draws a blended rectangle of its content size, one colour
// per corner (all four the layer's displayed colour and opacity here;
// LayerGradient sets them apart).
//
// Visiting queues one custom command; the corners are transformed into view
// space on the CPU, so the command draws with the position-colour program
// that applies only the projection. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/math/BlendFunc.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Mat4.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/base/math/Vec3.h"
#include "lark/renderer/CustomCommand.h"
#include "lark/scene/BlendProtocol.h"
#include "lark/scene/Layer.h"

namespace lark {

class Renderer;

class LayerColor : public Layer, public BlendProtocol {
public:
    // Transparent black, window-sized.
    static LayerColor* create();
    static LayerColor* create(const Color4B& color, float width, float height);
    // Window-sized.
    static LayerColor* create(const Color4B& color);

    LayerColor();
    ~LayerColor() override;

    std::string getDescription() const override;
    void setContentSize(const Size& size) override;
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;
    bool init() override;
    void updateColor() override;

    // The operations added to Layer's, in this order.
    const BlendFunc& getBlendFunc() const override { return _blendFunc; }
    void setBlendFunc(const BlendFunc& blendFunc) override { _blendFunc = blendFunc; }

    bool initWithColor(const Color4B& color, float width, float height);
    bool initWithColor(const Color4B& color);

    void changeWidthAndHeight(float width, float height);
    void changeWidth(float width);
    void changeHeight(float height);

    // Corner order: bottom-left, bottom-right, top-left, top-right.
    const Vec2* getSquareVertices() const { return _squareVertices; }
    const Color4F* getSquareColors() const { return _squareColors; }

    LayerColor(const LayerColor&) = delete;
    LayerColor& operator=(const LayerColor&) = delete;

protected:
    void onDraw(const Mat4& transform, uint32_t flags);

    BlendFunc _blendFunc;
    Vec2 _squareVertices[4];
    Color4F _squareColors[4];
    CustomCommand _customCommand;
    Vec3 _noMVPVertices[4];
    // The renderer of the visit being drawn; statistics go there.
    Renderer* _drawingRenderer;
};

}  // namespace lark
