#include "lark/gl/ScissorBox.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

namespace lark {
namespace gl {

bool isScissorTestEnabled() {
    return glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE;
}

Rect getScissorBoxInPixels() {
    GLint box[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    return Rect(static_cast<float>(box[0]), static_cast<float>(box[1]), static_cast<float>(box[2]),
                static_cast<float>(box[3]));
}

namespace {

// Whole pixels within what GL takes; 0 for a value that is not finite.
GLint wholePixels(float value) {
    constexpr float kLimit = 1 << 30;
    return std::isfinite(value) ? static_cast<GLint>(std::clamp(value, -kLimit, kLimit)) : 0;
}

}  // namespace

void setScissorBoxInPixels(float x, float y, float width, float height) {
    glScissor(wholePixels(x), wholePixels(y), std::max(wholePixels(width), 0),
              std::max(wholePixels(height), 0));
}

}  // namespace gl
}  // namespace lark
