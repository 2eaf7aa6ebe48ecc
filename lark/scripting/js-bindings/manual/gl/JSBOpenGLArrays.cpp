// The `gl` functions that take arrays, offsets or texts, and the draws.
// Each array is checked against what GL will read from it or write into it
// before GL runs: the values of count uniforms or one matrix, the bytes of
// an image of the given size, format, type and row alignment, a compressed
// image's stated size, the readPixels destination, and for a draw the
// vertices and indices it names (GLDrawChecks.h). A detached buffer holds
// nothing. Offsets are taken only while a buffer is bound, so a number
// never reaches GL as a pointer into the program's memory. Buffers are
// filled and drawn from with no vertex-array object of the engine bound,
// as the script's attribute arrays were set up.
#include <js/Conversions.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "lark/base/Log.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"
#include "lark/scripting/js-bindings/manual/gl/GLDataSizes.h"
#include "lark/scripting/js-bindings/manual/gl/GLDrawChecks.h"
#include "lark/scripting/js-bindings/manual/gl/GLSizeLimits.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLFunctions.h"
#include "lark/scripting/js-bindings/manual/gl/JSBOpenGLSupport.h"

namespace {

constexpr const char* kBadArguments = "Error processing arguments";

template <class T>
bool glNumberAt(JSContext* cx, const JS::CallArgs& args, unsigned index, T* out) {
    return jsb_gl_argument(cx, args[index], out);
}

// A typed array (or plain array) of the element type, or an array-buffer
// view; the conversion's own error is replaced by the binding's.
bool glArrayAt(JSContext* cx, const JS::CallArgs& args, unsigned index, JSBArrayType type,
               JSBArrayData* data) {
    if (data->init(cx, args[index], type)) {
        return true;
    }
    JS_ClearPendingException(cx);
    return false;
}

bool glViewAt(JSContext* cx, const JS::CallArgs& args, unsigned index, JSBArrayData* data) {
    if (data->initView(cx, args[index])) {
        return true;
    }
    JS_ClearPendingException(cx);
    return false;
}

bool glTextAt(JSContext* cx, const JS::CallArgs& args, unsigned index, std::string* text) {
    return args[index].isString() && jsval_to_std_string(cx, args[index], text);
}

// An offset into a bound buffer: a whole number from 0 to 2^31 - 1.
bool glOffsetAt(JSContext* cx, const JS::CallArgs& args, unsigned index, GLintptr* offset) {
    double number = 0;
    if (!jsb_gl_number(cx, args[index], &number) || !(number >= 0 && number <= 2147483647.0)) {
        return false;
    }
    *offset = static_cast<GLintptr>(std::trunc(number));
    return true;
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

bool glCountIs(JSContext* cx, unsigned argc, unsigned expected, const char* function) {
    return argc == expected || jsb_gl_fail(cx, function, "Invalid number of arguments");
}

// uniform{1,2,3,4}{f,i}v (location, count, values): count uniforms of N.
template <JSBArrayType Type, class T, unsigned N>
bool glUniformVector(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                     void (*glFunction)(GLint, GLsizei, const T*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!glCountIs(cx, argc, 3, function)) {
        return false;
    }
    GLint location = 0;
    GLsizei count = 0;
    JSBArrayData values(cx);
    const bool ok = glNumberAt(cx, args, 0, &location) && glNumberAt(cx, args, 1, &count) &&
                    glArrayAt(cx, args, 2, Type, &values);
    if (!ok || count < 0 || static_cast<uint64_t>(count) * N > values.count()) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glFunction(location, count, static_cast<const T*>(values.data()));
    args.rval().setUndefined();
    return true;
}

// uniformMatrix{2,3,4}fv (location, transpose, values): one N x N matrix.
template <unsigned N>
bool glUniformMatrix(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                     void (*glFunction)(GLint, GLsizei, GLboolean, const GLfloat*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!glCountIs(cx, argc, 3, function)) {
        return false;
    }
    GLint location = 0;
    GLboolean transpose = GL_FALSE;
    JSBArrayData values(cx);
    const bool ok = glNumberAt(cx, args, 0, &location) && glNumberAt(cx, args, 1, &transpose) &&
                    glArrayAt(cx, args, 2, JSBArrayType::kFloat32, &values);
    if (!ok || values.count() < N * N) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glFunction(location, 1, transpose, static_cast<const GLfloat*>(values.data()));
    args.rval().setUndefined();
    return true;
}

// vertexAttrib{1,2,3,4}fv (index, values): N floats.
template <unsigned N>
bool glVertexAttribVector(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                          void (*glFunction)(GLuint, const GLfloat*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!glCountIs(cx, argc, 2, function)) {
        return false;
    }
    GLuint index = 0;
    JSBArrayData values(cx);
    const bool ok =
        glNumberAt(cx, args, 0, &index) && glArrayAt(cx, args, 1, JSBArrayType::kFloat32, &values);
    if (!ok || values.count() < N) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glFunction(index, static_cast<const GLfloat*>(values.data()));
    args.rval().setUndefined();
    return true;
}

// The first N arguments as GL integers (enums fit: every ES 2.0 enum is
// below 2^31), then argument N as an array-buffer view, or null when
// `nullAllowed`.
template <size_t N>
bool glNumbersThenView(JSContext* cx, const JS::CallArgs& args, GLint (&numbers)[N], JSBArrayData* view,
                       bool nullAllowed) {
    for (unsigned i = 0; i < N; ++i) {
        if (!glNumberAt(cx, args, i, &numbers[i])) {
            return false;
        }
    }
    return (nullAllowed && args[N].isNull()) || glViewAt(cx, args, N, view);
}

// Whether a view holds `size` bytes (a size below 0 never fits).
bool glViewHoldsBytes(const JSBArrayData& view, GLsizei size) {
    return size >= 0 && static_cast<uint64_t>(size) <= view.count();
}

// Whether a view holds the bytes of a width x height image under the
// current alignment of `alignmentName` (GL_UNPACK_ALIGNMENT or
// GL_PACK_ALIGNMENT).
bool glViewHoldsImage(const JSBArrayData& view, GLsizei width, GLsizei height, GLenum format, GLenum type,
                      GLenum alignmentName) {
    uint64_t bytes = 0;
    return gldata::imageBytes(width, height, format, type, glInteger(alignmentName), &bytes) &&
           bytes <= view.count();
}

}  // namespace

#define JSB_GL_UNIFORM_VECTOR(glFunction, type, T, n)                                                    \
    bool JSB_##glFunction(JSContext* cx, unsigned argc, JS::Value* vp) {                                 \
        return glUniformVector<JSBArrayType::type, T, n>(cx, argc, vp, "JSB_" #glFunction, &glFunction); \
    }

JSB_GL_UNIFORM_VECTOR(glUniform1fv, kFloat32, GLfloat, 1)
JSB_GL_UNIFORM_VECTOR(glUniform2fv, kFloat32, GLfloat, 2)
JSB_GL_UNIFORM_VECTOR(glUniform3fv, kFloat32, GLfloat, 3)
JSB_GL_UNIFORM_VECTOR(glUniform4fv, kFloat32, GLfloat, 4)
JSB_GL_UNIFORM_VECTOR(glUniform1iv, kInt32, GLint, 1)
JSB_GL_UNIFORM_VECTOR(glUniform2iv, kInt32, GLint, 2)
JSB_GL_UNIFORM_VECTOR(glUniform3iv, kInt32, GLint, 3)
JSB_GL_UNIFORM_VECTOR(glUniform4iv, kInt32, GLint, 4)

#undef JSB_GL_UNIFORM_VECTOR

bool JSB_glUniformMatrix2fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glUniformMatrix<2>(cx, argc, vp, "JSB_glUniformMatrix2fv", &glUniformMatrix2fv);
}

