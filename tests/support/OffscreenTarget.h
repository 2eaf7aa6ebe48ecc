// A drawing surface larger than the shared 64 x 64 pbuffer: an RGBA texture
// bound as the frame buffer, with the viewport over it, while the object
// lives. The default frame buffer and the test surface's viewport come back
// when it goes.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLStateCache.h"
#include "tests/support/GLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace test {

class OffscreenTarget {
public:
    OffscreenTarget(int width, int height) : _width(width), _height(height) {
        glGenTextures(1, &_texture);
        glBindTexture(GL_TEXTURE_2D, _texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
        glGenFramebuffers(1, &_framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, _framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, _texture, 0);
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        glViewport(0, 0, width, height);
        // The texture was bound behind the state cache's back.
        GLStateCache::invalidateStateCache();
    }

    ~OffscreenTarget() {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &_framebuffer);
        glDeleteTextures(1, &_texture);
        glViewport(0, 0, kSurfaceSize, kSurfaceSize);
        GLStateCache::invalidateStateCache();
    }

    OffscreenTarget(const OffscreenTarget&) = delete;
    OffscreenTarget& operator=(const OffscreenTarget&) = delete;

    // Points are pixels, the origin at the bottom left.
    Mat4 projection() const {
        Mat4 projection;
        Mat4::createOrthographicOffCenter(0.0f, static_cast<float>(_width), 0.0f, static_cast<float>(_height),
                                          -1.0f, 1.0f, &projection);
        return projection;
    }

    PixelRect read() const { return PixelRect::read(0, 0, _width, _height); }

private:
    int _width;
    int _height;
    GLuint _texture = 0;
    GLuint _framebuffer = 0;
};

}  // namespace test
}  // namespace lark
