/*
 * Writes six solid-colour images to a temporary directory, builds a cube map from them and checks
 * the outcome: the colour sampled in each direction, the size, name and paths reported, the
 * texture parameters, and the null result with its log message when a face cannot be used. Faces
 * are passed to TextureCube::create in the order of their index, which is also the order of the
 * sampling directions. The drawing helper and the parameter test make raw GL calls that
 * GLStateCache does not see, so both end by invalidating it.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/renderer/GLProgram.h"
#include "lark/renderer/TextureCube.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SolidImageFile.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;

// Writes a size x size face of one colour.
std::string writeFace(const test::TempDir& dir, const std::string& name, int size, unsigned char red,
                      const Color4B& rest = Color4B(0, 10, 20, 255)) {
    // The red of rest is ignored because the red argument replaces it; callers that pass their own
    // rest put 0 there. With the default rest, the face is (red, 10, 20, 255).
    const std::string path = dir.file(name);
    test::writeSolidImage(path, size, Color4B(red, rest.g, rest.b, rest.a));
    return path;
}

class TextureCubeTest : public test::GLTest {};

// Fills the surface with what the cube map gives in one direction.
void drawCubeSample(TextureCube* cube, GLProgram* program, const float (&direction)[3]) {
    // The corners of clip space in fan order, so the two triangles cover the whole viewport. With
    // two floats per vertex, GL fills in z = 0 and w = 1, and the shader can use the position as
    // it is.
    static const GLfloat kQuad[] = {-1, -1, 1, -1, 1, 1, -1, 1};
    program->use();
    const GLuint name = program->getProgram();
    // The sampler takes the number of a texture unit, not a texture name; 0 matches the unit bound
    // below. Uniforms are set on the current program, so use() has to come first.
    glUniform1i(glGetUniformLocation(name, "u_cube"), 0);
    glUniform3fv(glGetUniformLocation(name, "u_direction"), 1, direction);
    GLStateCache::bindVAO(0);
    // With no array buffer bound, GL reads the kQuad pointer as a client memory address. With one
    // bound, it would be taken as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    // Blending could mix the half-transparent PNG faces with the clear colour, and the pixel read
    // would no longer be the sampled one.
    glDisable(GL_BLEND);
    GLStateCache::bindTextureOnUnit(0, cube->getName(), GL_TEXTURE_CUBE_MAP);
    glEnableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    glVertexAttribPointer(GLProgram::VERTEX_ATTRIB_POSITION, 2, GL_FLOAT, GL_FALSE, 0, kQuad);
    glDrawArrays(GL_TRIANGLE_FAN, 0, 4);
    glDisableVertexAttribArray(GLProgram::VERTEX_ATTRIB_POSITION);
    GLStateCache::bindTextureOnUnit(0, 0, GL_TEXTURE_CUBE_MAP);
    GLStateCache::invalidateStateCache();
}

TEST_F(TextureCubeTest, EachDirectionSamplesItsFaceInFaceOrder) {
    GLProgram* program = GLProgram::createWithByteArrays(
        "attribute vec4 a_position;\nvoid main() { gl_Position = a_position; }\n",
        "uniform samplerCube u_cube;\nuniform vec3 u_direction;\n"
        "void main() { gl_FragColor = textureCube(u_cube, u_direction); }\n");
    ASSERT_NE(program, nullptr);
    ASSERT_NE(program->getProgram(), 0u);
    test::TempDir dir("cube");
    // Each direction runs along one axis and so hits the centre of one face. Index 0 to 5 follows
    // GL's own face order: +X, -X, +Y, -Y, +Z, -Z.
    const float directions[TextureCube::kFaceCount][3] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                                          {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
    // PNG keeps the faces' alpha; JPEG drops it, so those faces are opaque
    // RGB (and only near their colour).
    struct Kind {
        const char* extension;
        uint8_t alphaWritten;
        uint8_t alphaRead;
        // Neighbouring faces differ by 20 in both red and green, so even the JPEG tolerance of 6
        // cannot let a swapped face pass.
        int tolerance;
    };
    for (const Kind& kind : {Kind{".png", 128, 128, 2}, Kind{".jpg", 128, 255, 6}}) {
        SCOPED_TRACE(kind.extension);
        std::vector<std::string> paths;
        for (int face = 0; face < TextureCube::kFaceCount; ++face) {
            // Red rises while green falls: face 0 is (10, 120, 60) and face 5 is (110, 20, 60).
            paths.push_back(
                writeFace(dir, "face" + std::to_string(face) + kind.extension, 8,
                          static_cast<unsigned char>(10 + 20 * face),
                          Color4B(0, static_cast<GLubyte>(120 - 20 * face), 60, kind.alphaWritten)));
        }
        TextureCube* cube = TextureCube::create(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
        ASSERT_NE(cube, nullptr);
        for (int face = 0; face < TextureCube::kFaceCount; ++face) {
            SCOPED_TRACE(face);
            // Without this clear, a draw that did nothing would leave the previous face's colour
            // behind.
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            drawCubeSample(cube, program, directions[face]);
            const Color4B expected(static_cast<GLubyte>(10 + 20 * face),
                                   static_cast<GLubyte>(120 - 20 * face), 60, kind.alphaRead);
            // Every fragment samples the same direction, so one pixel is enough.
            EXPECT_TRUE(test::isColor(32, 32, expected, kind.tolerance));
        }
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TextureCubeTest, SixFacesMakeACubeMapAndLeaveUnitZeroUnbound) {
    test::TempDir dir("cube");
    for (const char* extension : {".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        std::vector<std::string> paths;
        for (int face = 0; face < TextureCube::kFaceCount; ++face) {
            // The extension is part of the name, so the second round writes its own files. Red
            // goes from 0 to 200 and fits in a byte.
            paths.push_back(writeFace(dir, "face" + std::to_string(face) + extension, 4,
                                      static_cast<unsigned char>(40 * face)));
        }
        TextureCube* cube = TextureCube::create(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
        ASSERT_NE(cube, nullptr);
        EXPECT_NE(cube->getName(), 0u);
        EXPECT_EQ(cube->getPixelsWide(), 4);
        EXPECT_EQ(cube->getImagePaths(), paths);
        // The binding query answers for the active unit only, so unit 0 is selected first.
        // Starting bound at -1 keeps a query that writes nothing from passing as "unbound".
        glActiveTexture(GL_TEXTURE0);
        GLint bound = -1;
        glGetIntegerv(GL_TEXTURE_BINDING_CUBE_MAP, &bound);
        EXPECT_EQ(bound, 0);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

TEST_F(TextureCubeTest, SetTexParametersChangesTheCubeMapTarget) {
    test::TempDir dir("cube");
    std::vector<std::string> paths;
    for (int face = 0; face < TextureCube::kFaceCount; ++face) {
        paths.push_back(writeFace(dir, "f" + std::to_string(face) + ".png", 4, 0));
    }
    TextureCube* cube = TextureCube::create(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
    ASSERT_NE(cube, nullptr);
    cube->setTexParameters({GL_NEAREST, GL_NEAREST, GL_REPEAT, GL_REPEAT});

    glActiveTexture(GL_TEXTURE0);
    // glGetTexParameteriv reads the texture bound to the target on the active unit, so the cube
    // map has to be bound again before its values can be checked.
    glBindTexture(GL_TEXTURE_CUBE_MAP, cube->getName());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER, &value);
    EXPECT_EQ(value, GL_NEAREST);
    glGetTexParameteriv(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, &value);
    EXPECT_EQ(value, GL_REPEAT);
    glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
    GLStateCache::invalidateStateCache();
}

TEST_F(TextureCubeTest, MissingOrMismatchedFacesAreRefused) {
    test::TempDir dir("cube");
    std::vector<std::string> paths;
    for (int face = 0; face < TextureCube::kFaceCount; ++face) {
        paths.push_back(writeFace(dir, "f" + std::to_string(face) + ".png", 4, 0));
    }
    const std::string larger = writeFace(dir, "larger.png", 8, 0);
    const std::string notAnImage = dir.write("broken.png", "not a png");

    struct Case {
        std::string lastFace;
        std::string logged;
    };
    // Five good 4 x 4 faces stay the same and only the last one varies, so each refusal comes from
    // that face: a path with no file, a file that is not an image, and an 8 x 8 image.
    const Case cases[] = {
        {"no-such-face.png", "not found"},
        {notAnImage, "cannot decode"},
        {larger, "one size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastFace);
        // Created before the call to create, so that it is in place when the message is logged.
        LogCapture logs;
        EXPECT_EQ(TextureCube::create(paths[0], paths[1], paths[2], paths[3], paths[4], c.lastFace), nullptr);
        EXPECT_TRUE(logs.contains(c.logged)) << logs.last();
    }
}

}  // namespace
}  // namespace lark
