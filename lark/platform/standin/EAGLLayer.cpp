/*
 * Turns a layer's size in points into whole pixels for render-buffer storage, and tells the bound
 * context when the layer is destroyed.
 */
#include "lark/platform/standin/EAGLLayer.h"

#include <utility>

#include "lark/platform/standin/EAGLContext.h"

namespace lark {
namespace standin {

namespace {

int32_t pixels(float points, float scale) {
    const float value = points * scale;
    // Negative, NaN and absurd sizes give no pixels rather than overflow.
    if (!(value > 0.0f) || value >= 2147483520.0f) {
        return 0;
    }
    // The cast drops the fraction: 33.4 points at scale 2 give 66.
    return static_cast<int32_t>(value);
}

}  // namespace

EAGLLayer::EAGLLayer(std::unique_ptr<LayerBackend> backend) : _backend(std::move(backend)) {}

EAGLLayer::~EAGLLayer() {
    if (_boundContext != nullptr) {
        _boundContext->layerWillGo(this);
    }
}

void EAGLLayer::setContentsScale(float scale) {
    // Zero, negative and NaN scales fail this test and leave the previous scale in place.
    if (scale > 0.0f) {
        _contentsScale = scale;
    }
}

int32_t EAGLLayer::getPixelWidth() const {
    return pixels(_bounds.width, _contentsScale);
}

int32_t EAGLLayer::getPixelHeight() const {
    return pixels(_bounds.height, _contentsScale);
}

}  // namespace standin
}  // namespace lark
