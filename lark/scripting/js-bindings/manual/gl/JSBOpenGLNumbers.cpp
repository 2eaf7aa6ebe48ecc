// The `gl` functions whose parameters are all numbers. Those that change
// what the GL state cache records (program, textures, the active unit,
// blending, attribute arrays) make it forget its record; those that
// change vertex-array state first unbind any vertex-array object of the
// engine, so a script never edits one.
#include "lark/renderer/GLStateCache.h"
#include "lark/scripting/js-bindings/manual/gl/GLSizeLimits.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLFunctions.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLSupport.h"

namespace {

// The steps fall on either side of the GL call: unbinding comes before it, so the call cannot
// write into a vertex-array object, and forgetting comes after it, once GL really holds something
// the cache did not record. A function that needs both, such as glEnableVertexAttribArray, takes
// the combined value.
enum class GLCacheStep { kNone, kForget, kUnbindVertexArray, kUnbindVertexArrayAndForget };

// Wraps jsb_gl_call with the cache work that `step` asks for and passes its result on, so argument
// checks, conversions and error messages are the same as for a plain number function. R and A are
// deduced from the GL function pointer, which is why one template serves GL functions of different
// signatures.
template <class R, class... A>
bool glCallChangingState(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                         R (*glFunction)(A...), GLCacheStep step) {
    // This must come before the call, because enabled attributes and the element array buffer
    // binding belong to the bound vertex-array object; afterwards the change would already be
    // stored there. The arguments are not yet checked, so a call with a wrong count also leaves no
    // vertex-array object bound.
    if (step == GLCacheStep::kUnbindVertexArray || step == GLCacheStep::kUnbindVertexArrayAndForget) {
        lark::GLStateCache::bindVAO(0);
    }
    // False means that the count or a conversion failed and GL was not reached; true means that
    // the GL function ran, even if GL itself recorded an error.
    const bool ok = jsb_gl_call(cx, argc, vp, function, glFunction);
    // After a failed binding call GL is as it was and the cache's record still holds, so it is
    // kept. After a call that ran the record is dropped whatever the arguments were: glEnable
    // forgets it for a depth test just as for blending.
    if (ok && (step == GLCacheStep::kForget || step == GLCacheStep::kUnbindVertexArrayAndForget)) {
        lark::GLStateCache::forgetBoundState();
    }
    return ok;
}

}  // namespace

