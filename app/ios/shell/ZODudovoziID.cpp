#include "app/ios/shell/ZODudovoziID.h"

#include <ifaddrs.h>
#include <linux/if_packet.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "app/ios/device/DeviceIdentifierService.h"
#include "app/ios/device/DeviceIdentifiers.h"
#include "app/ios/shell/ValueJsonText.h"
#include "lark/base/Log.h"
#include "lark/platform/FileUtils.h"

namespace {

// The system the device object names: the client presents itself as the
// phone's (scripts see the same in __getOS).
constexpr const char* kDeviceSystemName = "iOS";

std::string s_machineOverride;
std::string s_linkInterface;
std::string s_advertisingIdentifier;
std::function<int64_t()> s_physicalMemoryReader;

struct CachedPlist {
    std::string fullPath;
    std::shared_ptr<const lark::ValueMap> dictionary;
};
std::mutex s_plistCacheMutex;
std::map<std::string, CachedPlist> s_plistCache;
// Counts purges, so that what a thread kept of the lists is taken again
// only while there was none since.
std::atomic<uint64_t> s_plistPurges{0};

}  // namespace

// Named, not anonymous: the class's own record of a known text holds one.
namespace device_lists {

// What a kept list stands on: no purge since, and the file utilities'
// resolved names as they were (so the file name still resolves where it
// did). Epochs of resolved names start at 1: a default one matches none.
struct PlistEpoch {
    uint64_t purges = 0;
    uint64_t paths = 0;

    bool operator==(const PlistEpoch& other) const { return purges == other.purges && paths == other.paths; }
};

PlistEpoch currentPlistEpoch(const lark::FileUtils& files) {
    return PlistEpoch{s_plistPurges.load(std::memory_order_acquire), files.fullPathCacheEpoch()};
}

}  // namespace device_lists

namespace {

using device_lists::PlistEpoch;

// A list a thread asked for, with the epoch its file was found in.
struct PlistSnapshot {
    std::string name;
    PlistEpoch epoch;
    std::shared_ptr<const lark::ValueMap> dictionary;
};

std::string deviceInfoMachineName() {
    if (!s_machineOverride.empty()) {
        return s_machineOverride;
    }
    struct utsname name {};
    return uname(&name) == 0 ? std::string(name.machine) : std::string();
}

std::string deviceInfoAdvertisingIdentifier() {
    return s_advertisingIdentifier.empty() ? pelu::DeviceIdentifiers::advertisingIdentifier()
                                           : s_advertisingIdentifier;
}

int64_t deviceInfoPhysicalMemory() {
    if (s_physicalMemoryReader) {
        return s_physicalMemoryReader();
    }
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
}

}  // namespace

struct ZODudovoziID::KnownInfoText {
    device_lists::PlistEpoch epoch;
    std::string text;
};

std::string ZODudovoziID::getAdId() {
    const std::string identifier = deviceInfoAdvertisingIdentifier();
    lark::log("###idfa: %s", identifier.c_str());
    return identifier;
}

std::string ZODudovoziID::getDeviceId() {
    const std::string text = deviceInfoAdvertisingIdentifier() + "###" +
                             pelu::DeviceIdentifiers::vendorIdentifier() + "###" + kDeviceSystemName + "###" +
                             pelu::DeviceIdentifierService::value();
    lark::log("deviceInfo:%s", text.c_str());
    return text;
}

std::optional<std::string> ZODudovoziID::convertToJsonData(const lark::Value& object) {
    return pelu::valueToJsonText(object);
}

std::string ZODudovoziID::getAppName() {
    thread_local KnownInfoText t_known;
    return describedInfoValue("CFBundleDisplayName", t_known);
}

std::string ZODudovoziID::getShortVersionCode() {
    thread_local KnownInfoText t_known;
    return describedInfoValue("CFBundleShortVersionString", t_known);
}

std::string ZODudovoziID::getBigVersionCode() {
    thread_local KnownInfoText t_known;
    return describedInfoValue("CFBundleVersion", t_known);
}

std::string ZODudovoziID::getAppPackageName() {
    thread_local KnownInfoText t_known;
    return describedInfoValue("CFBundleIdentifier", t_known);
}

std::string ZODudovoziID::getPlatformVersion() {
    thread_local KnownInfoText t_known;
    return describedInfoValue("DTPlatformVersion", t_known);
}

std::string ZODudovoziID::modelNameOf(const std::string& machine) {
    static const std::pair<const char*, const char*> kModels[] = {
        {"iPhone1,1", "iPhone 1G"},      {"iPhone1,2", "iPhone 3G"},        {"iPhone2,1", "iPhone 3GS"},
        {"iPhone3,1", "iPhone 4"},       {"iPhone3,2", "Verizon iPhone 4"}, {"iPhone4,1", "iPhone 4S"},
        {"iPhone5,1", "iPhone 5"},       {"iPhone5,2", "iPhone 5"},         {"iPhone5,3", "iPhone 5C"},
        {"iPhone5,4", "iPhone 5C"},      {"iPhone6,1", "iPhone 5S"},        {"iPhone6,2", "iPhone 5S"},
        {"iPhone7,1", "iPhone 6 Plus"},  {"iPhone7,2", "iPhone 6"},         {"iPhone8,1", "iPhone 6s"},
        {"iPhone8,2", "iPhone 6s Plus"},
    };
    for (const auto& model : kModels) {
        if (machine == model.first) {
            return model.second;
        }
    }
    return machine;
}

