/*
 * Provides an OpenGL ES context on top of EGL that is made current without a surface and draws
 * into frame buffer objects. create() makes the context and enters it in a share group, and
 * setCurrentContext() binds it to the calling thread and loads its entry points.
 * renderbufferStorage() then ties the bound render buffer to a layer, which a present needs:
 * presentRenderbuffer() wraps that buffer in a private frame buffer and hands it to the layer's
 * backend. Context and layer refer to each other, so both links must be changed together.
 */
#include "lark/platform/standin/EAGLContext.h"

#include <EGL/egl.h>
#include <GLES2/gl2ext.h>

#include <cstring>
#include <string>

#include "lark/base/Log.h"
#include "lark/gl/EglSurfaceless.h"
#include "lark/gl/GLExtensions.h"
#include "lark/platform/standin/EAGLLayer.h"
#include "lark/platform/standin/EAGLSharegroup.h"
#include "lark/platform/standin/EglDisplay.h"
#include "lark/platform/standin/FramebufferBindings.h"

namespace lark {
namespace standin {

namespace {

// The context this thread made current through setCurrentContext.
thread_local EAGLContext* t_currentContext = nullptr;

// Set while a test wants context creation to fail.
int s_refusedCreations = 0;

GLenum storageFormatOf(const std::string& colorFormat) {
    if (colorFormat == kEAGLColorFormatRGB565) {
        return GL_RGB565;
    }
    if (colorFormat != kEAGLColorFormatRGBA8) {
        log("EAGLContext::renderbufferStorage: unknown colour format \"%s\"; using RGBA8",
            colorFormat.c_str());
    }
    // An unknown format ends here too, so storage is still allocated after the log line.
    return GL_RGBA8_OES;
}

// Switches the scissor test off for one scope and back on if it was on. The scissor box also clips
// frame buffer blits, so a leftover one would cut the copied picture.
class ScissorOff {
public:
    ScissorOff() : _enabled(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE) {
        if (_enabled) {
            glDisable(GL_SCISSOR_TEST);
        }
    }
    ~ScissorOff() {
        if (_enabled) {
            glEnable(GL_SCISSOR_TEST);
        }
    }
    ScissorOff(const ScissorOff&) = delete;
    ScissorOff& operator=(const ScissorOff&) = delete;

private:
    bool _enabled;
};

}  // namespace

EAGLContext::ScopedCreationFailure::ScopedCreationFailure() {
    // A count instead of a flag lets these scopes nest: creation is refused until the last one has
    // ended.
    ++s_refusedCreations;
}

EAGLContext::ScopedCreationFailure::~ScopedCreationFailure() {
    --s_refusedCreations;
}

std::unique_ptr<EAGLContext> EAGLContext::create(RenderingAPI api,
                                                 const std::shared_ptr<EAGLSharegroup>& sharegroup) {
    if (s_refusedCreations > 0) {
        log("EAGLContext::create: no OpenGL ES context (refused)");
        return nullptr;
    }
    void* display = nullptr;
    void* config = nullptr;
    std::string failure;
    if (!EglDisplay::get(&display, &config, &failure)) {
        log("EAGLContext::create: %s", failure.c_str());
        return nullptr;
    }
    if (eglBindAPI(EGL_OPENGL_ES_API) != EGL_TRUE) {
        log("EAGLContext::create: %s", egl::failureText("eglBindAPI").c_str());
        return nullptr;
    }
    // The enumerator's value is passed as the client version, so the values of RenderingAPI must
    // be version numbers EGL accepts.
    const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, static_cast<EGLint>(api), EGL_NONE};
    // One member is enough, because EGL shares objects with the whole group that the named context
    // belongs to.
    void* shareWith = sharegroup != nullptr ? sharegroup->anyMember() : nullptr;
    EGLContext eglContext =
        eglCreateContext(display, config, shareWith != nullptr ? shareWith : EGL_NO_CONTEXT, attributes);
    if (eglContext == EGL_NO_CONTEXT) {
        log("EAGLContext::create: %s", egl::failureText("eglCreateContext").c_str());
        return nullptr;
    }
    // Built after EGL has succeeded, since the destructor uses the display, the context and the
    // share group without null checks.
    std::unique_ptr<EAGLContext> context(new EAGLContext());
    context->_api = api;
    context->_display = display;
    context->_context = eglContext;
    context->_sharegroup = sharegroup != nullptr ? sharegroup : std::make_shared<EAGLSharegroup>();
    context->_sharegroup->join(eglContext);
    return context;
}

EAGLContext::~EAGLContext() {
    // Released first, because EGL puts off destroying a context for as long as it is current.
    if (isCurrent()) {
        eglMakeCurrent(_display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
    if (t_currentContext == this) {
        t_currentContext = nullptr;
    }
    if (_layer != nullptr) {
        _layer->setBoundContext(nullptr);
    }
    _sharegroup->leave(_context);
    // The context's own frame buffer goes with it.
    eglDestroyContext(_display, _context);
}

bool EAGLContext::setCurrentContext(EAGLContext* context) {
    // Null releases whatever EGL context this thread has, even one that was not bound through this
    // class.
    if (context == nullptr) {
        EGLDisplay display = eglGetCurrentDisplay();
        if (display != EGL_NO_DISPLAY) {
            eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        t_currentContext = nullptr;
        return true;
    }
    // Already current (with the layer's drawable from the last present, or
    // none): the engine draws into frame buffer objects either way, and
    // binding again would make the driver flush and rebind every frame.
    if (eglGetCurrentContext() != context->_context &&
        eglMakeCurrent(context->_display, EGL_NO_SURFACE, EGL_NO_SURFACE, context->_context) != EGL_TRUE) {
        log("EAGLContext::setCurrentContext: %s", egl::failureText("eglMakeCurrent").c_str());
        return false;
    }
    // Counts successful calls, including those that found the context already bound.
    ++context->_makeCurrentCount;
    t_currentContext = context;
    // Querying GL needs a current context, so this follows the bind.
    context->loadEntryPoints();
    return true;
}

EAGLContext* EAGLContext::getCurrentContext() {
    // The remembered pointer is checked against EGL, because a direct eglMakeCurrent elsewhere
    // would leave it out of date.
    if (t_currentContext != nullptr && t_currentContext->isCurrent()) {
        return t_currentContext;
    }
    return nullptr;
}

bool EAGLContext::isCurrent() const {
    // EGL reports no context as null, so without the first test a missing context would count as
    // current on an idle thread.
    return _context != nullptr && eglGetCurrentContext() == _context;
}

void EAGLContext::loadEntryPoints() {
    if (_entryPointsLoaded) {
        return;
    }
    _entryPointsLoaded = true;
    // Index 10 is the major version digit: '3' in "OpenGL ES 3.2", '2' in "OpenGL ES 2.0". A null
    // or differently worded string counts as lacking ES 3.
    const auto* version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    // "OpenGL ES 3.2 Mesa ..." and later have multisample storage and blit.
    _hasES3 = version != nullptr && std::strncmp(version, "OpenGL ES ", 10) == 0 && version[10] >= '3';
    if (_hasES3) {
        _renderbufferStorageMultisample = reinterpret_cast<RenderbufferStorageMultisampleFn>(
            eglGetProcAddress("glRenderbufferStorageMultisample"));
        _blitFramebuffer = reinterpret_cast<BlitFramebufferFn>(eglGetProcAddress("glBlitFramebuffer"));
    }
    GLExtensions::load();
}

// Gives the bound render buffer storage of the layer's pixel size and pairs the layer with this
// context. The checks come before any change, so a refused call leaves an earlier pairing intact.
bool EAGLContext::renderbufferStorage(GLenum target, EAGLLayer* layer) {
    if (target != GL_RENDERBUFFER || layer == nullptr) {
        log("EAGLContext::renderbufferStorage: needs GL_RENDERBUFFER and a layer");
        return false;
    }
    if (!isCurrent()) {
        log("EAGLContext::renderbufferStorage: the context is not current");
        return false;
    }
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    if (bound == 0) {
        log("EAGLContext::renderbufferStorage: no render buffer is bound");
        return false;
    }
    const GLsizei width = layer->getPixelWidth();
    const GLsizei height = layer->getPixelHeight();
    GLint maxSize = 0;
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    // Checked beforehand because GL would just record an error for an oversized request, and this
    // function would go on to pair a buffer without the new storage.
    if (width > maxSize || height > maxSize) {
        log("EAGLContext::renderbufferStorage: %d x %d pixels exceed the largest render buffer (%d)", width,
            height, maxSize);
        return false;
    }
    glRenderbufferStorage(GL_RENDERBUFFER, storageFormatOf(layer->getDrawableProperties().colorFormat), width,
                          height);
    if (layer->getBackend() != nullptr) {
        layer->getBackend()->storageReplaced();
    }
    // Old pairings are undone on both sides: this context's previous layer loses its context, and
    // the layer's previous context forgets the layer.
    if (_layer != nullptr && _layer != layer) {
        _layer->setBoundContext(nullptr);
    }
    if (layer->getBoundContext() != nullptr && layer->getBoundContext() != this) {
        layer->getBoundContext()->layerWillGo(layer);
    }
    _layer = layer;
    _layerRenderbuffer = static_cast<GLuint>(bound);
    layer->setBoundContext(this);
    return true;
}

// Returns false so that a failing check can log and leave in one statement. A successful present
// clears the flag, and the next failure is logged again.
bool EAGLContext::presentFailed(const char* reason) {
    // Once per run of failures: a view that cannot present would otherwise
    // log every frame.
    if (!_presentFailureLogged) {
        log("EAGLContext::presentRenderbuffer: %s", reason);
        _presentFailureLogged = true;
    }
    return false;
}

bool EAGLContext::presentRenderbuffer(GLenum target) {
    // Counted before the checks, so failed presents are included.
    ++_presentCount;
    if (target != GL_RENDERBUFFER) {
        return presentFailed("the target is not GL_RENDERBUFFER");
    }
    if (!isCurrent()) {
        return presentFailed("the context is not current");
    }
    GLint bound = 0;
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    // The layer must belong to the buffer that is bound now: if buffer 5 got the storage, a
    // present with buffer 7 bound is refused.
    if (_layer == nullptr || bound == 0 || static_cast<GLuint>(bound) != _layerRenderbuffer) {
        return presentFailed("the bound render buffer has no storage from a layer");
    }
    GLint width = 0;
    GLint height = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    if (width <= 0 || height <= 0) {
        return presentFailed("the render buffer is empty");
    }
    {
        // The block limits the life of the saved bindings, which therefore ends before the backend
        // is called.
        FramebufferBindings saved(_hasES3);
        // Made at the first present and then reused. Frame buffer objects are not shared between
        // contexts, so each context needs its own.
        if (_presentFramebuffer == 0) {
            glGenFramebuffers(1, &_presentFramebuffer);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, _presentFramebuffer);
        // Attached anew each time, since renderbufferStorage() may have picked another buffer in
        // between.
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, _layerRenderbuffer);
    }
    // A retained buffer keeps its pixels across presents, and so does a
    // buffer a multisample frame was resolved into (the view reads it
    // back); other frames may be shown without a copy.
    const bool keepContents =
        _layer->getDrawableProperties().retainedBacking || _resolveCount != _resolveCountAtPresent;
    // Remembering the count marks this frame's resolves as seen: 4 now against 3 before keeps the
    // contents, and a next frame without a resolve compares 4 with 4 and depends on retained
    // backing alone.
    _resolveCountAtPresent = _resolveCount;
    if (_layer->getBackend() == nullptr ||
        !_layer->getBackend()->present(*this, _presentFramebuffer, width, height, keepContents)) {
        return presentFailed("the layer's drawable did not show the frame");
    }
    _presentFailureLogged = false;
    return true;
}

GLint EAGLContext::getMaxSamples() const {
    if (!_hasES3) {
        return 0;
    }
    GLint samples = 0;
    glGetIntegerv(kGLMaxSamples, &samples);
    return samples;
}

void EAGLContext::renderbufferStorageMultisample(GLenum target, GLsizei samples, GLenum format, GLsizei width,
                                                 GLsizei height) {
    if (_renderbufferStorageMultisample != nullptr) {
        _renderbufferStorageMultisample(target, samples, format, width, height);
    } else {
        // Without the extension the buffer is single-sampled.
        glRenderbufferStorage(target, format, width, height);
    }
}

// Copies colour from the bound read frame buffer to the bound draw frame buffer, which the caller
// must have set. Both rectangles are equal because GL does not scale a multisampled source.
bool EAGLContext::blitColor(GLsizei width, GLsizei height) {
    if (_blitFramebuffer == nullptr) {
        return false;
    }
    ScissorOff scissorOff;
    _blitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    return true;
}

void EAGLContext::resolveMultisampleFramebuffer(GLsizei width, GLsizei height) {
    // Counted even if the blit is unavailable, so the next present asks for the contents to be
    // kept either way.
    ++_resolveCount;
    if (!blitColor(width, height)) {
        log("EAGLContext::resolveMultisampleFramebuffer: the driver cannot resolve (no frame-buffer blit)");
    }
}

void EAGLContext::discardFramebuffer(GLenum target, GLsizei count, const GLenum* attachments) {
    ++_discardCount;
    _lastDiscardTarget = target;
    // The list is copied because the caller's array need not outlive the call; a null array or a
    // count of zero or less empties the record.
    if (attachments != nullptr && count > 0) {
        _lastDiscardAttachments.assign(attachments, attachments + count);
    } else {
        _lastDiscardAttachments.clear();
    }
    GLExtensions::discardFramebufferEXT(target, count, attachments);
}

void EAGLContext::layerWillGo(EAGLLayer* layer) {
    // A layer this context no longer uses is ignored, so a late notice cannot undo a newer
    // pairing. After a match, presents fail until storage is set again.
    if (_layer == layer) {
        _layer = nullptr;
        _layerRenderbuffer = 0;
    }
}

}  // namespace standin
}  // namespace lark
