// The identifiers the device gives the application (stand-ins for the
// platform's advertising and vendor identifiers), derived from this
// machine's id (/etc/machine-id). The machine id must not leave the
// machine, and the advertising identifier travels to the publisher: each
// identifier is a keyed hash (HMAC-SHA256, keyed by the machine id) of its
// own purpose, so it is stable on this machine, differs between purposes
// and tells nothing of the machine id. Upper-case UUID text (version 4
// form); all zeros when the machine has no readable id, as a device that
// limits tracking answers. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace pelu {

class DeviceIdentifiers {
public:
    static std::string advertisingIdentifier();
    static std::string vendorIdentifier();
    // The identifier of `purpose`.
    static std::string derived(std::string_view purpose);

    // Where the machine id is read; empty restores "/etc/machine-id".
    static void setMachineIdFile(const std::string& path);
};

}  // namespace pelu
