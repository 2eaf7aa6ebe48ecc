// Frame buffers: a GL frame buffer object with its clear values, and the
// process-wide registry of every live frame buffer.
//
// The director keeps the default frame buffer, which wraps the frame
// buffer the GL view renders into, and clears every registered frame
// buffer at the start of each frame (clearAllFBOs). An offscreen frame
// buffer owns its own GL frame buffer object and draws into the texture of
// a colour render target, attached at its next apply. Destroying the
// default frame buffer leaves the view's GL frame buffer alone: the view
// owns it. Main thread only, with the GL context current.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <set>

#include "lark/base/Ref.h"
#include "lark/base/math/Color.h"

namespace lark {

class GLViewProtocol;

namespace experimental {

class RenderTarget;

class FrameBuffer : public Ref {
public:
    // The default frame buffer, created for the view on first call with the
    // frame buffer bound now (the view's own) and autoreleased; the caller
    // retains it. Null, with nothing registered, for a null view when no
    // default frame buffer exists yet.
    static FrameBuffer* getOrCreateDefaultFBO(GLViewProtocol* view);

    // An offscreen frame buffer with a GL frame buffer object of its own;
    // autoreleased. Null (with a log line) for a size of 0.
    static FrameBuffer* create(int32_t width, int32_t height);
    // The same with an identifier: cameras drawing into frame buffers run
    // in the order of their frame buffers' identifiers.
    static FrameBuffer* create(uint8_t fid, int32_t width, int32_t height);

    // clearFBO of every registered frame buffer, in registry order.
    static void clearAllFBOs();

    // Registers the frame buffer.
    FrameBuffer();
    ~FrameBuffer() override;

    bool init(int32_t width, int32_t height);

    // Saves the current GL_FRAMEBUFFER_BINDING, binds this frame buffer
    // and, for an offscreen one, attaches its render target when it changed.
    void applyFBO();
    // Binds the frame buffer saved by the last applyFBO (0 before any).
    void restoreFBO();
    // Clears colour, depth and stencil with this frame buffer's values and
    // leaves the binding as it was.
    void clearFBO();

    // Offscreen frame buffers only: the colour target (retained; null
    // detaches it). Refused with a log line on the default frame buffer.
    void attachRenderTarget(RenderTarget* target);
    RenderTarget* getRenderTarget() const { return _rt; }

    void setClearColor(const Color4F& color) { _clearColor = color; }
    const Color4F& getClearColor() const { return _clearColor; }
    void setClearDepth(float depth) { _clearDepth = depth; }
    float getClearDepth() const { return _clearDepth; }
    void setClearStencil(int32_t stencil) { _clearStencil = stencil; }
    int32_t getClearStencil() const { return _clearStencil; }

    GLuint getFBO() const { return _fbo; }
    // 0 unless given at creation (the default frame buffer's is 0).
    uint8_t getFID() const { return _fid; }
    bool isDefaultFBO() const { return _isDefault; }
    int32_t getWidth() const { return _width; }
    int32_t getHeight() const { return _height; }

    // Every live frame buffer, in pointer order.
    static const std::set<FrameBuffer*>& getAllFrameBuffers();
    // The default frame buffer, or null.
    static FrameBuffer* getDefaultFBO();

    FrameBuffer(const FrameBuffer&) = delete;
    FrameBuffer& operator=(const FrameBuffer&) = delete;

private:
    static std::set<FrameBuffer*>& registry();
    static FrameBuffer*& defaultFBO();

    GLuint _fbo = 0;
    GLuint _previousFBO = 0;
    bool _fboBindingDirty = true;
    Color4F _clearColor{0.0f, 0.0f, 0.0f, 1.0f};
    float _clearDepth = 1.0f;
    int32_t _clearStencil = 0;
    RenderTarget* _rt = nullptr;
    bool _isDefault = false;
    uint8_t _fid = 0;
    int32_t _width = 0;
    int32_t _height = 0;
};

}  // namespace experimental
}  // namespace lark
