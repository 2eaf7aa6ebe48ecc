/*
 * Drives the render-state cache, and the classes that draw through it, against a live GL context
 * and compares the GL calls that reach the journal with exact lists. State is set up before a
 * GLCallJournal is constructed where those setup calls must stay out of the comparison, and
 * several tests then read the state back from GL to show that record and driver agree. The cache
 * is reached through static functions and outlives a single test, so the fixture invalidates it on
 * the way out. A second fixture adds buffers and a linked program for streams, primitives and
 * attribute bindings. Hexadecimal numbers in expected strings are GL enum values.
 */
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lark/gl/GLExtensions.h"
#include "lark/renderer/GLIndexBuffer.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/GLVertexBuffer.h"
#include "lark/renderer/Primitive.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/VertexAttribBinding.h"
#include "lark/renderer/VertexAttribValue.h"
#include "lark/renderer/VertexStreams.h"
#include "lark/scene/Director.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using test::GLCallJournal;
using test::GLTest;
using test::LogCapture;
using Entries = std::vector<std::string>;

// LK_MVPMatrix has no declaration in this string, so the source compiles only if GLProgram puts
// one in front of it. Handing the string straight to glShaderSource would fail.
const char* const kVertexSource =
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = LK_MVPMatrix * a_position; }\n";
// Reads no varying and no uniform, so it links with a vertex shader that outputs nothing but
// gl_Position.
const char* const kFragmentSource = "void main() { gl_FragColor = vec4(1.0); }\n";

class GLStateCacheTest : public GLTest {
protected:
    // GL may be called only with a current context, so the GL work here depends on context and is
    // done before the base class tears down.
    void TearDown() override {
        if (context != nullptr) {
            if (!textures.empty()) {
                // These names are deleted past the cache, which may still have them recorded as
                // bound. The invalidation that follows drops those records before GL can hand the
                // same names to a later test.
                glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
            }
            GLStateCache::invalidateStateCache();
            GLStateCache::enableVertexAttribs(0);
        }
        GLTest::TearDown();
    }

    // glGenTextures only reserves a name; the first bind decides whether it becomes a 2D texture
    // or a cube map. That is why the cube-map test can use this helper too. The name goes into
    // textures so that TearDown deletes it.
    GLuint newTexture() {
        GLuint texture = 0;
        glGenTextures(1, &texture);
        textures.push_back(texture);
        return texture;
    }

    // ASSERT_NE cannot be used in a function that returns a value, so a failure is only noted here
    // and null is still returned. Callers must check the result before they use it.
    GLProgram* newProgram() {
        GLProgram* program = GLProgram::createWithByteArrays(kVertexSource, kFragmentSource);
        EXPECT_NE(program, nullptr);
        return program;
    }

    // Names that TearDown deletes.
    std::vector<GLuint> textures;
};

// --- Programs ---------------------------------------------------------------

TEST_F(GLStateCacheTest, UseProgramSkipsTheCurrentOne) {
    GLProgram* a = newProgram();
    GLProgram* b = newProgram();
    ASSERT_TRUE(a && b);
    // Creating the programs may have made one of them current. With the record cleared, the first
    // useProgram below is certain to count as a change.
    GLStateCache::invalidateStateCache();

    GLCallJournal journal;
    // Of the five requests the second and the fourth repeat the current program, so three reach
    // GL: a, b and a again. The cache remembers one program, not a history, and going back to a
    // costs a call.
    GLStateCache::useProgram(a->getProgram());
    GLStateCache::useProgram(a->getProgram());
    GLStateCache::useProgram(b->getProgram());
    GLStateCache::useProgram(b->getProgram());
    GLStateCache::useProgram(a->getProgram());
    EXPECT_EQ(journal.count("glUseProgram"), 3u);

    GLint current = 0;
    // The count alone would also pass if a wrong name were sent, so GL is asked which program it
    // ended on.
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    EXPECT_EQ(static_cast<GLuint>(current), a->getProgram());
}

TEST_F(GLStateCacheTest, DeletingTheCurrentProgramForgetsIt) {
    // Unlinked programs are enough here: only the names matter (GL's
    // complaints about using them are cleared below).
    const GLuint doomed = glCreateProgram();
    // glUseProgram answers an unlinked program with GL_INVALID_OPERATION, so GL itself does not
    // switch to doomed. What is tested is the cache's own record of the name.
    GLStateCache::useProgram(doomed);
    GLCallJournal journal;
    GLStateCache::deleteProgram(doomed);
    // One entry and no more: the cache clears its record without sending a glUseProgram(0) first.
    EXPECT_EQ(journal.entries, Entries{"glDeleteProgram(" + std::to_string(doomed) + ")"});
    // A new program may get the same name; it must still be made current.
    const GLuint next = glCreateProgram();
    // Were the old name still recorded and reused by GL, this call would be dropped as redundant
    // and the last entry would not be a glUseProgram.
    GLStateCache::useProgram(next);
    EXPECT_EQ(journal.entries.back(), "glUseProgram(" + std::to_string(next) + ")");
    GLStateCache::deleteProgram(next);
    // glGetError hands out one recorded error per call, so it is called until none is left. An
    // error left behind would fail a later GL_NO_ERROR check that has nothing to do with it.
    while (glGetError() != GL_NO_ERROR) {
    }
}

