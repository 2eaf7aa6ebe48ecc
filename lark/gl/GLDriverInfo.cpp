#include "lark/gl/GLDriverInfo.h"

#include <GLES2/gl2.h>

#include <sstream>

namespace lark {
namespace {

// GL_MAX_SAMPLES_APPLE / _EXT / _ANGLE / _NV all share this value.
constexpr GLenum kMaxSamples = 0x8D57;

// The multisample extensions whose limit is read with kMaxSamples.
const char* const kMultisampleExtensions[] = {
    "GL_APPLE_framebuffer_multisample", "GL_EXT_multisampled_render_to_texture",
    "GL_EXT_framebuffer_multisample",   "GL_ANGLE_framebuffer_multisample",
    "GL_NV_framebuffer_multisample",
};

std::string glText(GLenum name) {
    const GLubyte* value = glGetString(name);
    return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
}

GLint glInteger(GLenum name) {
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

}  // namespace

bool GLDriverInfo::hasMultisampleExtension(const std::string& extensions) {
    std::istringstream words(extensions);
    std::string word;
    while (words >> word) {
        for (const char* name : kMultisampleExtensions) {
            if (word == name) {
                return true;
            }
        }
    }
    return false;
}

GPUDriverInfo GLDriverInfo::query() {
    GPUDriverInfo info;
    info.vendor = glText(GL_VENDOR);
    info.renderer = glText(GL_RENDERER);
    info.version = glText(GL_VERSION);
    info.extensions = glText(GL_EXTENSIONS);
    info.maxTextureSize = glInteger(GL_MAX_TEXTURE_SIZE);
    info.maxTextureUnits = glInteger(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    // Without the extension the enumerant is unknown to an ES 2.0 driver
    // and would only raise GL_INVALID_ENUM.
    if (hasMultisampleExtension(info.extensions)) {
        info.maxSamplesAllowed = glInteger(kMaxSamples);
    }
    return info;
}

void GLDriverInfo::install() {
    Configuration::setGPUInfoSource(&GLDriverInfo::query);
}

}  // namespace lark
