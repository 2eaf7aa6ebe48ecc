// Facts about the device and the application bundle, as text, and the
// bundle's property lists: the configuration "ZRParameter.plist" (service
// ids and keys) and the information property list "Info.plist", both in the
// resource folder.
//
// The device here is this machine: the model is the kernel's machine name,
// the link-layer address that of the named interface (the phone's "en0";
// tests pick another), memory figures from the kernel, the identifiers
// derived from the machine's id (DeviceIdentifiers, never the id itself).
// Each source can be replaced for tests. Stateless apart from those
// replacements; main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lark/base/Value.h"

namespace lark {
class FileUtils;
}

class ZODudovoziID {
public:
    static std::string getAdId();
    // The advertising identifier, the vendor identifier, the system name
    // and the device-identifier service's identifier, joined by "###".
    static std::string getDeviceId();
    static std::string getAppName();
    static std::string getShortVersionCode();
    static std::string getBigVersionCode();
    static std::string getAppPackageName();
    static std::string getPlatformVersion();
    static std::string getZarelId() { return "0"; }
    static std::string getDeviceName();
    // Twelve upper-case hexadecimal digits, or null when the interface is
    // missing or has no link-layer address.
    static std::optional<std::string> getMacAddress();
    static std::string getHardParam();
    // Resident memory of the process in MiB ("%f"); "" when unknown.
    static std::string getUsedMemory();
    // Physical memory in MiB.
    static std::string getTotalMemory();

    // The dictionary of "<name>.plist" in the resource folder; null when the
    // file is missing (an unreadable file reads as an empty dictionary).
    // Read once per place the file is found at.
    static std::optional<lark::ValueMap> readPlistWithName(const std::string& name);
    // A dictionary or list as compact JSON text; null when it is not JSON
    // (ValueJsonText).
    static std::optional<std::string> convertToJsonData(const lark::Value& object);
    // Forgets what was read (tests that rewrite a list in place).
    static void purgeCachedPlists();
    // A value of "ZRParameter" as stored (numbers as their decimal text);
    // null when the list or the key is absent.
    static std::optional<std::string> parameter(const std::string& key);
    // A value of the information property list; null when absent.
    static std::optional<std::string> infoValue(const std::string& key);
    // A dictionary of the information property list, as texts.
    static std::optional<lark::ValueMap> infoDictionary(const std::string& key);

    // Sources tests replace; an empty value restores this machine's.
    static void setMachineName(const std::string& machine);
    static void setLinkInterfaceName(const std::string& interfaceName);
    static void setAdvertisingIdentifier(const std::string& identifier);
    static void setPhysicalMemoryReader(std::function<int64_t()> reader);

    // The model name of a machine identifier (unknown ones pass through).
    static std::string modelNameOf(const std::string& machine);
    // Bytes to MiB, as text.
    static std::string mebibytesText(int64_t bytes);

private:
    // The dictionary of "<name>.plist" (null when the file is missing). The
    // reference holds until this thread's next call.
    static const std::shared_ptr<const lark::ValueMap>& cachedPlist(std::string_view name);
    // "%@" of a value of the information property list, as this thread read
    // it last from the list it still finds (`known`: the caller's own record
    // for that key, kept per thread).
    struct KnownInfoText;
    static std::string describedInfoValue(std::string_view key, KnownInfoText& known);
    static std::shared_ptr<const lark::ValueMap> sharedPlist(lark::FileUtils* files, const std::string& name,
                                                             std::string* fullPath);
};
