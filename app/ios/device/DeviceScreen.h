// The main screen's brightness and current mode (stand-in): this machine
// has no backlight the program may set, so the brightness is a stored
// value, 0 to 1 (0.5 at start); the mode is the pixel size tests or the
// host choose. Main thread only.
#pragma once

namespace pelu {

class DeviceScreen {
public:
    static float brightness();
    // Held within 0..1; NaN is ignored. Journaled.
    static void setBrightness(float value);

    // The current mode in pixels; 0 x 0 when the screen reports none.
    static void setCurrentModeSize(int width, int height);
    static bool hasCurrentMode();
    static int currentModeWidth();
    static int currentModeHeight();

    // Points: the screen's bounds.
    static void setBoundsSize(double width, double height);
    static double boundsWidth();
    static double boundsHeight();

    static void reset();
};

}  // namespace pelu
