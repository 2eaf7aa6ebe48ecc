/*
 * Keeps the device facts in one shared object and computes the dots per inch afresh on each
 * request, so a changed idiom or scale shows at once.
 */
#include "lark/platform/standin/DeviceProfile.h"

namespace lark {

DeviceProfile* DeviceProfile::getInstance() {
    static DeviceProfile profile;
    return &profile;
}

// The plain members have no initialisers of their own, so reset() has to set each of them.
DeviceProfile::DeviceProfile() {
    reset();
}

void DeviceProfile::reset() {
    _model = "iPhone";
    _idiom = Idiom::Phone;
    _hasScreenScale = true;
    _screenScale = 2.0f;
    _orientation = Orientation::Portrait;
    _systemVersion = "12.0";
    _smallSystemFontSize = 12.0f;
}

void DeviceProfile::setScreenScale(float scale) {
    _screenScale = scale;
    _hasScreenScale = true;
}

int DeviceProfile::computeDPI() const {
    float base = 160.0f;
    switch (_idiom) {
        case Idiom::Pad:
            base = 132.0f;
            break;
        case Idiom::Phone:
        case Idiom::Unspecified:
            base = 163.0f;
            break;
        case Idiom::Other:
            base = 160.0f;
            break;
    }
    // The default phone gives 2.0 * 163 = 326; at scale 1.5 it gives 244.5, cut to 244.
    return static_cast<int>(getScreenScale() * base);
}

}  // namespace lark
