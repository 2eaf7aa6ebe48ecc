// The sizes a script hands the `gl` functions, judged before GL runs: a
// width, height, offset or byte count is never negative, and a texture,
// renderbuffer or viewport size never past what the driver reports it can
// take (GL_MAX_TEXTURE_SIZE, GL_MAX_RENDERBUFFER_SIZE, GL_MAX_VIEWPORT_DIMS):
// some drivers abort the process on a size past their maximum instead of
// raising GL_INVALID_VALUE. A refusal is one log line naming the call, the
// argument and the limit, then the call's "Error processing arguments".
#pragma once

#include <jsapi.h>

#include <initializer_list>

namespace gldata {

enum class SizeLimit {
    kNotNegative,
    kTexture,
    kRenderbuffer,
    kViewportWidth,
    kViewportHeight,
};

struct SizeArgument {
    // The argument's index in the call (0 for the first).
    unsigned index;
    SizeLimit limit;
};

// Whether every listed argument is a number from 0 to its limit; when one
// is not, the log line and the call's argument error, and false.
bool sizesFit(JSContext* cx, const JS::CallArgs& args, const char* function,
              std::initializer_list<SizeArgument> sizes);

}  // namespace gldata
