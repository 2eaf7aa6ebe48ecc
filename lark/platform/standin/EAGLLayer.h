// The layer behind a GL surface view (stand-in for the platform's EAGL
// layer).
//
// It carries the drawable properties (retained backing, colour format), the
// opacity, the bounds in points and the contents scale; its pixel size,
// bounds x scale truncated, is what a context allocates for a colour render
// buffer that takes its storage from the layer. The backend shows the
// presented pixels. A context bound to the layer (by storage) is told when
// the layer goes. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lark/base/math/Size.h"
#include "lark/platform/standin/LayerBackend.h"

namespace lark {
namespace standin {

// Colour format names of the drawable properties.
constexpr const char kEAGLColorFormatRGBA8[] = "EAGLColorFormatRGBA8";
constexpr const char kEAGLColorFormatRGB565[] = "EAGLColorFormat565";

struct EAGLDrawableProperties {
    bool retainedBacking = false;
    std::string colorFormat = kEAGLColorFormatRGBA8;
};

class EAGLContext;

class EAGLLayer {
public:
    explicit EAGLLayer(std::unique_ptr<LayerBackend> backend);
    ~EAGLLayer();
    EAGLLayer(const EAGLLayer&) = delete;
    EAGLLayer& operator=(const EAGLLayer&) = delete;

    bool isOpaque() const { return _opaque; }
    void setOpaque(bool opaque) { _opaque = opaque; }

    const EAGLDrawableProperties& getDrawableProperties() const { return _properties; }
    void setDrawableProperties(const EAGLDrawableProperties& properties) { _properties = properties; }

    const Size& getBounds() const { return _bounds; }
    void setBounds(const Size& points) { _bounds = points; }
    float getContentsScale() const { return _contentsScale; }
    void setContentsScale(float scale);

    // bounds x contents scale, truncated; 0 for empty or negative bounds.
    int32_t getPixelWidth() const;
    int32_t getPixelHeight() const;

    LayerBackend* getBackend() const { return _backend.get(); }

    // The context whose render buffer takes its storage from this layer.
    EAGLContext* getBoundContext() const { return _boundContext; }
    void setBoundContext(EAGLContext* context) { _boundContext = context; }

private:
    std::unique_ptr<LayerBackend> _backend;
    EAGLDrawableProperties _properties;
    bool _opaque = false;
    Size _bounds;
    float _contentsScale = 1.0f;
    EAGLContext* _boundContext = nullptr;
};

}  // namespace standin
}  // namespace lark
