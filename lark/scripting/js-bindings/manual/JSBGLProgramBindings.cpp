/*
 * Script callbacks that set uniforms and vertex attributes on GLProgram and GLProgramState and
 * read a program's GL name. Uniform calls convert their arguments and go straight to the native
 * setter chosen by argument count, matrix dimension or the type of the first argument. A vertex
 * attribute takes two steps: the callback stores a BufferOffsetAttribute in the state, and that
 * object checks the bound array buffer and calls GL when it is invoked. The two install functions
 * put the callbacks on their prototypes.
 */
#include "lark/scripting/js-bindings/manual/JSBGLProgramBindings.h"

#include <js/Conversions.h>
#include <js/PropertySpec.h>

#include <cstdint>
#include <vector>

#include "lark/base/Log.h"
#include "lark/gl/GLCalls.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/scripting/js-bindings/manual/JSBCoreRegistration.h"
#include "lark/scripting/js-bindings/manual/JSBMethodSupport.h"
#include "lark/scripting/js-bindings/manual/JSConversions.h"

namespace {

// Script numbers are doubles, so a value such as 0.1 is rounded to the nearest float. `*out` is
// left alone when the conversion fails.
bool toFloat(JSContext* cx, JS::HandleValue value, float* out) {
    double number = 0;
    if (!jsb_to_number(cx, value, &number)) {
        return false;
    }
    *out = static_cast<float>(number);
    return true;
}

// A script vertex attribute: an offset into the array buffer bound when the
// state is applied. Without such a buffer, or with an offset past its end,
// GL would read client memory at that "address": the attribute array is
// turned off instead, so the draw reads the attribute's constant value.
class BufferOffsetAttribute {
public:
    BufferOffsetAttribute(lark::GLProgramState* state, GLint size, GLenum type, GLboolean normalized,
                          GLsizei stride, long offset)
        : _state(state),
          _size(size),
          _type(type),
          _normalized(normalized),
          _stride(stride),
          _offset(offset) {}

    // Asks GL for the buffer bound now, since the binding may have changed after the script set
    // the attribute.
    void operator()(lark::VertexAttrib* attribute) const {
        GLint buffer = 0;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &buffer);
        GLint bufferSize = 0;
        // Asking for the size with no buffer bound is a GL error. Skipping the query leaves the
        // size at 0.
        if (buffer != 0) {
            glGetBufferParameteriv(GL_ARRAY_BUFFER, GL_BUFFER_SIZE, &bufferSize);
        }
        // The offset must lie inside the buffer: with 64 bytes, 63 is accepted and 64 is not. An
        // empty buffer refuses even offset 0.
        if (buffer == 0 || _offset >= bufferSize) {
            lark::log("GLProgramState: vertex attribute %s has no array buffer holding offset %ld; disabled",
                      attribute->name.c_str(), _offset);
            // Through the state cache, which keeps its record of enabled
            // arrays right.
            lark::GLStateCache::enableVertexAttribs(_state->getVertexAttribsFlags() &
                                                    ~(1u << attribute->index));
            return;
        }
        // While an array buffer is bound, GL reads the pointer parameter as a byte offset, so
        // offset 12 is passed as the pointer value 12.
        lark::gl::calls.vertexAttribPointer(attribute->index, _size, _type, _normalized, _stride,
                                            reinterpret_cast<const void*>(static_cast<intptr_t>(_offset)));
    }

private:
    // The state owns the attribute value that owns this callable.
    lark::GLProgramState* _state;
    GLint _size;
    GLenum _type;
    GLboolean _normalized;
    GLsizei _stride;
    long _offset;
};

}  // namespace

