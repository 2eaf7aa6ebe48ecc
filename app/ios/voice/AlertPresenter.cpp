/*
 * Presents an alert by journaling its title and message from the main queue, while the button's
 * handler logs straight away on its caller's thread.
 */
#include "app/ios/voice/AlertPresenter.h"

#include "app/ios/shell/MainDispatchQueue.h"
#include "app/ios/shell/ShellJournal.h"
#include "lark/base/Log.h"

namespace pelu {

void AlertPresenter::showAlertWithTitle(const std::string& title, const std::string& message) {
    MainDispatchQueue::main().async(
        [title, message] { ShellJournal::shared().record("alert: " + title + " | " + message); });
}

void AlertPresenter::tapDefaultButton() {
    lark::log("action = %s", "确定");
}

}  // namespace pelu
