/*
 * Turns the machine id into UUID text, one per purpose. derived() does the work: it reads and
 * decodes the id file on each call, hashes the purpose with the id as key, sets the UUID marker
 * bits and formats the first 16 bytes of the digest. The public identifiers differ only in the
 * purpose they pass. The file path is the one piece of shared state, guarded by a mutex.
 */
#include "app/ios/device/DeviceIdentifiers.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <optional>

#include "lark/base/Log.h"

namespace pelu {

namespace {

constexpr const char* kSystemMachineIdFile = "/etc/machine-id";
constexpr const char* kZeroIdentifier = "00000000-0000-0000-0000-000000000000";

std::mutex s_machineIdMutex;
std::string s_machineIdFile = kSystemMachineIdFile;

using MachineId = std::array<unsigned char, 16>;

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The 16 bytes of the machine id: a first line of 32 hexadecimal digits.
std::optional<MachineId> readMachineId() {
    std::string file;
    {
        // Guards only the copy of the path; the file is read after the lock is released.
        std::lock_guard<std::mutex> lock(s_machineIdMutex);
        file = s_machineIdFile;
    }
    std::ifstream in(file);
    std::string line;
    // The length must be exact, since the loop below indexes 32 characters; a trailing space or
    // carriage return makes 33 and the id is refused.
    if (!std::getline(in, line) || line.size() != 32) {
        return std::nullopt;
    }
    MachineId id{};
    for (std::size_t i = 0; i < id.size(); ++i) {
        const int high = hexDigitValue(line[2 * i]);
        const int low = hexDigitValue(line[2 * i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Two digits make one byte, high one first: "7f" gives 7 * 16 + 15 = 127.
        id[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return id;
}

std::string uuidText(const unsigned char* bytes) {
    // 32 digits, 4 hyphens and the closing null make 37.
    char text[37];
    std::snprintf(text, sizeof text, "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                  bytes[0], bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8],
                  bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

}  // namespace

std::string DeviceIdentifiers::derived(std::string_view purpose) {
    const std::optional<MachineId> machineId = readMachineId();
    if (!machineId) {
        lark::log("DeviceIdentifiers: no machine id; the identifier is all zeros");
        return kZeroIdentifier;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int digestSize = 0;
    // The purpose is part of the hashed message, so changing its spelling or the prefix changes
    // the identifiers already given out.
    const std::string message = "pelu/" + std::string(purpose);
    if (HMAC(EVP_sha256(), machineId->data(), static_cast<int>(machineId->size()),
             reinterpret_cast<const unsigned char*>(message.data()), message.size(), digest,
             &digestSize) == nullptr ||
        digestSize < 16) {
        lark::log("DeviceIdentifiers: the identifier could not be derived");
        return kZeroIdentifier;
    }
    // Marked as a random (version 4) UUID, as the platform's identifiers are.
    digest[6] = static_cast<unsigned char>((digest[6] & 0x0F) | 0x40);
    // The top two bits become 10, the UUID variant: 0xFF turns into 0xBF. The version line above
    // likewise turns 0xAB into 0x4B.
    digest[8] = static_cast<unsigned char>((digest[8] & 0x3F) | 0x80);
    return uuidText(digest);
}

std::string DeviceIdentifiers::advertisingIdentifier() {
    return derived("advertising");
}

std::string DeviceIdentifiers::vendorIdentifier() {
    return derived("vendor");
}

void DeviceIdentifiers::setMachineIdFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(s_machineIdMutex);
    s_machineIdFile = path.empty() ? kSystemMachineIdFile : path;
}

}  // namespace pelu
