// GLProgram and GLProgramState from script against the headless GL context:
// uniforms set by argument count and matrix dimension and read back from
// GL, matrix counts checked against the data, and script vertex "pointers"
// used only as offsets into a bound array buffer that holds them.
#include <gtest/gtest.h>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "tests/scripting/GLCoreBindingFixture.h"

namespace lark {
namespace test {
namespace {

// Calls the program and state bindings from script and checks the outcome in GL itself. SetUp
// builds one small program, exposes it and a state object to script, and stores the uniform
// locations in the script variable loc. The tests then set values through script and read them
// back with the uniform and attributeEnabled helpers. Tests that go through the state object call
// applyUniforms or applyAttributes before they read GL.
const char* const kVertexShader =
    "attribute vec4 a_position;\n"
    "uniform mat4 u_m4;\n"
    "uniform mat2 u_m2[2];\n"
    "varying vec2 v_mix;\n"
    "void main() { v_mix = u_m2[0][0] + u_m2[1][1]; gl_Position = u_m4 * a_position; }\n";
// Each uniform feeds gl_Position or gl_FragColor, with v_mix carrying u_m2 across. A GLSL linker
// may drop a uniform that has no effect, and its location would then be -1.
const char* const kFragmentShader =
    "varying vec2 v_mix;\n"
    "uniform vec2 u_two;\n"
    "uniform vec4 u_four;\n"
    "void main() { gl_FragColor = u_four + vec4(u_two, v_mix); }\n";

class GLProgramBindingsTest : public GLCoreBindingTest {
protected:
    void SetUp() override {
        GLCoreBindingTest::SetUp();
        // A skip or a fatal failure in the base only returns from the base's SetUp, so this method
        // has to stop by itself before it makes GL calls without a context.
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        _program = GLProgram::createWithByteArrays(kVertexShader, kFragmentShader);
        ASSERT_NE(_program, nullptr);
        ASSERT_NE(_program->getProgram(), 0u);
        // GL's uniform calls write to the program in use, so it is made current before any test
        // sets a value.
        _program->use();
        _state = GLProgramState::create(_program);
        ASSERT_TRUE(exposeRef("program", _program, "lark::GLProgram"));
        ASSERT_TRUE(exposeRef("state", _state, "lark::GLProgramState"));
        ASSERT_TRUE(eval("var loc = {};"));
        // Builds statements of the form "loc.u_two = 3;", so the tests can pass locations as plain
        // numbers.
        for (const char* name : {"u_two", "u_four", "u_m2", "u_m4"}) {
            ASSERT_TRUE(eval(std::string("loc.") + name + " = " +
                             std::to_string(_program->getUniformLocation(name)) + ";"));
        }
    }

    void TearDown() override {
        // Without a context no GL call may be made, and the base's TearDown would do nothing
        // either.
        if (_context == nullptr) {
            return;
        }
        // The context is shared, and a failed ASSERT leaves a test early, so a buffer still bound
        // at that point is unbound here.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        GLCoreBindingTest::TearDown();
    }

    // The count must cover the whole uniform, because GL writes as many floats as its type has,
    // whatever the size of the vector: 16 for u_m4. For the array u_m2 the plain name stands for
    // its first element, so 4 floats come back.
    std::vector<float> uniform(const char* name, int count) {
        std::vector<float> values(static_cast<size_t>(count), -1.0f);
        glGetUniformfv(_program->getProgram(), _program->getUniformLocation(name), values.data());
        return values;
    }

