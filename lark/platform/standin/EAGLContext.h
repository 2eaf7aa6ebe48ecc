// A rendering context (stand-in for the platform's EAGL context): an EGL
// OpenGL ES 2 context on Mesa's surfaceless display.
//
// The context draws only into frame buffer objects. A colour render buffer
// takes its storage from a layer (renderbufferStorage: the layer's pixel
// size in its colour format) and presentRenderbuffer shows it on the
// layer's drawable. Mesa hands back an ES 3.x context, whose multisample
// storage and frame-buffer blit play the multisample extension's roles
// (maximum samples, multisample storage, resolve); the frame-buffer discard
// goes through GL_EXT_discard_framebuffer. Presents, resolves and discards
// are counted, and the last discard kept, so tests can see them.
// Main thread only.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace lark {
namespace standin {

class EAGLLayer;
class EAGLSharegroup;

class EAGLContext {
public:
    enum class RenderingAPI { OpenGLES2 = 2 };

    // Null (with a log line) when EGL gives no context.
    static std::unique_ptr<EAGLContext> create(RenderingAPI api,
                                               const std::shared_ptr<EAGLSharegroup>& sharegroup = nullptr);
    ~EAGLContext();
    EAGLContext(const EAGLContext&) = delete;
    EAGLContext& operator=(const EAGLContext&) = delete;

    // Makes `context` current on the calling thread; null leaves no context
    // current.
    static bool setCurrentContext(EAGLContext* context);
    // The context current on this thread when it is one of these.
    static EAGLContext* getCurrentContext();
    bool makeCurrent() { return setCurrentContext(this); }
    bool isCurrent() const;

    RenderingAPI getAPI() const { return _api; }
    const std::shared_ptr<EAGLSharegroup>& getSharegroup() const { return _sharegroup; }
    // ES 3 or later: separate read and draw frame buffers, blit, multisample
    // storage. Known once the context has been current.
    bool hasES3() const { return _hasES3; }

    // Allocates the render buffer bound to `target` (GL_RENDERBUFFER) with
    // the layer's pixel size in its colour format (RGBA8 or RGB565).
    bool renderbufferStorage(GLenum target, EAGLLayer* layer);
    // Shows the bound render buffer, which must have its storage from a
    // layer, on that layer's drawable. Unless the layer has retained
    // backing or a multisample frame was resolved into the render buffer
    // since the last present, the drawable may then give it other storage:
    // what it holds after the present is undefined.
    bool presentRenderbuffer(GLenum target);

    // The multisample extension's roles.
    GLint getMaxSamples() const;
    void renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                        GLsizei height);
    // Resolves the read frame buffer into the draw frame buffer.
    void resolveMultisampleFramebuffer(GLsizei width, GLsizei height);
    void discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments);
    // Copies the colour of the read frame buffer into the draw frame buffer
    // (scissor test off). False when the driver has no blit.
    bool blitColor(GLsizei width, GLsizei height);

    // What was asked of the context.
    int32_t getMakeCurrentCount() const { return _makeCurrentCount; }
    int32_t getPresentCount() const { return _presentCount; }
    int32_t getResolveCount() const { return _resolveCount; }
    int32_t getDiscardCount() const { return _discardCount; }
    GLenum getLastDiscardTarget() const { return _lastDiscardTarget; }
    const std::vector<GLenum>& getLastDiscardAttachments() const { return _lastDiscardAttachments; }

    void* getEGLDisplay() const { return _display; }
    void* getEGLContext() const { return _context; }

    // Called by a layer that goes away while this context presents it.
    void layerWillGo(EAGLLayer* layer);

    // While one exists, every create() fails as if EGL had no context.
    class ScopedCreationFailure {
    public:
        ScopedCreationFailure();
        ~ScopedCreationFailure();
        ScopedCreationFailure(const ScopedCreationFailure&) = delete;
        ScopedCreationFailure& operator=(const ScopedCreationFailure&) = delete;
    };

private:
    EAGLContext() = default;
    void loadEntryPoints();
    bool presentFailed(const char* reason);

    using RenderbufferStorageMultisampleFn = void (*)(GLenum, GLsizei, GLenum, GLsizei, GLsizei);
    using BlitFramebufferFn = void (*)(GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLint, GLbitfield,
                                       GLenum);

    RenderingAPI _api = RenderingAPI::OpenGLES2;
    void* _display = nullptr;
    void* _context = nullptr;
    std::shared_ptr<EAGLSharegroup> _sharegroup;
    bool _entryPointsLoaded = false;
    bool _hasES3 = false;
    RenderbufferStorageMultisampleFn _renderbufferStorageMultisample = nullptr;
    BlitFramebufferFn _blitFramebuffer = nullptr;

    // The render buffer with storage from a layer, and a frame buffer of
    // the context's own that reads it when presenting.
    EAGLLayer* _layer = nullptr;
    GLuint _layerRenderbuffer = 0;
    GLuint _presentFramebuffer = 0;
    bool _presentFailureLogged = false;

    int32_t _makeCurrentCount = 0;
    int32_t _presentCount = 0;
    int32_t _resolveCount = 0;
    // The resolve count at the last present.
    int32_t _resolveCountAtPresent = 0;
    int32_t _discardCount = 0;
    GLenum _lastDiscardTarget = 0;
    std::vector<GLenum> _lastDiscardAttachments;
};

}  // namespace standin
}  // namespace lark