bool JSB_glUniformMatrix3fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glUniformMatrix<3>(cx, argc, vp, "JSB_glUniformMatrix3fv", &glUniformMatrix3fv);
}

bool JSB_glUniformMatrix4fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glUniformMatrix<4>(cx, argc, vp, "JSB_glUniformMatrix4fv", &glUniformMatrix4fv);
}

bool JSB_glVertexAttrib1fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glVertexAttribVector<1>(cx, argc, vp, "JSB_glVertexAttrib1fv", &glVertexAttrib1fv);
}

bool JSB_glVertexAttrib2fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glVertexAttribVector<2>(cx, argc, vp, "JSB_glVertexAttrib2fv", &glVertexAttrib2fv);
}

bool JSB_glVertexAttrib3fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glVertexAttribVector<3>(cx, argc, vp, "JSB_glVertexAttrib3fv", &glVertexAttrib3fv);
}

bool JSB_glVertexAttrib4fv(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glVertexAttribVector<4>(cx, argc, vp, "JSB_glVertexAttrib4fv", &glVertexAttrib4fv);
}

bool JSB_glBufferData(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glBufferData";
    if (!glCountIs(cx, argc, 3, function)) {
        return false;
    }
    GLenum target = 0;
    GLenum usage = 0;
    JSBArrayData data(cx);
    const bool ok =
        glNumberAt(cx, args, 0, &target) && glViewAt(cx, args, 1, &data) && glNumberAt(cx, args, 2, &usage);
    if (!ok) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    lark::GLStateCache::bindVAO(0);
    const void* bytes = data.data();
    glBufferData(target, static_cast<GLsizeiptr>(data.count()), bytes, usage);
    gldata::ScriptIndexBuffers::shared().replaced(target, bytes, data.count());
    args.rval().setUndefined();
    return true;
}

