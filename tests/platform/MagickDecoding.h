// ImageMagick's decoding of a file the engine wrote, as raw 8-bit RGBA: an
// independent reader of the engine's output. Files the tests read are
// made by the build instead (tests/fixtures/); only what the engine writes
// during a test needs the tool at run time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

// The real ImageMagick; a `convert` earlier on the PATH may be something else.
constexpr const char* kImageMagickConvert = "/usr/bin/convert";

inline bool haveImageMagick() {
    return ::access(kImageMagickConvert, X_OK) == 0;
}

// Empty, with a failure, when ImageMagick cannot read the file.
inline Bytes magickRgba(const std::string& file) {
    const std::string raw = file + ".magick.rgba";
    const std::string command =
        std::string(kImageMagickConvert) + " " + file + " -depth 8 rgba:" + raw + " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << command;
    return status == 0 ? readBytes(raw) : Bytes();
}

}  // namespace test
}  // namespace lark
