// The GL stencil work of one clipping layer, in the three steps a clipping
// node (or a clipping layout) runs from its render commands:
// beginStencilLayer before the stencil is drawn, beginClippedContent after
// it, endStencilLayer after the clipped content.
//
// Every clipping layer entered while the frame's commands execute takes the
// next bit of the stencil buffer; content passes where the bits of its own
// layer and of every enclosing layer are set. The current layer is shared
// by all managers (-1 between frames). A layer past the stencil buffer's
// bits gets no bit: it is refused with a log line, its stencil draws
// nothing and its content is clipped by the enclosing layers only, instead
// of wrapping into a bit that another layer owns. A plain object owned by
// its node; main thread only, GL context current while the steps run.
#pragma once

#include <GLES2/gl2.h>

namespace lark {

class StencilStateManager {
public:
    StencilStateManager() = default;
    StencilStateManager(const StencilStateManager&) = delete;
    StencilStateManager& operator=(const StencilStateManager&) = delete;

    void beginStencilLayer();
    void beginClippedContent();
    void endStencilLayer();
    // Draws a quad over the whole viewport with the current stencil
    // settings (used to set or clear this layer's bit everywhere).
    void clearLayerWithFullScreenQuad();

    float getAlphaThreshold() const { return _alphaThreshold; }
    void setAlphaThreshold(float threshold) { _alphaThreshold = threshold; }
    bool isInverted() const { return _inverted; }
    void setInverted(bool inverted) { _inverted = inverted; }

    // The layer the steps in progress work on; -1 outside any.
    static int getCurrentLayer();

private:
    void saveState();

    float _alphaThreshold = 1.0f;
    bool _inverted = false;
    // True from beginStencilLayer to endStencilLayer when the layer got no
    // stencil bit of its own.
    bool _refused = false;
    bool _refusalLogged = false;

    GLboolean _savedStencilTestEnabled = GL_FALSE;
    GLuint _savedWriteMask = ~0u;
    GLenum _savedFunc = GL_ALWAYS;
    GLint _savedRef = 0;
    GLuint _savedValueMask = ~0u;
    GLenum _savedFail = GL_KEEP;
    GLenum _savedDepthFail = GL_KEEP;
    GLenum _savedDepthPass = GL_KEEP;
    GLboolean _savedDepthWriteMask = GL_TRUE;
    GLboolean _savedColorMask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    // This layer's bit and every lower layer's.
    GLint _maskLayerLE = 0;
};

}  // namespace lark