std::string ZODudovoziID::getDeviceName() {
    return modelNameOf(deviceInfoMachineName());
}

std::optional<std::string> ZODudovoziID::getMacAddress() {
    const std::string interfaceName = s_linkInterface.empty() ? std::string("en0") : s_linkInterface;
    if (if_nametoindex(interfaceName.c_str()) == 0) {
        lark::log("Error: if_nametoindex error (%s)", interfaceName.c_str());
        return std::nullopt;
    }
    struct ifaddrs* addresses = nullptr;
    if (getifaddrs(&addresses) != 0) {
        lark::log("Error: the interface list could not be read");
        return std::nullopt;
    }
    std::optional<std::string> text;
    for (struct ifaddrs* entry = addresses; entry != nullptr; entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET ||
            interfaceName != entry->ifa_name) {
            continue;
        }
        const auto* link = reinterpret_cast<const struct sockaddr_ll*>(entry->ifa_addr);
        if (link->sll_halen < 6) {
            continue;
        }
        char hex[13];
        std::snprintf(hex, sizeof hex, "%02X%02X%02X%02X%02X%02X", link->sll_addr[0], link->sll_addr[1],
                      link->sll_addr[2], link->sll_addr[3], link->sll_addr[4], link->sll_addr[5]);
        text = hex;
        break;
    }
    freeifaddrs(addresses);
    if (!text) {
        lark::log("Error: %s has no link-layer address", interfaceName.c_str());
    }
    return text;
}

std::string ZODudovoziID::getHardParam() {
    const std::string machine = deviceInfoMachineName();
    if (machine == "x86_64" || machine == "i686" || machine == "i386") {
        return "x86 ";
    }
    if (machine.compare(0, 3, "arm") == 0) {
        return "ARM,Type:0";
    }
    // 64-bit ARM is a processor type of its own, which the report does not name.
    return "";
}

std::string ZODudovoziID::mebibytesText(int64_t bytes) {
    // The whole size in 64 bits: a 32-bit read would sign-extend sizes of
    // 2 GiB and more into nonsense.
    const uint64_t size = bytes > 0 ? static_cast<uint64_t>(bytes) : 0;
    return std::to_string(size >> 20);
}

std::string ZODudovoziID::getTotalMemory() {
    return mebibytesText(deviceInfoPhysicalMemory());
}

std::string ZODudovoziID::getUsedMemory() {
    std::ifstream statm("/proc/self/statm");
    long long sizePages = 0;
    long long residentPages = 0;
    if (!(statm >> sizePages >> residentPages)) {
        return "";
    }
    const double bytes = static_cast<double>(residentPages) * static_cast<double>(sysconf(_SC_PAGESIZE));
    char text[64];
    std::snprintf(text, sizeof text, "%f", bytes / 1024.0 / 1024.0);
    return text;
}

const std::shared_ptr<const lark::ValueMap>& ZODudovoziID::cachedPlist(std::string_view name) {
    // Scripts ask for bundle facts over and over: each thread keeps the
    // lists it asked for last and takes them again, without a lock or a
    // copy, while their epoch stands.
    static const std::shared_ptr<const lark::ValueMap> s_none;
    lark::FileUtils* files = lark::FileUtils::getInstance();
    if (files == nullptr) {
        return s_none;
    }
    // Read before resolving: names forgotten meanwhile make the next call
    // look again.
    const PlistEpoch epoch = device_lists::currentPlistEpoch(*files);
    thread_local std::vector<PlistSnapshot> t_snapshots;
    PlistSnapshot* snapshot = nullptr;
    for (PlistSnapshot& kept : t_snapshots) {
        if (kept.name == name) {
            snapshot = &kept;
            break;
        }
    }
    if (snapshot != nullptr && snapshot->epoch == epoch) {
        return snapshot->dictionary;
    }
    std::string fullPath;
    std::shared_ptr<const lark::ValueMap> dictionary = sharedPlist(files, std::string(name), &fullPath);
    if (dictionary == nullptr) {
        // Not kept: a file that appears later is found then.
        return s_none;
    }
    if (snapshot == nullptr) {
        constexpr std::size_t kKeptLists = 8;
        if (t_snapshots.size() >= kKeptLists) {
            t_snapshots.erase(t_snapshots.begin());
        }
        t_snapshots.push_back(PlistSnapshot{std::string(name), PlistEpoch{}, nullptr});
        snapshot = &t_snapshots.back();
    }
    snapshot->epoch = epoch;
    snapshot->dictionary = std::move(dictionary);
    return snapshot->dictionary;
}