// --- Blending ---------------------------------------------------------------

TEST_F(GLStateCacheTest, BlendFuncAppliesOnlyChangedPairs) {
    GLCallJournal journal;
    // Blending counts as off at the start, so the first pair costs two calls. 0x0BE2 is GL_BLEND,
    // 0x0302 is GL_SRC_ALPHA and 0x0303 is GL_ONE_MINUS_SRC_ALPHA.
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(journal.entries, (Entries{"glEnable(0x0BE2)", "glBlendFunc(0x0302, 0x0303)"}));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    GLint source = 0;
    GLint destination = 0;
    // glBlendFunc sets the colour and alpha factors alike, so reading the RGB pair is enough.
    glGetIntegerv(GL_BLEND_SRC_RGB, &source);
    glGetIntegerv(GL_BLEND_DST_RGB, &destination);
    EXPECT_EQ(source, GL_SRC_ALPHA);
    EXPECT_EQ(destination, GL_ONE_MINUS_SRC_ALPHA);

    journal.clear();
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_TRUE(journal.entries.empty());

    // ONE, ZERO means no blending at all.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    // No glBlendFunc accompanies the disable, because GL ignores the factors while blending is
    // off. GL therefore still holds the 0x0302, 0x0303 pair, and the next real pair has to send
    // its factors along with the enable.
    EXPECT_EQ(journal.entries, Entries{"glDisable(0x0BE2)"});
    EXPECT_FALSE(glIsEnabled(GL_BLEND));

    journal.clear();
    // ONE, ZERO is recorded like other pairs, so repeating it does not send a second glDisable.
    GLStateCache::blendFunc(GL_ONE, GL_ZERO);
    EXPECT_TRUE(journal.entries.empty());

    // A change of one factor is a change of the pair.
    GLStateCache::blendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Only the destination differs from the recorded ONE, ZERO, yet both factors go out, since
    // glBlendFunc takes them together. 0x0001 is GL_ONE.
    EXPECT_EQ(journal.entries, (Entries{"glEnable(0x0BE2)", "glBlendFunc(0x0001, 0x0303)"}));
}

// --- Textures ---------------------------------------------------------------

TEST_F(GLStateCacheTest, BindingSelectsTheUnitOnlyWhenItChanges) {
    const GLuint a = newTexture();
    const GLuint b = newTexture();
    // Puts a on unit 0 before recording starts, so the later return to unit 0 can be seen to need
    // no second bind.
    GLStateCache::bindTexture2DOnUnit(0, a);

    GLCallJournal journal;
    // Unit 3 is selected and a bound; the repeat sends nothing; b on the same unit needs a bind
    // alone. Returning to unit 0 selects the unit but binds nothing, because a is still recorded
    // there: textures are remembered per unit. The last call then replaces a on unit 0 without
    // another selection.
    GLStateCache::bindTexture2DOnUnit(3, a);
    GLStateCache::bindTexture2DOnUnit(3, a);
    GLStateCache::bindTexture2DOnUnit(3, b);
    GLStateCache::bindTexture2DOnUnit(0, a);
    GLStateCache::bindTexture2D(b);
    // GL numbers the units upwards from GL_TEXTURE0, which is 0x84C0, so 0x84C3 is unit 3. 0x0DE1
    // is GL_TEXTURE_2D.
    const Entries expected = {
        "glActiveTexture(0x84C3)",
        "glBindTexture(0x0DE1, " + std::to_string(a) + ")",
        "glBindTexture(0x0DE1, " + std::to_string(b) + ")",
        "glActiveTexture(0x84C0)",
        "glBindTexture(0x0DE1, " + std::to_string(b) + ")",
    };
    EXPECT_EQ(journal.entries, expected);

    // GL_TEXTURE_BINDING_2D answers for the active unit only, so the unit is checked before the
    // binding.
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE0);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), b);
}

TEST_F(GLStateCacheTest, InvalidatingForgetsTexturesButNotTheActiveUnit) {
    const GLuint texture = newTexture();
    GLStateCache::bindTexture2D(texture);
    GLStateCache::invalidateStateCache();

    GLCallJournal journal;
    GLStateCache::bindTexture2D(texture);
    // A single entry without glActiveTexture shows that the recorded unit survives invalidation.
    // Code that has changed the unit through GL directly is served by forgetBoundState, tested
    // further down.
    EXPECT_EQ(journal.entries, Entries{"glBindTexture(0x0DE1, " + std::to_string(texture) + ")"});
}

