/*
 * Creates, binds and clears GL frame buffers and tracks each live one in a process-wide set. The
 * constructor enters an object in the set and the destructor takes it out, so clearAllFBOs reaches
 * them without holding references. Drawing goes between applyFBO, which saves the current binding,
 * and restoreFBO, which puts it back. A new size or target only sets _fboBindingDirty; the GL
 * attachment follows at the next applyFBO, when the object is bound.
 */
#include "lark/renderer/FrameBuffer.h"

#include <new>

#include "lark/base/GLViewProtocol.h"
#include "lark/base/Log.h"
#include "lark/renderer/RenderTarget.h"
#include "lark/renderer/Texture2D.h"

namespace lark {
namespace experimental {

std::set<FrameBuffer*>& FrameBuffer::registry() {
    static std::set<FrameBuffer*> frameBuffers;
    return frameBuffers;
}

FrameBuffer*& FrameBuffer::defaultFBO() {
    static FrameBuffer* frameBuffer = nullptr;
    return frameBuffer;
}

const std::set<FrameBuffer*>& FrameBuffer::getAllFrameBuffers() {
    return registry();
}

FrameBuffer* FrameBuffer::getDefaultFBO() {
    return defaultFBO();
}

FrameBuffer* FrameBuffer::getOrCreateDefaultFBO(GLViewProtocol* view) {
    if (defaultFBO() != nullptr) {
        return defaultFBO();
    }
    if (view == nullptr) {
        return nullptr;
    }
    auto* frameBuffer = new (std::nothrow) FrameBuffer();
    if (frameBuffer == nullptr) {
        return nullptr;
    }
    // Whatever is bound at this moment becomes the default frame buffer, so the first call has to
    // come while the view's own is bound.
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    frameBuffer->_fbo = static_cast<GLuint>(bound);
    frameBuffer->_isDefault = true;
    frameBuffer->autorelease();
    defaultFBO() = frameBuffer;
    return frameBuffer;
}

FrameBuffer* FrameBuffer::create(int32_t width, int32_t height) {
    return createAutoreleased<FrameBuffer>(&FrameBuffer::init, width, height);
}

FrameBuffer* FrameBuffer::create(uint8_t fid, int32_t width, int32_t height) {
    FrameBuffer* frameBuffer = create(width, height);
    if (frameBuffer != nullptr) {
        frameBuffer->_fid = fid;
    }
    return frameBuffer;
}

void FrameBuffer::clearAllFBOs() {
    // Walked in place, not copied: this runs every frame, and clearing is
    // GL calls alone, which neither make nor destroy a frame buffer.
    for (FrameBuffer* frameBuffer : registry()) {
        frameBuffer->clearFBO();
    }
}

FrameBuffer::FrameBuffer() {
    registry().insert(this);
}

FrameBuffer::~FrameBuffer() {
    if (_rt != nullptr) {
        _rt->release();
        _rt = nullptr;
    }
    // The default frame buffer only borrows the view's GL frame buffer:
    // deleting it would leave the view drawing into nothing.
    if (!_isDefault && _fbo != 0) {
        glDeleteFramebuffers(1, &_fbo);
    }
    _fbo = 0;
    registry().erase(this);
    if (defaultFBO() == this) {
        defaultFBO() = nullptr;
    }
}

bool FrameBuffer::init(int32_t width, int32_t height) {
    if (_isDefault) {
        log("FrameBuffer::init: the default frame buffer cannot be re-initialised");
        return false;
    }
    if (width <= 0 || height <= 0) {
        log("FrameBuffer::init: invalid size %d x %d", width, height);
        return false;
    }
    // A second init keeps the GL name and changes only the recorded size; the dirty flag makes the
    // next applyFBO attach the target again.
    if (_fbo == 0) {
        glGenFramebuffers(1, &_fbo);
    }
    _width = width;
    _height = height;
    _fboBindingDirty = true;
    return _fbo != 0;
}

void FrameBuffer::applyFBO() {
    GLint bound = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    // There is one saved binding per object, so applying the same frame buffer twice before
    // restoring loses the outer binding.
    _previousFBO = static_cast<GLuint>(bound);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    if (!_isDefault && _fboBindingDirty) {
        // glFramebufferTexture2D acts on the bound frame buffer, so this has to follow the bind
        // above; texture 0 detaches the colour target.
        const GLuint texture =
            (_rt != nullptr && _rt->getTexture() != nullptr) ? _rt->getTexture()->getName() : 0;
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        _fboBindingDirty = false;
    }
}

void FrameBuffer::restoreFBO() {
    glBindFramebuffer(GL_FRAMEBUFFER, _previousFBO);
}

void FrameBuffer::clearFBO() {
    applyFBO();
    glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    glClearDepthf(_clearDepth);
    glClearStencil(_clearStencil);
    // glClear obeys the scissor test and write masks in force, and the three clear values stay set
    // in GL afterwards.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    restoreFBO();
}

void FrameBuffer::attachRenderTarget(RenderTarget* target) {
    if (_isDefault) {
        log("FrameBuffer::attachRenderTarget: the default frame buffer's targets belong to the GL view");
        return;
    }
    if (target == _rt) {
        return;
    }
    assignRetained(_rt, target);
    _fboBindingDirty = true;
}

}  // namespace experimental
}  // namespace lark
