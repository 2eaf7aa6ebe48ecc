#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lark/platform/Image.h"
#include "lark/renderer/TextureCube.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace {

using test::LogCapture;

// Writes a size x size face of one colour; PNG keeps the alpha, JPEG
// drops it.
std::string writeFace(const test::TempDir& dir, const std::string& name, int size, unsigned char red) {
    std::vector<unsigned char> pixels;
    for (int i = 0; i < size * size; ++i) {
        pixels.insert(pixels.end(), {red, 10, 20, 255});
    }
    auto* image = new Image();
    EXPECT_TRUE(image->initWithRawData(pixels.data(), static_cast<ssize_t>(pixels.size()), size, size, 8));
    const std::string path = dir.file(name);
    EXPECT_TRUE(image->saveToFile(path, false));
    image->release();
    return path;
}

class TextureCubeTest : public test::GLTest {};

TEST_F(TextureCubeTest, SixFacesMakeACubeMapAndLeaveUnitZeroUnbound) {
    test::TempDir dir("cube");
    for (const char* extension : {".png", ".jpg"}) {
        SCOPED_TRACE(extension);
        std::vector<std::string> paths;
        for (int face = 0; face < TextureCube::kFaceCount; ++face) {
            paths.push_back(writeFace(dir, "face" + std::to_string(face) + extension, 4,
                                      static_cast<unsigned char>(40 * face)));
        }
        TextureCube* cube = TextureCube::create(paths[0], paths[1], paths[2], paths[3], paths[4], paths[5]);
        ASSERT_NE(cube, nullptr);
        EXPECT_NE(cube->getName(), 0u);
        EXPECT_EQ(cube->getPixelsWide(), 4);
        EXPECT_EQ(cube->getImagePaths(), paths);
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
    const Case cases[] = {
        {"no-such-face.png", "not found"},
        {notAnImage, "cannot decode"},
        {larger, "one size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastFace);
        LogCapture logs;
        EXPECT_EQ(TextureCube::create(paths[0], paths[1], paths[2], paths[3], paths[4], c.lastFace), nullptr);
        EXPECT_TRUE(logs.contains(c.logged)) << logs.last();
    }
}

}  // namespace
}  // namespace lark
