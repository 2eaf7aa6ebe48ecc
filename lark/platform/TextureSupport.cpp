/*
 * Copies the settings' texture answers into a plain value, a snapshot that later changes to the
 * settings do not reach.
 */
#include "lark/platform/TextureSupport.h"

#include "lark/base/Configuration.h"

namespace lark {

TextureSupport TextureSupport::fromConfiguration() {
    TextureSupport support;
    const Configuration* settings = Configuration::getInstance();
    if (settings == nullptr) {
        // Without settings every flag keeps its default of false.
        return support;
    }
    support.pvrtc = settings->supportsPVRTC();
    support.etc = settings->supportsETC();
    support.s3tc = settings->supportsS3TC();
    support.atitc = settings->supportsATITC();
    support.bgra8888 = settings->supportsBGRA8888();
    support.npot = settings->supportsNPOT();
    return support;
}

}  // namespace lark
