/*
 * Passes each event it is given to the shell journal, prefixed with "channel: ".
 */
#include "app/ios/services/ChannelService.h"

#include "app/ios/shell/ShellJournal.h"

namespace pelu {

void ChannelService::notify(const std::string& event) {
    ShellJournal::shared().record("channel: " + event);
}

}  // namespace pelu
