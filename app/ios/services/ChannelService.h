// The channel aggregation service (stand-in for a closed service that only
// hears the application's life-cycle, URL and notification events): each
// event is journaled as "channel: <event>". Nothing is taken from it.
#pragma once

#include <string>

namespace pelu {

class ChannelService {
public:
    static void notify(const std::string& event);
};

}  // namespace pelu
