/*
 * Draws quads through MeshCommand with materials loaded from text, then judges the result by the
 * renderer's batch counter and by pixels read back. A test loads a material, points a_position of
 * its passes at two packed floats per vertex, and hands the material and a QuadBuffers to a
 * command's init. The command is then drawn directly, in the begin, draw and end batch steps, or
 * through the renderer's queue. Clearing before a draw matters, since the pixel checks would
 * otherwise see the previous colour.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "lark/renderer/MeshCommand.h"
#include "lark/renderer/Renderer.h"
#include "lark/scene/Director.h"
#include "tests/renderer/MaterialTestSupport.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

// A quad in clip space (by default over the whole surface) in its own GL
// buffers.
class QuadBuffers {
public:
    // Two triangles, 0-1-2 and 0-2-3, share the diagonal from bottom left to top right. Their six
    // GLushort indices are why the drawing commands are set up with GL_UNSIGNED_SHORT and a count
    // of 6. Both bindings are put back to 0, so a draw works only if the command binds the buffers
    // itself.
    explicit QuadBuffers(GLfloat left = -1, GLfloat right = 1) {
        const GLfloat positions[] = {left, -1, right, -1, right, 1, left, 1};
        const GLushort indices[] = {0, 1, 2, 0, 2, 3};
        glGenBuffers(1, &vertices);
        glBindBuffer(GL_ARRAY_BUFFER, vertices);
        glBufferData(GL_ARRAY_BUFFER, sizeof(positions), positions, GL_STATIC_DRAW);
        glGenBuffers(1, &indexes);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexes);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof(indices), indices, GL_STATIC_DRAW);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    }
    // Needs the GL context to be current. A quad local to a test body is gone before the fixture's
    // TearDown runs.
    ~QuadBuffers() {
        glDeleteBuffers(1, &vertices);
        glDeleteBuffers(1, &indexes);
    }
    // A copy would delete the same buffer names a second time.
    QuadBuffers(const QuadBuffers&) = delete;
    QuadBuffers& operator=(const QuadBuffers&) = delete;

    GLuint vertices = 0;
    GLuint indexes = 0;
};

class MeshCommandMaterialTest : public test::MaterialTest {
protected:
    // Red in the first pass, green added by the second.
    Material* twoPassMaterial() {
        // With ONE, ONE blending the passes add up: (1, 0, 0, 1) + (0, 1, 0, 1) clamps to (1, 1,
        // 0, 1), yellow. Either pass alone, or a second pass without blending, gives another
        // colour. The depth test is off because both passes draw at the same depth.
        Material* material =
            load("material m {\n renderState {\n depthTest = false\n }\n technique t {\n pass {\n" +
                 solidShader(
                     "u_color = 1, 0, 0, 1\n u_scale = 1\n u_matrix = 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1\n") +
                 "}\n pass {\n renderState {\n blend = true\n blendSrc = ONE\n blendDst = ONE\n }\n" +
                 solidShader(
                     "u_color = 0, 1, 0, 1\n u_scale = 1\n u_matrix = 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1\n") +
                 "}\n}\n}\n");
        // A failed load is returned as null for the caller's ASSERT_NE to report.
        if (material != nullptr) {
            for (Pass* pass : material->getTechnique()->getPasses()) {
                // Each pass has its own program state, so the attribute is set on both. The null
                // pointer is offset 0 into the vertex buffer bound at draw time, and GL fills the
                // missing z and w with 0 and 1.
                pass->getGLProgramState()->setVertexAttribPointer("a_position", 2, GL_FLOAT, GL_FALSE, 0,
                                                                  nullptr);
            }
        }
        return material;
    }

    void clear() {
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
};

TEST_F(MeshCommandMaterialTest, EveryPassOfTheCurrentTechniqueDrawsInOrder) {
    Material* material = twoPassMaterial();
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->getTechnique()->getPassCount(), 2u);
    QuadBuffers quad;
    Renderer* renderer = Director::getInstance()->getRenderer();

    // Both ways of drawing must give the same picture and the same count. The clear in each round
    // keeps the first round's yellow from passing for the second's.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "executed");
        MeshCommand command;
        command.init(0, material, quad.vertices, quad.indexes, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                     Mat4::IDENTITY, 0);
        EXPECT_EQ(command.getMaterial(), material);
        clear();
        // The counter keeps running, so the tests compare differences and not absolute values.
        const uint64_t batches = renderer->getDrawnBatches();
        if (batched) {
            command.beginBatch();
            command.drawInBatch();
            command.endBatch();
        } else {
            command.execute();
        }
        // One batch for each of the two passes.
        EXPECT_EQ(renderer->getDrawnBatches(), batches + 2);
        EXPECT_TRUE(test::isColor(32, 32, test::packedColor(0xFFFF00FFu)));
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        // Starts at -1 so that a query that wrote nothing could not pass for an unbound buffer.
        GLint bound = -1;
        glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &bound);
        EXPECT_EQ(bound, 0);
    }
}

TEST_F(MeshCommandMaterialTest, TheRendererBatchesCommandsOfOneMaterial) {
    Material* material = twoPassMaterial();
    ASSERT_NE(material, nullptr);
    QuadBuffers left(-1, 0);
    QuadBuffers right(0, 1);
    MeshCommand first;
    MeshCommand second;
    first.init(0, material, left.vertices, left.indexes, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY,
               0);
    second.init(0, material, right.vertices, right.indexes, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6,
                Mat4::IDENTITY, 0);
    Renderer* renderer = Director::getInstance()->getRenderer();
    clear();
    const uint64_t batches = renderer->getDrawnBatches();
    // Commands are queued by address, so both must stay alive until render() has run.
    renderer->addCommand(&first);
    renderer->addCommand(&second);
    renderer->render();
    // Two commands times two passes: sharing a material does not merge their draws.
    EXPECT_EQ(renderer->getDrawnBatches(), batches + 4);
    EXPECT_TRUE(test::isColor(8, 32, test::packedColor(0xFFFF00FFu)));
    EXPECT_TRUE(test::isColor(56, 32, test::packedColor(0xFFFF00FFu)));
}

TEST_F(MeshCommandMaterialTest, SwitchingTechniqueChangesWhatIsDrawn) {
    Material* material = load("material m {\n technique red {\n pass {\n" +
                              solidShader("u_color = 1, 0, 0, 1\n u_scale = 1\n"
                                          " u_matrix = 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1\n") +
                              "}\n}\n technique blue {\n pass {\n" +
                              solidShader("u_color = 0, 0, 1, 1\n u_scale = 1\n"
                                          " u_matrix = 1,0,0,0, 0,1,0,0, 0,0,1,0, 0,0,0,1\n") +
                              "}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    // Goes through all the techniques, not just the current one, because blue is drawn later and
    // needs its attribute too.
    for (Technique* technique : material->getTechniques()) {
        technique->getPassByIndex(0)->getGLProgramState()->setVertexAttribPointer("a_position", 2, GL_FLOAT,
                                                                                  GL_FALSE, 0, nullptr);
    }
    QuadBuffers quad;
    MeshCommand command;
    command.init(0, material, quad.vertices, quad.indexes, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY,
                 0);
    clear();
    command.execute();
    // No technique has been chosen yet, so the first one in the file is current.
    EXPECT_TRUE(test::isColor(10, 10, test::packedColor(0xFF0000FFu)));
    // The command is not initialised again. Blue can appear only if the technique is looked up
    // when the command executes, not stored by init.
    material->setTechnique("blue");
    clear();
    command.execute();
    EXPECT_TRUE(test::isColor(10, 10, test::packedColor(0x0000FFFFu)));
}

TEST_F(MeshCommandMaterialTest, APassWithNothingToDrawWithIsSkipped) {
    // The pass has a render state but no shader block, so it ends up without a program state.
    Material* material =
        load("material m {\n technique t {\n pass {\n renderState {\n cullFace = true\n }\n}\n}\n}\n");
    ASSERT_NE(material, nullptr);
    QuadBuffers quad;
    Renderer* renderer = Director::getInstance()->getRenderer();
    MeshCommand command;
    command.init(0, material, quad.vertices, quad.indexes, GL_TRIANGLES, GL_UNSIGNED_SHORT, 6, Mat4::IDENTITY,
                 0);
    clear();
    const uint64_t batches = renderer->getDrawnBatches();
    // Created after the load, so only messages from executing the command are captured.
    test::LogCapture logs;
    command.execute();
    EXPECT_EQ(renderer->getDrawnBatches(), batches);
    EXPECT_TRUE(test::isColor(32, 32, test::packedColor(0x000000FFu)));
    EXPECT_TRUE(logs.contains("no program state"));
}

TEST_F(MeshCommandMaterialTest, MaterialIdsFollowTheMaterial) {
    Material* first = twoPassMaterial();
    // The same text under the same file name still gives a separate material. The differing ids
    // below therefore cannot come from the contents or the name.
    Material* second = twoPassMaterial();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    MeshCommand a;
    MeshCommand b;
    MeshCommand c;
    // Zero buffers and a zero index count are enough here, as these commands are never drawn.
    a.init(0, first, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY, 0);
    b.init(0, first, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY, 0);
    c.init(0, second, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY, 0);
    EXPECT_EQ(a.getMaterialID(), b.getMaterialID());
    EXPECT_NE(a.getMaterialID(), c.getMaterialID());
    // The state-block form leaves the material mode.
    a.init(0, 0, nullptr, nullptr, 0, 0, GL_TRIANGLES, GL_UNSIGNED_SHORT, 0, Mat4::IDENTITY, 0);
    EXPECT_EQ(a.getMaterial(), nullptr);
}

}  // namespace
}  // namespace lark
