/*
 * Checks how a program state keeps uniform and attribute values and turns them into GL calls when
 * it is applied. A typical test builds a small program, puts values on a state, starts a journal
 * of GL calls and then applies the state, so the journal holds just what applying sent. Other
 * tests compare pointers and reference counts to tell the cache's shared states from private ones,
 * and to see who owns callbacks and clones. Texture units are handed out on first use and kept by
 * sampler name, so the order of the setter calls matters.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/GLProgramStateCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLCallJournal;
using test::GLTest;
using test::isColor;
using test::LogCapture;
using test::packedColor;

// Passes the position through without a matrix, so tests give corners directly in clip space. Its
// two attributes sit at locations 0 and 2, which the mask checks further down depend on.
const char* const kPassVert = R"(
attribute vec4 a_position;
attribute vec2 a_texCoord;
varying vec2 v_coord;
void main() {
    v_coord = a_texCoord;
    gl_Position = a_position;
}
)";

// Each input feeds one output channel: u_texA gives red, u_texB green and u_blue blue. A sampler
// reading the wrong unit therefore shows up as a wrong channel in the drawn pixel.
const char* const kTwoSamplersFrag = R"(
uniform sampler2D u_texA;
uniform sampler2D u_texB;
uniform float u_blue;
varying vec2 v_coord;
void main() {
    gl_FragColor = vec4(texture2D(u_texA, v_coord).r, texture2D(u_texB, v_coord).g, u_blue, 1.0);
}
)";

// Shares u_texA with the shader above and brings in u_texC, so switching between the two programs
// shows what happens to a known sampler name and to a new one.
const char* const kOtherSamplerFrag = R"(
uniform sampler2D u_texA;
uniform sampler2D u_texC;
varying vec2 v_coord;
void main() {
    gl_FragColor = texture2D(u_texA, v_coord) + texture2D(u_texC, v_coord);
}
)";

// Has one uniform for each kind of value a state can hold, plus a bool. All of them are read in
// main, because a GLSL linker may drop an unused uniform and it would then have no location to
// look up.
const char* const kTypesFrag = R"(
uniform int u_int;
uniform float u_float;
uniform vec2 u_v2;
uniform vec3 u_v3;
uniform vec4 u_v4;
uniform mat4 u_m4;
uniform float u_floats[3];
uniform vec2 u_v2s[2];
uniform vec3 u_v3s[2];
uniform samplerCube u_cube;
uniform bool u_bool;
varying vec2 v_coord;
void main() {
    vec4 c = u_v4 + vec4(u_v3, u_float) + vec4(u_v2, float(u_int), 0.0) + u_m4 * vec4(1.0);
    c += vec4(u_floats[0] + u_floats[1] + u_floats[2]) + vec4(u_v2s[0] + u_v2s[1], u_v3s[0].x + u_v3s[1].y, 0.0);
    c += textureCube(u_cube, vec3(v_coord, 1.0));
    if (u_bool) { c = vec4(0.0); }
    gl_FragColor = c;
}
)";

// Builds a fragment shader with the given number of samplers, named u_s0 upwards. Each one is also
// sampled, which keeps it active after linking; a count of 2 declares u_s0 and u_s1 and adds both
// to the colour.
std::string manySamplersFrag(int count) {
    std::string text;
    for (int i = 0; i < count; ++i) {
        text += "uniform sampler2D u_s" + std::to_string(i) + ";\n";
    }
    text += "varying vec2 v_coord;\nvoid main() {\n    vec4 c = vec4(0.0);\n";
    for (int i = 0; i < count; ++i) {
        text += "    c += texture2D(u_s" + std::to_string(i) + ", v_coord);\n";
    }
    text += "    gl_FragColor = c;\n}\n";
    return text;
}

// Compares the whole recorded text, so location and arguments must both match. Where the call
// stands in the journal and how often it appears make no difference.
bool hasEntry(const GLCallJournal& journal, const std::string& entry) {
    return std::find(journal.entries.begin(), journal.entries.end(), entry) != journal.entries.end();
}

class GLProgramStateTest : public GLTest {
protected:
    // The shared states are dropped before the base class teardown runs, so no state from one test
    // is found by the next. Without a context the cache is left alone.
    void TearDown() override {
        if (context != nullptr) {
            GLProgramStateCache::destroyInstance();
        }
        GLTest::TearDown();
    }

    // Checks both the object and its GL name, because a failed link still returns an object, but
    // one whose GL name is 0. EXPECT is used since gtest's ASSERT macros need a function that
    // returns void.
    GLProgram* program(const char* fragment) {
        GLProgram* result = GLProgram::createWithByteArrays(kPassVert, fragment);
        EXPECT_NE(result, nullptr);
        EXPECT_NE(result->getProgram(), 0u);
        return result;
    }

    // The name must be an active user uniform of p: getUniform gives null for other names, and the
    // result is read straight away.
    GLint location(GLProgram* p, const char* name) { return p->getUniform(name)->location; }
};

TEST_F(GLProgramStateTest, SharedAndPrivateStates) {
    GLProgram* p = program(kTwoSamplersFrag);
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(p);
    ASSERT_NE(shared, nullptr);
    // Asking twice for the same program must give the same object, while create below makes a new
    // state on each call.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(p), shared);
    EXPECT_EQ(shared->getReferenceCount(), 1u);  // the cache's only

    GLProgramState* first = GLProgramState::create(p);
    GLProgramState* second = GLProgramState::create(p);
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first, second);
    EXPECT_NE(first, shared);
    EXPECT_EQ(first->getGLProgram(), p);
    // The three uniforms are u_texA, u_texB and u_blue, the two attributes a_position and
    // a_texCoord. The flags are still 0 because they mark attributes that were given a value, not
    // those the program declares.
    EXPECT_EQ(first->getUniformCount(), 3);
    EXPECT_EQ(first->getVertexAttribCount(), 2);
    EXPECT_EQ(first->getVertexAttribsFlags(), 0u);

    GLProgram* builtIn = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor");
    // Looking up by name and looking up by program have to end at the same shared state, which
    // comparing the pointers proves.
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("ShaderPositionTextureColor"),
              GLProgramState::getOrCreateWithGLProgram(builtIn));

    // An unknown name and a null program both come back as null instead of a state. The captured
    // log text is not checked here.
    LogCapture logs;
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName("NoSuchProgram"), nullptr);
    EXPECT_EQ(GLProgramState::create(nullptr), nullptr);
    EXPECT_EQ(GLProgramState::getOrCreateWithGLProgram(nullptr), nullptr);
}

TEST_F(GLProgramStateTest, CacheHoldsOneReferenceUntilDestroyed) {
    GLProgram* p = program(kTwoSamplersFrag);
    GLProgramState* shared = GLProgramState::getOrCreateWithGLProgram(p);
    // The test's own reference keeps the state alive past the end of the cache, so its count can
    // still be read: 2 with the cache, 1 without it.
    shared->retain();
    EXPECT_EQ(shared->getReferenceCount(), 2u);
    GLProgramStateCache::destroyInstance();
    EXPECT_EQ(shared->getReferenceCount(), 1u);
    // A new cache builds a new state for the same program. Because the old one is still held, its
    // address cannot be reused, and the pointers must differ.
    EXPECT_NE(GLProgramState::getOrCreateWithGLProgram(p), shared);
    shared->release();
}

TEST_F(GLProgramStateTest, AlphaTextureSwitchesTheProgram) {
    Texture2D colour;
    // Made with new because it is reference counted: the test gives up its own reference after
    // attaching the texture, and from then on colour has to keep it alive for the cases below.
    Texture2D* alpha = new Texture2D();
    const unsigned char pixel[4] = {1, 2, 3, 4};
    ASSERT_TRUE(colour.initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size::ZERO));
    ASSERT_TRUE(alpha->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size::ZERO));
    Texture2D plain;
    ASSERT_TRUE(plain.initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size::ZERO));
    colour.setAlphaTexture(alpha);
    alpha->release();

    struct Case {
        const char* key;
        const char* withAlpha;
    };
    // The first three keys have a counterpart that takes a separate alpha texture. The last one
    // has none and is expected to map to itself.
    const Case cases[] = {
        {"ShaderPositionTextureColor", "#ShaderETC1ASPositionTextureColor"},
        {"ShaderPositionTextureColor_noMVP", "#ShaderETC1ASPositionTextureColor_noMVP"},
        {"ShaderUIGrayScale", "#ShaderETC1ASPositionTextureGray_noMVP"},
        {"ShaderPositionColor", "ShaderPositionColor"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Name lookups return shared states, so equal pointers mean that the same program was
        // chosen.
        EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(c.key, &colour),
                  GLProgramState::getOrCreateWithGLProgramName(c.withAlpha));
        // A texture without an alpha texture leaves the key as it is, and so does a null texture
        // in the next check.
        EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(c.key, &plain),
                  GLProgramState::getOrCreateWithGLProgramName(c.key));
        EXPECT_EQ(GLProgramState::getOrCreateWithGLProgramName(c.key, nullptr),
                  GLProgramState::getOrCreateWithGLProgramName(c.key));
    }
}

TEST_F(GLProgramStateTest, SamplerUnitsInFirstUseOrder) {
    GLProgramState* state = GLProgramState::create(program(kTwoSamplersFrag));
    // B is set before A although the shader declares A first. The first unit handed out is 4, so B
    // gets 4 and A gets 5.
    state->setUniformTexture("u_texB", GLuint(11));
    state->setUniformTexture("u_texA", GLuint(12));
    EXPECT_EQ(state->getBoundTextureUnit("u_texB"), 4);
    EXPECT_EQ(state->getBoundTextureUnit("u_texA"), 5);
    // Setting a known sampler again replaces the texture, 11 by 13, but takes no new unit.
    state->setUniformTexture("u_texB", GLuint(13));
    EXPECT_EQ(state->getBoundTextureUnit("u_texB"), 4);
    EXPECT_EQ(state->getUniformValue("u_texB")->getTextureUnit(), 4);
    EXPECT_EQ(state->getUniformValue("u_texB")->getTextureName(), 13u);
    // A name the program does not have is ignored: no unit is used up for it, and the query
    // answers -1.
    state->setUniformTexture("u_missing", GLuint(14));
    EXPECT_EQ(state->getBoundTextureUnit("u_missing"), -1);

    // Another program: old names keep their units, new ones start at 1.
    GLProgram* other = program(kOtherSamplerFrag);
    state->setGLProgram(other);
    EXPECT_EQ(state->getGLProgram(), other);
    state->setUniformTexture("u_texC", GLuint(15));
    // Counting restarts at 1 for names first seen after the switch. u_texA is not affected and
    // still has 5, the unit it was given under the first program.
    EXPECT_EQ(state->getBoundTextureUnit("u_texC"), 1);
    state->setUniformTexture("u_texA", GLuint(16));
    EXPECT_EQ(state->getUniformValue("u_texA")->getTextureUnit(), 5);
    // By location, the unit follows the uniform's name.
    state->setUniformTexture(location(other, "u_texC"), GLuint(17));
    EXPECT_EQ(state->getUniformValue("u_texC")->getTextureUnit(), 1);
}

TEST_F(GLProgramStateTest, TextureUnitsNeverPass15) {
    // The string built here is a temporary that lives until the end of this statement, long enough
    // for the shader source to be read from its c_str pointer.
    GLProgramState* state = GLProgramState::create(program(manySamplersFrag(17).c_str()));
    LogCapture logs;
    for (int i = 0; i < 17; ++i) {
        state->setUniformTexture("u_s" + std::to_string(i), GLuint(100 + i));
    }
    // Units 4 to 15 serve twelve samplers: u_s0 gets 4 and u_s11 gets 4 + 11 = 15.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(state->getBoundTextureUnit("u_s" + std::to_string(i)), 4 + i);
    }
    // The five samplers left over get no unit, and their texture is not stored either, so the name
    // stays 0.
    for (int i = 12; i < 17; ++i) {
        EXPECT_EQ(state->getBoundTextureUnit("u_s" + std::to_string(i)), -1);
        EXPECT_EQ(state->getUniformValue("u_s" + std::to_string(i))->getTextureName(), 0u);
    }
    EXPECT_TRUE(logs.contains("GLProgramState::setUniformTexture: no texture unit left for sampler 'u_s12'"));

    // After a program change units restart at 1 and still stop at 15.
    state->setGLProgram(program(manySamplersFrag(17).c_str()));
    // Only the samplers that went without a unit before are set now: u_s12 gets 1 and u_s16 gets
    // 5.
    for (int i = 12; i < 17; ++i) {
        state->setUniformTexture("u_s" + std::to_string(i), GLuint(200 + i));
        EXPECT_EQ(state->getBoundTextureUnit("u_s" + std::to_string(i)), 1 + (i - 12));
    }
    GLCallJournal journal;
    state->apply(Mat4::IDENTITY);
    for (const std::string& entry : journal.entries) {
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        if (entry.rfind("glActiveTexture(", 0) == 0) {
            unsigned unit = 0;
            // The journal writes the unit as a hexadecimal enum value. An entry that does not
            // parse ends the test here, before the unit is used.
            ASSERT_EQ(std::sscanf(entry.c_str(), "glActiveTexture(0x%X)", &unit), 1);
            // The subtraction is unsigned, so a value below GL_TEXTURE0 would wrap to a huge
            // number and fail as well.
            EXPECT_LE(unit - GL_TEXTURE0, 15u) << entry;
        }
    }
}

TEST_F(GLProgramStateTest, TwoSamplersDrawFromTheirOwnUnits) {
    const unsigned char red[4] = {200, 0, 0, 255};
    const unsigned char green[4] = {0, 100, 0, 255};
    Texture2D textureA;
    Texture2D textureB;
    ASSERT_TRUE(textureA.initWithData(red, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size::ZERO));
    ASSERT_TRUE(textureB.initWithData(green, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size::ZERO));

    GLProgramState* state = GLProgramState::create(program(kTwoSamplersFrag));
    // A triangle strip over the whole of clip space, so any pixel of the viewport can be sampled
    // afterwards.
    const GLfloat corners[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
    const GLfloat coords[8] = {0, 0, 1, 0, 0, 1, 1, 1};
    // These are plain memory pointers, not buffer offsets. The arrays must live until the draw
    // call, and no array buffer may be bound, hence the glBindBuffer with 0 below. A stride of 0
    // means tightly packed.
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners);
    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 0, coords);
    state->setUniformTexture("u_texA", &textureA);
    state->setUniformTexture("u_texB", &textureB);
    state->setUniformFloat("u_blue", 1.0f);

    // With blending on, the pixel would be mixed with the cleared background and no longer equal
    // the shader's output.
    glDisable(GL_BLEND);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    state->apply(Mat4::IDENTITY);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    glFinish();
    // 200 is C8, 100 is 64, and blue and alpha are full, which gives C864FFFF. If the two units
    // were swapped, red and green would both be 0.
    EXPECT_TRUE(isColor(32, 32, packedColor(0xC864FFFFu)));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, ValuesUploadByType) {
    GLProgram* p = program(kTypesFrag);
    GLProgramState* state = GLProgramState::create(p);
    const float floats[3] = {1, 2, 3};
    const Vec2 v2s[2] = {Vec2(1, 2), Vec2(3, 4)};
    const Vec3 v3s[2] = {Vec3(1, 2, 3), Vec3(4, 5, 6)};
    state->setUniformInt("u_int", 7);
    state->setUniformFloat(location(p, "u_float"), 0.5f);
    state->setUniformVec2("u_v2", Vec2(1, 2));
    state->setUniformVec3("u_v3", Vec3(1, 2, 3));
    state->setUniformVec4("u_v4", Vec4(1, 2, 3, 4));
    state->setUniformMat4("u_m4", Mat4::IDENTITY);
    state->setUniformFloatv("u_floats", 3, floats);
    state->setUniformVec2v("u_v2s", 2, v2s);
    state->setUniformVec3v(location(p, "u_v3s"), 2, v3s);
    // The first sampler set on this state, so it takes unit 4; that is the value its glUniform1i
    // is expected to carry below.
    state->setUniformTexture("u_cube", GLuint(0));
    state->setUniformInt("u_bool", 1);  // booleans upload nothing
    // Neither this name nor the location 9999 belongs to the program, and both calls have to pass
    // without effect on the values set before.
    state->setUniformInt("u_nothing", 1);
    state->setUniformInt(9999, 1);

    // Started after the setters, so that the entries come from apply alone.
    GLCallJournal journal;
    state->apply(Mat4::IDENTITY);
    // Integer uploads are recorded with their value. Float uploads show only the location, and
    // arrays and matrices also the element count, so for those the checks cover the choice of GL
    // function but not the numbers.
    EXPECT_TRUE(hasEntry(journal, "glUniform1i(" + std::to_string(location(p, "u_int")) + ", 7)"));
    EXPECT_TRUE(hasEntry(journal, "glUniform1f(" + std::to_string(location(p, "u_float")) + ")"));
    EXPECT_TRUE(hasEntry(journal, "glUniform2f(" + std::to_string(location(p, "u_v2")) + ")"));
    EXPECT_TRUE(hasEntry(journal, "glUniform3f(" + std::to_string(location(p, "u_v3")) + ")"));
    EXPECT_TRUE(hasEntry(journal, "glUniform4f(" + std::to_string(location(p, "u_v4")) + ")"));
    EXPECT_TRUE(hasEntry(journal, "glUniformMatrix4fv(" + std::to_string(location(p, "u_m4")) + ", 1)"));
    EXPECT_TRUE(hasEntry(journal, "glUniform1fv(" + std::to_string(location(p, "u_floats")) + ", 3)"));
    EXPECT_TRUE(hasEntry(journal, "glUniform2fv(" + std::to_string(location(p, "u_v2s")) + ", 2)"));
    EXPECT_TRUE(hasEntry(journal, "glUniform3fv(" + std::to_string(location(p, "u_v3s")) + ", 2)"));
    EXPECT_TRUE(hasEntry(journal, "glUniform1i(" + std::to_string(location(p, "u_cube")) + ", 4)"));
    EXPECT_FALSE(hasEntry(journal, "glUniform1i(" + std::to_string(location(p, "u_bool")) + ", 1)"));

    // Unchanged values stop at the program's value cache.
    journal.clear();
    state->applyUniforms();
    // Counted over several upload functions, including glUniform1i, through which both the integer
    // and the sampler unit go.
    EXPECT_EQ(journal.count("glUniform1i") + journal.count("glUniform1f") + journal.count("glUniform4f") +
                  journal.count("glUniformMatrix4fv") + journal.count("glUniform1fv"),
              0u);
}

TEST_F(GLProgramStateTest, NeverSetSamplerBindsNothingOnUnitZero) {
    GLProgram* p = program(kTwoSamplersFrag);
    GLProgramState* state = GLProgramState::create(p);
    // Puts unit 0 into a known state, with no texture bound, before the journal starts.
    GLStateCache::bindTexture2DOnUnit(0, 0);
    GLCallJournal journal;
    state->apply(Mat4::IDENTITY);
    // A sampler without a value is still pointed at unit 0, and applying it must not raise a GL
    // error.
    EXPECT_TRUE(hasEntry(journal, "glUniform1i(" + std::to_string(location(p, "u_texA")) + ", 0)"));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, CallbacksAreOwnedAndCloned) {
    GLProgram* p = program(kTwoSamplersFrag);
    GLProgramState* state = GLProgramState::create(p);
    // One reference for the test besides the pool's, so the test decides when the state dies: it
    // takes both the release and the clearing of the pool further down.
    state->retain();
    auto firstToken = std::make_shared<int>(1);
    auto secondToken = std::make_shared<int>(2);
    int calls = 0;
    Uniform* seen = nullptr;
    state->setUniformCallback("u_blue", [firstToken](GLProgram*, Uniform*) {});
    // One count is the local variable and one the copy captured by the stored function. The count
    // is used throughout this test to see how many function objects are alive.
    EXPECT_EQ(firstToken.use_count(), 2);
    state->setUniformCallback("u_blue", [secondToken, &calls, &seen](GLProgram*, Uniform* uniform) {
        ++calls;
        seen = uniform;
    });
    EXPECT_EQ(firstToken.use_count(), 1);  // the replaced function object is gone
    EXPECT_EQ(secondToken.use_count(), 2);

    GLProgramState* copy = state->clone();
    // The clone is in the pool too and would go with the original when the pool is cleared, were
    // it not retained here.
    copy->retain();
    // The three owners are the local variable, the original's function and the clone's own copy of
    // it.
    EXPECT_EQ(secondToken.use_count(), 3);
    EXPECT_EQ(copy->getGLProgram(), p);
    EXPECT_EQ(copy->getNodeBinding(), nullptr);

    state->release();
    PoolManager::getInstance()->getCurrentPool()->clear();  // the original dies first
    EXPECT_EQ(secondToken.use_count(), 2);
    // The callback runs while uniforms are applied, not when the program is made current, so one
    // call of each gives exactly one invocation.
    copy->applyGLProgram(Mat4::IDENTITY);
    copy->applyUniforms();
    EXPECT_EQ(calls, 1);
    // The callback receives the program's own Uniform entry, as the equal pointers show.
    EXPECT_EQ(seen, p->getUniform("u_blue"));
    copy->release();
    EXPECT_EQ(secondToken.use_count(), 1);
}

TEST_F(GLProgramStateTest, CloneKeepsUnitsAndValues) {
    GLProgramState* state = GLProgramState::create(program(kTwoSamplersFrag));
    state->setUniformTexture("u_texA", GLuint(3));
    state->setUniformFloat("u_blue", 0.25f);
    GLProgramState* copy = state->clone();
    EXPECT_EQ(copy->getBoundTextureUnit("u_texA"), 4);
    // The clone goes on counting where the original stopped, at 5. The original knows nothing of
    // u_texB, so the two keep separate tables from the moment of cloning.
    copy->setUniformTexture("u_texB", GLuint(4));
    EXPECT_EQ(copy->getBoundTextureUnit("u_texB"), 5);
    EXPECT_EQ(state->getBoundTextureUnit("u_texB"), -1);
    EXPECT_EQ(copy->getUniformValue("u_texA")->getTextureName(), 3u);
}

TEST_F(GLProgramStateTest, AttributePointersAndMask) {
    GLProgram* p = program(kTwoSamplersFrag);
    GLProgramState* state = GLProgramState::create(p);
    // The contents do not matter, as this test draws nothing and looks only at the recorded calls.
    const GLfloat corners[8] = {};
    state->setVertexAttribPointer("a_nothing", 2, GL_FLOAT, GL_FALSE, 0, corners);
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);

    // Nothing enabled: applying attributes touches nothing.
    GLCallJournal journal;
    state->applyAttributes(true);
    EXPECT_TRUE(journal.entries.empty());

    state->setVertexAttribPointer("a_texCoord", 2, GL_FLOAT, GL_FALSE, 8, corners);
    // The bit is the attribute's location: a_texCoord is at 2, giving 4. The callback set next
    // adds bit 0 for a_position, so an attribute with a callback counts as enabled too.
    EXPECT_EQ(state->getVertexAttribsFlags(), 1u << 2);
    int callbackCalls = 0;
    state->setVertexAttribCallback("a_position", [&callbackCalls](VertexAttrib* attrib) {
        EXPECT_EQ(attrib->name, "a_position");
        ++callbackCalls;
    });
    EXPECT_EQ(state->getVertexAttribsFlags(), (1u << 0) | (1u << 2));

    p->use();
    journal.clear();
    // With false the enabled arrays are left to the caller. The values are still applied: one
    // pointer for a_texCoord and one callback for a_position.
    state->applyAttributes(false);
    EXPECT_EQ(journal.count("glEnableVertexAttribArray"), 0u);
    EXPECT_EQ(journal.count("glDisableVertexAttribArray"), 0u);
    EXPECT_EQ(journal.count("glVertexAttribPointer"), 1u);
    EXPECT_EQ(callbackCalls, 1);

    // Turns all arrays off first, so that enabling 0 and 2 needs real GL calls and is not skipped
    // as already done.
    GLStateCache::enableVertexAttribs(0);
    journal.clear();
    state->applyAttributes(true);
    EXPECT_TRUE(hasEntry(journal, "glEnableVertexAttribArray(0)"));
    EXPECT_TRUE(hasEntry(journal, "glEnableVertexAttribArray(2)"));
    EXPECT_EQ(callbackCalls, 2);

    // A pointer replaces the callback.
    state->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0, corners);
    EXPECT_FALSE(state->getVertexAttribValue("a_position")->usesCallback());

    // Another program clears attributes and mask; the same program is a no-op.
    state->setGLProgram(p);
    EXPECT_EQ(state->getVertexAttribsFlags(), (1u << 0) | (1u << 2));
    state->setGLProgram(program(kOtherSamplerFrag));
    EXPECT_EQ(state->getVertexAttribsFlags(), 0u);
    // Both programs use the same vertex shader, so a_position exists in the new one, but its value
    // starts out disabled.
    EXPECT_FALSE(state->getVertexAttribValue("a_position")->isEnabled());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLProgramStateTest, ShadersFromFilesCompileOnce) {
    // The process id in the directory name keeps test runs that happen at the same time apart.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("lark-pstate-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::string vert = (dir / "pass.vsh").string();
    const std::string frag = (dir / "two.fsh").string();
    // The stream is a temporary and closes at the end of the statement, so the file is complete
    // before it is read.
    std::ofstream(vert) << kPassVert;
    std::ofstream(frag) << kTwoSamplersFrag;

    GLProgramState* first = GLProgramState::getOrCreateWithShaders(vert, frag, "");
    GLProgramState* second = GLProgramState::getOrCreateWithShaders(vert, frag, "");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Each call makes a private state, yet both share one program, which the cache holds under the
    // two paths joined by plus signs.
    EXPECT_NE(first, second);
    EXPECT_EQ(first->getGLProgram(), second->getGLProgram());
    EXPECT_EQ(GLProgramCache::getInstance()->getGLProgram(vert + "+" + frag + "+"), first->getGLProgram());
    std::filesystem::remove_all(dir);
}

// Notes each request and gives a fixed answer. Calls and nodes grow together, so the same index in
// both lists describes the same request.
class RecordingResolver : public GLProgramState::AutoBindingResolver {
public:
    explicit RecordingResolver(bool handles) : _handles(handles) {}
    bool tryResolve(GLProgramState*, Node* node, const std::string& uniformName,
                    const std::string& autoBindingName) override {
        calls.push_back(uniformName + "=" + autoBindingName);
        nodes.push_back(node);
        return _handles;
    }
    std::vector<std::string> calls;
    std::vector<Node*> nodes;

private:
    bool _handles;
};

TEST_F(GLProgramStateTest, AutoBindingsRunThroughResolversInOrder) {
    GLProgramState* state = GLProgramState::create(program(kTwoSamplersFrag));
    // The first resolver passes the request on, the second accepts it and ends the search, and the
    // third must therefore not be asked.
    RecordingResolver declines(false);
    RecordingResolver handles(true);
    RecordingResolver never(true);
    GLProgramState::addAutoBindingResolver(&declines);
    GLProgramState::addAutoBindingResolver(&handles);
    GLProgramState::addAutoBindingResolver(&never);

    state->setParameterAutoBinding("u_blue", "NODE_OPACITY");
    EXPECT_TRUE(declines.calls.empty());  // no node bound yet

    // Only the address counts: the resolvers store the pointer and do not read through it, so no
    // real node is needed.
    int nodeStandIn = 0;
    Node* node = reinterpret_cast<Node*>(&nodeStandIn);
    state->setNodeBinding(node);
    EXPECT_EQ(state->getNodeBinding(), node);
    ASSERT_EQ(declines.calls.size(), 1u);
    EXPECT_EQ(declines.calls[0], "u_blue=NODE_OPACITY");
    EXPECT_EQ(declines.nodes[0], node);
    EXPECT_EQ(handles.calls.size(), 1u);
    EXPECT_TRUE(never.calls.empty());

    // With a node bound, a new binding is resolved at once, which makes this the second call for
    // the resolver that accepts.
    state->setParameterAutoBinding("u_blue", "NODE_COLOR");
    EXPECT_EQ(handles.calls.back(), "u_blue=NODE_COLOR");

    // The resolvers are local objects registered by address in a list shared by all states, so
    // they have to be taken out before the test returns.
    GLProgramState::removeAutoBindingResolver(&declines);
    GLProgramState::removeAutoBindingResolver(&handles);
    GLProgramState::removeAutoBindingResolver(&never);
    // Unbinding also makes the state forget the address of the local integer. The count stays at
    // the two calls made earlier.
    state->setNodeBinding(nullptr);
    EXPECT_EQ(handles.calls.size(), 2u);
}

}  // namespace
}  // namespace lark