bool JSB_glBufferSubData(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glBufferSubData";
    if (!glCountIs(cx, argc, 3, function)) {
        return false;
    }
    GLenum target = 0;
    GLintptr offset = 0;
    JSBArrayData data(cx);
    const bool ok =
        glNumberAt(cx, args, 0, &target) && glOffsetAt(cx, args, 1, &offset) && glViewAt(cx, args, 2, &data);
    if (!ok) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    lark::GLStateCache::bindVAO(0);
    // GL refuses a range past the buffer's end; it reads only the view.
    const void* bytes = data.data();
    glBufferSubData(target, offset, static_cast<GLsizeiptr>(data.count()), bytes);
    gldata::ScriptIndexBuffers::shared().changed(target, static_cast<std::size_t>(offset), bytes,
                                                 data.count());
    args.rval().setUndefined();
    return true;
}

bool JSB_glCompressedTexImage2D(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glCompressedTexImage2D";
    // target, level, internal format, width, height, border, image size.
    GLint n[7] = {};
    JSBArrayData data(cx);
    if (!glCountIs(cx, argc, 8, function)) {
        return false;
    }
    if (!gldata::sizesFit(cx, args, function,
                          {{3, gldata::SizeLimit::kTexture},
                           {4, gldata::SizeLimit::kTexture},
                           {6, gldata::SizeLimit::kNotNegative}})) {
        return false;
    }
    if (!glNumbersThenView(cx, args, n, &data, false) || !glViewHoldsBytes(data, n[6])) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glCompressedTexImage2D(GLenum(n[0]), n[1], GLenum(n[2]), n[3], n[4], n[5], n[6], data.data());
    args.rval().setUndefined();
    return true;
}

bool JSB_glCompressedTexSubImage2D(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glCompressedTexSubImage2D";
    // target, level, x, y, width, height, format, image size.
    GLint n[8] = {};
    JSBArrayData data(cx);
    if (!glCountIs(cx, argc, 9, function)) {
        return false;
    }
    if (!gldata::sizesFit(cx, args, function,
                          {{2, gldata::SizeLimit::kTexture},
                           {3, gldata::SizeLimit::kTexture},
                           {4, gldata::SizeLimit::kTexture},
                           {5, gldata::SizeLimit::kTexture},
                           {7, gldata::SizeLimit::kNotNegative}})) {
        return false;
    }
    if (!glNumbersThenView(cx, args, n, &data, false) || !glViewHoldsBytes(data, n[7])) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glCompressedTexSubImage2D(GLenum(n[0]), n[1], n[2], n[3], n[4], n[5], GLenum(n[6]), n[7], data.data());
    args.rval().setUndefined();
    return true;
}

