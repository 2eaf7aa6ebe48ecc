// Redirects drawing into a texture through a frame-buffer object.
//
// A grid effect creates one grabber, attaches its texture once with grab(),
// then wraps each frame's drawing of the deformed node between
// beforeRender() (binds the grabber's frame buffer and clears it to
// transparent black) and afterRender() (restores the previous frame-buffer
// binding and clear colour). Passes do not nest. An incomplete frame buffer
// is not reported: drawing then goes nowhere visible. Main thread only, with
// the GL context current.
#pragma once

#include <GLES2/gl2.h>

#include "lark/base/Ref.h"

namespace lark {

class Texture2D;

class Grabber : public Ref {
public:
    // Generates the frame-buffer name.
    Grabber();
    ~Grabber() override;

    // Attaches the texture as colour attachment 0; the binding is left as
    // it was. A null texture is refused with a log line.
    void grab(Texture2D* texture);
    // The texture argument is not used.
    void beforeRender(Texture2D* texture);
    void afterRender(Texture2D* texture);

    GLuint getFBO() const { return _fbo; }

    Grabber(const Grabber&) = delete;
    Grabber& operator=(const Grabber&) = delete;

private:
    GLuint _fbo;
    GLint _oldFBO;
    GLfloat _oldClearColor[4];
};

}  // namespace lark
