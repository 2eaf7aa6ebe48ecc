/*
 * Colours the four corners of a LayerColor so that GL blends between a start and an end colour
 * along a direction vector. The start colour is the layer's own displayed colour, while the end
 * colour and both opacities are kept here. The setters store a value and call updateColor, which
 * recomputes all four corners; drawing is inherited unchanged.
 */
#include "lark/scene/LayerGradient.h"

#include <cmath>
#include <cstdio>
#include <new>

#include "lark/scene/Director.h"

namespace lark {

namespace {

// A layer that failed to initialise has not been autoreleased yet, so it is deleted directly. On
// success the caller must retain the layer to keep it.
LayerGradient* finish(LayerGradient* layer, bool ok) {
    if (!ok) {
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

// The end colour comes first: t = 0 gives end and t = 1 gives start.
Color4F mix(const Color4F& end, const Color4F& start, float t) {
    return Color4F(end.r + (start.r - end.r) * t, end.g + (start.g - end.g) * t,
                   end.b + (start.b - end.b) * t, end.a + (start.a - end.a) * t);
}

}  // namespace

LayerGradient* LayerGradient::create() {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    return layer == nullptr ? nullptr : finish(layer, layer->init());
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end) {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    return layer == nullptr ? nullptr : finish(layer, layer->initWithColor(start, end));
}

LayerGradient* LayerGradient::create(const Color4B& start, const Color4B& end, const Vec2& vector) {
    LayerGradient* layer = new (std::nothrow) LayerGradient();
    return layer == nullptr ? nullptr : finish(layer, layer->initWithColor(start, end, vector));
}

LayerGradient::LayerGradient()
    : _endColor(0, 0, 0),
      _startOpacity(255),
      _endOpacity(255),
      _alongVector(0.0f, -1.0f),
      _compressedInterpolation(true) {}

LayerGradient::~LayerGradient() = default;

bool LayerGradient::init() {
    return initWithColor(Color4B(0, 0, 0, 255), Color4B(0, 0, 0, 255), Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end) {
    return initWithColor(start, end, Vec2(0.0f, -1.0f));
}

bool LayerGradient::initWithColor(const Color4B& start, const Color4B& end, const Vec2& vector) {
    // These fields are set before the base call, which reaches updateColor and reads them. The
    // base gets alpha 255 because the start opacity is applied separately; passing start.a would
    // count it twice.
    _endColor = Color3B(end.r, end.g, end.b);
    _endOpacity = end.a;
    _startOpacity = start.a;
    _alongVector = vector;
    _compressedInterpolation = true;
    return LayerColor::initWithColor(Color4B(start.r, start.g, start.b, 255));
}

std::string LayerGradient::getDescription() const {
    char text[48];
    std::snprintf(text, sizeof(text), "<LayerGradient | Tag = %d>", _tag);
    return text;
}

void LayerGradient::updateColor() {
    LayerColor::updateColor();

    const float h = _alongVector.length();
    // A zero vector has no direction, so the corners keep the single displayed colour just written
    // by the base.
    if (h == 0.0f) {
        return;
    }
    const float c = std::sqrt(2.0f);
    Vec2 u(_alongVector.x / h, _alongVector.y / h);
    if (_compressedInterpolation) {
        // Scales the direction until |u.x| + |u.y| equals c, so the corner weights reach exactly 0
        // and 1. For (0, -1), u.y becomes -1.414; uncompressed, it stays -1 and the weights run
        // only from about 0.15 to 0.85.
        const float stretch = 1.0f / (std::fabs(u.x) + std::fabs(u.y));
        u = Vec2(u.x * stretch * c, u.y * stretch * c);
    }

    // The layer's opacity scales both ends: 128 here with a start opacity of 128 gives a start
    // alpha of about 0.25.
    const float opacity = _displayedOpacity / 255.0f;
    const Color4F start(_displayedColor.r / 255.0f, _displayedColor.g / 255.0f, _displayedColor.b / 255.0f,
                        _startOpacity * opacity / 255.0f);
    const Color4F end(_endColor.r / 255.0f, _endColor.g / 255.0f, _endColor.b / 255.0f,
                      _endOpacity * opacity / 255.0f);
    const float twoC = 2.0f * c;
    // For the default vector (0, -1) the bottom corners get weight 0, the end colour, and the top
    // corners 1, the start colour.
    _squareColors[0] = mix(end, start, (c + u.x + u.y) / twoC);
    _squareColors[1] = mix(end, start, (c - u.x + u.y) / twoC);
    _squareColors[2] = mix(end, start, (c + u.x - u.y) / twoC);
    _squareColors[3] = mix(end, start, (c - u.x - u.y) / twoC);
}

void LayerGradient::setEndColor(const Color3B& color) {
    _endColor = color;
    updateColor();
}

// Leaves the node's own opacity alone; the two are multiplied in updateColor.
void LayerGradient::setStartOpacity(uint8_t opacity) {
    _startOpacity = opacity;
    updateColor();
}

void LayerGradient::setEndOpacity(uint8_t opacity) {
    _endOpacity = opacity;
    updateColor();
}

void LayerGradient::setVector(const Vec2& vector) {
    _alongVector = vector;
    updateColor();
}

void LayerGradient::setCompressedInterpolation(bool compressed) {
    _compressedInterpolation = compressed;
    updateColor();
}

}  // namespace lark