std::shared_ptr<const lark::ValueMap> ZODudovoziID::sharedPlist(lark::FileUtils* files,
                                                                const std::string& name,
                                                                std::string* fullPath) {
    // The bundle's lists do not change while the program runs: each list
    // is parsed once per place it is found at.
    *fullPath = files->fullPathForFilename(name + ".plist");
    if (fullPath->empty()) {
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(s_plistCacheMutex);
    CachedPlist& cached = s_plistCache[name];
    if (cached.fullPath != *fullPath || cached.dictionary == nullptr) {
        cached.fullPath = *fullPath;
        cached.dictionary = std::make_shared<const lark::ValueMap>(files->getValueMapFromFile(*fullPath));
    }
    return cached.dictionary;
}

void ZODudovoziID::purgeCachedPlists() {
    std::lock_guard<std::mutex> lock(s_plistCacheMutex);
    s_plistCache.clear();
    s_plistPurges.fetch_add(1, std::memory_order_acq_rel);
}

std::optional<lark::ValueMap> ZODudovoziID::readPlistWithName(const std::string& name) {
    const std::shared_ptr<const lark::ValueMap> dictionary = cachedPlist(name);
    return dictionary != nullptr ? std::optional<lark::ValueMap>(*dictionary) : std::nullopt;
}

namespace {

std::optional<std::string> deviceInfoTextIn(const std::shared_ptr<const lark::ValueMap>& dictionary,
                                            const std::string& key) {
    const auto it = dictionary->find(key);
    if (it == dictionary->end() || it->second.isNull() || it->second.getType() == lark::Value::Type::MAP ||
        it->second.getType() == lark::Value::Type::VECTOR ||
        it->second.getType() == lark::Value::Type::INT_KEY_MAP) {
        return std::nullopt;
    }
    return it->second.asString();
}

// A value's text as a thread read it last from a list it still finds
// (scripts ask for the same bundle facts over and over). The list is held,
// so a list read again later is never mistaken for it.
struct KnownText {
    std::shared_ptr<const lark::ValueMap> dictionary;
    std::string key;
    std::optional<std::string> text;
};

// The reference holds until this thread's next call.
const std::optional<std::string>& deviceInfoKnownText(const std::shared_ptr<const lark::ValueMap>& dictionary,
                                                      std::string_view key) {
    static const std::optional<std::string> s_absent;
    if (!dictionary) {
        return s_absent;
    }
    thread_local std::vector<KnownText> t_known;
    for (const KnownText& known : t_known) {
        if (known.dictionary == dictionary && known.key == key) {
            return known.text;
        }
    }
    std::string keyText(key);
    std::optional<std::string> text = deviceInfoTextIn(dictionary, keyText);
    constexpr std::size_t kKnownTexts = 16;
    if (t_known.size() >= kKnownTexts) {
        t_known.erase(t_known.begin());
    }
    t_known.push_back(KnownText{dictionary, std::move(keyText), std::move(text)});
    return t_known.back().text;
}

}  // namespace

std::optional<std::string> ZODudovoziID::parameter(const std::string& key) {
    return deviceInfoKnownText(cachedPlist("ZRParameter"), key);
}

std::optional<std::string> ZODudovoziID::infoValue(const std::string& key) {
    return deviceInfoKnownText(cachedPlist("Info"), key);
}

std::string ZODudovoziID::describedInfoValue(std::string_view key, KnownInfoText& known) {
    // The text stands while the list it came from would be taken again.
    lark::FileUtils* files = lark::FileUtils::getInstance();
    if (files == nullptr) {
        return "(null)";
    }
    const PlistEpoch epoch = device_lists::currentPlistEpoch(*files);
    if (known.epoch == epoch) {
        return known.text;
    }
    const std::shared_ptr<const lark::ValueMap>& info = cachedPlist("Info");
    if (info == nullptr) {
        // Not kept: a list that appears later is read then.
        return "(null)";
    }
    const std::optional<std::string> text = deviceInfoTextIn(info, std::string(key));
    known.text = text ? *text : std::string("(null)");
    known.epoch = epoch;
    return known.text;
}

std::optional<lark::ValueMap> ZODudovoziID::infoDictionary(const std::string& key) {
    const std::shared_ptr<const lark::ValueMap> info = cachedPlist("Info");
    if (info == nullptr) {
        return std::nullopt;
    }
    const auto it = info->find(key);
    if (it == info->end() || it->second.getType() != lark::Value::Type::MAP) {
        return std::nullopt;
    }
    return it->second.asValueMap();
}

void ZODudovoziID::setMachineName(const std::string& machine) {
    s_machineOverride = machine;
}

void ZODudovoziID::setLinkInterfaceName(const std::string& interfaceName) {
    s_linkInterface = interfaceName;
}

void ZODudovoziID::setAdvertisingIdentifier(const std::string& identifier) {
    s_advertisingIdentifier = identifier;
}

void ZODudovoziID::setPhysicalMemoryReader(std::function<int64_t()> reader) {
    s_physicalMemoryReader = std::move(reader);
}