TEST_F(GLStateCacheTest, DeletingATextureForgetsItOnEveryUnit) {
    const GLuint texture = newTexture();
    const GLuint other = newTexture();
    // Two units share the texture and a third holds another one, so the test can tell forgetting
    // one name everywhere from forgetting everything or just the active unit.
    GLStateCache::bindTexture2DOnUnit(0, texture);
    GLStateCache::bindTexture2DOnUnit(3, texture);
    GLStateCache::bindTexture2DOnUnit(5, other);

    GLCallJournal journal;
    GLStateCache::deleteTexture(texture);
    // The deletion is a single call; the cache sends no binds of texture 0 to the units that held
    // it.
    EXPECT_EQ(journal.entries, Entries{"glDeleteTextures(1, " + std::to_string(texture) + ")"});
    EXPECT_FALSE(glIsTexture(texture));

    journal.clear();
    // Units 0 and 3 have forgotten the texture and bind again, while unit 5 still has other and
    // does not, which makes two. OpenGL ES 2 accepts a name that was not generated, so binding the
    // deleted name is legal. Only binds are counted, because unit selections are recorded in
    // between.
    GLStateCache::bindTexture2DOnUnit(0, texture);
    GLStateCache::bindTexture2DOnUnit(3, texture);
    GLStateCache::bindTexture2DOnUnit(5, other);
    EXPECT_EQ(journal.count("glBindTexture"), 2u);
    textures.erase(textures.begin());
}

TEST_F(GLStateCacheTest, ACubeMapOccupiesTheUnitsOneEntry) {
    const GLuint cube = newTexture();
    GLCallJournal journal;
    // 0x8513 is GL_TEXTURE_CUBE_MAP. The bind is looked up as the last entry, since a unit
    // selection may come before it.
    GLStateCache::bindTextureOnUnit(2, cube, GL_TEXTURE_CUBE_MAP);
    EXPECT_EQ(journal.count("glBindTexture"), 1u);
    EXPECT_EQ(journal.entries.back(), "glBindTexture(0x8513, " + std::to_string(cube) + ")");
    journal.clear();
    // The record of a unit holds a name but not its target, so the same name asked for as a 2D
    // texture counts as bound already. GL keeps separate 2D and cube-map bindings per unit, so
    // callers must not rely on the cache to track both on one unit.
    GLStateCache::bindTexture2DOnUnit(2, cube);
    EXPECT_TRUE(journal.entries.empty());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), cube);
}

TEST_F(GLStateCacheTest, ATextureWithAlphaBindsUnitsZeroAndOne) {
    // One RGBA8888 pixel, four bytes, which matches the length of 4 and the 1 by 1 size given to
    // initWithData.
    const uint8_t pixel[4] = {10, 20, 30, 255};
    Texture2D* colour = new Texture2D();
    Texture2D* alpha = new Texture2D();
    Texture2D* plain = new Texture2D();
    for (Texture2D* texture : {colour, alpha, plain}) {
        ASSERT_TRUE(texture->initWithData(pixel, 4, Texture2D::PixelFormat::RGBA8888, 1, 1, Size(1, 1)));
    }
    colour->setAlphaTexture(alpha);
    // Uploading the pixels may have left texture names in the record. Clearing it makes both binds
    // below count as changes.
    GLStateCache::invalidateStateCache();

    GLCallJournal journal;
    GLStateCache::bindTexture2DWithAlpha(colour);
    EXPECT_EQ(journal.count("glBindTexture"), 2u);
    GLint bound = 0;
    // The query answers for the active unit. Finding alpha first shows that its unit was bound
    // last and left active; after the switch to unit 0 the same query finds colour.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), alpha->getName());
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), colour->getName());
    // That direct unit change must be made known.
    GLStateCache::invalidateStateCache();
    GLStateCache::bindTexture2DOnUnit(1, alpha->getName());

    journal.clear();
    // plain has no alpha texture, so only unit 0 is touched and unit 1 keeps what it holds.
    GLStateCache::bindTexture2DWithAlpha(plain);
    EXPECT_EQ(journal.entries, (Entries{"glActiveTexture(0x84C0)",
                                        "glBindTexture(0x0DE1, " + std::to_string(plain->getName()) + ")"}));

    LogCapture logs;
    journal.clear();
    // Null is a logged refusal, not a request to unbind: no GL call is made and the textures bound
    // before stay.
    GLStateCache::bindTexture2DWithAlpha(nullptr);
    EXPECT_TRUE(journal.entries.empty());
    EXPECT_TRUE(logs.contains("GLStateCache::bindTexture2DWithAlpha: no texture given"));

    // Each texture was made with new, so the test owns one reference to it and gives that back
    // here.
    for (Texture2D* texture : {colour, alpha, plain}) {
        texture->release();
    }
}

