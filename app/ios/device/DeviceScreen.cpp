/*
 * Keeps the screen's brightness, mode and bounds as plain values without a lock. Only the
 * brightness is checked and journaled on the way in; the sizes are stored as given, and reset()
 * puts back the starting values without a journal entry.
 */
#include "app/ios/device/DeviceScreen.h"

#include <cmath>
#include <cstdio>

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

namespace {

float s_screenBrightness = 0.5f;
int s_modeWidth = 0;
int s_modeHeight = 0;
double s_boundsWidth = 960;
double s_boundsHeight = 640;

}  // namespace

float DeviceScreen::brightness() {
    return s_screenBrightness;
}

void DeviceScreen::setBrightness(float value) {
    // NaN compares false with both limits, so the clamp below would store it; 1.7, by contrast,
    // becomes 1.0.
    if (std::isnan(value)) {
        return;
    }
    s_screenBrightness = value < 0.0f ? 0.0f : (value > 1.0f ? 1.0f : value);
    char entry[64];
    std::snprintf(entry, sizeof entry, "screen: brightness %.3f", static_cast<double>(s_screenBrightness));
    ShellJournal::shared().record(entry);
}

void DeviceScreen::setCurrentModeSize(int width, int height) {
    s_modeWidth = width;
    s_modeHeight = height;
}

bool DeviceScreen::hasCurrentMode() {
    // The setter takes any size, so a mode counts only when both sides are positive: 640 x 0 is
    // none.
    return s_modeWidth > 0 && s_modeHeight > 0;
}

int DeviceScreen::currentModeWidth() {
    return s_modeWidth;
}

int DeviceScreen::currentModeHeight() {
    return s_modeHeight;
}

void DeviceScreen::setBoundsSize(double width, double height) {
    s_boundsWidth = width;
    s_boundsHeight = height;
}

double DeviceScreen::boundsWidth() {
    return s_boundsWidth;
}

double DeviceScreen::boundsHeight() {
    return s_boundsHeight;
}

void DeviceScreen::reset() {
    s_screenBrightness = 0.5f;
    s_modeWidth = 0;
    s_modeHeight = 0;
    s_boundsWidth = 960;
    s_boundsHeight = 640;
}

}  // namespace pelu
