// What the engine makes of a container file: whether it decodes, the bytes
// of a level, whether an address lies in the decoded data, and the cases of
// a file that must be refused with a given log line.
#pragma once

#include "lark/platform/Image.h"
#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

inline bool decodes(Image& image, const Bytes& file) {
    return image.initWithImageData(file.data(), ssize_t(file.size()));
}

inline Bytes levelBytes(const MipmapInfo& level) {
    return Bytes(level.address, level.address + level.len);
}

inline bool inside(const Image& image, const unsigned char* address) {
    return address >= image.getData() && address < image.getData() + image.getDataLen();
}

struct RefusedCase {
    const char* name;
    Bytes file;
    const char* logged;
};

}  // namespace test
}  // namespace lark
