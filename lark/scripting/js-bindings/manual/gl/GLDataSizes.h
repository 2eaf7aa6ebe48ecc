// What GL reads from or writes to a script's array for the OpenGL ES 2.0
// calls that take one, so the `gl` bindings refuse an array too small for
// the call before GL runs past its end.
#pragma once

#include <GLES2/gl2.h>

#include <cstdint>

namespace gldata {

// Bytes of one pixel of an ES 2.0 format and type (GL_RGBA with
// GL_UNSIGNED_BYTE: 4; GL_RGB with GL_UNSIGNED_SHORT_5_6_5: 2); 0 for a
// pair ES 2.0 does not define.
uint32_t pixelBytes(GLenum format, GLenum type);

// Bytes GL reads (unpack) or writes (pack) for a width x height image of
// the format and type whose rows start at multiples of `alignment` (1, 2,
// 4 or 8): every row but the last padded. False for a negative size, an
// unknown pair or an alignment that is none of those.
bool imageBytes(GLsizei width, GLsizei height, GLenum format, GLenum type, GLint alignment, uint64_t* bytes);

// Bytes of one index of a drawElements type; 0 for another type.
uint32_t indexBytes(GLenum type);

// Bytes of one component of a vertex attribute array of the type; 0 for a
// type ES 2.0 does not define.
uint32_t componentBytes(GLenum type);

// Values of a uniform of an active-uniform type, and whether they are
// integers; 0 for the types _getUniform does not read (booleans, samplers).
uint32_t uniformValueCount(GLenum type, bool* integer);

}  // namespace gldata
