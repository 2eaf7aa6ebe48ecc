// The GL-backed GPU-information source: what it reads from the context and
// the "gl.*" settings it makes the settings store publish.
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <string>

#include "lark/base/Configuration.h"
#include "lark/gl/GLDriverInfo.h"
#include "tests/support/GLTest.h"
#include "tests/support/GpuSettings.h"

namespace lark {
namespace {

using test::GLTest;

// glGetString() returns null on an error, and a std::string can't be built from null, so that case
// becomes "".
std::string glText(GLenum name) {
    const GLubyte* value = glGetString(name);
    return value != nullptr ? reinterpret_cast<const char*>(value) : "";
}

// On an error glGetIntegerv() leaves the variable untouched, so a rejected name reads as 0.
GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

class GLDriverInfoTest : public GLTest {};

// Expected values come from the same context through plain GL calls, so the test holds on any
// driver. The only absolute demands are a renderer name and limits above zero, which also stop two
// failed reads from agreeing on "" or 0.
TEST_F(GLDriverInfoTest, QueryReadsTheCurrentContext) {
    const GPUDriverInfo info = GLDriverInfo::query();
    EXPECT_EQ(info.vendor, glText(GL_VENDOR));
    EXPECT_EQ(info.renderer, glText(GL_RENDERER));
    EXPECT_EQ(info.version, glText(GL_VERSION));
    EXPECT_EQ(info.extensions, glText(GL_EXTENSIONS));
    EXPECT_FALSE(info.renderer.empty());
    EXPECT_EQ(info.maxTextureSize, glInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_GT(info.maxTextureSize, 0);
    EXPECT_EQ(info.maxTextureUnits, glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    EXPECT_GT(info.maxTextureUnits, 0);
    // The limit is queried only where the driver lists a matching extension; elsewhere the field
    // must be 0. Asking regardless could raise a GL error, which the check at the end would see.
    if (GLDriverInfo::hasMultisampleExtension(info.extensions)) {
        EXPECT_EQ(info.maxSamplesAllowed, glInteger(0x8D57));
    } else {
        EXPECT_EQ(info.maxSamplesAllowed, 0);
    }
    // Nothing unknown to the driver was asked for.
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLDriverInfoTest, InstalledSourcePublishesTheGLSettings) {
    // Set before anything is changed, so the store is put back even when an assertion ends the
    // test early.
    test::capabilitiesChanged() = true;  // GLTest puts the store back.
    GLDriverInfo::install();
    Configuration* config = Configuration::getInstance();
    // Installing the source reads nothing yet: the extension is unknown until gatherGPUInfo()
    // runs, even though the driver has it, as the map-buffer check near the end shows.
    EXPECT_FALSE(config->checkForGLExtension("GL_OES_mapbuffer"));
    config->gatherGPUInfo();

    EXPECT_EQ(config->getValue("gl.vendor").asString(), glText(GL_VENDOR));
    EXPECT_EQ(config->getValue("gl.renderer").asString(), glText(GL_RENDERER));
    EXPECT_EQ(config->getValue("gl.version").asString(), glText(GL_VERSION));
    EXPECT_EQ(config->getValue("gl.max_texture_size").asInt(), glInteger(GL_MAX_TEXTURE_SIZE));
    // The typed getter and the published "gl.*" value must agree, so both are compared with the
    // driver's number.
    EXPECT_EQ(config->getMaxTextureSize(), glInteger(GL_MAX_TEXTURE_SIZE));
    EXPECT_EQ(config->getValue("gl.max_texture_units").asInt(),
              glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    EXPECT_EQ(config->getMaxTextureUnits(), glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS));
    const int32_t samples =
        GLDriverInfo::hasMultisampleExtension(glText(GL_EXTENSIONS)) ? glInteger(0x8D57) : 0;
    // The default of -1 separates a key that was never published from one published as 0, which is
    // a valid result without the extension.
    EXPECT_EQ(config->getValue("gl.max_samples_allowed", Value(-1)).asInt(), samples);

    // Each extension key follows the driver's own list.
    const std::string extensions = glText(GL_EXTENSIONS);
    // Pairs each published key with the text that must occur in the driver's list.
    // "vertex_array_object" has no vendor prefix, so it matches any variant, such as
    // GL_OES_vertex_array_object.
    const struct {
        const char* key;
        const char* extension;
    } kExtensionKeys[] = {
        {"gl.supports_ETC1", "GL_OES_compressed_ETC1_RGB8_texture"},
        {"gl.supports_S3TC", "GL_EXT_texture_compression_s3tc"},
        {"gl.supports_ATITC", "GL_AMD_compressed_ATC_texture"},
        {"gl.supports_PVRTC", "GL_IMG_texture_compression_pvrtc"},
        {"gl.supports_BGRA8888", "GL_IMG_texture_format_BGRA8888"},
        {"gl.supports_discard_framebuffer", "GL_EXT_discard_framebuffer"},
        {"gl.supports_vertex_array_object", "vertex_array_object"},
        {"gl.supports_OES_map_buffer", "GL_OES_mapbuffer"},
        {"gl.supports_OES_depth24", "GL_OES_depth24"},
        {"gl.supports_OES_packed_depth_stencil", "GL_OES_packed_depth_stencil"},
    };
    for (const auto& entry : kExtensionKeys) {
        const Value value = config->getValue(entry.key);
        // The type is checked first, because a missing key could otherwise read as false and pass
        // for an extension the driver lacks.
        ASSERT_EQ(value.getType(), Value::Type::BOOLEAN) << entry.key;
        EXPECT_EQ(value.asBool(), extensions.find(entry.extension) != std::string::npos) << entry.key;
    }
    // Kept out of the table because it must be true whatever the extension list says.
    EXPECT_TRUE(config->getValue("gl.supports_NPOT").asBool());
    // This machine's Mesa offers vertex-array objects and buffer mapping.
    EXPECT_TRUE(config->supportsShareableVAO());
    EXPECT_TRUE(config->getValue("gl.supports_OES_map_buffer").asBool());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// Works on plain strings, so it needs no GL context and no fixture. The cases cover a name alone,
// one in the middle of a list, and near misses: "GL_EXT_multisampled_render_to_texture2" contains
// an accepted name and would match a substring search, while the GL_IMG_ name differs only in its
// prefix.
TEST(GLDriverInfoExtensions, MultisampleExtensionIsMatchedByWholeName) {
    const struct {
        const char* extensions;
        bool expected;
    } kCases[] = {
        {"", false},
        {"GL_APPLE_framebuffer_multisample", true},
        {"GL_OES_mapbuffer GL_EXT_multisampled_render_to_texture GL_OES_depth24", true},
        {"GL_EXT_framebuffer_multisample", true},
        {"GL_ANGLE_framebuffer_multisample", true},
        {"GL_NV_framebuffer_multisample", true},
        {"GL_EXT_multisampled_render_to_texture2", false},
        {"GL_IMG_multisampled_render_to_texture", false},
        {"GL_OES_mapbuffer GL_OES_depth24", false},
    };
    for (const auto& c : kCases) {
        EXPECT_EQ(GLDriverInfo::hasMultisampleExtension(c.extensions), c.expected) << c.extensions;
    }
}

}  // namespace
}  // namespace lark
