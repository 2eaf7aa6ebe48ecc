/*
 * Fixes the settings a decode depends on, so that they come from constants and one input byte.
 */
#include "fuzz/FuzzEnvironment.h"

#include "lark/platform/FileUtils.h"

namespace lark {
namespace fuzz {

void useFuzzProtectionKeys() {
    FileUtils* files = FileUtils::getInstance();
    if (files == nullptr) return;
    // Each key is set only when it differs, so running this before every input changes nothing
    // after the first.
    if (files->getPreKey() != kFuzzSignature) files->setPreKey(kFuzzSignature);
    if (files->getEncryKey() != kFuzzKey) files->setEncryKey(kFuzzKey);
}

// Bits 6 and 7 are ignored: 0x21 and 0xE1 both give PVRTC plus non-power-of-two.
TextureSupport textureSupportFrom(uint8_t flags) {
    TextureSupport support;
    support.pvrtc = (flags & 0x01) != 0;
    support.etc = (flags & 0x02) != 0;
    support.s3tc = (flags & 0x04) != 0;
    support.atitc = (flags & 0x08) != 0;
    support.bgra8888 = (flags & 0x10) != 0;
    support.npot = (flags & 0x20) != 0;
    return support;
}

}  // namespace fuzz
}  // namespace lark
