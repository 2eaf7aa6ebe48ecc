#include "lark/scripting/js-bindings/manual/JscEnvelope.h"

#include <cstring>

namespace {

constexpr uint8_t kMagic[8] = {'L', 'K', 'J', 'S', 'C', 0, 1, 0};

uint64_t fnv1a64(const uint8_t* bytes, std::size_t size) {
    uint64_t hash = 0xcbf29ce484222325ULL;
    for (std::size_t i = 0; i < size; ++i) {
        hash ^= bytes[i];
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

void putU64(std::vector<uint8_t>& out, uint64_t value) {
    for (int i = 0; i < 8; ++i) {
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
}

uint64_t getU64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

}  // namespace

std::vector<uint8_t> jsb_wrap_jsc_payload(const uint8_t* payload, std::size_t size) {
    std::vector<uint8_t> image;
    image.reserve(kJscHeaderSize + size);
    image.insert(image.end(), kMagic, kMagic + sizeof kMagic);
    putU64(image, size);
    putU64(image, fnv1a64(payload, size));
    if (size > 0) {
        image.insert(image.end(), payload, payload + size);
    }
    return image;
}

bool jsb_unwrap_jsc_payload(const uint8_t* bytes, std::size_t size, const uint8_t** payload,
                            std::size_t* payloadSize, std::string& reason) {
    if (bytes == nullptr || size < kJscHeaderSize || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        reason = "not a compiled script file";
        return false;
    }
    const uint64_t declared = getU64(bytes + 8);
    if (declared != size - kJscHeaderSize) {
        reason = "the file is truncated or has trailing bytes";
        return false;
    }
    if (getU64(bytes + 16) != fnv1a64(bytes + kJscHeaderSize, size - kJscHeaderSize)) {
        reason = "the file is damaged (checksum mismatch)";
        return false;
    }
    *payload = bytes + kJscHeaderSize;
    *payloadSize = size - kJscHeaderSize;
    return true;
}
