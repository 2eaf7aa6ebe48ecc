// Device facilities for the engine and the scripts: dots per inch, the
// accelerometer, keeping the screen awake, vibration, and text drawn with
// the system's fonts into an RGBA bitmap.
//
// All operations are static and belong to the main thread. The facts come
// from the configured DeviceProfile; the screen and sound services are the
// recorded DeviceFeedback.
#pragma once

#include <cstdint>

#include "lark/base/Data.h"
#include "lark/base/FontDefinition.h"
#include "lark/platform/ios/DeviceTextRenderer.h"

namespace lark {

class Device {
public:
    // High nibble vertical (1 top, 2 bottom, 3 centre), low nibble
    // horizontal (1 left, 2 right, 3 centre).
    enum class TextAlign : uint8_t {
        CENTER = 0x33,
        TOP = 0x13,
        TOP_RIGHT = 0x12,
        RIGHT = 0x32,
        BOTTOM_RIGHT = 0x22,
        BOTTOM = 0x23,
        BOTTOM_LEFT = 0x21,
        LEFT = 0x31,
        TOP_LEFT = 0x11,
    };

    // Worked out on the first call and kept for the life of the process.
    static int getDPI();

    static void setAccelerometerEnabled(bool isEnabled);
    static void setAccelerometerInterval(float interval);

    // True keeps the screen from dimming or locking.
    static void setKeepScreenOn(bool keepScreenOn);

    // The system decides the length; the duration is not used.
    static void vibrate(float duration);

    // The text as a bitmap of premultiplied R, G, B, A bytes, rows top to
    // bottom, width x height x 4 bytes. On failure the result is empty and
    // width, height and hasPremultipliedAlpha are left untouched.
    static Data getTextureDataForText(const char* text, const FontDefinition& textDefinition, TextAlign align,
                                      int& width, int& height, bool& hasPremultipliedAlpha);
    // The width and height of that bitmap, worked out without drawing it;
    // false, outputs untouched, where the bitmap would be empty.
    static bool getTextureSizeForText(const char* text, const FontDefinition& textDefinition, int& width,
                                      int& height);
    // The part of that bitmap the text is drawn in (DeviceTextRenderer.h),
    // alone: the same pixels there, and where it lies in the whole bitmap.
    using TextDrawnPart = DeviceTextRenderer::DrawnPart;
    static Data getTextureDataForTextDrawnPart(const char* text, const FontDefinition& textDefinition,
                                               TextAlign align, TextDrawnPart& part,
                                               bool& hasPremultipliedAlpha);
    static bool getTextureSizeForTextDrawnPart(const char* text, const FontDefinition& textDefinition,
                                               TextAlign align, TextDrawnPart& part);

    Device() = delete;
};

}  // namespace lark
