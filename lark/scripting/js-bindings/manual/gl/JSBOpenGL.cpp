/*
 * Builds the script-visible `gl` object from one table of native functions and starts the
 * registration of lk.GLNode. The table pairs each script name with a JSB_ native, so a call such
 * as gl.drawArrays goes straight from the engine to its native with no dispatcher between. The two
 * small helpers, jsb_gl_fail and jsb_gl_number, are shared with the natives defined elsewhere: one
 * turns a refused call into a reported failure, the other vets a raw script value before it is
 * narrowed to a GL type. Registration never reports failure to its caller; it logs, and scripts
 * may then find `gl` absent or incomplete.
 */
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGL.h"

#include <js/PropertyAndElement.h>
#include <js/PropertySpec.h>

#include <cmath>

#include "lark/base/Log.h"
#include "lark/scripting/js-bindings/manual/BindingErrors.h"
#include "lark/scripting/js-bindings/manual/JSBClassRegistration.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/gl/JSBGLNode.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLFunctions.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLSupport.h"

namespace {

// Scripts can list these properties but can neither reassign nor delete them: an assignment is
// ignored in sloppy code and throws a TypeError in strict code. The object itself stays
// extensible, so script code can still add a createBuffer that wraps _createBuffer, but it cannot
// replace an entry that already has the plain name. The number in each table entry only becomes
// the function's `length` property. The engine does not enforce it, so each native has to test
// argc before it reads its arguments. JS_FS_END must stay last, because JS_DefineFunctions walks
// the table until it meets that terminator.
constexpr unsigned kGLFunction = JSPROP_READONLY | JSPROP_ENUMERATE | JSPROP_PERMANENT;

// getSupportedExtensions first, then by the name of the GL function.
const JSFunctionSpec kGLFunctions[] = {
    JS_FN("getSupportedExtensions", JSB_glGetSupportedExtensions, 0, kGLFunction),
    JS_FN("activeTexture", JSB_glActiveTexture, 1, kGLFunction),
    JS_FN("_attachShader", JSB_glAttachShader, 2, kGLFunction),
    JS_FN("_bindAttribLocation", JSB_glBindAttribLocation, 3, kGLFunction),
    JS_FN("_bindBuffer", JSB_glBindBuffer, 2, kGLFunction),
    JS_FN("_bindFramebuffer", JSB_glBindFramebuffer, 2, kGLFunction),
    JS_FN("_bindRenderbuffer", JSB_glBindRenderbuffer, 2, kGLFunction),
    JS_FN("_bindTexture", JSB_glBindTexture, 2, kGLFunction),
    JS_FN("blendColor", JSB_glBlendColor, 4, kGLFunction),
    JS_FN("blendEquation", JSB_glBlendEquation, 1, kGLFunction),
    JS_FN("blendEquationSeparate", JSB_glBlendEquationSeparate, 2, kGLFunction),
    JS_FN("blendFunc", JSB_glBlendFunc, 2, kGLFunction),
    JS_FN("blendFuncSeparate", JSB_glBlendFuncSeparate, 4, kGLFunction),
    JS_FN("bufferData", JSB_glBufferData, 4, kGLFunction),
    JS_FN("bufferSubData", JSB_glBufferSubData, 4, kGLFunction),
    JS_FN("checkFramebufferStatus", JSB_glCheckFramebufferStatus, 1, kGLFunction),
    JS_FN("clear", JSB_glClear, 1, kGLFunction),
    JS_FN("clearColor", JSB_glClearColor, 4, kGLFunction),
    JS_FN("clearDepthf", JSB_glClearDepthf, 1, kGLFunction),
    JS_FN("clearStencil", JSB_glClearStencil, 1, kGLFunction),
    JS_FN("colorMask", JSB_glColorMask, 4, kGLFunction),
    JS_FN("_compileShader", JSB_glCompileShader, 1, kGLFunction),
    JS_FN("compressedTexImage2D", JSB_glCompressedTexImage2D, 8, kGLFunction),
    JS_FN("compressedTexSubImage2D", JSB_glCompressedTexSubImage2D, 9, kGLFunction),
    JS_FN("copyTexImage2D", JSB_glCopyTexImage2D, 8, kGLFunction),
    JS_FN("copyTexSubImage2D", JSB_glCopyTexSubImage2D, 8, kGLFunction),
    JS_FN("_createProgram", JSB_glCreateProgram, 0, kGLFunction),
    JS_FN("_createShader", JSB_glCreateShader, 1, kGLFunction),
    JS_FN("cullFace", JSB_glCullFace, 1, kGLFunction),
    JS_FN("_deleteBuffer", JSB_glDeleteBuffers, 2, kGLFunction),
    JS_FN("_deleteFramebuffer", JSB_glDeleteFramebuffers, 2, kGLFunction),
    JS_FN("_deleteProgram", JSB_glDeleteProgram, 1, kGLFunction),
    JS_FN("_deleteRenderbuffer", JSB_glDeleteRenderbuffers, 2, kGLFunction),
    JS_FN("_deleteShader", JSB_glDeleteShader, 1, kGLFunction),
    JS_FN("_deleteTexture", JSB_glDeleteTextures, 2, kGLFunction),
    JS_FN("depthFunc", JSB_glDepthFunc, 1, kGLFunction),
    JS_FN("depthMask", JSB_glDepthMask, 1, kGLFunction),
    JS_FN("depthRangef", JSB_glDepthRangef, 2, kGLFunction),
    JS_FN("detachShader", JSB_glDetachShader, 2, kGLFunction),
    JS_FN("disable", JSB_glDisable, 1, kGLFunction),
    JS_FN("disableVertexAttribArray", JSB_glDisableVertexAttribArray, 1, kGLFunction),
    JS_FN("drawArrays", JSB_glDrawArrays, 3, kGLFunction),
    JS_FN("drawElements", JSB_glDrawElements, 4, kGLFunction),
    JS_FN("enable", JSB_glEnable, 1, kGLFunction),
    JS_FN("enableVertexAttribArray", JSB_glEnableVertexAttribArray, 1, kGLFunction),
    JS_FN("finish", JSB_glFinish, 0, kGLFunction),
    JS_FN("flush", JSB_glFlush, 0, kGLFunction),
    JS_FN("framebufferRenderbuffer", JSB_glFramebufferRenderbuffer, 4, kGLFunction),
    JS_FN("framebufferTexture2D", JSB_glFramebufferTexture2D, 5, kGLFunction),
    JS_FN("frontFace", JSB_glFrontFace, 1, kGLFunction),
    JS_FN("_createBuffer", JSB_glGenBuffers, 2, kGLFunction),
    JS_FN("generateMipmap", JSB_glGenerateMipmap, 1, kGLFunction),
    JS_FN("_createFramebuffer", JSB_glGenFramebuffers, 2, kGLFunction),
    JS_FN("_createRenderbuffer", JSB_glGenRenderbuffers, 2, kGLFunction),
    JS_FN("_createTexture", JSB_glGenTextures, 2, kGLFunction),
    JS_FN("_getActiveAttrib", JSB_glGetActiveAttrib, 7, kGLFunction),
    JS_FN("_getActiveUniform", JSB_glGetActiveUniform, 7, kGLFunction),
    JS_FN("_getAttachedShaders", JSB_glGetAttachedShaders, 4, kGLFunction),
    JS_FN("_getAttribLocation", JSB_glGetAttribLocation, 2, kGLFunction),
    JS_FN("getError", JSB_glGetError, 0, kGLFunction),
    JS_FN("_getProgramInfoLog", JSB_glGetProgramInfoLog, 4, kGLFunction),
    JS_FN("_getProgramParameter", JSB_glGetProgramiv, 3, kGLFunction),
    JS_FN("_getShaderInfoLog", JSB_glGetShaderInfoLog, 4, kGLFunction),
    JS_FN("_getShaderParameter", JSB_glGetShaderiv, 3, kGLFunction),
    JS_FN("_getShaderSource", JSB_glGetShaderSource, 4, kGLFunction),
    JS_FN("getTexParameter", JSB_glGetTexParameterfv, 3, kGLFunction),
    JS_FN("_getUniform", JSB_glGetUniformfv, 3, kGLFunction),
    JS_FN("_getUniformLocation", JSB_glGetUniformLocation, 2, kGLFunction),
    JS_FN("hint", JSB_glHint, 2, kGLFunction),
    JS_FN("isBuffer", JSB_glIsBuffer, 1, kGLFunction),
    JS_FN("isEnabled", JSB_glIsEnabled, 1, kGLFunction),
    JS_FN("isFramebuffer", JSB_glIsFramebuffer, 1, kGLFunction),
    JS_FN("isProgram", JSB_glIsProgram, 1, kGLFunction),
    JS_FN("isRenderbuffer", JSB_glIsRenderbuffer, 1, kGLFunction),
    JS_FN("isShader", JSB_glIsShader, 1, kGLFunction),
    JS_FN("isTexture", JSB_glIsTexture, 1, kGLFunction),
    JS_FN("lineWidth", JSB_glLineWidth, 1, kGLFunction),
    JS_FN("_linkProgram", JSB_glLinkProgram, 1, kGLFunction),
    JS_FN("pixelStorei", JSB_glPixelStorei, 2, kGLFunction),
    JS_FN("polygonOffset", JSB_glPolygonOffset, 2, kGLFunction),
    JS_FN("readPixels", JSB_glReadPixels, 7, kGLFunction),
    JS_FN("releaseShaderCompiler", JSB_glReleaseShaderCompiler, 0, kGLFunction),
    JS_FN("renderbufferStorage", JSB_glRenderbufferStorage, 4, kGLFunction),
    JS_FN("sampleCoverage", JSB_glSampleCoverage, 2, kGLFunction),
    JS_FN("scissor", JSB_glScissor, 4, kGLFunction),
    JS_FN("_shaderSource", JSB_glShaderSource, 4, kGLFunction),
    JS_FN("stencilFunc", JSB_glStencilFunc, 3, kGLFunction),
    JS_FN("stencilFuncSeparate", JSB_glStencilFuncSeparate, 4, kGLFunction),
    JS_FN("stencilMask", JSB_glStencilMask, 1, kGLFunction),
    JS_FN("stencilMaskSeparate", JSB_glStencilMaskSeparate, 2, kGLFunction),
    JS_FN("stencilOp", JSB_glStencilOp, 3, kGLFunction),
    JS_FN("stencilOpSeparate", JSB_glStencilOpSeparate, 4, kGLFunction),
    JS_FN("_texImage2D", JSB_glTexImage2D, 9, kGLFunction),
    JS_FN("texParameterf", JSB_glTexParameterf, 3, kGLFunction),
    JS_FN("texParameteri", JSB_glTexParameteri, 3, kGLFunction),
    JS_FN("_texSubImage2D", JSB_glTexSubImage2D, 9, kGLFunction),
    JS_FN("uniform1f", JSB_glUniform1f, 2, kGLFunction),
    JS_FN("uniform1fv", JSB_glUniform1fv, 3, kGLFunction),
    JS_FN("uniform1i", JSB_glUniform1i, 2, kGLFunction),
    JS_FN("uniform1iv", JSB_glUniform1iv, 3, kGLFunction),
    JS_FN("uniform2f", JSB_glUniform2f, 3, kGLFunction),
    JS_FN("uniform2fv", JSB_glUniform2fv, 3, kGLFunction),
    JS_FN("uniform2i", JSB_glUniform2i, 3, kGLFunction),
    JS_FN("uniform2iv", JSB_glUniform2iv, 3, kGLFunction),
    JS_FN("uniform3f", JSB_glUniform3f, 4, kGLFunction),
    JS_FN("uniform3fv", JSB_glUniform3fv, 3, kGLFunction),
    JS_FN("uniform3i", JSB_glUniform3i, 4, kGLFunction),
    JS_FN("uniform3iv", JSB_glUniform3iv, 3, kGLFunction),
    JS_FN("uniform4f", JSB_glUniform4f, 5, kGLFunction),
    JS_FN("uniform4fv", JSB_glUniform4fv, 3, kGLFunction),
    JS_FN("uniform4i", JSB_glUniform4i, 5, kGLFunction),
    JS_FN("uniform4iv", JSB_glUniform4iv, 3, kGLFunction),
    JS_FN("uniformMatrix2fv", JSB_glUniformMatrix2fv, 4, kGLFunction),
    JS_FN("uniformMatrix3fv", JSB_glUniformMatrix3fv, 4, kGLFunction),
    JS_FN("uniformMatrix4fv", JSB_glUniformMatrix4fv, 4, kGLFunction),
    JS_FN("_useProgram", JSB_glUseProgram, 1, kGLFunction),
    JS_FN("_validateProgram", JSB_glValidateProgram, 1, kGLFunction),
    JS_FN("vertexAttrib1f", JSB_glVertexAttrib1f, 2, kGLFunction),
    JS_FN("vertexAttrib1fv", JSB_glVertexAttrib1fv, 2, kGLFunction),
    JS_FN("vertexAttrib2f", JSB_glVertexAttrib2f, 3, kGLFunction),
    JS_FN("vertexAttrib2fv", JSB_glVertexAttrib2fv, 2, kGLFunction),
    JS_FN("vertexAttrib3f", JSB_glVertexAttrib3f, 4, kGLFunction),
    JS_FN("vertexAttrib3fv", JSB_glVertexAttrib3fv, 2, kGLFunction),
    JS_FN("vertexAttrib4f", JSB_glVertexAttrib4f, 5, kGLFunction),
    JS_FN("vertexAttrib4fv", JSB_glVertexAttrib4fv, 2, kGLFunction),
    JS_FN("vertexAttribPointer", JSB_glVertexAttribPointer, 6, kGLFunction),
    JS_FN("viewport", JSB_glViewport, 4, kGLFunction),
    JS_FS_END,
};

}  // namespace

