// RenderTexture: the GL work its commands run when the renderer reaches
// them, in frame order.
#include "lark/base/Configuration.h"
#include "lark/scene/Camera.h"
#include "lark/scene/Director.h"
#include "lark/scene/RenderTexture.h"

namespace lark {

namespace {

using Stack = Director::MatrixStackType;

// A ratio that stays 1 for an empty rectangle side.
float sideRatio(float pixels, float points) {
    return points != 0.0f ? pixels / points : 1.0f;
}

}  // namespace

void RenderTexture::onBegin() {
    Director* director = Director::getInstance();
    _oldProjMatrix = director->getMatrix(Stack::MATRIX_STACK_PROJECTION);
    director->loadMatrix(Stack::MATRIX_STACK_PROJECTION, _projectionMatrix);
    _oldTransMatrix = director->getMatrix(Stack::MATRIX_STACK_MODELVIEW);
    director->loadMatrix(Stack::MATRIX_STACK_MODELVIEW, _transformMatrix);
    if (!_keepMatrix) {
        fitProjection();
    }

    const float ratioX = sideRatio(_fullviewPort.size.width, _fullRect.size.width);
    const float ratioY = sideRatio(_fullviewPort.size.height, _fullRect.size.height);
    const float x = (_fullRect.origin.x - _rtTextureRect.origin.x) * ratioX;
    const float y = (_fullRect.origin.y - _rtTextureRect.origin.y) * ratioY;
    glViewport(static_cast<GLint>(x), static_cast<GLint>(y), static_cast<GLsizei>(_fullviewPort.size.width),
               static_cast<GLsizei>(_fullviewPort.size.height));

    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _FBO);
    clearCopyTexture();
}

void RenderTexture::clearCopyTexture() {
    if (_textureCopy == nullptr || !Configuration::getInstance()->checkForGLExtension("GL_QCOM")) {
        return;
    }
    // These drivers keep the previous contents only of the attachment that
    // is cleared first; clearing a stand-in leaves the real one intact.
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _textureCopy->getName(), 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture->getName(), 0);
}

void RenderTexture::onEnd() {
    Director* director = Director::getInstance();
    if (_pixelsGivenBack) {
        // What was queued before its pixels went drew into a frame buffer
        // without attachments: its errors are this texture's, not the next
        // GL caller's to report.
        while (glGetError() != GL_NO_ERROR) {
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    director->setViewport();
    Camera::applyDefaultViewport();
    director->loadMatrix(Stack::MATRIX_STACK_PROJECTION, _oldProjMatrix);
    director->loadMatrix(Stack::MATRIX_STACK_MODELVIEW, _oldTransMatrix);
}

void RenderTexture::onClear() {
    GLfloat oldColor[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    GLfloat oldDepth = 0.0f;
    GLboolean oldDepthWrite = GL_FALSE;
    GLint oldStencil = 0;
    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        glGetFloatv(GL_COLOR_CLEAR_VALUE, oldColor);
        glClearColor(_clearColor.r, _clearColor.g, _clearColor.b, _clearColor.a);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
        glClearDepthf(_clearDepth);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &oldDepthWrite);
        glDepthMask(GL_TRUE);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        glGetIntegerv(GL_STENCIL_CLEAR_VALUE, &oldStencil);
        glClearStencil(_clearStencil);
    }

    glClear(_clearFlags);

    if ((_clearFlags & GL_COLOR_BUFFER_BIT) != 0) {
        glClearColor(oldColor[0], oldColor[1], oldColor[2], oldColor[3]);
    }
    if ((_clearFlags & GL_DEPTH_BUFFER_BIT) != 0) {
        glClearDepthf(oldDepth);
        glDepthMask(oldDepthWrite);
    }
    if ((_clearFlags & GL_STENCIL_BUFFER_BIT) != 0) {
        glClearStencil(oldStencil);
    }
}

void RenderTexture::onClearDepth() {
    GLfloat oldDepth = 0.0f;
    glGetFloatv(GL_DEPTH_CLEAR_VALUE, &oldDepth);
    glClearDepthf(_clearDepth);
    glClear(GL_DEPTH_BUFFER_BIT);
    glClearDepthf(oldDepth);
}

}  // namespace lark
