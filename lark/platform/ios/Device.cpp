/*
 * Forwards static device calls to the services that do the work: the shared accelerometer
 * dispatcher, the device profile, the feedback service and the text renderer. Only the DPI is kept
 * here. Calls that take an alignment pass it on as its raw byte, which the renderer splits into
 * nibbles.
 */
#include "lark/platform/ios/Device.h"

#include "lark/platform/ios/Accelerometer.h"
#include "lark/platform/ios/DeviceTextRenderer.h"
#include "lark/platform/standin/DeviceFeedback.h"
#include "lark/platform/standin/DeviceProfile.h"

namespace lark {

namespace {
// The platform's sound ids: a short buzz on phones, the vibrate alert
// elsewhere.
constexpr int kPhoneVibrateSound = 1352;
constexpr int kVibrateAlertSound = 4095;
}  // namespace

int Device::getDPI() {
    // -1 means not yet computed; once a value is kept, a later profile change is not picked up.
    static int dpi = -1;
    if (dpi == -1) {
        dpi = DeviceProfile::getInstance()->computeDPI();
    }
    return dpi;
}

void Device::setAccelerometerEnabled(bool isEnabled) {
    AccelerometerDispatcher::getInstance()->setAccelerometerEnabled(isEnabled);
}

// May come before enabling: the interval is set on the motion source, which the dispatcher keeps
// across stops and starts.
void Device::setAccelerometerInterval(float interval) {
    AccelerometerDispatcher::getInstance()->setAccelerometerInterval(interval);
}

void Device::setKeepScreenOn(bool keepScreenOn) {
    DeviceFeedback::getInstance()->setIdleTimerDisabled(keepScreenOn);
}

void Device::vibrate(float /*duration*/) {
    if (DeviceProfile::getInstance()->getModel() == "iPhone") {
        DeviceFeedback::getInstance()->playSystemSound(kPhoneVibrateSound);
    } else {
        DeviceFeedback::getInstance()->playAlertSound(kVibrateAlertSound);
    }
}

Data Device::getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                   int& width, int& height, bool& hasPremultipliedAlpha) {
    return DeviceTextRenderer::render(text, textDefinition, static_cast<uint8_t>(align), width, height,
                                      hasPremultipliedAlpha);
}

// With right alignment, 40-pixel text in a 100-pixel bitmap starts at 60; the part keeps one
// border pixel on the left, so its x is 59 and its width 41.
Data Device::getTextureDataForTextDrawnPart(const char* text, const FontDefinition& textDefinition,
                                            TextAlign align, TextDrawnPart& part,
                                            bool& hasPremultipliedAlpha) {
    return DeviceTextRenderer::renderDrawnPart(text, textDefinition, static_cast<uint8_t>(align), part,
                                               hasPremultipliedAlpha);
}

// The size limit is checked against the part alone, so this can succeed where the whole bitmap
// would be too large.
bool Device::getTextureSizeForTextDrawnPart(const char* text, const FontDefinition& textDefinition,
                                            TextAlign align, TextDrawnPart& part) {
    return DeviceTextRenderer::measureDrawnPart(text, textDefinition, static_cast<uint8_t>(align), part);
}

bool Device::getTextureSizeForText(const char* text, const FontDefinition& textDefinition, int& width,
                                   int& height) {
    return DeviceTextRenderer::measure(text, textDefinition, width, height);
}

}  // namespace lark