bool js_lark_GLProgram_setUniformLocationF32(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_LKGLProgram_setUniformLocationWith4f";
    JSB_GET_THIS_NATIVE(lark::GLProgram, program, cx, args, nullptr, name);
    args.rval().setUndefined();
    // Other counts are ignored quietly, with undefined as the answer. The upper bound also
    // protects `f`: at argc 5 the last index written is 3.
    if (argc < 2 || argc > 5) {
        return true;
    }
    int32_t location = 0;
    float f[4] = {0, 0, 0, 0};
    bool ok = jsval_to_int32(cx, args[0], &location);
    // Argument 0 is the location, so argument i lands in f[i - 1]. A call (loc, 1, 2) has argc 3,
    // fills f[0] and f[1] and picks the 2f setter.
    for (unsigned i = 1; i < argc; ++i) {
        ok &= toFloat(cx, args[i], &f[i - 1]);
    }
    JSB_CHECK_ARGUMENTS(ok, cx, name);
    switch (argc) {
        case 2:
            program->setUniformLocationWith1f(location, f[0]);
            break;
        case 3:
            program->setUniformLocationWith2f(location, f[0], f[1]);
            break;
        case 4:
            program->setUniformLocationWith3f(location, f[0], f[1], f[2]);
            break;
        // Only argc 5 gets here, because the range was checked above.
        default:
            program->setUniformLocationWith4f(location, f[0], f[1], f[2], f[3]);
            break;
    }
    return true;
}

bool js_lark_GLProgram_getProgram(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    JSB_GET_THIS_NATIVE(lark::GLProgram, program, cx, args, nullptr, "js_lark_LKGLProgram_getProgram");
    if (argc != 0) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 0);
    }
    args.rval().set(uint32_to_jsval(cx, program->getProgram()));
    return true;
}

bool js_lark_GLProgram_setUniformLocationWithMatrixfvUnion(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_LKGLProgram_setUniformLocationWithMatrixfvUnion";
    JSB_GET_THIS_NATIVE(lark::GLProgram, program, cx, args, nullptr, name);
    if (argc != 4) {
        return jsb_wrong_argument_count(cx, nullptr, argc, 4);
    }
    int32_t location = 0;
    std::vector<float> numbers;
    uint32_t count = 0;
    int32_t dimension = 0;
    // `&=` keeps converting after a failure, and the one check below judges all four results.
    bool ok = jsval_to_int32(cx, args[0], &location);
    ok &= jsval_to_std_vector_float(cx, args[1], &numbers);
    ok &= jsval_to_unsigned32(cx, args[2], &count);
    ok &= jsval_to_int32(cx, args[3], &dimension);
    JSB_CHECK_ARGUMENTS(ok, cx, name);
    args.rval().setUndefined();
    // Only 2x2, 3x3 and 4x4 matrices have a setter; other dimensions do nothing and answer
    // undefined. Testing this before the multiplication keeps the square at 16 or less.
    if (dimension < 2 || dimension > 4) {
        return true;
    }
    // GL reads count matrices from the data: it must hold them all.
    const uint64_t needed = static_cast<uint64_t>(count) * static_cast<uint64_t>(dimension * dimension);
    // Two 3x3 matrices need 2 * 9 = 18 numbers, so 17 are refused and extra ones are allowed. The
    // product is 64 bits wide because the largest count times 16 is 68719476720, which would wrap
    // in 32 bits and pass as a small need.
    if (needed > numbers.size()) {
        lark::log("%s: %u matrices need %llu numbers, %zu given", name, count,
                  static_cast<unsigned long long>(needed), numbers.size());
    }
    // The line above only explains the shortage; this check is what keeps the data from reaching
    // the setters.
    JSB_CHECK_ARGUMENTS(needed <= numbers.size(), cx, name);
    if (dimension == 2) {
        program->setUniformLocationWithMatrix2fv(location, numbers.data(), count);
    } else if (dimension == 3) {
        program->setUniformLocationWithMatrix3fv(location, numbers.data(), count);
    } else {
        program->setUniformLocationWithMatrix4fv(location, numbers.data(), count);
    }
    return true;
}

