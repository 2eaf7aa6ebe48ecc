// The device-identifier service (stand-in): one identifier for the device,
// kept on a pasteboard that the device's applications share, so that each
// finds the one the first of them made. Here the shared pasteboard is a
// slot of this process, never the user's clipboard; the identifier made
// when it is empty is derived from the machine's id (DeviceIdentifiers),
// so every run of the program on this machine makes the same one. Whether
// it was made or found is journaled ("deviceIdentifier: ..."), the
// identifier itself is not. Any thread.
#pragma once

#include <string>

namespace pelu {

class DeviceIdentifierService {
public:
    // The kept identifier; made and kept first when there is none.
    static std::string value();

    // What another application left on the shared pasteboard (tests);
    // empty clears it.
    static void setSharedValue(const std::string& identifier);
};

}  // namespace pelu