// A function of number parameters some of which are sizes (GLSizeLimits.h):
// the sizes are judged once the count is right.
#define JSB_GL_SIZED_FUNCTION(glFunction, ...)                                \
    bool JSB_##glFunction(JSContext* cx, unsigned argc, JS::Value* vp) {      \
        JS::CallArgs args = JS::CallArgsFromVp(argc, vp);                     \
        if (argc == jsb_gl_parameter_count(&glFunction) &&                    \
            !gldata::sizesFit(cx, args, "JSB_" #glFunction, {__VA_ARGS__})) { \
            return false;                                                     \
        }                                                                     \
        return jsb_gl_call(cx, argc, vp, "JSB_" #glFunction, &glFunction);    \
    }

using gldata::SizeLimit;

// `step` is written without its scope, since the macro puts GLCacheStep:: before it. The function
// name is used twice, as the text for error messages and as the pointer from which the parameter
// types come.
#define JSB_GL_STATE_FUNCTION(glFunction, step)                                                       \
    bool JSB_##glFunction(JSContext* cx, unsigned argc, JS::Value* vp) {                              \
        return glCallChangingState(cx, argc, vp, "JSB_" #glFunction, &glFunction, GLCacheStep::step); \
    }

// The macro chosen on each line decides the extra work for that function. Numbers in the sized
// entries are parameter positions counted from 0: glScissor takes x, y, width and height, so 2 and
// 3 are its width and height. When adding a function, choose the state macro if it changes
// something GLStateCache records or something a vertex-array object stores.
JSB_GL_STATE_FUNCTION(glActiveTexture, kForget)
JSB_GL_NUMBERS_FUNCTION(glAttachShader)
JSB_GL_STATE_FUNCTION(glBindBuffer, kUnbindVertexArray)
JSB_GL_NUMBERS_FUNCTION(glBindFramebuffer)
JSB_GL_NUMBERS_FUNCTION(glBindRenderbuffer)
JSB_GL_STATE_FUNCTION(glBindTexture, kForget)
JSB_GL_NUMBERS_FUNCTION(glBlendColor)
JSB_GL_NUMBERS_FUNCTION(glBlendEquation)
JSB_GL_NUMBERS_FUNCTION(glBlendEquationSeparate)
JSB_GL_STATE_FUNCTION(glBlendFunc, kForget)
JSB_GL_STATE_FUNCTION(glBlendFuncSeparate, kForget)
JSB_GL_NUMBERS_FUNCTION(glCheckFramebufferStatus)
JSB_GL_NUMBERS_FUNCTION(glClear)
JSB_GL_NUMBERS_FUNCTION(glClearColor)
JSB_GL_NUMBERS_FUNCTION(glClearDepthf)
JSB_GL_NUMBERS_FUNCTION(glClearStencil)
JSB_GL_NUMBERS_FUNCTION(glColorMask)
JSB_GL_NUMBERS_FUNCTION(glCompileShader)
JSB_GL_SIZED_FUNCTION(glCopyTexImage2D, {5, SizeLimit::kTexture}, {6, SizeLimit::kTexture})
JSB_GL_SIZED_FUNCTION(glCopyTexSubImage2D, {2, SizeLimit::kTexture}, {3, SizeLimit::kTexture},
                      {6, SizeLimit::kTexture}, {7, SizeLimit::kTexture})
JSB_GL_NUMBERS_FUNCTION(glCreateProgram)
JSB_GL_NUMBERS_FUNCTION(glCreateShader)
JSB_GL_NUMBERS_FUNCTION(glCullFace)
JSB_GL_NUMBERS_FUNCTION(glDeleteShader)
JSB_GL_NUMBERS_FUNCTION(glDepthFunc)
JSB_GL_NUMBERS_FUNCTION(glDepthMask)
JSB_GL_NUMBERS_FUNCTION(glDepthRangef)
JSB_GL_NUMBERS_FUNCTION(glDetachShader)
JSB_GL_STATE_FUNCTION(glDisable, kForget)
JSB_GL_STATE_FUNCTION(glDisableVertexAttribArray, kUnbindVertexArrayAndForget)
JSB_GL_STATE_FUNCTION(glEnable, kForget)
JSB_GL_STATE_FUNCTION(glEnableVertexAttribArray, kUnbindVertexArrayAndForget)
JSB_GL_NUMBERS_FUNCTION(glFinish)
JSB_GL_NUMBERS_FUNCTION(glFlush)
JSB_GL_NUMBERS_FUNCTION(glFramebufferRenderbuffer)
JSB_GL_NUMBERS_FUNCTION(glFramebufferTexture2D)
JSB_GL_NUMBERS_FUNCTION(glFrontFace)
JSB_GL_NUMBERS_FUNCTION(glGenerateMipmap)
JSB_GL_NUMBERS_FUNCTION(glGetError)
JSB_GL_NUMBERS_FUNCTION(glHint)
JSB_GL_NUMBERS_FUNCTION(glIsBuffer)
JSB_GL_NUMBERS_FUNCTION(glIsEnabled)
JSB_GL_NUMBERS_FUNCTION(glIsFramebuffer)
JSB_GL_NUMBERS_FUNCTION(glIsProgram)
JSB_GL_NUMBERS_FUNCTION(glIsRenderbuffer)
JSB_GL_NUMBERS_FUNCTION(glIsShader)
JSB_GL_NUMBERS_FUNCTION(glIsTexture)
JSB_GL_NUMBERS_FUNCTION(glLineWidth)
JSB_GL_NUMBERS_FUNCTION(glLinkProgram)
JSB_GL_NUMBERS_FUNCTION(glPolygonOffset)
JSB_GL_NUMBERS_FUNCTION(glReleaseShaderCompiler)
JSB_GL_SIZED_FUNCTION(glRenderbufferStorage, {2, SizeLimit::kRenderbuffer}, {3, SizeLimit::kRenderbuffer})
JSB_GL_NUMBERS_FUNCTION(glSampleCoverage)
JSB_GL_SIZED_FUNCTION(glScissor, {2, SizeLimit::kNotNegative}, {3, SizeLimit::kNotNegative})
JSB_GL_NUMBERS_FUNCTION(glStencilFunc)
JSB_GL_NUMBERS_FUNCTION(glStencilFuncSeparate)
JSB_GL_NUMBERS_FUNCTION(glStencilMask)
JSB_GL_NUMBERS_FUNCTION(glStencilMaskSeparate)
JSB_GL_NUMBERS_FUNCTION(glStencilOp)
JSB_GL_NUMBERS_FUNCTION(glStencilOpSeparate)
JSB_GL_NUMBERS_FUNCTION(glTexParameterf)
JSB_GL_NUMBERS_FUNCTION(glTexParameteri)
JSB_GL_NUMBERS_FUNCTION(glUniform1f)
JSB_GL_NUMBERS_FUNCTION(glUniform1i)
JSB_GL_NUMBERS_FUNCTION(glUniform2f)
JSB_GL_NUMBERS_FUNCTION(glUniform2i)
JSB_GL_NUMBERS_FUNCTION(glUniform3f)
JSB_GL_NUMBERS_FUNCTION(glUniform3i)
JSB_GL_NUMBERS_FUNCTION(glUniform4f)
JSB_GL_NUMBERS_FUNCTION(glUniform4i)
JSB_GL_STATE_FUNCTION(glUseProgram, kForget)
JSB_GL_NUMBERS_FUNCTION(glValidateProgram)
JSB_GL_NUMBERS_FUNCTION(glVertexAttrib1f)
JSB_GL_NUMBERS_FUNCTION(glVertexAttrib2f)
JSB_GL_NUMBERS_FUNCTION(glVertexAttrib3f)
JSB_GL_NUMBERS_FUNCTION(glVertexAttrib4f)
JSB_GL_SIZED_FUNCTION(glViewport, {2, SizeLimit::kViewportWidth}, {3, SizeLimit::kViewportHeight})

#undef JSB_GL_STATE_FUNCTION
#undef JSB_GL_SIZED_FUNCTION