bool JSB_glTexImage2D(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glTexImage2D";
    // target, level, internal format, width, height, border, format, type.
    GLint n[8] = {};
    JSBArrayData pixels(cx);
    if (!glCountIs(cx, argc, 9, function)) {
        return false;
    }
    if (!gldata::sizesFit(cx, args, function,
                          {{3, gldata::SizeLimit::kTexture}, {4, gldata::SizeLimit::kTexture}})) {
        return false;
    }
    // Null leaves the texture's pixels undefined, as in GL.
    const bool empty = args[8].isNull();
    if (!glNumbersThenView(cx, args, n, &pixels, true) ||
        (!empty && !glViewHoldsImage(pixels, n[3], n[4], GLenum(n[6]), GLenum(n[7]), GL_UNPACK_ALIGNMENT))) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glTexImage2D(GLenum(n[0]), n[1], n[2], n[3], n[4], n[5], GLenum(n[6]), GLenum(n[7]),
                 empty ? nullptr : pixels.data());
    args.rval().setUndefined();
    return true;
}

bool JSB_glTexSubImage2D(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glTexSubImage2D";
    // target, level, x, y, width, height, format, type.
    GLint n[8] = {};
    JSBArrayData pixels(cx);
    if (!glCountIs(cx, argc, 9, function)) {
        return false;
    }
    if (!gldata::sizesFit(cx, args, function,
                          {{2, gldata::SizeLimit::kTexture},
                           {3, gldata::SizeLimit::kTexture},
                           {4, gldata::SizeLimit::kTexture},
                           {5, gldata::SizeLimit::kTexture}})) {
        return false;
    }
    if (!glNumbersThenView(cx, args, n, &pixels, false) ||
        !glViewHoldsImage(pixels, n[4], n[5], GLenum(n[6]), GLenum(n[7]), GL_UNPACK_ALIGNMENT)) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glTexSubImage2D(GLenum(n[0]), n[1], n[2], n[3], n[4], n[5], GLenum(n[6]), GLenum(n[7]), pixels.data());
    args.rval().setUndefined();
    return true;
}

bool JSB_glReadPixels(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glReadPixels";
    // x, y, width, height, format, type.
    GLint n[6] = {};
    JSBArrayData pixels(cx);
    if (!glCountIs(cx, argc, 7, function)) {
        return false;
    }
    if (!gldata::sizesFit(cx, args, function,
                          {{2, gldata::SizeLimit::kNotNegative}, {3, gldata::SizeLimit::kNotNegative}})) {
        return false;
    }
    if (!glNumbersThenView(cx, args, n, &pixels, false) ||
        !glViewHoldsImage(pixels, n[2], n[3], GLenum(n[4]), GLenum(n[5]), GL_PACK_ALIGNMENT)) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glReadPixels(n[0], n[1], n[2], n[3], GLenum(n[4]), GLenum(n[5]), pixels.data());
    args.rval().setUndefined();
    return true;
}

bool JSB_glPixelStorei(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glPixelStorei";
    if (!glCountIs(cx, argc, 2, function)) {
        return false;
    }
    GLenum name = 0;
    GLint value = 0;
    const bool ok = glNumberAt(cx, args, 0, &name) && glNumberAt(cx, args, 1, &value);
    // The two ES 2.0 names only: a driver of a later GL would also take row
    // lengths and skips, which the image sizes above do not count.
    if (!ok || (name != GL_PACK_ALIGNMENT && name != GL_UNPACK_ALIGNMENT)) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glPixelStorei(name, value);
    args.rval().setUndefined();
    return true;
}