// Always returns false, which lets a native reject a call in one expression: `return
// jsb_gl_fail(...)`, or `argc == expected || jsb_gl_fail(...)` as in glCountIs. A false result
// from a native tells the engine that the call failed, so the caller must return it without
// setting a result or going on to GL.
bool jsb_gl_fail(JSContext* cx, const char* function, const char* message) {
    // The file and line passed here are those of this helper, the same for every failure, so
    // `function` is what identifies the binding that refused the call. The message goes through
    // "%s" so that a percent sign in it is not read as a format directive.
    jsb_report_binding_failure(cx, __FILE__, __LINE__, function, "%s", message);
    return false;
}

// Reports nothing itself: on false the caller chooses the message, usually by way of jsb_gl_fail.
// `*number` is meaningful only when the result is true, since a NaN may already have been written
// to it. Infinities, negatives and fractions are not filtered here, so callers add their own range
// test: glOffsetAt, for example, turns 12.7 into 12 and refuses both -1 and Infinity.
bool jsb_gl_number(JSContext* cx, JS::HandleValue value, double* number) {
    // Testing the type first refuses strings, null, undefined and objects that JavaScript's usual
    // coercion would turn into numbers. "5" is refused although it looks numeric, a missing value
    // cannot slip through, and an object's valueOf is never reached from here.
    if (!value.isNumber() && !value.isBoolean()) {
        return false;
    }
    // NaN has the number type and so passes the test above. It has to be stopped here, because
    // converting it to an integer GL type later would be undefined behaviour in C++. The
    // conversion runs first, so isnan reads the value only after a successful write.
    if (!jsb_to_number(cx, value, number) || std::isnan(*number)) {
        return false;
    }
    return true;
}