    GLint attributeEnabled(GLuint index) {
        // Neither GL_TRUE nor GL_FALSE, so a query that writes nothing fails either comparison.
        GLint enabled = -1;
        glGetVertexAttribiv(index, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        return enabled;
    }

    // Both pointers stay null when SetUp returns early, and this fixture does not release them
    // itself.
    GLProgram* _program = nullptr;
    GLProgramState* _state = nullptr;
};

TEST_F(GLProgramBindingsTest, UniformsByArgumentCountReachGL) {
    EXPECT_EQ(evalToString("program.getProgram()"), std::to_string(_program->getProgram()));
    ASSERT_TRUE(eval("program.setUniformLocationF32(loc.u_two, 1, 2);"));
    EXPECT_EQ(uniform("u_two", 2), (std::vector<float>{1, 2}));
    ASSERT_TRUE(eval("program.setUniformLocationF32(loc.u_four, 1, 2, 3, 4);"));
    EXPECT_EQ(uniform("u_four", 4), (std::vector<float>{1, 2, 3, 4}));
    // A location alone, or too many values, sets nothing.
    EXPECT_EQ(evalToString("program.setUniformLocationF32(loc.u_two)"), "undefined");
    // The values differ from the 1 and 2 already stored, so a write that got through would show in
    // the next read.
    ASSERT_TRUE(eval("program.setUniformLocationF32(loc.u_two, 5, 6, 7, 8, 9);"));
    EXPECT_EQ(uniform("u_two", 2), (std::vector<float>{1, 2}));
    EXPECT_EQ(GLenum(glGetError()), GLenum(GL_NO_ERROR));
}

// The array must hold count x dimension x dimension numbers. Two 2 x 2 matrices need exactly the 8
// given in the first call, while 1000 matrices of dimension 4 would need 16000 and only 3 are
// there.
TEST_F(GLProgramBindingsTest, MatricesMustHoldEveryMatrixTheCountNames) {
    ASSERT_TRUE(
        eval("program.setUniformLocationWithMatrixfvUnion(loc.u_m2, [1, 2, 3, 4, 5, 6, 7, 8], 2, 2);"));
    EXPECT_EQ(uniform("u_m2", 4), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_TRUE(
        eval("var m = []; for (var i = 0; i < 16; ++i) m.push(i);"
             "program.setUniformLocationWithMatrixfvUnion(loc.u_m4, m, 1, 4);"));
    EXPECT_EQ(uniform("u_m4", 16)[15], 15.0f);
    // More matrices than numbers: refused, nothing read past the data.
    EXPECT_EQ(thrownBy("program.setUniformLocationWithMatrixfvUnion(loc.u_m4, [1, 2, 3], 1000, 4)"),
              "js_lark_LKGLProgram_setUniformLocationWithMatrixfvUnion : Error processing arguments");
    // Taken as a signed 32-bit number this count is -1, and a needed size computed from it would
    // be below any array length, so the refusal must hold here too.
    EXPECT_EQ(thrownBy("program.setUniformLocationWithMatrixfvUnion(loc.u_m4, m, 4294967295, 4)"),
              "js_lark_LKGLProgram_setUniformLocationWithMatrixfvUnion : Error processing arguments");
    // The refused calls must leave the last good upload in place, whose element 15 is 15.
    EXPECT_EQ(uniform("u_m4", 16)[15], 15.0f);
    // Dimension 5 does nothing.
    EXPECT_EQ(thrownBy("program.setUniformLocationWithMatrixfvUnion(loc.u_m4, [], 1, 5)"), "");
    EXPECT_EQ(thrownBy("program.setUniformLocationWithMatrixfvUnion(loc.u_m4, 'm', 1, 4)"),
              "js_lark_LKGLProgram_setUniformLocationWithMatrixfvUnion : Error processing arguments");
}

TEST_F(GLProgramBindingsTest, Vec4UniformsByNameOrLocation) {
    ASSERT_TRUE(eval("state.setUniformVec4('u_four', { x: 1, y: 2, z: 3, w: 4 });"));
    _state->applyUniforms();
    EXPECT_EQ(uniform("u_four", 4), (std::vector<float>{1, 2, 3, 4}));
    ASSERT_TRUE(eval("state.setUniformVec4(loc.u_four, { x: 5, y: 6, z: 7, w: 8 });"));
    _state->applyUniforms();
    EXPECT_EQ(uniform("u_four", 4), (std::vector<float>{5, 6, 7, 8}));
    // The two arguments match the expected count, yet a vector without y, z and w is refused with
    // this same text.
    EXPECT_EQ(thrownBy("state.setUniformVec4('u_four', { x: 1 })"),
              "js_lark_GLProgramState_setUniformVec4 : wrong number of arguments: 2, was expecting 2");
}

TEST_F(GLProgramBindingsTest, VertexPointersAreOffsetsIntoABoundBuffer) {
    const GLuint index = static_cast<GLuint>(_program->getAttribLocation("a_position"));
    // The offset is recorded while no buffer is bound yet. It is judged in applyAttributes against
    // the buffer bound at that moment: 4 lies inside the 64 bytes allocated below.
    ASSERT_TRUE(eval("state.setVertexAttribPointer('a_position', 2, 0x1406, false, 8, 4);"));
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    glBufferData(GL_ARRAY_BUFFER, 64, nullptr, GL_STATIC_DRAW);
    _state->applyAttributes();
    void* pointer = nullptr;
    glGetVertexAttribPointerv(index, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ(pointer, reinterpret_cast<void*>(4));
    EXPECT_EQ(attributeEnabled(index), GL_TRUE);

    // No buffer bound: the number is never used as an address.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Emptied first, so the message looked for below can only come from this call.
    _log.clear();
    _state->applyAttributes();
    EXPECT_EQ(attributeEnabled(index), GL_FALSE);
    EXPECT_TRUE(_log.contains("has no array buffer holding offset 4"));

    // Past the buffer's end: the same.
    ASSERT_TRUE(eval("state.setVertexAttribPointer('a_position', 2, 0x1406, false, 8, '4096');"));
    // With the 64-byte buffer bound again, offset 4096 is judged against its size and not against
    // a missing buffer.
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    _state->applyAttributes();
    EXPECT_EQ(attributeEnabled(index), GL_FALSE);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glDeleteBuffers(1, &buffer);
    EXPECT_EQ(GLenum(glGetError()), GLenum(GL_NO_ERROR));
}

TEST_F(GLProgramBindingsTest, HostileArgumentsGetTheBindingsErrors) {
    struct Case {
        const char* statement;
        const char* message;
    };
    // The texts are compared whole, so the native names in them count: a bad argument to
    // setUniformLocationF32 is reported under setUniformLocationWith4f, and some of the count
    // errors carry no name at all. The last two rows borrow a method through call() to give it a
    // wrong this.
    const Case cases[] = {
        {"program.setUniformLocationF32('x', 1)",
         "js_lark_LKGLProgram_setUniformLocationWith4f : Error processing arguments"},
        {"program.getProgram(1)", "wrong number of arguments: 1, was expecting 0"},
        {"program.setUniformLocationWithMatrixfvUnion(1, [], 1)",
         "wrong number of arguments: 3, was expecting 4"},
        {"state.setVertexAttribPointer('a_position', 2, 0x1406, false, 8)",
         "js_lark_GLProgramState_setVertexAttribPointer : wrong number of arguments: 5, was expecting 6"},
        {"state.setVertexAttribPointer('a_position', 2, 0x1406, false, 8, -4)",
         "js_lark_GLProgramState_setVertexAttribPointer : Error processing arguments"},
        {"state.setVertexAttribPointer('a_position', 'two', 0x1406, false, 8, 0)",
         "js_lark_GLProgramState_setVertexAttribPointer : Error processing arguments"},
        {"lk.GLProgramState.prototype.setUniformVec4.call(program, 'u', {x:1,y:1,z:1,w:1})",
         "js_lark_GLProgramState_setUniformVec4 : Invalid Native Object"},
        {"lk.GLProgram.prototype.getProgram.call({})",
         "js_lark_LKGLProgram_getProgram : Invalid Native Object"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(thrownBy(c.statement), c.message) << c.statement;
    }
}

}  // namespace
}  // namespace test
}  // namespace lark
