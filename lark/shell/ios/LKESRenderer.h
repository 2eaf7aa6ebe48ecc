// What the GL surface view needs of its renderer object: the context, the
// frame buffers it presents and resizing them from the view's layer.
#pragma once

#include <GLES2/gl2.h>

#include "lark/base/math/Size.h"

namespace lark {

namespace standin {
class EAGLContext;
class EAGLLayer;
}  // namespace standin

class LKESRenderer {
public:
    virtual ~LKESRenderer() = default;

    // Reallocates the colour storage from the layer and the buffers that
    // follow its size; false when the frame buffer is not complete.
    virtual bool resizeFromLayer(standin::EAGLLayer* layer) = 0;

    virtual standin::EAGLContext* getContext() const = 0;
    virtual Size backingSize() const = 0;
    virtual GLuint colorRenderBuffer() const = 0;
    virtual GLuint defaultFrameBuffer() const = 0;
    virtual GLuint msaaFrameBuffer() const = 0;
    virtual GLuint msaaColorBuffer() const = 0;
};

}  // namespace lark