// Returns void, so each failure handled here is logged and its exception cleared instead of being
// passed on. Call it after lk.Node has been registered, because the GLNode registration it starts
// depends on that class.
void register_lark_js_opengl(JSContext* cx, JS::HandleObject global) {
    // Rooted because the calls below can run the garbage collector, which may free or move an
    // object held only by a raw pointer.
    JS::RootedObject gl(cx, JS_NewPlainObject(cx));
    // Built before the null test below, hence ObjectOrNullValue: a failed allocation becomes a
    // null value here, where ObjectValue would need a real object.
    JS::RootedValue glValue(cx, JS::ObjectOrNullValue(gl));
    // The object is published while still empty. That works because global.gl and the local `gl`
    // refer to the same object, so the functions defined at the end show up on it. The null test
    // comes first and short-circuits, so null is never stored as global.gl.
    if (gl == nullptr || !JS_SetProperty(cx, global, "gl", glValue)) {
        // A pending exception left behind would surface in whatever engine call came next, far
        // from its cause. Returning here also skips lk.GLNode, so without a `gl` object neither of
        // the two is registered.
        JS_ClearPendingException(cx);
        lark::log("jsb: could not create the gl object");
        return;
    }
    // Reuses an `lk` that already exists, which matters because lk.Node, the parent class of
    // GLNode, lives on it.
    JS::RootedObject lk(cx, jsb_get_or_create_namespace(cx, global, "lk"));
    // A missing namespace costs only lk.GLNode; the `gl` functions are still defined below.
    if (lk != nullptr) {
        jsb_register_gl_node(cx, lk);
    }
    // Comes after the GLNode registration, so a failure here does not prevent that step. Entries
    // are defined in table order and the call stops at the first failure, with no rollback: the
    // entries before it stay usable on global.gl, while the later ones read as undefined.
    if (!JS_DefineFunctions(cx, gl, kGLFunctions)) {
        JS_ClearPendingException(cx);
        lark::log("jsb: could not define the gl functions");
    }
}
