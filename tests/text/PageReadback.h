// Reads an atlas page back from GL: the page texture (A8 or AI88, which a
// frame buffer cannot hold) is drawn 1:1 with nearest sampling into an RGBA
// texture that is then read. Page row y is read-back row y; A8 coverage is
// in alpha, AI88's first byte in red and its second in alpha.
#pragma once

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"
#include "tests/support/GLTest.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace test {

inline GLuint compileStage(GLenum kind, const char* source) {
    const GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    EXPECT_EQ(compiled, GL_TRUE);
    return shader;
}

inline PixelRect readPage(Texture2D* page) {
    const int side = page->getPixelsWide();
    page->setAliasTexParameters();
    GLuint target = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, side, side, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    GLuint framebuffer = 0;
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);

    const GLuint program = glCreateProgram();
    const GLuint vertex = compileStage(GL_VERTEX_SHADER,
                                       "attribute vec2 a_position; varying vec2 v_uv;\n"
                                       "void main() { v_uv = a_position * 0.5 + 0.5; "
                                       "gl_Position = vec4(a_position, 0.0, 1.0); }\n");
    const GLuint fragment =
        compileStage(GL_FRAGMENT_SHADER,
                     "precision mediump float; uniform sampler2D u_page; varying vec2 v_uv;\n"
                     "void main() { gl_FragColor = texture2D(u_page, v_uv); }\n");
    glAttachShader(program, vertex);
    glAttachShader(program, fragment);
    glBindAttribLocation(program, 0, "a_position");
    glLinkProgram(program);
    glUseProgram(program);
    glUniform1i(glGetUniformLocation(program, "u_page"), 0);
    const GLfloat corners[] = {-1, -1, 1, -1, -1, 1, 1, 1};
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, corners);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, page->getName());
    glDisable(GL_BLEND);
    glViewport(0, 0, side, side);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    PixelRect pixels = PixelRect::read(0, 0, side, side);

    glDisableVertexAttribArray(0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteTextures(1, &target);
    glDeleteProgram(program);
    glDeleteShader(vertex);
    glDeleteShader(fragment);
    glViewport(0, 0, kSurfaceSize, kSurfaceSize);
    GLStateCache::invalidateStateCache();
    return pixels;
}

}  // namespace test
}  // namespace lark
