// The small native scene pelu shows: solid coloured squares drawn with the
// engine's renderer. Positions are in design points (960 x 640).
#pragma once

#include "lark/core/math/Color.h"
#include "lark/core/math/Mat4.h"
#include "lark/renderer/TrianglesCommand.h"
#include "lark/renderer/VertexFormats.h"
#include "lark/scene/Scene.h"

namespace pelu {

// An untextured square of one colour, anchored at its centre.
class ColorQuad : public lark::Node {
public:
    static ColorQuad* create(float side, const lark::Color4B& color);

    void setQuadColor(const lark::Color4B& color);
    const lark::Color4B& getQuadColor() const { return _quadColor; }

    void draw(lark::Renderer* renderer, const lark::Mat4& transform, uint32_t flags) override;

protected:
    ColorQuad() = default;
    bool initWithSide(float side, const lark::Color4B& color);

private:
    lark::Color4B _quadColor;
    lark::V3F_C4B_T2F _verts[4];
    unsigned short _indices[6] = {0, 1, 2, 2, 1, 3};
    lark::TrianglesCommand _command;
};

class DemoScene : public lark::Scene {
public:
    // Design size and the layout the end-to-end test checks.
    static constexpr float kDesignWidth = 960.0f;
    static constexpr float kDesignHeight = 640.0f;
    static constexpr float kQuadSide = 120.0f;

    static DemoScene* create();

    void update(float dt) override;

protected:
    DemoScene() = default;
    bool init() override;

private:
    ColorQuad* _mover = nullptr;
    ColorQuad* _button = nullptr;
    float _direction = 1.0f;
    bool _buttonToggled = false;
};

}  // namespace pelu
