// The GL state cache: the one place where the current program, the texture
// bound on each of 16 units, the active unit, the blend function, the bound
// vertex-array object and the enabled attribute arrays change.
//
// It remembers what it last set and skips calls that would change nothing.
// Code that changes any of these states behind its back must call
// invalidateStateCache(), which forgets everything except the active unit
// (GL is not touched). The state is process-wide and unguarded: main thread
// only, with the GL context current. GL is reached through gl::calls.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace lark {

class Texture2D;

namespace GLStateCache {

// Units 0 to 15 are cached; the texture functions refuse others.
constexpr GLuint kMaxTextureUnits = 16;

// Forgets the recorded program, textures, blend pair, vertex-array object
// and attribute mask, and resets the matrix stacks of the installed
// renderer (see FrameDriver).
void invalidateStateCache();

// Forgets everything it recorded, the active unit and which attribute
// arrays are enabled included, so that each next call reaches GL; the
// matrix stacks are left alone. For code that changed these states through
// GL directly in the middle of a frame (scripts calling `gl`).
void forgetBoundState();

void useProgram(GLuint program);
// The program stops being the recorded one before GL deletes it.
void deleteProgram(GLuint program);

// GL_ONE, GL_ZERO turns blending off.
void blendFunc(GLenum sfactor, GLenum dfactor);

void bindTexture2D(GLuint texture);
void bindTexture2DOnUnit(GLuint unit, GLuint texture);
// One entry per unit, whatever the target (2D or cube map).
void bindTextureOnUnit(GLuint unit, GLuint texture, GLenum target);
// The texture on unit 0 and, when it has one, its alpha texture on unit 1.
void bindTexture2DWithAlpha(Texture2D* texture);
// Every unit holding the texture forgets it before GL deletes it.
void deleteTexture(GLuint texture);

// Does nothing at all unless the driver has shareable vertex-array objects.
void bindVAO(GLuint vao);
// Bit i enables the array of attribute location i (bits 0 to 15); only the
// locations whose bit changed are touched. Unbinds any vertex-array object
// first.
void enableVertexAttribs(uint32_t flags);

// Nothing caches a projection matrix; kept for the callers that announce a
// projection change.
void markProjectionMatrixDirty();

}  // namespace GLStateCache
}  // namespace lark