TEST_F(GLStateCacheTest, UnitsFromSixteenOnAreRefused) {
    const GLuint texture = newTexture();
    LogCapture logs;
    GLCallJournal journal;
    // 16 is the first index outside the range and 1000 lies far beyond it; one comes in through
    // the 2D call and the other through the call that takes a target.
    GLStateCache::bindTexture2DOnUnit(16, texture);
    GLStateCache::bindTextureOnUnit(1000, texture, GL_TEXTURE_CUBE_MAP);
    EXPECT_TRUE(journal.entries.empty());
    // The refusal is logged under bindTextureOnUnit although unit 16 was asked for through
    // bindTexture2DOnUnit. That is the name to search a log for.
    EXPECT_TRUE(logs.contains("GLStateCache::bindTextureOnUnit: texture unit 16 is outside 0-15"));
    // Unit 15 is the last cached one.
    GLStateCache::bindTexture2DOnUnit(15, texture);
    // 0x84CF is 0x84C0 + 15. The selection has to be the first entry, because glBindTexture acts
    // on whichever unit is active.
    EXPECT_EQ(journal.entries.front(), "glActiveTexture(0x84CF)");
}

// --- Vertex attribute arrays and vertex-array objects -----------------------

TEST_F(GLStateCacheTest, EnablingAttribsTouchesOnlyChangedLocations) {
    // Bit n of the mask stands for location n, so 3 turns on locations 0 and 1. Going from 3 to 7
    // changes just the bit worth 4, which is location 2.
    GLStateCache::enableVertexAttribs(3);
    GLCallJournal journal;
    GLStateCache::enableVertexAttribs(7);
    EXPECT_EQ(journal.entries, Entries{"glEnableVertexAttribArray(2)"});

    journal.clear();
    GLStateCache::enableVertexAttribs(7);
    EXPECT_TRUE(journal.entries.empty());

    // The mask is the complete wanted set, not an addition to it: 0 turns off the three locations
    // that were on, in ascending order.
    GLStateCache::enableVertexAttribs(0);
    EXPECT_EQ(journal.entries, (Entries{"glDisableVertexAttribArray(0)", "glDisableVertexAttribArray(1)",
                                        "glDisableVertexAttribArray(2)"}));
    for (GLuint location = 0; location < 3; ++location) {
        // Starts at 1 so that a query that writes nothing fails the check.
        GLint enabled = 1;
        glGetVertexAttribiv(location, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        EXPECT_EQ(enabled, 0) << location;
    }

    journal.clear();
    // Bits 0 and 15 are the two ends of the mask, and the locations between them cause no calls.
    // Location 15 needs a driver with 16 attributes; OpenGL ES 2 guarantees only 8.
    GLStateCache::enableVertexAttribs((1u << 15) | 1u);
    EXPECT_EQ(journal.entries, (Entries{"glEnableVertexAttribArray(0)", "glEnableVertexAttribArray(15)"}));
}

TEST_F(GLStateCacheTest, WithoutShareableVAOsBindVAODoesNothing) {
    // Changes only what the cache believes about support. The object is still generated through
    // the driver's extension, so there is a real name to refuse.
    test::useNoCapabilities();
    GLuint vao = 0;
    GLExtensions::genVertexArraysOES(1, &vao);
    ASSERT_NE(vao, 0u);

    GLCallJournal journal;
    // Had bindVAO recorded the name although it sent nothing, the later bindVAO(0) would look like
    // a change and reach GL.
    GLStateCache::bindVAO(vao);
    GLStateCache::enableVertexAttribs(1);
    EXPECT_EQ(journal.count("glBindVertexArrayOES"), 0u);

    // The record stayed 0: with support, unbinding is then redundant.
    test::useDriverCapabilities();
    GLStateCache::bindVAO(0);
    EXPECT_EQ(journal.count("glBindVertexArrayOES"), 0u);
    GLExtensions::deleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, WithShareableVAOsOnlyChangesAreBound) {
    test::useDriverCapabilities();
    // A driver without vertex-array objects fails here, at the cause, and not at one of the
    // journal comparisons.
    ASSERT_TRUE(Configuration::getInstance()->supportsShareableVAO());
    GLuint vao = 0;
    GLExtensions::genVertexArraysOES(1, &vao);
    ASSERT_NE(vao, 0u);

    GLCallJournal journal;
    GLStateCache::bindVAO(vao);
    GLStateCache::bindVAO(vao);
    EXPECT_EQ(journal.entries, Entries{"glBindVertexArrayOES(" + std::to_string(vao) + ")"});
    GLint bound = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(static_cast<GLuint>(bound), vao);

    // Attribute arrays belong to the default vertex-array object.
    journal.clear();
    // Enabled arrays are part of the bound vertex-array object. Without the unbind in front,
    // glEnableVertexAttribArray would alter vao and leave the default object as it was.
    GLStateCache::enableVertexAttribs(1);
    EXPECT_EQ(journal.entries, (Entries{"glBindVertexArrayOES(0)", "glEnableVertexAttribArray(0)"}));
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING_OES, &bound);
    EXPECT_EQ(bound, 0);
    GLExtensions::deleteVertexArraysOES(1, &vao);
}

