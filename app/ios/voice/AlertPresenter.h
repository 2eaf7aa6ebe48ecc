// Alerts on the topmost view controller (stand-in): an alert-style message
// box with one button "确定", presented on the main queue. There is no
// screen to draw it on, so presenting journals "alert: <title> | <message>"
// and the button's handler logs "action = 确定" when a test taps it.
#pragma once

#include <string>

namespace pelu {

class AlertPresenter {
public:
    // Any thread: the presentation is queued onto the main queue.
    static void showAlertWithTitle(const std::string& title, const std::string& message);
    // The one button's handler.
    static void tapDefaultButton();
};

}  // namespace pelu
