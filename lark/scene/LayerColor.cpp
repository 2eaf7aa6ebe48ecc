/*
 * Keeps four corner positions and four corner colours for a rectangle and draws them as one
 * triangle strip through a custom command. Size changes rewrite the local corners, and updateColor
 * rewrites the colours from the displayed colour and opacity. In draw the corners go through the
 * model-view transform into a second array, which onDraw hands to GL when the renderer runs the
 * command. The command and both arrays are members, so the layer must stay alive until the queued
 * command has run.
 */
#include "lark/scene/LayerColor.h"

#include <cstdio>

#include "lark/base/Ref.h"
#include "lark/base/math/Vec4.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"

namespace lark {

namespace {

constexpr uint32_t kPositionColor =
    (1u << GLProgram::VERTEX_ATTRIB_POSITION) | (1u << GLProgram::VERTEX_ATTRIB_COLOR);

}  // namespace

LayerColor* LayerColor::create() {
    return createAutoreleased<LayerColor>();
}

LayerColor* LayerColor::create(const Color4B& color, float width, float height) {
    // The typed member pointer picks one overload of initWithColor, which the template could not
    // deduce from the bare name.
    bool (LayerColor::*initialise)(const Color4B&, float, float) = &LayerColor::initWithColor;
    return createAutoreleased<LayerColor>(initialise, color, width, height);
}

LayerColor* LayerColor::create(const Color4B& color) {
    bool (LayerColor::*initialise)(const Color4B&) = &LayerColor::initWithColor;
    return createAutoreleased<LayerColor>(initialise, color);
}

LayerColor::LayerColor() : _blendFunc(BlendFunc::ALPHA_PREMULTIPLIED), _drawingRenderer(nullptr) {}

LayerColor::~LayerColor() = default;

bool LayerColor::init() {
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(Color4B(0, 0, 0, 0), size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color) {
    const Size& size = Director::getInstance()->getWinSize();
    return initWithColor(color, size.width, size.height);
}

bool LayerColor::initWithColor(const Color4B& color, float width, float height) {
    // Called with its class name, so an init override in a subclass is not entered again. It sizes
    // the layer to the window first; the requested size replaces that below.
    if (!Layer::init()) {
        return false;
    }
    // The corner colours are not multiplied by their alpha, so the blend function set by the
    // constructor is replaced with the matching one.
    _blendFunc = BlendFunc::ALPHA_NON_PREMULTIPLIED;
    _displayedColor.r = _realColor.r = color.r;
    _displayedColor.g = _realColor.g = color.g;
    _displayedColor.b = _realColor.b = color.b;
    _displayedOpacity = _realOpacity = color.a;
    for (Vec2& vertex : _squareVertices) {
        vertex = Vec2::ZERO;
    }
    // Virtual, so a LayerGradient computes its own corner colours here and must have its fields
    // set beforehand.
    updateColor();
    setContentSize(Size(width, height));
    setGLProgramState(
        GLProgramState::getOrCreateWithGLProgramName(GLProgram::SHADER_NAME_POSITION_COLOR_NO_MVP));
    return true;
}

std::string LayerColor::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerColor | Tag = %d>", _tag);
    return text;
}

void LayerColor::setContentSize(const Size& size) {
    // This order suits a triangle strip: corners 0, 1, 2 and then 1, 2, 3 cover the rectangle.
    _squareVertices[0] = Vec2(0.0f, 0.0f);
    _squareVertices[1] = Vec2(size.width, 0.0f);
    _squareVertices[2] = Vec2(0.0f, size.height);
    _squareVertices[3] = Vec2(size.width, size.height);
    Layer::setContentSize(size);
}

void LayerColor::changeWidthAndHeight(float width, float height) {
    setContentSize(Size(width, height));
}

void LayerColor::changeWidth(float width) {
    // Goes through the virtual setContentSize, so the corners and the node's size stay in step.
    setContentSize(Size(width, _contentSize.height));
}

void LayerColor::changeHeight(float height) {
    setContentSize(Size(_contentSize.width, height));
}

void LayerColor::updateColor() {
    // Maps 0 to 255 onto 0 to 1: a component of 204 becomes 0.8.
    const Color4F color(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _displayedOpacity / 255.0f);
    for (Color4F& corner : _squareColors) {
        corner = color;
    }
}

void LayerColor::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    if (renderer == nullptr) {
        return;
    }
    _customCommand.init(_globalZOrder, transform, flags);
    // The transform is captured by value, since the caller's reference need not last until the
    // command runs.
    _customCommand.func = [this, renderer, transform, flags]() {
        _drawingRenderer = renderer;
        onDraw(transform, flags);
        _drawingRenderer = nullptr;
    };
    renderer->addCommand(&_customCommand);

    for (int i = 0; i < 4; ++i) {
        Vec4 position(_squareVertices[i].x, _squareVertices[i].y, _positionZ, 1.0f);
        // Under a plain move by (10, 20), corner (480, 0) becomes (490, 20). These values are
        // filled in after queueing, so the command must not run before draw returns.
        _modelViewTransform.transformVector(position, &position);
        _noMVPVertices[i] = Vec3(position.x / position.w, position.y / position.w, position.z / position.w);
    }
}

void LayerColor::onDraw(const Mat4& transform, uint32_t /*flags*/) {
    GLProgram* program = getGLProgram();
    if (program == nullptr) {
        return;
    }
    program->use();
    program->setUniformsForBuiltins(transform);

    GLStateCache::enableVertexAttribs(kPositionColor);
    // With no buffer bound, GL reads the attribute pointers below as addresses in client memory,
    // here the layer's own arrays.
    gl::calls.bindBuffer(GL_ARRAY_BUFFER, 0);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 3, GL_FLOAT, GL_FALSE, 0,
                                  _noMVPVertices);
    gl::calls.vertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_FLOAT, GL_FALSE, 0, _squareColors);
    GLStateCache::blendFunc(_blendFunc.src, _blendFunc.dst);
    gl::calls.drawArrays(GL_TRIANGLE_STRIP, 0, 4);

    // Set only while the queued command runs, so a direct call to onDraw draws without counting.
    if (_drawingRenderer != nullptr) {
        _drawingRenderer->addDrawnBatches(1);
        _drawingRenderer->addDrawnVertices(4);
    }
}

}  // namespace lark