bool JSB_glVertexAttribPointer(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glVertexAttribPointer";
    if (!glCountIs(cx, argc, 6, function)) {
        return false;
    }
    GLuint index = 0;
    GLint size = 0;
    GLenum type = 0;
    GLboolean normalized = GL_FALSE;
    GLsizei stride = 0;
    GLintptr offset = 0;
    lark::GLStateCache::bindVAO(0);
    const bool ok = glNumberAt(cx, args, 0, &index) && glNumberAt(cx, args, 1, &size) &&
                    glNumberAt(cx, args, 2, &type) && glNumberAt(cx, args, 3, &normalized) &&
                    glNumberAt(cx, args, 4, &stride) && glOffsetAt(cx, args, 5, &offset);
    // Without an array buffer the offset would be a pointer.
    if (!ok || glInteger(GL_ARRAY_BUFFER_BINDING) == 0) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glVertexAttribPointer(index, size, type, normalized, stride,
                          reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
    args.rval().setUndefined();
    return true;
}

namespace {

// A draw of `count` vertices or indices: at most what one draw takes.
bool glDrawCountAllowed(GLsizei count, const char* function) {
    if (count > gldata::kMaxDrawVertices) {
        lark::log("%s: %d vertices are refused: a draw takes at most %d", function, count,
                  gldata::kMaxDrawVertices);
        return false;
    }
    return true;
}

}  // namespace

bool JSB_glDrawArrays(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glDrawArrays";
    if (!glCountIs(cx, argc, 3, function)) {
        return false;
    }
    GLenum mode = 0;
    GLint first = 0;
    GLsizei count = 0;
    bool ok =
        glNumberAt(cx, args, 0, &mode) && glNumberAt(cx, args, 1, &first) && glNumberAt(cx, args, 2, &count);
    lark::GLStateCache::bindVAO(0);
    // GL itself refuses a negative first or count, and draws nothing of none.
    if (ok && first >= 0 && count > 0) {
        const uint64_t last = static_cast<uint64_t>(first) + static_cast<uint64_t>(count) - 1;
        ok = glDrawCountAllowed(count, function) && last <= UINT32_MAX &&
             gldata::vertexArraysHold(static_cast<uint32_t>(last), function);
    }
    if (!ok) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glDrawArrays(mode, first, count);
    args.rval().setUndefined();
    return true;
}

bool JSB_glDrawElements(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glDrawElements";
    if (!glCountIs(cx, argc, 4, function)) {
        return false;
    }
    GLenum mode = 0;
    GLsizei count = 0;
    GLenum type = 0;
    GLintptr offset = 0;
    bool ok = glNumberAt(cx, args, 0, &mode) && glNumberAt(cx, args, 1, &count) &&
              glNumberAt(cx, args, 2, &type) && glOffsetAt(cx, args, 3, &offset);
    lark::GLStateCache::bindVAO(0);
    // Without an element buffer the offset would be a pointer; with one,
    // the indices must lie inside it, and so must the vertices they name.
    ok = ok && glInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING) != 0;
    if (ok && count > 0 && gldata::indexBytes(type) != 0) {
        uint32_t highest = 0;
        ok = glDrawCountAllowed(count, function) &&
             gldata::ScriptIndexBuffers::shared().highestIndex(type, static_cast<std::size_t>(offset), count,
                                                               function, &highest) &&
             gldata::vertexArraysHold(highest, function);
    }
    if (!ok) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glDrawElements(mode, count, type, reinterpret_cast<const void*>(static_cast<intptr_t>(offset)));
    args.rval().setUndefined();
    return true;
}

bool JSB_glDeleteProgram(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glDeleteProgram";
    if (!glCountIs(cx, argc, 1, function)) {
        return false;
    }
    GLuint program = 0;
    if (!glNumberAt(cx, args, 0, &program)) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    // Through the cache, which then stops holding it as the current one.
    lark::GLStateCache::deleteProgram(program);
    args.rval().setUndefined();
    return true;
}

bool JSB_glBindAttribLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* function = "JSB_glBindAttribLocation";
    if (!glCountIs(cx, argc, 3, function)) {
        return false;
    }
    GLuint program = 0;
    GLuint index = 0;
    std::string name;
    if (!glNumberAt(cx, args, 0, &program) || !glNumberAt(cx, args, 1, &index) ||
        !glTextAt(cx, args, 2, &name)) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    glBindAttribLocation(program, index, name.c_str());
    args.rval().setUndefined();
    return true;
}

namespace {

// getAttribLocation and getUniformLocation (program, name).
bool glLocationOf(JSContext* cx, unsigned argc, JS::Value* vp, const char* function,
                  GLint (*glFunction)(GLuint, const GLchar*)) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    if (!glCountIs(cx, argc, 2, function)) {
        return false;
    }
    GLuint program = 0;
    std::string name;
    if (!glNumberAt(cx, args, 0, &program) || !glTextAt(cx, args, 1, &name)) {
        return jsb_gl_fail(cx, function, kBadArguments);
    }
    args.rval().setInt32(glFunction(program, name.c_str()));
    return true;
}

}  // namespace

bool JSB_glGetAttribLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glLocationOf(cx, argc, vp, "JSB_glGetAttribLocation", &glGetAttribLocation);
}

bool JSB_glGetUniformLocation(JSContext* cx, unsigned argc, JS::Value* vp) {
    return glLocationOf(cx, argc, vp, "JSB_glGetUniformLocation", &glGetUniformLocation);
}
