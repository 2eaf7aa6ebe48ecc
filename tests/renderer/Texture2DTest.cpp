/*
 * Exercises Texture2D against a live GL context, from upload through parameter changes and drawing
 * to deletion. A typical test uploads a few hand-written pixels, then checks the object's getters,
 * the state GL itself reports, or single surface pixels read back after a draw. The fixture puts
 * GL, the matrix stacks and the driver capabilities into a known state before each test, because
 * the pixel probes rely on an unblended draw over a cleared surface. The default alpha format, the
 * GPU information and the content scale are shared beyond one test, so whatever changes them has
 * to be undone. Refusals are checked twice over where possible, by the return value and by the
 * captured log or the recorded GL calls.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "lark/base/Configuration.h"
#include "lark/base/math/Mat4.h"
#include "lark/platform/Image.h"
#include "lark/platform/ImagePixels.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramCache.h"
#include "lark/renderer/GLStateCache.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "tests/support/GLCallJournal.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"
#include "tests/support/LogCapture.h"
#include "tests/support/PixelCheck.h"

namespace lark {
namespace {

using test::GLCallJournal;
using test::GLTest;
using test::isColor;
using test::LogCapture;
using test::packedColor;
using PF = Texture2D::PixelFormat;
using Bytes = std::vector<unsigned char>;

// The packed value reads red, green, blue, alpha from the highest byte down, so 0xFF0000FF is
// opaque red and matches the bytes 255, 0, 0, 255 of the first pixel below.
constexpr Color4B kRed = packedColor(0xFF0000FFu);
constexpr Color4B kGreen = packedColor(0x00FF00FFu);
constexpr Color4B kBlue = packedColor(0x0000FFFFu);
constexpr Color4B kWhite = packedColor(0xFFFFFFFFu);

// 2 x 2 RGBA8888, first row red green, second row blue white.
const Bytes kQuadPixels = {
    255, 0, 0,   255, 0,   255, 0,   255,  //
    0,   0, 255, 255, 255, 255, 255, 255,
};

// Asks GL rather than the texture object, so a test sees what really reached the driver. The bind
// goes through GLStateCache, which keeps the cached binding in step with GL, and the named texture
// stays bound afterwards.
GLint currentTexParameter(GLuint name, GLenum parameter) {
    GLStateCache::bindTexture2D(name);
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, parameter, &value);
    return value;
}

// Unpack alignment belongs to the context and not to a texture, so this reports whatever the most
// recent upload or glPixelStorei call left behind.
GLint currentUnpackAlignment() {
    GLint value = 0;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &value);
    return value;
}

class Texture2DTest : public GLTest {
protected:
    // Without a context it returns before the first GL call of its own. TearDown still runs in
    // that case and writes back the initial value of savedDefault.
    void SetUp() override {
        GLTest::SetUp();
        if (context == nullptr) {
            return;
        }
        test::useDriverCapabilities();
        savedDefault = Texture2D::getDefaultAlphaPixelFormat();
        // Blending would mix the texels with the cleared background and spoil the exact colour
        // checks. With buffer 0 bound, vertex attribute pointers mean client memory and not
        // offsets into a buffer left over from elsewhere.
        glDisable(GL_BLEND);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        // Transparent black is the background that DrawAtPointCoversThePixelSizeFromThePoint
        // expects just outside the drawn area.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Director* director = Director::getInstance();
        // With both stacks at identity, positions are clip coordinates, so a rectangle from -1 to
        // 1 fills the viewport. Tests that load another projection rely on this reset for the next
        // one.
        director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, Mat4::IDENTITY);
        director->loadMatrix(Director::MatrixStackType::MATRIX_STACK_MODELVIEW, Mat4::IDENTITY);
    }

    void TearDown() override {
        // The default format is static and would otherwise leak into later tests, whichever format
        // a test had chosen.
        Texture2D::setDefaultAlphaPixelFormat(savedDefault);
        GLTest::TearDown();
    }

    // Draws the texture over the whole surface with NEAREST filtering.
    void drawFullSurface(Texture2D* texture) {
        // NEAREST gives every surface pixel the value of one texel. With a 2 x 2 texture a probe
        // well inside a quarter then reads an exact colour, where linear filtering would blend
        // neighbours.
        texture->setAliasTexParameters();
        // The rectangle is origin and size, so it spans -1 to 1 on both axes. glFinish makes sure
        // the draw has completed before pixels are read.
        texture->drawInRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f));
        glFinish();
    }

    // A decoded image of the given RGBA8888 pixels, saved as a 24-bit PNG
    // and read back when `asRGB` asks for an RGB888 image.
    Image* makeImage(const Bytes& rgba, int width, int height, bool asRGB = false) {
        // The caller gets a borrowed pointer: the single reference made here goes into `images`
        // and is dropped by releaseImages. The checks are EXPECT and not ASSERT because a gtest
        // ASSERT cannot be used in a function that returns a value.
        Image* image = new Image();
        EXPECT_TRUE(image->initWithRawData(rgba.data(), static_cast<ssize_t>(rgba.size()), width, height, 8));
        if (asRGB) {
            // The process id in the name keeps test processes running at the same time from
            // overwriting each other's file.
            std::string path = (std::filesystem::temp_directory_path() /
                                ("lark-texture-" + std::to_string(::getpid()) + ".png"))
                                   .string();
            EXPECT_TRUE(image->saveToFile(path, true));
            // The raw image has served its purpose once it is on disk. It is released here because
            // only the image read back is stored in `images`.
            image->release();
            image = new Image();
            EXPECT_TRUE(image->initWithFullPath(path));
            // The file can go once it has been decoded, but the path string lives on in the image
            // and is compared later by ImageRGB888BecomesOpaqueRGBA8888.
            std::filesystem::remove(path);
        }
        images.emplace_back(image);
        return image;
    }

    void releaseImages() {
        for (Image* image : images) {
            image->release();
        }
        // Clearing the list makes a second call do nothing, so no image is released twice.
        images.clear();
    }

    // gtest destroys the fixture after TearDown, so images stay valid through the whole test body.
    ~Texture2DTest() override { releaseImages(); }

    PF savedDefault = PF::AUTO;
    // Holds one reference per entry. An image created directly in a test must be added here, or
    // released by that test, to avoid a leak.
    std::vector<Image*> images;
};

TEST_F(Texture2DTest, UploadedRGBA8888PixelsAreDrawnBack) {
    Texture2D texture;
    // The length is 2 x 2 pixels at 4 bytes each, 16 bytes.
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size(2, 2)));
    drawFullSurface(&texture);

    // Texture row 0 is at the top of the drawn rectangle; GL reads bottom-up.
    EXPECT_TRUE(isColor(8, 56, kRed));
    EXPECT_TRUE(isColor(56, 56, kGreen));
    EXPECT_TRUE(isColor(8, 8, kBlue));
    EXPECT_TRUE(isColor(56, 8, kWhite));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, InitialisedStateAndProgram) {
    Texture2D texture;
    // Name 0 and format AUTO are the state before any upload; RefusedUploads expects the same pair
    // after a refusal.
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelFormat(), PF::AUTO);
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size(99, 99)));
    EXPECT_NE(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA8888);
    EXPECT_EQ(texture.getPixelsWide(), 2);
    EXPECT_EQ(texture.getPixelsHigh(), 2);
    // The content-size argument is not used.
    EXPECT_FLOAT_EQ(texture.getContentSizeInPixels().width, 2.0f);
    EXPECT_FLOAT_EQ(texture.getContentSizeInPixels().height, 2.0f);
    // Both maxima are 1 because the image fills the whole GL texture, with no padding around it.
    EXPECT_FLOAT_EQ(texture.getMaxS(), 1.0f);
    EXPECT_FLOAT_EQ(texture.getMaxT(), 1.0f);
    EXPECT_FALSE(texture.hasPremultipliedAlpha());
    EXPECT_FALSE(texture.hasMipmaps());
    EXPECT_EQ(texture.getGLProgram(), GLProgramCache::getInstance()->getGLProgram("ShaderPositionTexture"));
    // Linear filtering and edge clamping are what a texture gets when nobody has set parameters.
    // The filter has no mipmap part, as only one level was uploaded.
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_WRAP_T), GL_CLAMP_TO_EDGE);
    EXPECT_EQ(texture.getDescription(), "<Texture2D | Name = " + std::to_string(texture.getName()) +
                                            " | Dimensions = 2 x 2 | Coordinates = (1.00, 1.00)>");
}

// One upload and the unpack alignment it should leave behind.
struct AlignmentCase {
    PF format;
    int width;
    int height;
    int bytesPerPixelTimes2;  // bytes per pixel x 2 (RGBA4444 = 4)
    // The largest of 8, 4, 2 and 1 that divides the row's byte count. A row of 6 bytes gives 2,
    // and a row of 9 bytes gives 1.
    GLint alignment;
};

TEST_F(Texture2DTest, UnpackAlignmentFollowsTheRowSize) {
    const AlignmentCase cases[] = {
        {PF::RGB888, 3, 3, 6, 1},    // 9 bytes a row
        {PF::RGBA8888, 2, 2, 8, 8},  // 8
        {PF::RGBA4444, 3, 1, 4, 2},  // 6
        {PF::RGBA8888, 1, 1, 8, 4},  // 4
        {PF::A8, 5, 2, 2, 1},        // 5
        {PF::RGB565, 4, 1, 4, 8},    // 8
    };
    for (const AlignmentCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.format));
        // Starts from a value that differs from the expected one, so the check cannot pass on an
        // alignment that was already there. A case expecting 1 starts at 8, the others start at 1.
        glPixelStorei(GL_UNPACK_ALIGNMENT, c.alignment == 1 ? 8 : 1);
        // The doubled byte count is halved again here: 3 x 3 RGB888 gives 3 * 3 * 6 / 2 = 27
        // bytes, exactly the tightly packed size.
        Bytes pixels(static_cast<size_t>(c.width * c.height * c.bytesPerPixelTimes2 / 2), 0x7F);
        Texture2D texture;
        ASSERT_TRUE(texture.initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), c.format,
                                         c.width, c.height, Size::ZERO));
        EXPECT_EQ(currentUnpackAlignment(), c.alignment);
    }
}

TEST_F(Texture2DTest, OddRowsOfRGB888ReadBackUnpadded) {
    // 3 x 2 RGB888: 9 bytes a row, no padding between rows.
    const Bytes pixels = {
        255, 0, 0,   255, 0, 0,   255, 0, 0,  //
        0,   0, 255, 0,   0, 255, 0,   0, 255,
    };
    // GL's initial alignment of 4 would step 12 bytes per row instead of 9, so the second row
    // would start one pixel late and run past the 18 bytes supplied.
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), 18, PF::RGB888, 3, 2, Size::ZERO));
    drawFullSurface(&texture);
    // Column 32 is the middle of the surface and lies in the middle texel, while heights 56 and 8
    // pick the first and the second row.
    EXPECT_TRUE(isColor(32, 56, kRed));
    EXPECT_TRUE(isColor(32, 8, kBlue));
}

TEST_F(Texture2DTest, MipmapLevelsHalveAndSetTheMinFilter) {
    // Each level has its own fill value, 200, 100 or 50, so a drawn pixel tells which level was
    // sampled. The sizes 4 x 2, 2 x 1 and 1 x 1 take 32, 8 and 4 bytes.
    Bytes level0(4 * 2 * 4, 200);
    Bytes level1(2 * 1 * 4, 100);
    Bytes level2(1 * 1 * 4, 50);
    MipmapInfo levels[3];
    levels[0].address = level0.data();
    levels[0].len = static_cast<int>(level0.size());
    levels[1].address = level1.data();
    levels[1].len = static_cast<int>(level1.size());
    levels[2].address = level2.data();
    levels[2].len = static_cast<int>(level2.size());

    // Presets a value other than the expected one. The row rule would give 8 for the 16-byte rows
    // of level 0, but with several levels the alignment becomes 1, which also fits the shorter
    // rows further down.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 8);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithMipmaps(levels, 3, PF::RGBA8888, 4, 2));
    EXPECT_TRUE(texture.hasMipmaps());
    EXPECT_EQ(currentUnpackAlignment(), 1);
    // LINEAR_MIPMAP_NEAREST picks the one closest level and filters inside it, so values of two
    // levels are never mixed. Magnification uses level 0 only and has no mipmap variant.
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MAG_FILTER), GL_LINEAR);

    // Aliasing a mipmapped texture keeps the mipmap filter family.
    texture.setAliasTexParameters();
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    texture.setAntiAliasTexParameters();
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MIN_FILTER), GL_LINEAR_MIPMAP_NEAREST);

    // Drawing the 4 x 2 level over 2 x 1 surface pixels samples level 1: the
    // level sizes must have been halved for the texture to be complete.
    glViewport(0, 0, 2, 1);
    texture.drawInRect(Rect(-1.0f, -1.0f, 2.0f, 2.0f));
    glFinish();
    // The viewport is context state that outlasts the draw, so the full surface is set again.
    glViewport(0, 0, test::kSurfaceSize, test::kSurfaceSize);
    // 0x64 is 100, the fill of level 1. Level 0 would have shown 0xC8 and level 2 would have shown
    // 0x32.
    EXPECT_TRUE(isColor(0, 0, packedColor(0x64646464u)));
}

TEST_F(Texture2DTest, AliasBeforeInitialisationOnlyClearsTheFlag) {
    Texture2D texture;
    GLCallJournal journal;
    texture.setAliasTexParameters();
    // There is no GL texture to bind yet, so the call just records the choice. The later upload
    // reads it and sets NEAREST instead of the usual LINEAR.
    EXPECT_EQ(journal.count("glBindTexture"), 0u);
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
}

TEST_F(Texture2DTest, SetTexParametersAndGenerateMipmap) {
    Texture2D texture;
    // A power-of-two size matters here: OpenGL ES 2 allows neither repeat wrapping nor generated
    // mipmaps for other sizes without extensions.
    Bytes pixels(4 * 4 * 4, 9);
    ASSERT_TRUE(texture.initWithData(pixels.data(), 64, PF::RGBA8888, 4, 4, Size::ZERO));
    texture.setTexParameters({GL_NEAREST_MIPMAP_LINEAR, GL_NEAREST, GL_REPEAT, GL_MIRRORED_REPEAT});
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_LINEAR);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_MAG_FILTER), GL_NEAREST);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_WRAP_S), GL_REPEAT);
    EXPECT_EQ(currentTexParameter(texture.getName(), GL_TEXTURE_WRAP_T), GL_MIRRORED_REPEAT);
    // Choosing a mipmap filter does not create levels, so the flag stays false until
    // generateMipmap has run.
    EXPECT_FALSE(texture.hasMipmaps());
    texture.generateMipmap();
    EXPECT_TRUE(texture.hasMipmaps());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(Texture2DTest, RefusedUploads) {
    Texture2D texture;
    LogCapture logs;
    // No levels at all is a failure and not an empty success.
    EXPECT_FALSE(texture.initWithMipmaps(nullptr, 0, PF::RGBA8888, 1, 1));
    MipmapInfo level;
    // The 64 bytes are more than a 2 x 2 image needs in RGBA8888, so the refusals below come from
    // the format and not from missing data.
    Bytes pixels(64, 0);
    level.address = pixels.data();
    level.len = 64;
    for (PF format : {PF::NONE, PF::AUTO, PF::ETC, PF::S3TC_DXT1, PF::S3TC_DXT5, PF::ATC_RGB}) {
        EXPECT_FALSE(texture.initWithMipmaps(&level, 1, format, 2, 2)) << static_cast<int>(format);
    }
    // Mesa has no PVRTC, ATC, and the ETC and S3TC flags stay off.
    EXPECT_FALSE(texture.initWithMipmaps(&level, 1, PF::PVRTC4, 8, 8));
    // After refusals by format the object still looks untouched, with no GL name and format AUTO.
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_EQ(texture.getPixelFormat(), PF::AUTO);

    // A level GL refuses ends the upload with false.
    EXPECT_FALSE(texture.initWithMipmaps(&level, 1, PF::RGBA8888, -2, 2));
    EXPECT_EQ(texture.getPixelFormat(), PF::AUTO);
    EXPECT_TRUE(logs.contains("Texture2D::initWithMipmaps"));
}

TEST_F(Texture2DTest, PendingGLErrorIsLoggedAndTheUploadContinues) {
    LogCapture logs;
    glBindTexture(GL_TEXTURE_2D, 0);
    glEnable(0xFFFF);  // leaves GL_INVALID_ENUM pending
    Texture2D texture;
    // The error was raised before the upload, so it must not be taken for a failure of the upload
    // itself, which still returns true.
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    bool found = false;
    for (const std::string& line : logs.lines()) {
        // The rfind call with position 0 is a starts-with test. 0x0500 is GL_INVALID_ENUM, and the
        // spaces around the function name keep longer names from matching.
        if (line.rfind("OpenGL error 0x0500 in ", 0) == 0 &&
            line.find(" initWithMipmaps ") != std::string::npos) {
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(Texture2DTest, ReinitialisingReplacesTheGLTexture) {
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    GLuint first = texture.getName();
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    EXPECT_NE(texture.getName(), 0u);
    // GL may hand out a deleted name again, so equal names are fine. The check fails only when the
    // old name is still a texture and the new one differs, which would mean the first texture was
    // leaked.
    EXPECT_FALSE(glIsTexture(first) == GL_TRUE && first != texture.getName());

    GLuint second = texture.getName();
    // Releasing deletes the GL texture and resets the name to 0 but leaves the object usable, as
    // the next initialisation shows.
    texture.releaseGLTexture();
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_EQ(glIsTexture(second), GL_FALSE);
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    EXPECT_NE(texture.getName(), 0u);
}

TEST_F(Texture2DTest, DestructionDeletesTheGLTexture) {
    GLuint name = 0;
    {
        Texture2D texture;
        ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
        name = texture.getName();
        // glIsTexture is also false for a name that never was a texture, so this check gives the
        // one after the scope its meaning.
        EXPECT_EQ(glIsTexture(name), GL_TRUE);
    }
    EXPECT_EQ(glIsTexture(name), GL_FALSE);
}

TEST_F(Texture2DTest, UpdateWithDataReplacesARegion) {
    Texture2D texture;
    // Updating needs an existing GL texture; before initialisation the call returns false.
    EXPECT_FALSE(texture.updateWithData(kQuadPixels.data(), 0, 0, 1, 1));
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    const Bytes white = {255, 255, 255, 255};
    // Replaces the texel at column 0 of the first row, which was red. That row is drawn at the
    // top, so the change shows at (8, 56) while its green neighbour stays.
    EXPECT_TRUE(texture.updateWithData(white.data(), 0, 0, 1, 1));
    drawFullSurface(&texture);
    EXPECT_TRUE(isColor(8, 56, kWhite));
    EXPECT_TRUE(isColor(56, 56, kGreen));
}

TEST_F(Texture2DTest, DrawAtPointCoversThePixelSizeFromThePoint) {
    Mat4 ortho;
    // One unit equals one surface pixel with this projection, so the point and the texture size
    // can be checked pixel by pixel.
    Mat4::createOrthographicOffCenter(0, 64, 0, 64, -1, 1, &ortho);
    Director::getInstance()->loadMatrix(Director::MatrixStackType::MATRIX_STACK_PROJECTION, ortho);

    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    texture.setAliasTexParameters();
    // Created after the upload and the parameter change, so the counts below belong to the draw
    // alone.
    GLCallJournal journal;
    texture.drawAtPoint(Vec2(10, 20));
    glFinish();

    // A 2 x 2 texture at (10, 20) covers columns 10 to 11 and rows 20 to 21. The first texture row
    // is drawn on top, so red and green appear at row 21.
    EXPECT_TRUE(isColor(10, 21, kRed));
    EXPECT_TRUE(isColor(11, 21, kGreen));
    EXPECT_TRUE(isColor(10, 20, kBlue));
    EXPECT_TRUE(isColor(11, 20, kWhite));
    // Column 12 and row 22 are the first pixels outside the drawn area and must still show the
    // background.
    EXPECT_TRUE(isColor(12, 20, Color4B(0, 0, 0, 0)));
    EXPECT_TRUE(isColor(10, 22, Color4B(0, 0, 0, 0)));
    EXPECT_EQ(journal.count("glDrawArrays"), 1u);
    // 0x0005 is GL_TRIANGLE_STRIP: four vertices make the two triangles of the rectangle in one
    // call.
    EXPECT_NE(std::find(journal.entries.begin(), journal.entries.end(), "glDrawArrays(0x0005, 0, 4)"),
              journal.entries.end());
    EXPECT_EQ(journal.count("glEnableVertexAttribArray") + journal.count("glDisableVertexAttribArray") > 0,
              true);
}

TEST_F(Texture2DTest, ImageRGB888BecomesOpaqueRGBA8888) {
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA8888);
    const Bytes rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // The round trip through a 24-bit PNG drops the alpha channel, which raw RGBA data alone could
    // not do.
    Image* image = makeImage(rgba, 2, 2, true);
    ASSERT_EQ(image->getRenderFormat(), PF::RGB888);

    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(image));
    EXPECT_EQ(texture.getPixelFormat(), PF::RGBA8888);
    // Four bytes per pixel, so the alpha channel was added and the bytes were not merely
    // relabelled.
    EXPECT_EQ(texture.getBitsPerPixelForFormat(), 32);
    EXPECT_EQ(texture.getPath(), image->getFilePath());
    drawFullSurface(&texture);
    // Alpha bytes are 255 where the image had none.
    EXPECT_TRUE(isColor(8, 56, kRed));
    EXPECT_TRUE(isColor(56, 8, kWhite));
}

TEST_F(Texture2DTest, ImageFormatChoice) {
    const Bytes rgba(4 * 4 * 4, 0x80);
    Image* image = makeImage(rgba, 4, 4);
    ASSERT_EQ(image->getRenderFormat(), PF::RGBA8888);

    // initWithImage reads the static default when it is called, so the order of these steps
    // matters. RGBA4444 converts the image, and AUTO further down keeps its own format.
    Texture2D::setDefaultAlphaPixelFormat(PF::RGBA4444);
    Texture2D converted;
    ASSERT_TRUE(converted.initWithImage(image));
    EXPECT_EQ(converted.getPixelFormat(), PF::RGBA4444);
    EXPECT_EQ(converted.getBitsPerPixelForFormat(), 16);

    Texture2D::setDefaultAlphaPixelFormat(PF::AUTO);
    Texture2D kept;
    ASSERT_TRUE(kept.initWithImage(image));
    EXPECT_EQ(kept.getPixelFormat(), PF::RGBA8888);

    Texture2D requested;
    // A format passed in the call is used while the default is AUTO.
    ASSERT_TRUE(requested.initWithImage(image, PF::RGB565));
    EXPECT_EQ(requested.getPixelFormat(), PF::RGB565);
    EXPECT_EQ(requested.hasPremultipliedAlpha(), image->hasPremultipliedAlpha());
}

TEST_F(Texture2DTest, ImagePremultipliedFlagIsCopied) {
    const Bytes rgba(4, 0x40);
    Image* image = new Image();
    // The last argument marks the pixels as premultiplied. makeImage does not offer it, so the
    // image is built by hand and then added to the list for release.
    ASSERT_TRUE(image->initWithRawData(rgba.data(), 4, 1, 1, 8, true));
    images.emplace_back(image);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithImage(image));
    EXPECT_TRUE(texture.hasPremultipliedAlpha());
}

TEST_F(Texture2DTest, NullImageIsRefused) {
    Texture2D texture;
    LogCapture logs;
    EXPECT_FALSE(texture.initWithImage(nullptr));
    EXPECT_TRUE(logs.contains("Texture2D::initWithImage"));
}

TEST_F(Texture2DTest, ImageLargerThanTheMaximumTextureSizeIsRefused) {
    // Lowers the reported limit to 4, so images of 5 pixels are enough to cross it. The new source
    // takes effect through gatherGPUInfo.
    Configuration::setGPUInfoSource([] {
        GPUDriverInfo info = test::currentDriverInfo();
        info.maxTextureSize = 4;
        return info;
    });
    Configuration::getInstance()->gatherGPUInfo();
    ASSERT_EQ(Configuration::getInstance()->getMaxTextureSize(), 4);

    const Bytes wide(5 * 1 * 4, 1);
    const Bytes tall(1 * 5 * 4, 1);
    const Bytes fits(4 * 4 * 4, 1);
    // One image is too wide and the other too tall, so each dimension is checked by itself. The 4
    // x 4 image sits exactly on the limit and must be accepted.
    Image* wideImage = makeImage(wide, 5, 1);
    Image* tallImage = makeImage(tall, 1, 5);
    Image* fitsImage = makeImage(fits, 4, 4);

    LogCapture logs;
    Texture2D texture;
    EXPECT_FALSE(texture.initWithImage(wideImage));
    EXPECT_FALSE(texture.initWithImage(tallImage));
    EXPECT_EQ(texture.getName(), 0u);
    EXPECT_TRUE(logs.contains("bigger than the maximum texture size 4"));
    EXPECT_TRUE(texture.initWithImage(fitsImage));
    // Configuration is shared, so the driver's real limits are put back.
    test::useDriverCapabilities();
}

TEST_F(Texture2DTest, InitWithImageReportsAFailedUpload) {
    // An image that decoded nothing has no uploadable format: the upload
    // fails and so must the initialisation.
    Image* empty = new Image();
    images.emplace_back(empty);
    LogCapture logs;
    Texture2D texture;
    EXPECT_FALSE(texture.initWithImage(empty));
    EXPECT_TRUE(logs.contains("Texture2D::initWithMipmaps: pixel format -1 cannot be uploaded"));
    EXPECT_EQ(texture.getName(), 0u);
}

TEST_F(Texture2DTest, AlphaTexturePairing) {
    Texture2D colour;
    // On the heap because its lifetime is managed by reference count; the test drops its own
    // reference below.
    Texture2D* alpha = new Texture2D();
    ASSERT_TRUE(colour.initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    ASSERT_TRUE(alpha->initWithData(kQuadPixels.data(), 16, PF::RGBA8888, 2, 2, Size::ZERO));
    EXPECT_EQ(colour.getAlphaTextureName(), 0u);
    // Null is accepted and must not switch on the premultiplied flag, whereas pairing with a real
    // texture does.
    colour.setAlphaTexture(nullptr);
    EXPECT_FALSE(colour.hasPremultipliedAlpha());

    colour.setAlphaTexture(alpha);
    EXPECT_EQ(colour.getAlphaTextureName(), alpha->getName());
    EXPECT_EQ(colour.getAlphaTexture(), alpha);
    EXPECT_TRUE(colour.hasPremultipliedAlpha());
    // One reference belongs to the test and one to the colour texture.
    EXPECT_EQ(alpha->getReferenceCount(), 2u);
    alpha->release();  // the colour texture keeps it alive
    EXPECT_NE(colour.getAlphaTextureName(), 0u);
}

TEST_F(Texture2DTest, ProgramIsRetained) {
    Texture2D texture;
    GLProgram* program = GLProgramCache::getInstance()->getGLProgram("ShaderPositionTextureColor");
    ASSERT_NE(program, nullptr);
    // The cache and other users may hold references too, so the test compares against this
    // starting count and not a fixed number.
    unsigned int before = program->getReferenceCount();
    texture.setGLProgram(program);
    EXPECT_EQ(program->getReferenceCount(), before + 1);
    // Setting the same program again must not add a second reference, since a later null would
    // then release only one of the two.
    texture.setGLProgram(program);
    EXPECT_EQ(program->getReferenceCount(), before + 1);
    texture.setGLProgram(nullptr);
    EXPECT_EQ(program->getReferenceCount(), before);
}

// Opaque stand-ins for sprite frames: the texture only keys by address.
SpriteFrame* frameAt(int* slot) {
    // The pointer really leads to an int, so it may be compared or used as a key but never
    // dereferenced.
    return reinterpret_cast<SpriteFrame*>(slot);
}

// Needs no GL context, as the texture is never uploaded; cap insets are plain bookkeeping on the
// object.
TEST(Texture2DCapInsetsTest, FramesFallBackToTheDefault) {
    Texture2D texture;
    int a = 0;
    int b = 0;
    EXPECT_FALSE(texture.isContain9PatchInfo());
    texture.addSpriteFrameCapInset(frameAt(&a), Rect(1, 2, 3, 4));
    EXPECT_TRUE(texture.isContain9PatchInfo());
    // No default has been stored yet, so asking for it gives the zero rectangle even though one
    // frame is registered.
    EXPECT_TRUE(texture.getSpriteFrameCapInset(nullptr).equals(Rect::ZERO));
    // A null frame stores the default, which answers for frames without an entry of their own,
    // such as b here and a after its removal.
    texture.addSpriteFrameCapInset(nullptr, Rect(5, 6, 7, 8));
    EXPECT_TRUE(texture.getSpriteFrameCapInset(frameAt(&a)).equals(Rect(1, 2, 3, 4)));
    EXPECT_TRUE(texture.getSpriteFrameCapInset(frameAt(&b)).equals(Rect(5, 6, 7, 8)));
    EXPECT_TRUE(texture.getSpriteFrameCapInset(nullptr).equals(Rect(5, 6, 7, 8)));
    texture.removeSpriteFrameCapInset(frameAt(&a));
    EXPECT_TRUE(texture.getSpriteFrameCapInset(frameAt(&a)).equals(Rect(5, 6, 7, 8)));
    // Removing the last registered frame does not drop the information itself, because the default
    // is still there.
    EXPECT_TRUE(texture.isContain9PatchInfo());
}

TEST(Texture2DCapInsetsTest, RemovingWithoutInfoIsHarmless) {
    Texture2D texture;
    int a = 0;
    // With no insets stored, the removal must neither fail nor create the information as a side
    // effect.
    texture.removeSpriteFrameCapInset(frameAt(&a));
    EXPECT_FALSE(texture.isContain9PatchInfo());
}

TEST_F(Texture2DTest, ContentSizeInPoints) {
    Director* director = Director::getInstance();
    float saved = director->getContentScaleFactor();
    // Points are pixels divided by the scale factor, so 200 x 100 pixels become 100 x 50 points.
    // The factor belongs to the shared Director and is restored at the end.
    director->setContentScaleFactor(2.0f);
    Bytes pixels(200 * 100 * 4, 0);
    Texture2D texture;
    ASSERT_TRUE(texture.initWithData(pixels.data(), static_cast<ssize_t>(pixels.size()), PF::RGBA8888, 200,
                                     100, Size::ZERO));
    EXPECT_FLOAT_EQ(texture.getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(texture.getContentSize().height, 50.0f);
    director->setContentScaleFactor(saved);
}

TEST_F(Texture2DTest, DrawingAnUninitialisedTextureLogsAndDrawsNothing) {
    Texture2D texture;
    LogCapture logs;
    GLCallJournal journal;
    texture.drawAtPoint(Vec2(0, 0));
    // Without initialisation the texture has no program, so the draw stops before it issues a draw
    // call and logs the reason.
    EXPECT_EQ(journal.count("glDrawArrays"), 0u);
    EXPECT_TRUE(logs.contains("no program"));
}

}  // namespace
}  // namespace lark
