// What the engine settings report about the GPU during a test: the facts
// of the current GL context (with or without its extensions), or a chosen
// set of extensions without any context. Either way the next test starts
// from a settings store that never asked.
#pragma once

#include <GLES2/gl2.h>

#include <string>

#include "lark/base/Configuration.h"

namespace lark {
namespace test {

// GPU facts for the settings store as the current context reports them.
inline GPUDriverInfo currentDriverInfo() {
    GPUDriverInfo info;
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return value != nullptr ? std::string(reinterpret_cast<const char*>(value)) : std::string();
    };
    info.vendor = text(GL_VENDOR);
    info.renderer = text(GL_RENDERER);
    info.version = text(GL_VERSION);
    info.extensions = text(GL_EXTENSIONS);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &info.maxTextureSize);
    glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &info.maxTextureUnits);
    return info;
}

// Set while a test has made the settings store ask the driver; GLTest
// puts the store back afterwards.
inline bool& capabilitiesChanged() {
    static bool changed = false;
    return changed;
}

// Makes the settings store report the context's real extensions, so
// supportsShareableVAO() is true on Mesa.
inline void useDriverCapabilities() {
    capabilitiesChanged() = true;
    Configuration::setGPUInfoSource(currentDriverInfo);
    Configuration::getInstance()->gatherGPUInfo();
}

// Makes the settings store report the driver's limits but no extensions.
inline void useNoCapabilities() {
    capabilitiesChanged() = true;
    Configuration::setGPUInfoSource([] {
        GPUDriverInfo info = currentDriverInfo();
        info.extensions.clear();
        return info;
    });
    Configuration::getInstance()->gatherGPUInfo();
}

// Puts back a settings store that never asked the driver.
inline void forgetGpuInfo() {
    Configuration::setGPUInfoSource(nullptr);
    Configuration::destroyInstance();
}

// While alive, the settings report the GPU extensions given and no GL
// context is needed (a fresh settings object: before any query,
// non-power-of-two sizes count as unsupported; after one, as supported).
class GpuFeatures {
public:
    explicit GpuFeatures(const std::string& extensions, bool gather = true) {
        Configuration::destroyInstance();
        Configuration::setGPUInfoSource([extensions]() {
            GPUDriverInfo info;
            info.extensions = extensions;
            info.maxTextureSize = 16384;
            return info;
        });
        if (gather) {
            Configuration::getInstance()->gatherGPUInfo();
        }
    }
    ~GpuFeatures() { forgetGpuInfo(); }
    GpuFeatures(const GpuFeatures&) = delete;
    GpuFeatures& operator=(const GpuFeatures&) = delete;
};

constexpr const char* kPvrtcExtension = "GL_IMG_texture_compression_pvrtc";
constexpr const char* kBgraExtension = "GL_IMG_texture_format_BGRA8888";
constexpr const char* kAtcExtension = "GL_AMD_compressed_ATC_texture";

}  // namespace test
}  // namespace lark
