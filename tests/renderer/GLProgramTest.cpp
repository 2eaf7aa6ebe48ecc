/*
 * Tests GL programs from source text to drawn pixels. Sources are composed from a header, a
 * uniform block, defines and a body, then compiled and linked; the tests read the result back from
 * GL or from a journal of GL calls. Linking fills the attribute and uniform tables that the later
 * tests look things up in. Uploads go through a cache of the last value per location, so an
 * unchanged value must send nothing. Built-in uniforms take their matrices and time from the
 * director or a frame driver, which the tests set up first. The program must be current before
 * anything is uploaded.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "tests/support/FakeFrameDriver.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLCallJournal;
using test::GLTest;
using test::LogCapture;

// Uses no built-in uniform, so a program made from it has only those that a test adds through the
// other stage.
const char* const kPlainVertex =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = a_position; }\n";
const char* const kWhiteFragment = "void main() { gl_FragColor = vec4(1.0); }\n";

// The full text GL holds for the first attached shader of the given type.
std::string attachedShaderSource(GLuint program, GLenum type) {
    // Room for two is enough, as these programs have one vertex and one fragment shader.
    GLuint shaders[2] = {0, 0};
    GLsizei count = 0;
    glGetAttachedShaders(program, 2, &count, shaders);
    for (GLsizei i = 0; i < count; ++i) {
        GLint shaderType = 0;
        glGetShaderiv(shaders[i], GL_SHADER_TYPE, &shaderType);
        if (static_cast<GLenum>(shaderType) != type) {
            continue;
        }
        GLint length = 0;
        glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
        // The length GL reports counts the closing null, or is 0 when there is no source. The
        // extra byte keeps the text terminated in both cases.
        std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
        glGetShaderSource(shaders[i], length, nullptr, text.data());
        return text.data();
    }
    // Empty means that no shader of this type is attached, which the test with a null source
    // relies on.
    return std::string();
}

// The count must cover all components of the uniform, 16 for a mat4, because GL writes them
// without knowing the size of the vector. Filling with -1 makes elements that were not written
// stand out.
std::vector<float> uniformFloats(GLuint program, GLint location, size_t count) {
    std::vector<float> values(count, -1.0f);
    glGetUniformfv(program, location, values.data());
    return values;
}

// Common ground for the program tests. Because the director is a singleton, the matrices a test
// loads into it would otherwise carry over into the next test.
class GLProgramTest : public GLTest {
protected:
    void TearDown() override {
        if (context != nullptr) {
            // Put back before the base class teardown, and only when there was a context and so a
            // test that could have changed the stacks.
            Director* director = Director::getInstance();
            director->resetMatrixStack();
        }
        GLTest::TearDown();
    }

    // Initialised but not linked, so the shader objects are still there.
    GLProgram* initOnly(const char* vertex, const char* fragment, const std::string& headers,
                        const std::string& defines) {
        // The pool owns the program after autorelease, so callers use the pointer without
        // releasing it.
        GLProgram* program = new GLProgram();
        program->autorelease();
        EXPECT_TRUE(program->initWithByteArrays(vertex, fragment, headers, defines));
        return program;
    }
};

// --- Source composition -------------------------------------------------------

TEST_F(GLProgramTest, HeaderBlockAndUniformTextsAreExact) {
    // Spelled out in full on purpose: the source tests below are built from these same constants
    // and would accept any text in them.
    EXPECT_STREQ(GLProgram::VERTEX_SHADER_HEADER, "precision highp float;\n precision highp int;\n");
    EXPECT_STREQ(GLProgram::FRAGMENT_SHADER_HEADER, "precision mediump float;\n precision mediump int;\n");
    EXPECT_STREQ(
        GLProgram::SHADER_UNIFORMS,
        "uniform mat4 LK_PMatrix;\nuniform mat4 LK_MultiViewPMatrix[4];\nuniform mat4 LK_MVMatrix;\n"
        "uniform mat4 LK_MVPMatrix;\nuniform mat4 LK_MultiViewMVPMatrix[4];\n"
        "uniform mat3 LK_NormalMatrix;\nuniform vec4 LK_Time;\nuniform vec4 LK_SinTime;\n"
        "uniform vec4 LK_CosTime;\nuniform vec4 LK_Random01;\nuniform sampler2D LK_Texture0;\n"
        "uniform sampler2D LK_Texture1;\nuniform sampler2D LK_Texture2;\nuniform sampler2D LK_Texture3;\n"
        "//LK INCLUDES END\n\n");
}

TEST_F(GLProgramTest, SourcesAreHeaderBlockDefinesAndBody) {
    struct Case {
        const char* defines;
        const char* text;
    };
    // Defines are split at semicolons and empty pieces are dropped. "A;;B 2;" gives the pieces "A"
    // and "B 2", each on its own #define line after one leading newline. Text made only of
    // separators, ";;", still leaves that newline.
    const Case cases[] = {
        {"", ""},     {"A;B 2", "\n#define A\n#define B 2\n"}, {"A;;B 2;", "\n#define A\n#define B 2\n"},
        {";;", "\n"}, {"USE_IT 1", "\n#define USE_IT 1\n"},
    };
    for (const Case& c : cases) {
        GLProgram* program = initOnly(kPlainVertex, kWhiteFragment, std::string(), c.defines);
        // The order matters to the compiler: the precision lines come before the uniform block,
        // which needs a default precision, and the defines come before the body that uses them.
        EXPECT_EQ(
            attachedShaderSource(program->getProgram(), GL_VERTEX_SHADER),
            std::string(GLProgram::VERTEX_SHADER_HEADER) + GLProgram::SHADER_UNIFORMS + c.text + kPlainVertex)
            << "defines \"" << c.defines << "\"";
        // The fragment stage gets the same block and defines and differs only in its precision
        // header and body.
        EXPECT_EQ(attachedShaderSource(program->getProgram(), GL_FRAGMENT_SHADER),
                  std::string(GLProgram::FRAGMENT_SHADER_HEADER) + GLProgram::SHADER_UNIFORMS + c.text +
                      kWhiteFragment)
            << "defines \"" << c.defines << "\"";
    }
}

TEST_F(GLProgramTest, CompileTimeHeadersReplaceThePrecisionLines) {
    // Deliberately different from both default headers, so a leftover default line would make the
    // comparison fail.
    const std::string headers = "precision lowp float;\n";
    GLProgram* program = initOnly(kPlainVertex, kWhiteFragment, headers, std::string());
    // Only the precision header is exchanged. The uniform block still follows it, and the same
    // header goes to both stages.
    EXPECT_EQ(attachedShaderSource(program->getProgram(), GL_VERTEX_SHADER),
              headers + GLProgram::SHADER_UNIFORMS + kPlainVertex);
    EXPECT_EQ(attachedShaderSource(program->getProgram(), GL_FRAGMENT_SHADER),
              headers + GLProgram::SHADER_UNIFORMS + kWhiteFragment);
}

TEST_F(GLProgramTest, DefinesReachTheShader) {
    const char* fragment =
        "void main() {\n"
        "#ifdef RED\n"
        "  gl_FragColor = vec4(RED, 0.0, 0.0, 1.0);\n"
        "#endif\n"
        "}\n";
    // "RED 1.0" becomes a #define with a value, so the #ifdef branch is compiled and its vec4
    // starts with 1.0. The test checks that this builds and links; it does not draw.
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, fragment, "RED 1.0");
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);
}

TEST_F(GLProgramTest, ANullSourceIsNotCompiled) {
    // Initialising still succeeds, which initOnly checks. The stage with the null source is simply
    // not attached.
    GLProgram* program = initOnly(kPlainVertex, nullptr, std::string(), std::string());
    EXPECT_FALSE(attachedShaderSource(program->getProgram(), GL_VERTEX_SHADER).empty());
    EXPECT_TRUE(attachedShaderSource(program->getProgram(), GL_FRAGMENT_SHADER).empty());
}

// --- Linking, attributes and uniforms -----------------------------------------

TEST_F(GLProgramTest, FixedAttributeLocationsAreBoundBeforeLinking) {
    // Declared out of order so the driver would not pick these locations.
    const char* vertex =
        "attribute vec3 a_normal;\n"
        "attribute vec2 a_texCoord3;\n"
        "attribute vec2 a_texCoord2;\n"
        "attribute vec2 a_texCoord1;\n"
        "attribute vec2 a_texCoord;\n"
        "attribute vec4 a_color;\n"
        "attribute vec4 a_position;\n"
        "attribute vec3 a_tangent;\n"
        "varying vec4 v_sum;\n"
        "void main() {\n"
        "  v_sum = a_color + vec4(a_texCoord + a_texCoord1 + a_texCoord2 + a_texCoord3, a_normal.x, "
        "a_tangent.y);\n"
        "  gl_Position = a_position;\n"
        "}\n";
    // Passing v_sum on to the colour keeps the attributes in use. A linker may remove an attribute
    // that has no effect, and its location would then be gone.
    const char* fragment = "varying vec4 v_sum;\nvoid main() { gl_FragColor = v_sum; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->getProgram(), 0u);

    // The locations the engine reserves for these names, 0 to 6 without gaps, whatever order the
    // shader declares them in.
    const std::pair<const char*, GLint> fixed[] = {
        {"a_position", 0},  {"a_color", 1},     {"a_texCoord", 2}, {"a_texCoord1", 3},
        {"a_texCoord2", 4}, {"a_texCoord3", 5}, {"a_normal", 6},
    };
    for (const auto& entry : fixed) {
        // Looked up both directly and through the attribute table, since callers may use either
        // and the two must agree.
        EXPECT_EQ(program->getAttribLocation(entry.first), entry.second) << entry.first;
        const VertexAttrib* attribute = program->getVertexAttrib(entry.first);
        ASSERT_NE(attribute, nullptr) << entry.first;
        EXPECT_EQ(attribute->index, static_cast<GLuint>(entry.second)) << entry.first;
        EXPECT_EQ(attribute->name, entry.first);
    }
    // Mesh attributes get whatever location the driver gives them.
    const VertexAttrib* tangent = program->getVertexAttrib("a_tangent");
    ASSERT_NE(tangent, nullptr);
    EXPECT_EQ(static_cast<GLint>(tangent->index), program->getAttribLocation("a_tangent"));
    // Locations 0 to 6 are taken by the fixed attributes above, so the driver has to choose 7 or
    // higher.
    EXPECT_GE(tangent->index, 7u);
    EXPECT_EQ(tangent->type, static_cast<GLenum>(GL_FLOAT_VEC3));
    // The seven fixed attributes and a_tangent. An unknown name gives null.
    EXPECT_EQ(program->getVertexAttribs().size(), 8u);
    EXPECT_EQ(program->getVertexAttrib("a_missing"), nullptr);
}

TEST_F(GLProgramTest, UserUniformsSkipBuiltInsAndDropArraySuffixes) {
    const char* vertex =
        "attribute vec4 a_position;\n"
        "uniform vec4 u_color;\n"
        "uniform float u_weights[3];\n"
        "varying vec4 v_color;\n"
        "void main() {\n"
        "  v_color = u_color * (u_weights[0] + u_weights[1] + u_weights[2]) + LK_Time;\n"
        "  gl_Position = LK_MVPMatrix * a_position;\n"
        "}\n";
    // The varying carries the result of all uniforms in the vertex stage to the output, so none of
    // them is optimised away.
    const char* fragment = "varying vec4 v_color;\nvoid main() { gl_FragColor = v_color; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);

    // Only u_color and u_weights count. LK_Time and LK_MVPMatrix are active in the shader as well,
    // but are kept out of this table.
    EXPECT_EQ(program->getUserUniforms().size(), 2u);
    EXPECT_EQ(program->getUniform("LK_Time"), nullptr);
    EXPECT_EQ(program->getUniform("LK_MVPMatrix"), nullptr);
    const Uniform* color = program->getUniform("u_color");
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->type, static_cast<GLenum>(GL_FLOAT_VEC4));
    EXPECT_EQ(color->size, 1);
    EXPECT_EQ(color->name, "u_color");
    EXPECT_EQ(color->location, program->getUniformLocation("u_color"));
    // GL reports an array under the name of its first element, u_weights[0]. The table stores it
    // without the suffix, so looking it up with the suffix finds nothing.
    const Uniform* weights = program->getUniform("u_weights");
    ASSERT_NE(weights, nullptr);
    EXPECT_EQ(weights->name, "u_weights");
    EXPECT_EQ(weights->size, 3);
    // GL itself accepts the suffix, and the location of the array is that of element 0.
    EXPECT_EQ(weights->location, program->getUniformLocation("u_weights[0]"));
    EXPECT_EQ(program->getUniform("u_weights[0]"), nullptr);
    EXPECT_EQ(program->getUniformLocationForName("u_color"), color->location);
}

TEST_F(GLProgramTest, BuiltInLocationsAndFlagsFollowWhatTheShaderUses) {
    struct Case {
        const char* expression;  // added to gl_Position.x
        // The one row of the location table that must be filled, or -1 when the expression uses no
        // built-in.
        int row;
        GLProgram::UniformFlags flags;
    };
    // Builds the expected flags from positional arguments, given as 0 or 1 in the table below. The
    // order is that of the parameters, not of the rows, so a new flag has to be added in the same
    // place everywhere.
    auto flags = [](bool time, bool normal, bool mvp, bool multiMvp, bool mv, bool p, bool multiP,
                    bool random) {
        GLProgram::UniformFlags f;
        f.usesTime = time;
        f.usesNormal = normal;
        f.usesMVP = mvp;
        f.usesMultiViewMVP = multiMvp;
        f.usesMV = mv;
        f.usesP = p;
        f.usesMultiViewP = multiP;
        f.usesRandom = random;
        return f;
    };
    // Each case reads a single built-in, so an extra flag or location cannot hide behind another.
    // The sine and cosine rows raise the same flag as time, and a sampler raises none.
    const Case cases[] = {
        {"LK_PMatrix[0].x", GLProgram::UNIFORM_P_MATRIX, flags(0, 0, 0, 0, 0, 1, 0, 0)},
        {"LK_MultiViewPMatrix[1][0].x", GLProgram::UNIFORM_MULTIVIEW_P_MATRIX, flags(0, 0, 0, 0, 0, 0, 1, 0)},
        {"LK_MVMatrix[0].x", GLProgram::UNIFORM_MV_MATRIX, flags(0, 0, 0, 0, 1, 0, 0, 0)},
        {"LK_MVPMatrix[0].x", GLProgram::UNIFORM_MVP_MATRIX, flags(0, 0, 1, 0, 0, 0, 0, 0)},
        {"LK_MultiViewMVPMatrix[2][0].x", GLProgram::UNIFORM_MULTIVIEW_MVP_MATRIX,
         flags(0, 0, 0, 1, 0, 0, 0, 0)},
        {"LK_NormalMatrix[0].x", GLProgram::UNIFORM_NORMAL_MATRIX, flags(0, 1, 0, 0, 0, 0, 0, 0)},
        {"LK_Time.x", GLProgram::UNIFORM_TIME, flags(1, 0, 0, 0, 0, 0, 0, 0)},
        {"LK_SinTime.x", GLProgram::UNIFORM_SIN_TIME, flags(1, 0, 0, 0, 0, 0, 0, 0)},
        {"LK_CosTime.x", GLProgram::UNIFORM_COS_TIME, flags(1, 0, 0, 0, 0, 0, 0, 0)},
        {"LK_Random01.x", GLProgram::UNIFORM_RANDOM01, flags(0, 0, 0, 0, 0, 0, 0, 1)},
        {"texture2D(LK_Texture2, vec2(0.0)).x", GLProgram::UNIFORM_SAMPLER2, flags(0, 0, 0, 0, 0, 0, 0, 0)},
        {"0.0", -1, flags(0, 0, 0, 0, 0, 0, 0, 0)},
    };
    for (const Case& c : cases) {
        // Adding the expression to the position gives it a visible effect. Without that the linker
        // could drop the uniform, and its row would be -1.
        const std::string vertex =
            std::string(
                "attribute vec4 a_position;\nvoid main() {\n  gl_Position = a_position;\n"
                "  gl_Position.x += ") +
            c.expression + ";\n}\n";
        GLProgram* program = GLProgram::createWithByteArrays(vertex.c_str(), kWhiteFragment);
        ASSERT_NE(program, nullptr) << c.expression;
        // Goes through all rows, so that a location filed under the wrong row is noticed as well
        // as a missing one.
        for (int row = 0; row < GLProgram::UNIFORM_MAX; ++row) {
            if (row == c.row) {
                EXPECT_GE(program->getBuiltInUniformLocation(row), 0) << c.expression;
            } else {
                EXPECT_EQ(program->getBuiltInUniformLocation(row), -1) << c.expression << " row " << row;
            }
        }
        const GLProgram::UniformFlags got = program->getUniformFlags();
        EXPECT_EQ(got.usesTime, c.flags.usesTime) << c.expression;
        EXPECT_EQ(got.usesNormal, c.flags.usesNormal) << c.expression;
        EXPECT_EQ(got.usesMVP, c.flags.usesMVP) << c.expression;
        EXPECT_EQ(got.usesMultiViewMVP, c.flags.usesMultiViewMVP) << c.expression;
        EXPECT_EQ(got.usesMV, c.flags.usesMV) << c.expression;
        EXPECT_EQ(got.usesP, c.flags.usesP) << c.expression;
        EXPECT_EQ(got.usesMultiViewP, c.flags.usesMultiViewP) << c.expression;
        EXPECT_EQ(got.usesRandom, c.flags.usesRandom) << c.expression;
    }
}

TEST_F(GLProgramTest, SamplersArePointedAtUnitsZeroToThree) {
    const char* fragment =
        "void main() {\n"
        "  gl_FragColor = texture2D(LK_Texture0, vec2(0.0)) + texture2D(LK_Texture1, vec2(0.0))\n"
        "               + texture2D(LK_Texture2, vec2(0.0)) + texture2D(LK_Texture3, vec2(0.0));\n"
        "}\n";
    // Started before the program is created, because the sampler units are assigned while it is
    // being built.
    GLCallJournal journal;
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, fragment);
    ASSERT_NE(program, nullptr);
    // glUniform1i acts on the current program, so the program has to be made current once before
    // the four units are set.
    EXPECT_EQ(journal.count("glUseProgram"), 1u);
    EXPECT_EQ(journal.count("glUniform1i"), 4u);
    // The four sampler rows follow one another, so row SAMPLER0 + 2 belongs to LK_Texture2 and
    // must hold unit 2. The values are read back from GL, not taken from the journal.
    for (int unit = 0; unit < 4; ++unit) {
        GLint value = -1;
        glGetUniformiv(program->getProgram(),
                       program->getBuiltInUniformLocation(GLProgram::UNIFORM_SAMPLER0 + unit), &value);
        EXPECT_EQ(value, unit);
    }
}

TEST_F(GLProgramTest, DescriptionNamesAddressAndGLObjects) {
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    char expected[160];
    // The address is padded to at least eight hexadecimal digits, and longer addresses are printed
    // in full. Both shaders read 0 because the shader objects are gone after a successful link.
    std::snprintf(expected, sizeof(expected),
                  "<GLProgram = %08zX | Program = %i, VertexShader = 0, FragmentShader = 0>",
                  reinterpret_cast<size_t>(program), static_cast<int>(program->getProgram()));
    EXPECT_EQ(program->getDescription(), expected);
}

// --- Failures -----------------------------------------------------------------

TEST_F(GLProgramTest, CompileFailureLogsTheDriversMessageAndGivesNull) {
    struct Case {
        const char* vertex;
        const char* fragment;
        const char* stage;
    };
    // Exactly one stage is broken in each case: the first uses an undeclared name, the second
    // assigns an integer to a vec4.
    const Case cases[] = {
        {"void main() { gl_Position = undefinedThing; }\n", kWhiteFragment, "vertex"},
        {kPlainVertex, "void main() { gl_FragColor = 1; }\n", "fragment"},
    };
    for (const Case& c : cases) {
        // Made anew for each case, so the count of one message belongs to this case alone.
        LogCapture logs;
        EXPECT_EQ(GLProgram::createWithByteArrays(c.vertex, c.fragment), nullptr) << c.stage;
        // Stops the test on any other count, because the first line is read right after this.
        ASSERT_EQ(logs.count(), 1u) << c.stage;
        EXPECT_NE(logs.lines()[0].find(std::string("GLProgram::compileShader: the ") + c.stage +
                                       " shader failed to compile: "),
                  std::string::npos)
            << logs.lines()[0];
        // The driver's own words follow.
        EXPECT_NE(logs.lines()[0].find("error"), std::string::npos) << logs.lines()[0];
    }
}

TEST_F(GLProgramTest, FailedVertexCompileLeavesTheFragmentUncompiled) {
    // Created by hand because createWithByteArrays returns null after a failed compile and the
    // logs could not be read. It is not in the pool, so the test releases it at the end.
    GLProgram* program = new GLProgram();
    EXPECT_FALSE(program->initWithByteArrays("void main() { broken }\n", kWhiteFragment));
    EXPECT_NE(program->getVertexShaderLog(), "");
    // An empty log next to a filled one shows that the fragment shader was not compiled once the
    // vertex shader had failed.
    EXPECT_EQ(program->getFragmentShaderLog(), "");
    // Starts at -1 so that the 0 checked below has to come from GL. It also shows that the failed
    // vertex shader was not attached.
    GLsizei attached = -1;
    GLuint shaders[2];
    glGetAttachedShaders(program->getProgram(), 2, &attached, shaders);
    EXPECT_EQ(attached, 0);
    program->release();
}

TEST_F(GLProgramTest, LinkFailureLogsAndLeavesAProgramWithoutGLObject) {
    // The fragment stage reads a varying that the vertex stage never writes.
    const char* fragment = "varying vec4 v_missing;\nvoid main() { gl_FragColor = v_missing; }\n";
    LogCapture logs;
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, fragment);
    // Unlike a failed compile, a failed link returns an object, so callers have to check the GL
    // name as well as the pointer.
    ASSERT_NE(program, nullptr);
    EXPECT_EQ(program->getProgram(), 0u);
    EXPECT_TRUE(logs.contains("GLProgram::link: the program failed to link: "))
        << ::testing::PrintToString(logs.lines());
    EXPECT_TRUE(logs.contains("v_missing")) << ::testing::PrintToString(logs.lines());
    // No row may keep a location, and no flag may be raised, since there is no linked program that
    // they could describe.
    for (int row = 0; row < GLProgram::UNIFORM_MAX; ++row) {
        EXPECT_EQ(program->getBuiltInUniformLocation(row), -1);
    }
    const GLProgram::UniformFlags flags = program->getUniformFlags();
    EXPECT_FALSE(flags.usesTime || flags.usesNormal || flags.usesMVP || flags.usesMultiViewMVP ||
                 flags.usesMV || flags.usesP || flags.usesMultiViewP || flags.usesRandom);
    // The shader objects stay for the logs until the program goes.
    EXPECT_NE(program->getDescription().find("VertexShader = "), std::string::npos);
    // GL hands out one recorded error per call, so reading until none is left keeps errors of this
    // test from reaching the next.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLProgramTest, LinkingWithoutAGLProgramIsRefused) {
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    // Sets the GL name to 0 while the object lives on. Linking then has to say no and log it, not
    // pass 0 to GL.
    program->reset();
    LogCapture logs;
    EXPECT_FALSE(program->link());
    EXPECT_TRUE(logs.contains("GLProgram::link: there is no GL program to link"));
}

TEST_F(GLProgramTest, ResetForgetsGLObjectsAndCachedValues) {
    const char* vertex =
        "attribute vec4 a_position;\nuniform float u_scale;\n"
        "void main() { gl_Position = LK_MVPMatrix * a_position * u_scale; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    const GLuint oldName = program->getProgram();
    const GLint scale = program->getUniformLocation("u_scale");
    // Puts 2.0 into the value cache, so that sending the same number after the rebuild shows
    // whether the cache was emptied.
    program->setUniformLocationWith1f(scale, 2.0f);

    program->reset();
    EXPECT_EQ(program->getProgram(), 0u);
    // After a reset the rows read 0, not the -1 that stands for an unused uniform, so a location
    // cannot tell whether the program is usable.
    EXPECT_EQ(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX), 0);
    // The table of user uniforms outlives the reset. It is refreshed only when the uniforms are
    // read again after the next link.
    EXPECT_NE(program->getUniform("u_scale"), nullptr);
    // Not deleted: after a lost context the name would belong to nobody.
    EXPECT_TRUE(glIsProgram(oldName));

    // The same object is rebuilt in the order create uses it: sources first, then linking, then
    // reading the uniforms, which need a linked program.
    ASSERT_TRUE(program->initWithByteArrays(vertex, kWhiteFragment));
    ASSERT_TRUE(program->link());
    program->updateUniforms();
    GLCallJournal journal;
    program->setUniformLocationWith1f(program->getUniformLocation("u_scale"), 2.0f);
    // The value is 2.0 as before the reset. One upload proves that the old cached value was
    // forgotten; had it been kept, the new GL program would go without it.
    EXPECT_EQ(journal.count("glUniform1f"), 1u);
    // The reset left the old GL program in place, so the test has to delete it.
    glDeleteProgram(oldName);
}

TEST_F(GLProgramTest, DestructionDeletesThroughTheStateCache) {
    GLProgram* program = GLProgram::createWithByteArrays(kPlainVertex, kWhiteFragment);
    ASSERT_NE(program, nullptr);
    // A second reference next to the pool's. The program lives through release and goes when the
    // pool is cleared, inside the part that the journal records.
    program->retain();
    const GLuint name = program->getProgram();
    // Makes the state cache remember this name as the current program, which is the situation the
    // last check needs.
    program->use();
    GLCallJournal journal;
    program->release();
    PoolManager::getInstance()->getCurrentPool()->clear();
    // Comparing the whole list shows that destruction makes this one call and no other, such as
    // deleting shaders again.
    EXPECT_EQ(journal.entries, std::vector<std::string>{"glDeleteProgram(" + std::to_string(name) + ")"});
    // Whatever takes the name next is made current again.
    GLStateCache::useProgram(name);
    // Had the cache still taken the deleted name for the current one, it would have skipped the
    // call and the count would be 0.
    EXPECT_EQ(journal.count("glUseProgram"), 1u);
    // Using a deleted name may leave an error behind, so the error queue is emptied.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLProgramTest, ShadersFromFiles) {
    // The environment variable picks the directory. When it is unset or empty, the system's
    // temporary directory is used.
    const char* base = std::getenv("LARK_TEST_TMP");
    const std::filesystem::path dir =
        (base != nullptr && *base != '\0' ? std::filesystem::path(base)
                                          : std::filesystem::temp_directory_path()) /
        ("shaders-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string vertexFile = (dir / "plain.vsh").string();
    const std::string fragmentFile = (dir / "red.fsh").string();
    // The temporary streams close at the end of their statements, so both files are complete
    // before the program reads them.
    std::ofstream(vertexFile) << kPlainVertex;
    std::ofstream(fragmentFile) << "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

    GLProgram* program = GLProgram::createWithFilenames(vertexFile, fragmentFile);
    ASSERT_NE(program, nullptr);
    EXPECT_NE(program->getProgram(), 0u);

    // A missing file is an empty source: it compiles, but nothing links.
    LogCapture logs;
    GLProgram* missing = GLProgram::createWithFilenames((dir / "none.vsh").string(), fragmentFile);
    ASSERT_NE(missing, nullptr);
    // The object exists but has no GL program, the same result as any other failed link.
    EXPECT_EQ(missing->getProgram(), 0u);
    EXPECT_TRUE(logs.contains("GLProgram::link"));
    std::filesystem::remove_all(dir);
}

// --- Cached uploads -----------------------------------------------------------

class GLUniformUploadTest : public GLProgramTest {
protected:
    // Builds one program with a uniform for each upload form. The base class runs first, as it
    // provides the context; without one there is nothing to build.
    void SetUp() override {
        GLProgramTest::SetUp();
        if (context == nullptr) {
            return;
        }
        // The arrays are read at index 1 and the matrices at their second column, so the linker
        // has to keep both elements of each array active.
        const char* vertex =
            "attribute vec4 a_position;\n"
            "uniform int u_i1; uniform ivec2 u_i2; uniform ivec3 u_i3; uniform ivec4 u_i4;\n"
            "uniform float u_f1; uniform vec2 u_f2; uniform vec3 u_f3; uniform vec4 u_f4;\n"
            "uniform float u_fa[2]; uniform vec2 u_v2a[2]; uniform vec3 u_v3a[2]; uniform vec4 u_v4a[2];\n"
            "uniform mat2 u_m2; uniform mat3 u_m3; uniform mat4 u_m4;\n"
            "void main() {\n"
            "  float s = float(u_i1 + u_i2.x + u_i3.x + u_i4.x) + u_f1 + u_f2.x + u_f3.x + u_f4.x;\n"
            "  s += u_fa[1] + u_v2a[1].x + u_v3a[1].x + u_v4a[1].x + u_m2[1].x + u_m3[1].x + u_m4[1].x;\n"
            "  gl_Position = a_position * s;\n"
            "}\n";
        program = GLProgram::createWithByteArrays(vertex, kWhiteFragment);
        ASSERT_NE(program, nullptr);
        ASSERT_NE(program->getProgram(), 0u);
        // The glUniform calls act on the current program, so all tests of this class rely on it
        // being in use from here on.
        program->use();
    }

    // The check matters because the setters silently ignore negative locations: a misspelt name
    // would look just like a value that was found in the cache.
    GLint at(const char* name) const {
        const GLint location = program->getUniformLocation(name);
        EXPECT_NE(location, -1) << name;
        return location;
    }

    GLProgram* program = nullptr;
};

TEST_F(GLUniformUploadTest, EveryFormUploadsOnlyChangedBytes) {
    const GLfloat a[32] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15, 16,
                           17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    // Each element is the one from a plus 0.5, so 1 becomes 1.5. Thirty-two floats are more than
    // the largest upload here needs, the 16 of a mat4.
    GLfloat b[32];
    for (int i = 0; i < 32; ++i) {
        b[i] = a[i] + 0.5f;
    }
    struct Case {
        // The GL function that this form must end in, as the journal names it.
        const char* function;
        // Sets the uniform to the first or the second value.
        std::function<void(bool)> set;
    };
    GLProgram* p = program;
    const Case cases[] = {
        {"glUniform1i", [&](bool v) { p->setUniformLocationWith1i(at("u_i1"), v ? 1 : 2); }},
        {"glUniform2i", [&](bool v) { p->setUniformLocationWith2i(at("u_i2"), 1, v ? 1 : 2); }},
        {"glUniform3i", [&](bool v) { p->setUniformLocationWith3i(at("u_i3"), 1, 1, v ? 1 : 2); }},
        {"glUniform4i", [&](bool v) { p->setUniformLocationWith4i(at("u_i4"), 1, 1, 1, v ? 1 : 2); }},
        {"glUniform1f", [&](bool v) { p->setUniformLocationWith1f(at("u_f1"), v ? 1.0f : 2.0f); }},
        {"glUniform2f", [&](bool v) { p->setUniformLocationWith2f(at("u_f2"), 1.0f, v ? 1.0f : 2.0f); }},
        {"glUniform3f",
         [&](bool v) { p->setUniformLocationWith3f(at("u_f3"), 1.0f, 1.0f, v ? 1.0f : 2.0f); }},
        {"glUniform4f",
         [&](bool v) { p->setUniformLocationWith4f(at("u_f4"), 1.0f, 1.0f, 1.0f, v ? 1.0f : 2.0f); }},
        // The arrays differ only in their last float.
        {"glUniform1fv", [&](bool v) { p->setUniformLocationWith1fv(at("u_fa"), v ? a : b, 2); }},
        {"glUniform2fv", [&](bool v) { p->setUniformLocationWith2fv(at("u_v2a"), v ? a : b, 2); }},
        {"glUniform3fv", [&](bool v) { p->setUniformLocationWith3fv(at("u_v3a"), v ? a : b, 2); }},
        {"glUniform4fv", [&](bool v) { p->setUniformLocationWith4fv(at("u_v4a"), v ? a : b, 2); }},
        {"glUniformMatrix2fv", [&](bool v) { p->setUniformLocationWithMatrix2fv(at("u_m2"), v ? a : b, 1); }},
        {"glUniformMatrix3fv", [&](bool v) { p->setUniformLocationWithMatrix3fv(at("u_m3"), v ? a : b, 1); }},
        {"glUniformMatrix4fv", [&](bool v) { p->setUniformLocationWithMatrix4fv(at("u_m4"), v ? a : b, 1); }},
    };
    // All forms go through the same four steps, so a new setter needs just one more row and a
    // uniform in the shader above.
    for (const Case& c : cases) {
        GLCallJournal journal;
        // The first call uploads and the repeat does not, so the count is 1. The other value makes
        // it 2, and going back to the first makes it 3, because the cache holds only the last
        // value and not those before it.
        c.set(true);
        c.set(true);
        EXPECT_EQ(journal.count(c.function), 1u) << c.function;
        c.set(false);
        EXPECT_EQ(journal.count(c.function), 2u) << c.function;
        c.set(true);
        EXPECT_EQ(journal.count(c.function), 3u) << c.function;
        // No other GL calls were made in between, such as making the program current again.
        EXPECT_EQ(journal.entries.size(), 3u) << c.function;
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // The values reached GL.
    std::vector<float> matrix = uniformFloats(program->getProgram(), at("u_m4"), 16);
    // The last step of the matrix case set the first value, so GL must hold the first 16 floats of
    // a. This catches a cache that counts correctly but sends the wrong data.
    EXPECT_EQ(matrix, std::vector<float>(a, a + 16));
}

TEST_F(GLUniformUploadTest, TheCountComparesOnlyTheBytesItCovers) {
    // Only the changed element of the array decides.
    GLfloat values[2] = {1.0f, 2.0f};
    GLCallJournal journal;
    // The cache now holds 1 and 2 for this location.
    program->setUniformLocationWith1fv(at("u_fa"), values, 2);
    values[1] = 3.0f;
    // A count of 1 compares only the first four bytes. That float is still 1, so nothing is sent
    // although the second one is now 3.
    program->setUniformLocationWith1fv(at("u_fa"), values, 1);
    EXPECT_EQ(journal.count("glUniform1fv"), 1u);
    // With both elements compared, 3 differs from the cached 2 and the array is sent.
    program->setUniformLocationWith1fv(at("u_fa"), values, 2);
    EXPECT_EQ(journal.count("glUniform1fv"), 2u);
}

TEST_F(GLUniformUploadTest, AnEntryGrownByAMatrixIsComparedOverTheSmallerWrite) {
    // One location is written both as a matrix and as a vec4, which gives a single cache entry
    // writes of two sizes, 64 and 16 bytes.
    const GLint location = at("u_m4");
    const GLfloat matrix[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    GLCallJournal journal;
    program->setUniformLocationWithMatrix4fv(location, matrix, 1);
    // The first 16 bytes match what the matrix left there.
    program->setUniformLocationWith4f(location, 1, 2, 3, 4);
    EXPECT_EQ(journal.count("glUniform4f"), 0u);
    // The fourth float changes from 4 to 5, so the call is made, and only the first 16 bytes of
    // the entry are replaced.
    program->setUniformLocationWith4f(location, 1, 2, 3, 5);
    EXPECT_EQ(journal.count("glUniform4f"), 1u);
    // The rest of the block still holds the matrix.
    GLfloat changedHead[16] = {1, 2, 3, 5, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    // This matrix equals the mixed entry, 1 2 3 5 from the vec4 and 5 to 16 from the first matrix,
    // so nothing is sent and the count stays at 1.
    program->setUniformLocationWithMatrix4fv(location, changedHead, 1);
    EXPECT_EQ(journal.count("glUniformMatrix4fv"), 1u);
    // GL rejects a vec4 upload to a mat4 uniform with an error. The journal still counts the call,
    // and the error is removed here.
    while (glGetError() != GL_NO_ERROR) {
    }
}

TEST_F(GLUniformUploadTest, NegativeLocationsAndMissingArraysSendNothing) {
    GLCallJournal journal;
    LogCapture logs;
    // Any negative location is skipped, not just the -1 that GL gives for an unknown name.
    program->setUniformLocationWith4f(-1, 1, 2, 3, 4);
    program->setUniformLocationWith1i(-7, 1);
    program->setUniformLocationWithMatrix4fv(-1, nullptr, 1);
    // Here the location is valid and only the array is missing, so the call has to be stopped by
    // the check for null, which logs it.
    program->setUniformLocationWith4fv(at("u_v4a"), nullptr, 2);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_TRUE(logs.contains("GLProgram::setUniformLocationWith4fv: no values given"));
}

// --- Built-in uniforms --------------------------------------------------------

class GLBuiltInUniformTest : public GLProgramTest {
protected:
    // Adds the expression to the position so that the built-ins named in it stay active, and makes
    // the program current, since setUniformsForBuiltins uploads to the current program.
    GLProgram* programUsing(const std::string& uses) {
        const std::string vertex =
            "attribute vec4 a_position;\nvoid main() {\n  gl_Position = a_position;\n  gl_Position.x += " +
            uses + ";\n}\n";
        GLProgram* program = GLProgram::createWithByteArrays(vertex.c_str(), kWhiteFragment);
        EXPECT_NE(program, nullptr);
        EXPECT_NE(program->getProgram(), 0u);
        program->use();
        return program;
    }

    // The row must be one that the program uses, as the others have no location. The count is 4
    // for a vec4, 9 for a mat3 and 16 for a mat4.
    std::vector<float> read(GLProgram* program, int row, size_t count) {
        return uniformFloats(program->getProgram(), program->getBuiltInUniformLocation(row), count);
    }
};

TEST_F(GLBuiltInUniformTest, TimeRowsAtFrame120) {
    Director* director = Director::getInstance();
    // The director counts frames across all tests of the process and cannot go back, so this test
    // works only while 120 has not been passed.
    ASSERT_LE(director->getTotalFrames(), 120u);
    while (director->getTotalFrames() < 120u) {
        director->mainLoop();
    }
    ASSERT_EQ(director->getTotalFrames(), 120u);
    // Kept so that it can be put back as soon as the uniforms are set, since later tests share the
    // director.
    const float interval = director->getAnimationInterval();
    // Time is the frame count times the interval: 120 frames of 1/60 second make 2 seconds.
    director->setAnimationInterval(1.0f / 60.0f);

    GLProgram* program = programUsing("LK_Time.x + LK_SinTime.x + LK_CosTime.x");
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    director->setAnimationInterval(interval);

    const std::vector<float> time = read(program, GLProgram::UNIFORM_TIME, 4);
    // For a time t of 2 the row holds t/10, t, 2t and 4t.
    const std::vector<float> expectedTime = {0.2f, 2.0f, 4.0f, 8.0f};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(time[i], expectedTime[i], 1e-5f) << i;
    }
    const std::vector<float> sinTime = read(program, GLProgram::UNIFORM_SIN_TIME, 4);
    const std::vector<float> cosTime = read(program, GLProgram::UNIFORM_COS_TIME, 4);
    const float t = 2.0f;
    // The first three elements are plain fractions of the time, 0.25, 0.5 and 1, the same in both
    // rows. Only the fourth is a sine or cosine.
    const float expectedHead[] = {t / 8, t / 4, t / 2};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(sinTime[i], expectedHead[i], 1e-5f);
        EXPECT_NEAR(cosTime[i], expectedHead[i], 1e-5f);
    }
    // Only this last element tells the two rows apart, so it would reveal a mix-up between them.
    EXPECT_NEAR(sinTime[3], std::sin(t), 1e-5f);
    EXPECT_NEAR(cosTime[3], std::cos(t), 1e-5f);
}

TEST_F(GLBuiltInUniformTest, TimeAndMatricesComeFromTheInstalledFrameDriver) {
    Renderer renderer;
    // Declared after the renderer it points to, so it is destroyed first.
    test::FakeFrameDriver driver(&renderer);
    // Given directly as seconds, so no frames have to be run. The expected row is the same as at
    // frame 120.
    driver.animationTime = 2.0f;
    Mat4 projection;
    // The two matrices move by different amounts, so a swap of the stacks, or an identity in place
    // of either, would be noticed.
    Mat4::createTranslation(0.5f, 0.25f, 0.0f, &projection);
    renderer.getMatrixStacks().projection(0)->load(projection);
    Mat4 modelView;
    Mat4::createTranslation(0.0f, 3.0f, 0.0f, &modelView);
    renderer.getMatrixStacks().modelView().load(modelView);

    GLProgram* program = programUsing("LK_Time.x + LK_PMatrix[0].x + LK_MVMatrix[0].x");
    // Without an argument the model view also comes from the renderer's stacks.
    program->setUniformsForBuiltins();

    const std::vector<float> time = read(program, GLProgram::UNIFORM_TIME, 4);
    const std::vector<float> expectedTime = {0.2f, 2.0f, 4.0f, 8.0f};
    const std::vector<float> p = read(program, GLProgram::UNIFORM_P_MATRIX, 16);
    const std::vector<float> mv = read(program, GLProgram::UNIFORM_MV_MATRIX, 16);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_NEAR(time[i], expectedTime[i], 1e-5f) << i;
    }
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_FLOAT_EQ(p[i], projection.m[i]) << i;
        EXPECT_FLOAT_EQ(mv[i], modelView.m[i]) << i;
    }
}

TEST_F(GLBuiltInUniformTest, WithoutAFrameDriverTheMatricesAreIdentitiesAndTimeIsZero) {
    // Takes the frame driver away for as long as this object is in scope.
    test::NoFrameDriver none;
    // The multi-view row is included so that its path also runs without any matrix stack, although
    // its values are not read back.
    GLProgram* program = programUsing("LK_Time.x + LK_PMatrix[0].x + LK_MultiViewPMatrix[1][0].x");
    program->setUniformsForBuiltins();
    // All four elements are multiples or fractions of the time, so a time of zero makes the whole
    // row zero.
    for (const float value : read(program, GLProgram::UNIFORM_TIME, 4)) {
        EXPECT_EQ(value, 0.0f);
    }
    const std::vector<float> p = read(program, GLProgram::UNIFORM_P_MATRIX, 16);
    for (size_t i = 0; i < 16; ++i) {
        EXPECT_EQ(p[i], Mat4::IDENTITY.m[i]) << i;
    }
}

TEST_F(GLBuiltInUniformTest, MatricesFromTheDirectorAndTheModelView) {
    Director* director = Director::getInstance();
    Mat4 projection;
    Mat4::createPerspective(60.0f, 1.5f, 0.5f, 100.0f, &projection);
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, projection);
    Mat4 modelView;
    Mat4::createTranslation(3.0f, -2.0f, -10.0f, &modelView);
    Mat4 scale;
    // Elements 0 and 5 lie on the diagonal, so this scales x by 2 and y by 4. The rest keeps the
    // identity that a new matrix starts with.
    scale.m[0] = 2.0f;
    scale.m[5] = 4.0f;
    // The scale stands on the right and is applied first, so the translation itself is not scaled.
    modelView = modelView * scale;

    // One program uses all six matrix rows, so a single call has to fill them together.
    GLProgram* program = programUsing(
        "LK_PMatrix[0].x + LK_MVMatrix[0].x + LK_MVPMatrix[0].x + "
        "LK_NormalMatrix[0].x + LK_MultiViewPMatrix[3][0].x + "
        "LK_MultiViewMVPMatrix[3][0].x");
    program->setUniformsForBuiltins(modelView);

    // Compares with a small tolerance because the products are computed in floating point and may
    // differ in the last digits.
    auto expectMatrix = [](const std::vector<float>& got, const Mat4& expected, const char* what) {
        for (size_t i = 0; i < 16; ++i) {
            EXPECT_NEAR(got[i], expected.m[i], 1e-5f) << what << " element " << i;
        }
    };
    expectMatrix(read(program, GLProgram::UNIFORM_P_MATRIX, 16), projection, "P");
    expectMatrix(read(program, GLProgram::UNIFORM_MV_MATRIX, 16), modelView, "MV");
    // The projection stands on the left: a vertex goes through the model view first.
    expectMatrix(read(program, GLProgram::UNIFORM_MVP_MATRIX, 16), projection * modelView, "MVP");

    // Inverse transpose of the rotation and scale: diag(1/2, 1/4, 1).
    const std::vector<float> normal = read(program, GLProgram::UNIFORM_NORMAL_MATRIX, 9);
    // Only the upper 3x3 part counts, so the translation has no influence. The scales of 2 and 4
    // are inverted to 0.5 and 0.25.
    const float expectedNormal[9] = {0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 1};
    for (size_t i = 0; i < 9; ++i) {
        EXPECT_NEAR(normal[i], expectedNormal[i], 1e-6f) << "normal element " << i;
    }

    // One projection stack: its matrix, then three identities.
    const GLuint name = program->getProgram();
    // The elements of an array uniform are read at consecutive locations, so view 2 is found at
    // the base location plus 2.
    const GLint multiP = program->getBuiltInUniformLocation(GLProgram::UNIFORM_MULTIVIEW_P_MATRIX);
    const GLint multiMVP = program->getBuiltInUniformLocation(GLProgram::UNIFORM_MULTIVIEW_MVP_MATRIX);
    // The expected values hold only for a single projection stack. With more of them, further
    // views would carry real matrices.
    ASSERT_EQ(director->getProjectionMatrixStackSize(), 1u);
    for (GLint view = 0; view < 4; ++view) {
        expectMatrix(uniformFloats(name, multiP + view, 16), view == 0 ? projection : Mat4::IDENTITY,
                     "multi P");
        expectMatrix(uniformFloats(name, multiMVP + view, 16),
                     view == 0 ? projection * modelView : Mat4::IDENTITY, "multi MVP");
    }
}

TEST_F(GLBuiltInUniformTest, UnchangedBuiltInsAreNotSentAgain) {
    GLProgram* program =
        programUsing("LK_MVPMatrix[0].x + LK_NormalMatrix[0].x + LK_MultiViewPMatrix[1][0].x");
    GLCallJournal journal;
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // One call for the MVP matrix and one for the whole multi-view array, while the normal matrix
    // goes through the 3x3 function.
    EXPECT_EQ(journal.count("glUniformMatrix4fv"), 2u);
    EXPECT_EQ(journal.count("glUniformMatrix3fv"), 1u);
    journal.clear();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The matrices are equal to the cached ones, so the second call reaches GL with nothing at
    // all.
    EXPECT_TRUE(journal.entries.empty());

    Mat4 moved;
    Mat4::createTranslation(1.0f, 0.0f, 0.0f, &moved);
    // The journal is still empty at this point, so the comparison below covers this call alone.
    program->setUniformsForBuiltins(moved);
    // MVP changes; the normal matrix ignores translation; P did not move.
    EXPECT_EQ(
        journal.entries,
        std::vector<std::string>{
            "glUniformMatrix4fv(" +
            std::to_string(program->getBuiltInUniformLocation(GLProgram::UNIFORM_MVP_MATRIX)) + ", 1)"});
}

TEST_F(GLBuiltInUniformTest, WithoutArgumentsTheDirectorsModelViewIsUsed) {
    Director* director = Director::getInstance();
    Mat4 modelView;
    Mat4::createTranslation(0.0f, 7.0f, 0.0f, &modelView);
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, modelView);
    GLProgram* program = programUsing("LK_MVMatrix[0].x");
    program->setUniformsForBuiltins();
    // Matrices are stored column by column, which puts the y translation at index 13.
    EXPECT_FLOAT_EQ(read(program, GLProgram::UNIFORM_MV_MATRIX, 16)[13], 7.0f);
}

TEST_F(GLBuiltInUniformTest, RandomRowTakesFourScaledDraws) {
    // Made before the generator is seeded, so building the program cannot use up any of the draws.
    GLProgram* program = programUsing("LK_Random01.x");
    std::srand(1234);
    // The divisor is 2 to the power of 31, so a draw of 1073741824 becomes 0.5.
    const float scale = 1.0f / 2147483648.0f;
    std::vector<float> expected;
    for (int i = 0; i < 4; ++i) {
        expected.push_back(static_cast<float>(std::rand()) * scale);
    }
    // The same seed replays the same sequence. The expected values match only if the upload makes
    // the next four draws and stores them in order.
    std::srand(1234);
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    const std::vector<float> random = read(program, GLProgram::UNIFORM_RANDOM01, 4);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_FLOAT_EQ(random[i], expected[i]) << i;
        EXPECT_GE(random[i], 0.0f);
        EXPECT_LT(random[i], 1.0f);
    }
}

// --- Drawing ------------------------------------------------------------------

TEST_F(GLProgramTest, APositionColourProgramDrawsARedTriangle) {
    const char* vertex =
        "attribute vec4 a_position;\n"
        "attribute vec4 a_color;\n"
        "varying lowp vec4 v_fragmentColor;\n"
        "void main() {\n"
        "  gl_Position = LK_MVPMatrix * a_position;\n"
        "  v_fragmentColor = a_color;\n"
        "}\n";
    const char* fragment =
        "varying lowp vec4 v_fragmentColor;\nvoid main() { gl_FragColor = v_fragmentColor; }\n";
    GLProgram* program = GLProgram::createWithByteArrays(vertex, fragment);
    ASSERT_NE(program, nullptr);

    // An opaque black background, different from red in every colour channel, so pixels that were
    // not drawn are easy to tell.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    // Source times one plus destination times zero writes the shader's colour unchanged.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);

    // Pixel coordinates through an orthographic projection, as the director
    // sets up a 2D scene.
    Director* director = Director::getInstance();
    Mat4 ortho;
    // Maps 0 to 64 onto clip space, so one unit is one pixel of the 64 by 64 area that is read
    // back.
    Mat4::createOrthographicOffCenter(0.0f, 64.0f, 0.0f, 64.0f, -1.0f, 1.0f, &ortho);
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, ortho);

    // A right triangle with its corner at the origin, whose long side runs along x + y = 64.
    const GLfloat positions[] = {0, 0, 64, 0, 0, 64};
    // Four bytes per vertex, the same red for all three, so interpolation cannot change the
    // colour. GL_TRUE in the pointer call below turns 255 into 1.0.
    const GLubyte colors[] = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    program->use();
    program->setUniformsForBuiltins(Mat4::IDENTITY);
    // The argument is a bit mask: 3 sets bits 0 and 1, the locations of position and colour.
    GLStateCache::enableVertexAttribs(3);
    // The pointers that follow are addresses in memory. With a buffer bound, GL would read them as
    // offsets into it.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, positions);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_COLOR, 4, GL_UNSIGNED_BYTE, GL_TRUE, 0, colors);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    // Turned off again because the arrays are local and the pointers die with this test.
    GLStateCache::enableVertexAttribs(0);

    const test::PixelRect frame = test::PixelRect::read(0, 0, 64, 64);
    const Color4B red(255, 0, 0, 255);
    const Color4B clear(0, 0, 0, 255);
    // Away from the diagonal every pixel is one or the other.
    EXPECT_TRUE(test::everyPixel(frame, [&](int x, int y) -> std::optional<Color4B> {
        // Pixel centres lie half a unit in, so a pixel is inside when x + y + 1 is below 64. Sums
        // from 62 to 64 are left open, as rounding along the edge may go either way.
        if (x + y < 62) return red;
        if (x + y > 64) return clear;
        return std::nullopt;
    }));
    // The pixels left open above must still be exactly red or exactly background, so both counts
    // together give all 4096.
    EXPECT_EQ(test::countPixels(frame, red) + test::countPixels(frame, clear), 64 * 64);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
}  // namespace lark
