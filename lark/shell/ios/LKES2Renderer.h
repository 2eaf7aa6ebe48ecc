// The GL surface view's renderer object: an OpenGL ES 2 context and the
// frame buffers the view draws into and presents.
//
// The default frame buffer has a colour render buffer whose storage comes
// from the view's layer, and optionally a depth (and stencil) buffer; with
// multisampling a multisample frame buffer with its own colour buffer takes
// the drawing and is resolved into the default one at present. Buffers are
// reallocated at every resize. Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "lark/shell/ios/LKESRenderer.h"

namespace lark {

namespace standin {
class EAGLSharegroup;
}

class LKES2Renderer : public LKESRenderer {
public:
    // Null when the context cannot be created or made current.
    static std::unique_ptr<LKES2Renderer> create(GLenum depthFormat, GLenum pixelFormat,
                                                 const std::shared_ptr<standin::EAGLSharegroup>& sharegroup,
                                                 bool multiSampling, unsigned int numberOfSamples);
    // Deletes every buffer with the renderer's own context current.
    ~LKES2Renderer() override;
    LKES2Renderer(const LKES2Renderer&) = delete;
    LKES2Renderer& operator=(const LKES2Renderer&) = delete;

    bool resizeFromLayer(standin::EAGLLayer* layer) override;

    standin::EAGLContext* getContext() const override { return _context.get(); }
    Size backingSize() const override {
        return Size(static_cast<float>(_backingWidth), static_cast<float>(_backingHeight));
    }
    GLuint colorRenderBuffer() const override { return _colorRenderbuffer; }
    GLuint defaultFrameBuffer() const override { return _defaultFramebuffer; }
    GLuint msaaFrameBuffer() const override { return _msaaFramebuffer; }
    GLuint msaaColorBuffer() const override { return _msaaColorbuffer; }
    // The same names under the platform's other spellings.
    GLuint defaultFramebuffer() const { return _defaultFramebuffer; }
    GLuint colorRenderbuffer() const { return _colorRenderbuffer; }
    GLuint msaaColorbuffer() const { return _msaaColorbuffer; }
    GLuint msaaFramebuffer() const { return _msaaFramebuffer; }

    GLuint depthBuffer() const { return _depthBuffer; }
    unsigned int samplesToUse() const { return _samplesToUse; }
    bool isMultiSampling() const { return _multiSampling; }
    GLenum depthFormat() const { return _depthFormat; }
    GLenum pixelFormat() const { return _pixelFormat; }

    // "<LKES2Renderer = ADDRESS | size = WxH>"
    std::string description() const;

    // Logs a pending GL error as "OpenGL error 0x%04X in FUNCTION LINE".
    static void checkGLError(const char* function, int line);

private:
    LKES2Renderer() = default;
    bool initWithDepthFormat(GLenum depthFormat, GLenum pixelFormat,
                             const std::shared_ptr<standin::EAGLSharegroup>& sharegroup, bool multiSampling,
                             unsigned int numberOfSamples);
    void deleteBuffers();

    int32_t _backingWidth = 0;
    int32_t _backingHeight = 0;
    unsigned int _samplesToUse = 0;
    bool _multiSampling = false;
    GLenum _depthFormat = 0;
    GLenum _pixelFormat = 0;
    GLuint _defaultFramebuffer = 0;
    GLuint _colorRenderbuffer = 0;
    GLuint _depthBuffer = 0;
    GLuint _msaaFramebuffer = 0;
    GLuint _msaaColorbuffer = 0;
    std::unique_ptr<standin::EAGLContext> _context;
};

}  // namespace lark
