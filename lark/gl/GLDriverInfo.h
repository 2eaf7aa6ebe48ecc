// The production GPU-information source of the settings store: asks the
// current GL context.
//
// query() reads the vendor, renderer and version strings, the extension
// list, GL_MAX_TEXTURE_SIZE, GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS and, only
// when the driver lists a multisample extension, its maximum sample count
// (0x8D57). install() makes Configuration::gatherGPUInfo use query(). A GL
// context must be current on the calling thread when query() runs; without
// one the strings come back empty and the limits 0.
#pragma once

#include <string>

#include "lark/base/Configuration.h"

namespace lark {

class GLDriverInfo {
public:
    // What the current context reports.
    static GPUDriverInfo query();

    // Installs query() as Configuration's GPU-information source.
    static void install();

    // Whether the space-separated extension list names a multisample
    // extension whose maximum sample count is enumerant 0x8D57 (whole names
    // only).
    static bool hasMultisampleExtension(const std::string& extensions);

    GLDriverInfo() = delete;
};

}  // namespace lark