// --- Invalidation -------------------------------------------------------------

TEST_F(GLStateCacheTest, InvalidatingForgetsEverythingRecorded) {
    test::useDriverCapabilities();
    GLProgram* program = newProgram();
    ASSERT_NE(program, nullptr);
    GLuint vao = 0;
    GLExtensions::genVertexArraysOES(1, &vao);
    const GLuint texture = newTexture();

    GLStateCache::useProgram(program->getProgram());
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::bindTexture2DOnUnit(4, texture);
    // Set before the object is bound. The other way round, enableVertexAttribs would bind 0 again
    // and there would be no recorded object left to forget.
    GLStateCache::enableVertexAttribs(1);
    GLStateCache::bindVAO(vao);

    Director* director = Director::getInstance();
    Mat4 moved;
    Mat4::createTranslation(5.0f, 6.0f, 7.0f, &moved);
    // The Director's matrices are reset as well: the translation gives way to the identity, and a
    // projection stack three deep shrinks to one. Code that invalidates the cache in the middle of
    // a frame loses its transforms.
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, moved);
    director->initProjectionMatrixStack(3);

    GLStateCache::invalidateStateCache();
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW), Mat4::IDENTITY);
    EXPECT_EQ(director->getProjectionMatrixStackSize(), 1u);

    GLCallJournal journal;
    GLStateCache::useProgram(program->getProgram());
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::bindTexture2DOnUnit(4, texture);
    // The recorded object is 0 again, so binding the one GL still holds
    // goes through, and unbinding is skipped.
    GLStateCache::bindVAO(0);
    // Together with the call after it, this gives the two glBindVertexArrayOES entries. Ending on
    // 0 means that enableVertexAttribs has nothing to unbind, so it adds just its own entry.
    GLStateCache::bindVAO(vao);
    GLStateCache::bindVAO(0);
    // The recorded mask is 0 again.
    GLStateCache::enableVertexAttribs(1);
    // The lack of a glActiveTexture in this list is part of the check. Location 0 is still enabled
    // in GL, and enabling it again has no effect there; the call goes out because the record says
    // it is off.
    const Entries expected = {
        "glUseProgram(" + std::to_string(program->getProgram()) + ")",
        "glEnable(0x0BE2)",
        "glBlendFunc(0x0302, 0x0303)",
        // Unit 4 is still the recorded active unit.
        "glBindTexture(0x0DE1, " + std::to_string(texture) + ")",
        "glBindVertexArrayOES(" + std::to_string(vao) + ")",
        "glBindVertexArrayOES(0)",
        "glEnableVertexAttribArray(0)",
    };
    EXPECT_EQ(journal.entries, expected);
    GLExtensions::deleteVertexArraysOES(1, &vao);
}

TEST_F(GLStateCacheTest, ForgettingBoundStateReachesGLAgainAndKeepsTheMatrices) {
    test::useDriverCapabilities();
    GLProgram* program = newProgram();
    ASSERT_NE(program, nullptr);
    const GLuint texture = newTexture();
    GLStateCache::useProgram(program->getProgram());
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::bindTexture2DOnUnit(0, texture);
    GLStateCache::enableVertexAttribs(1);
    Director* director = Director::getInstance();
    Mat4 moved;
    Mat4::createTranslation(5.0f, 6.0f, 7.0f, &moved);
    director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, moved);

    // What a script may have done through GL meanwhile.
    glActiveTexture(GL_TEXTURE3);
    // This call and the unit change go past the cache. It still believes in unit 0 and mask 1,
    // while GL has unit 3 active and locations 0 and 5 enabled.
    glEnableVertexAttribArray(5);
    GLStateCache::forgetBoundState();
    // This is the difference from invalidateStateCache, which would put the identity here: the
    // bound GL state is forgotten and the transforms stay.
    EXPECT_EQ(director->getMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW), moved);

    GLCallJournal journal;
    // The requests repeat the state set before, so a call in the journal can only come from the
    // record having been dropped.
    GLStateCache::useProgram(program->getProgram());
    GLStateCache::blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    GLStateCache::bindTexture2DOnUnit(0, texture);
    GLStateCache::enableVertexAttribs(1);
    EXPECT_EQ(journal.count("glUseProgram"), 1u);
    EXPECT_EQ(journal.count("glBlendFunc"), 1u);
    EXPECT_EQ(journal.count("glActiveTexture"), 1u);
    EXPECT_EQ(journal.count("glBindTexture"), 1u);
    // Every location is set, so the one the script enabled is off again.
    EXPECT_EQ(journal.count("glEnableVertexAttribArray") + journal.count("glDisableVertexAttribArray"), 16u);
    GLint enabled = 1;
    glGetVertexAttribiv(5, GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
    EXPECT_EQ(enabled, 0);
    GLint unit = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &unit);
    EXPECT_EQ(unit, GL_TEXTURE0);
}

