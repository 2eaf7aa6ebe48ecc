// The on-screen keyboard (stand-in): shown while a text field is first
// responder, announced on the default notification centre with the
// platform's keyboard notifications (will show, did show, will hide, did
// hide) and their frames, at the main run loop's next turn. Its height and current input mode's primary
// language ("emoji", or empty when the mode has none) are settings tests
// and the host choose. Main thread only.
#pragma once

#include <string>

namespace pelu {

class SystemKeyboard {
public:
    static void show();
    static void hide();
    static bool isShown();

    // Points; 216 by default.
    static void setHeight(double height);
    static double height();
    // "en-US" by default.
    static void setPrimaryLanguage(const std::string& language);
    static const std::string& primaryLanguage();
    // The view the frames refer to (the root view's size).
    static void setScreenSize(double width, double height);
    static void reset();
};

}  // namespace pelu