bool js_lark_GLProgramState_setVertexAttribPointer(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_GLProgramState_setVertexAttribPointer";
    JSB_GET_THIS_NATIVE(lark::GLProgramState, state, cx, args, nullptr, name);
    if (argc != 6) {
        return jsb_wrong_argument_count(cx, name, argc, 6);
    }
    std::string attribute;
    int32_t size = 0;
    uint32_t type = 0;
    // Read as a number and cut to its low byte below, as GLboolean is one byte wide.
    uint16_t normalized = 0;
    int32_t stride = 0;
    long offset = 0;
    bool ok = jsval_to_std_string(cx, args[0], &attribute);
    ok &= jsval_to_int32(cx, args[1], &size);
    ok &= jsval_to_unsigned32(cx, args[2], &type);
    ok &= jsval_to_uint16(cx, args[3], &normalized);
    ok &= jsval_to_int32(cx, args[4], &stride);
    // A negative offset is refused here, because the callable compares the offset only with the
    // buffer's end.
    ok &= jsval_to_long(cx, args[5], &offset) && offset >= 0;
    JSB_CHECK_ARGUMENTS(ok, cx, name);
    // Makes no GL call itself. The numbers are copied into the callable, and the buffer that
    // matters is the one bound when the callable runs.
    state->setVertexAttribCallback(
        attribute, BufferOffsetAttribute(state, size, static_cast<GLenum>(type),
                                         static_cast<GLboolean>(normalized & 0xFF), stride, offset));
    args.rval().setUndefined();
    return true;
}

bool js_lark_GLProgramState_setUniformVec4(JSContext* cx, unsigned argc, JS::Value* vp) {
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    const char* name = "js_lark_GLProgramState_setUniformVec4";
    JSB_GET_THIS_NATIVE(lark::GLProgramState, state, cx, args, nullptr, name);
    if (argc != 2) {
        return jsb_wrong_argument_count(cx, name, argc, 2);
    }
    lark::Vec4 value;
    // The value is converted first, as both forms need it; a failure falls through to the shared
    // exit at the end.
    if (jsval_to_vec4(cx, args[1], &value)) {
        // A string names the uniform; anything else is its location (a
        // number read as a name would never match a uniform).
        std::string uniform;
        if (args[0].isString() && jsval_to_std_string(cx, args[0], &uniform)) {
            state->setUniformVec4(uniform, value);
            args.rval().setUndefined();
            return true;
        }
        int32_t location = 0;
        // A string whose conversion failed above must not be tried as a number, so strings are
        // excluded again.
        if (!args[0].isString() && jsval_to_int32(cx, args[0], &location)) {
            state->setUniformVec4(location, value);
            args.rval().setUndefined();
            return true;
        }
    }
    // Reached when a conversion failed. Whatever it raised is dropped, and the call ends through
    // the wrong-count answer although argc is 2 here.
    JS_ClearPendingException(cx);
    return jsb_wrong_argument_count(cx, name, argc, 2);
}

namespace {

// The number after each callback becomes the script function's `length` and checks nothing:
// setUniformLocationF32 is listed with 1 and acts on 2 to 5 arguments. The callbacks test argc
// themselves.
const JSFunctionSpec kGLProgramFunctions[] = {
    JS_FN("setUniformLocationF32", js_lark_GLProgram_setUniformLocationF32, 1, kJsbEnumerable),
    JS_FN("getProgram", js_lark_GLProgram_getProgram, 1, kJsbEnumerable),
    JS_FN("setUniformLocationWithMatrixfvUnion", js_lark_GLProgram_setUniformLocationWithMatrixfvUnion, 4,
          kJsbEnumerable),
    JS_FS_END};

const JSFunctionSpec kGLProgramStateFunctions[] = {
    JS_FN("setVertexAttribPointer", js_lark_GLProgramState_setVertexAttribPointer, 6, kJsbEnumerable),
    JS_FN("setUniformVec4", js_lark_GLProgramState_setUniformVec4, 2, kJsbEnumerable), JS_FS_END};

}  // namespace

// Each table belongs to one prototype: its callbacks look for that native type behind `this`.
void jsb_install_gl_program_functions(JSContext* cx, JS::HandleObject glProgramProto) {
    jsb_install_functions(cx, glProgramProto, kGLProgramFunctions);
}

void jsb_install_gl_program_state_functions(JSContext* cx, JS::HandleObject glProgramStateProto) {
    jsb_install_functions(cx, glProgramStateProto, kGLProgramStateFunctions);
}