TEST_F(GLStateCacheTest, MarkingTheProjectionDirtyCallsNothing) {
    GLCallJournal journal;
    // An empty journal means that marking the projection disturbs no GL state and costs no GL
    // call.
    GLStateCache::markProjectionMatrixDirty();
    EXPECT_TRUE(journal.entries.empty());
}

// --- Vertex streams, primitives and attribute bindings ----------------------

class GLVertexBindingTest : public GLStateCacheTest {
protected:
    // With no context the base SetUp leaves nothing to work on, so the buffers are not generated
    // and keep the name 0.
    void SetUp() override {
        GLStateCacheTest::SetUp();
        if (context == nullptr) {
            return;
        }
        glGenBuffers(2, vertexBuffers);
        glGenBuffers(1, &indexBuffer);
        // 256 bytes, enough for the vertices the draws read. With a stride of 12, drawing three
        // vertices from vertex 2 on ends at byte 60.
        const GLfloat vertices[64] = {};
        for (GLuint buffer : vertexBuffers) {
            glBindBuffer(GL_ARRAY_BUFFER, buffer);
            glBufferData(GL_ARRAY_BUFFER, sizeof(vertices), vertices, GL_STATIC_DRAW);
        }
        // 64 bytes of zeros, so each index picks vertex 0. The furthest read is three 32-bit
        // indices from index 10 on, bytes 40 to 52.
        GLuint indices[16] = {};
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        // Both targets go back to 0, so a test that draws or sets pointers must bind its buffers
        // itself and cannot pass on a binding left from here.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Draws need a linked program to be well defined.
        GLProgram* program = newProgram();
        // A fatal failure in SetUp keeps the test body from running, so no test draws without a
        // program.
        ASSERT_NE(program, nullptr);
        program->use();
    }

    void TearDown() override {
        if (context != nullptr) {
            glDeleteBuffers(2, vertexBuffers);
            glDeleteBuffers(1, &indexBuffer);
        }
        GLStateCacheTest::TearDown();
    }

    // semantic is used as the attribute location, size counts components and offset counts bytes.
    // The normalised flag keeps its default, which shows as the 0 after 0x1406 in the expected
    // glVertexAttribPointer entries.
    static VertexStreamAttribute attribute(int32_t semantic, int32_t size, int32_t offset) {
        VertexStreamAttribute a;
        a.semantic = semantic;
        a.size = size;
        a.offset = offset;
        a.type = GL_FLOAT;
        return a;
    }

    // Zero until SetUp has generated the names; glDeleteBuffers ignores the name 0.
    GLuint vertexBuffers[2] = {0, 0};
    GLuint indexBuffer = 0;
};

TEST_F(GLVertexBindingTest, StreamsBindEachBufferOnceInKeyOrder) {
    // A stride of 20 holds three position floats at offset 0 and two texture coordinates at offset
    // 12, as 12 + 8 = 20. The second buffer holds two floats a vertex, hence 8.
    GLVertexBuffer* first = GLVertexBuffer::create(vertexBuffers[0], 20);
    GLVertexBuffer* second = GLVertexBuffer::create(vertexBuffers[1], 8);
    VertexStreams streams;
    // The keys go in as 2, 0, 5 on purpose: use() has to walk them as 0, 2, 5, which puts the
    // position before the texture coordinate.
    ASSERT_TRUE(streams.setStream(2, first, attribute(GLProgram::VERTEX_ATTRIB_TEX_COORD, 2, 12)));
    ASSERT_TRUE(streams.setStream(0, first, attribute(GLProgram::VERTEX_ATTRIB_POSITION, 3, 0)));
    ASSERT_TRUE(streams.setStream(5, second, attribute(GLProgram::VERTEX_ATTRIB_NORMAL, 2, 0)));

    GLCallJournal journal;
    streams.use();
    const std::string firstName = std::to_string(vertexBuffers[0]);
    const std::string secondName = std::to_string(vertexBuffers[1]);
    // The arrays are enabled first. Keys 0 and 2 are neighbours on the same buffer and share one
    // glBindBuffer. Each bind must precede its pointers, since glVertexAttribPointer captures the
    // buffer bound to 0x8892, GL_ARRAY_BUFFER, at that moment. 0x1406 is GL_FLOAT, followed by the
    // normalised flag, stride and offset.
    const Entries expected = {
        "glEnableVertexAttribArray(0)",
        "glEnableVertexAttribArray(2)",
        "glEnableVertexAttribArray(6)",
        "glBindBuffer(0x8892, " + firstName + ")",
        "glVertexAttribPointer(0, 3, 0x1406, 0, 20, 0)",
        "glVertexAttribPointer(2, 2, 0x1406, 0, 20, 12)",
        "glBindBuffer(0x8892, " + secondName + ")",
        "glVertexAttribPointer(6, 2, 0x1406, 0, 8, 0)",
    };
    EXPECT_EQ(journal.entries, expected);
}

