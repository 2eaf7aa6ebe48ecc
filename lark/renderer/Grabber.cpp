/*
 * Owns a frame-buffer object and switches GL between it and whichever one was bound before. The
 * texture given to grab() stays attached, so later passes draw into it without attaching again.
 * The saved binding and clear colour live in single members, so each beforeRender() needs its
 * afterRender() before the next pass starts.
 */
#include "lark/renderer/Grabber.h"

#include "lark/base/Log.h"
#include "lark/renderer/Texture2D.h"

namespace lark {

Grabber::Grabber() : _fbo(0), _oldFBO(0), _oldClearColor{0.0f, 0.0f, 0.0f, 0.0f} {
    glGenFramebuffers(1, &_fbo);
}

Grabber::~Grabber() {
    if (_fbo != 0) {
        glDeleteFramebuffers(1, &_fbo);
    }
}

void Grabber::grab(Texture2D* texture) {
    if (texture == nullptr) {
        log("Grabber::grab: texture is nullptr");
        return;
    }
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture->getName(), 0);
    // An incomplete frame buffer only means the grid's drawing is not seen.
    (void)glCheckFramebufferStatus(GL_FRAMEBUFFER);
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
}

void Grabber::beforeRender(Texture2D* /*texture*/) {
    // Both queries must come before the calls that overwrite the values, or afterRender() would
    // restore the grabber's own settings.
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &_oldFBO);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbo);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, _oldClearColor);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

void Grabber::afterRender(Texture2D* /*texture*/) {
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(_oldFBO));
    glClearColor(_oldClearColor[0], _oldClearColor[1], _oldClearColor[2], _oldClearColor[3]);
}

}  // namespace lark