TEST_F(GLVertexBindingTest, StreamsRefuseMissingBuffersAndOutOfRangeLocations) {
    LogCapture logs;
    VertexStreams streams;
    EXPECT_FALSE(streams.setStream(0, nullptr, attribute(0, 3, 0)));
    // 16 is the first location outside the 0-15 that the cache's attribute mask covers.
    EXPECT_FALSE(streams.setStream(1, GLVertexBuffer::create(vertexBuffers[0], 12), attribute(16, 3, 0)));
    // A refused stream leaves no entry under its key, so a later use() does not meet a half-filled
    // one.
    EXPECT_TRUE(streams.getStreams().empty());
    EXPECT_TRUE(logs.contains("VertexStreams::setStream"));
}

TEST_F(GLVertexBindingTest, IndexedPrimitiveDrawsFromStartTimesIndexSize) {
    // offset is the byte offset expected from start, which counts indices: 10 * 4 = 40 for 32-bit
    // indices and 10 * 2 = 20 for 16-bit ones. 0x1405 is GL_UNSIGNED_INT and 0x1403 is
    // GL_UNSIGNED_SHORT.
    struct Case {
        GLIndexBuffer::IndexType type;
        const char* glType;
        int32_t start;
        size_t offset;
    };
    const Case cases[] = {
        {GLIndexBuffer::IndexType::INDEX_TYPE_UINT_32, "0x1405", 10, 40},
        {GLIndexBuffer::IndexType::INDEX_TYPE_SHORT_16, "0x1403", 10, 20},
        {GLIndexBuffer::IndexType::INDEX_TYPE_SHORT_16, "0x1403", 0, 0},
    };
    for (const Case& c : cases) {
        GLIndexBuffer* indices = GLIndexBuffer::create(indexBuffer, c.type);
        EXPECT_EQ(indices->getSizePerIndex(), c.type == GLIndexBuffer::IndexType::INDEX_TYPE_UINT_32 ? 4 : 2);
        VertexStreams streams;
        streams.setStream(0, GLVertexBuffer::create(vertexBuffers[0], 12), attribute(0, 3, 0));
        Primitive primitive;
        // The streams are handed over by address, so they are declared before the primitive and
        // outlive it.
        primitive.streams = &streams;
        primitive.indexBuffer = indices;
        primitive.start = c.start;
        primitive.count = 3;
        primitive.mode = GL_TRIANGLES;

        GLCallJournal journal;
        primitive.draw();
        ASSERT_GE(journal.entries.size(), 4u);
        // Entries are checked from the end because the head differs: the first pass enables
        // location 0, and the later ones find it enabled already.
        const size_t n = journal.entries.size();
        EXPECT_EQ(journal.entries[n - 4], "glBindBuffer(0x8893, " + std::to_string(indexBuffer) + ")");
        EXPECT_EQ(journal.entries[n - 3], std::string("glDrawElements(0x0004, 3, ") + c.glType + ", " +
                                              std::to_string(c.offset) + ")");
        // After the draw both buffer targets go back to 0. 0x8893 is GL_ELEMENT_ARRAY_BUFFER.
        EXPECT_EQ(journal.entries[n - 2], "glBindBuffer(0x8893, 0)");
        EXPECT_EQ(journal.entries[n - 1], "glBindBuffer(0x8892, 0)");
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(GLVertexBindingTest, PrimitiveWithoutIndicesDrawsArraysAndWithoutStreamsNothing) {
    VertexStreams streams;
    streams.setStream(0, GLVertexBuffer::create(vertexBuffers[0], 12), attribute(0, 3, 0));
    Primitive primitive;
    primitive.start = 2;
    primitive.count = 3;
    primitive.mode = GL_TRIANGLE_STRIP;

    GLCallJournal journal;
    // No streams are set yet, so draw() returns before it reaches GL, even though count and mode
    // are filled in.
    primitive.draw();
    EXPECT_TRUE(journal.entries.empty());

    primitive.streams = &streams;
    primitive.draw();
    ASSERT_GE(journal.entries.size(), 3u);
    const size_t n = journal.entries.size();
    // Without indices, start is a vertex number and is passed on as it is, with no multiplication
    // by a size. 0x0005 is GL_TRIANGLE_STRIP.
    EXPECT_EQ(journal.entries[n - 3], "glDrawArrays(0x0005, 2, 3)");
    EXPECT_EQ(journal.entries[n - 2], "glBindBuffer(0x8893, 0)");
    EXPECT_EQ(journal.entries[n - 1], "glBindBuffer(0x8892, 0)");
}

TEST_F(GLVertexBindingTest, BindingWithAVertexArrayObjectBindsOnlyThat) {
    test::useDriverCapabilities();
    GLuint vao = 0;
    GLExtensions::genVertexArraysOES(1, &vao);
    // An object that already holds its arrays needs no buffers here, so both may be null. The mask
    // of 7 causes no enable calls, as the single entry after bind() shows.
    VertexAttribBinding* binding = VertexAttribBinding::create(vao, nullptr, nullptr, 7);
    ASSERT_NE(binding, nullptr);

    GLCallJournal journal;
    binding->bind();
    EXPECT_EQ(journal.entries, Entries{"glBindVertexArrayOES(" + std::to_string(vao) + ")"});
    journal.clear();
    binding->unbind();
    EXPECT_EQ(journal.entries, Entries{"glBindVertexArrayOES(0)"});
    GLExtensions::deleteVertexArraysOES(1, &vao);
}

TEST_F(GLVertexBindingTest, BindingWithoutAVertexArrayObjectBindsBuffersArraysAndValues) {
    test::useDriverCapabilities();
    // A stride of 24 fits the pointers set below: three floats from byte 0, and two floats from
    // byte 16 that end at 24.
    GLVertexBuffer* vertices = GLVertexBuffer::create(vertexBuffers[1], 24);
    GLIndexBuffer* indices =
        GLIndexBuffer::create(indexBuffer, GLIndexBuffer::IndexType::INDEX_TYPE_SHORT_16);

    // The values are built from the addresses of these attributes, so the attributes are declared
    // first and stay alive past bind().
    VertexAttrib position;
    position.index = 0;
    position.name = "a_position";
    VertexAttrib texCoord;
    texCoord.index = 2;
    texCoord.name = "a_texCoord";
    VertexAttrib normal;
    normal.index = 6;
    normal.name = "a_normal";
    VertexAttribBinding::AttributeValues values;
    values.emplace("a_position", VertexAttribValue(&position));
    values.emplace("a_texCoord", VertexAttribValue(&texCoord));
    values.emplace("a_normal", VertexAttribValue(&normal));
    // While a buffer is bound to GL_ARRAY_BUFFER, GL reads the pointer argument as a byte offset
    // into it, hence the casts of 0 and 16.
    values.at("a_position").setPointer(3, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const GLvoid*>(0));
    values.at("a_texCoord").setPointer(2, GL_FLOAT, GL_FALSE, 24, reinterpret_cast<const GLvoid*>(16));
    // a_normal stays disabled: nothing is applied for it.

    VertexAttribBinding* binding = VertexAttribBinding::create(0, vertices, indices, 5, values);
    ASSERT_NE(binding, nullptr);
    // One reference dates from create() and the second is the binding's own.
    EXPECT_EQ(vertices->getReferenceCount(), 2u);
    EXPECT_EQ(binding->getVertexAttribValues().size(), 3u);

    GLCallJournal journal;
    binding->bind();
    // Two buffer binds, two enables and two pointers. The mask of 5 is 1 + 4, locations 0 and 2;
    // a_normal at location 6 is kept in the map but adds nothing.
    ASSERT_EQ(journal.entries.size(), 6u);
    const Entries expectedHead = {
        "glBindBuffer(0x8892, " + std::to_string(vertexBuffers[1]) + ")",
        "glBindBuffer(0x8893, " + std::to_string(indexBuffer) + ")",
        "glEnableVertexAttribArray(0)",
        "glEnableVertexAttribArray(2)",
    };
    // This part has a fixed order: the buffers come before the pointers, which would otherwise
    // refer to the wrong buffer.
    EXPECT_EQ(Entries(journal.entries.begin(), journal.entries.begin() + 4), expectedHead);
    // The values in whatever order the map keeps them.
    Entries pointers(journal.entries.begin() + 4, journal.entries.end());
    std::sort(pointers.begin(), pointers.end());
    EXPECT_EQ(pointers, (Entries{"glVertexAttribPointer(0, 3, 0x1406, 0, 24, 0)",
                                 "glVertexAttribPointer(2, 2, 0x1406, 0, 24, 16)"}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    journal.clear();
    binding->unbind();
    // unbind() resets the buffers but disables no arrays. Locations 0 and 2 stay on, in GL and in
    // the cache's record, until another mask is asked for.
    EXPECT_EQ(journal.entries, (Entries{"glBindBuffer(0x8892, 0)", "glBindBuffer(0x8893, 0)"}));
}

}  // namespace
}  // namespace lark
