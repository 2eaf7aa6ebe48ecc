/*
 * Puts a compiled script's payload behind a header that identifies it, and takes it out again.
 * Wrapping writes the fields in one pass; unwrapping walks them in the same order with one moving
 * offset and stops at the first that does not fit. Both sides share the hash, and the two number
 * helpers mirror each other, so a change of layout has to be made in both directions.
 */
#include "lark/scripting/js-bindings/manual/JscEnvelope.h"

#include <cstring>

namespace {

constexpr uint8_t kMagic[8] = {'L', 'K', 'J', 'S', 'C', 0, 2, 0};
// The envelope before it named its build: refused as another build's.
constexpr uint8_t kMagicWithoutBuild[8] = {'L', 'K', 'J', 'S', 'C', 0, 1, 0};

// The xor comes before the multiplication, and the product wraps modulo 2^64. Empty input gives
// the starting value, so an empty payload still has a hash to compare.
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

// Builds the number from the last byte down, whatever the host's byte order or the pointer's
// alignment: bytes 0, 2, 0, 0, 0, 0, 0, 0 give 512. The caller must have checked that eight bytes
// are there.
uint64_t getU64(const uint8_t* at) {
    uint64_t value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | at[i];
    }
    return value;
}

}  // namespace

std::vector<uint8_t> jsb_wrap_jsc_payload(const uint8_t* payload, std::size_t size,
                                          const std::string& buildId) {
    std::vector<uint8_t> image;
    // The 24 bytes are the three 64-bit numbers: name size, payload size and hash.
    image.reserve(sizeof kMagic + 24 + buildId.size() + size);
    image.insert(image.end(), kMagic, kMagic + sizeof kMagic);
    putU64(image, buildId.size());
    image.insert(image.end(), buildId.begin(), buildId.end());
    putU64(image, size);
    putU64(image, fnv1a64(payload, size));
    if (size > 0) {
        image.insert(image.end(), payload, payload + size);
    }
    return image;
}

// On success `*payload` points into `bytes`, so it is valid no longer than the image is. On
// failure only `reason` is written.
bool jsb_unwrap_jsc_payload(const uint8_t* bytes, std::size_t size, const std::string& buildId,
                            const uint8_t** payload, std::size_t* payloadSize, std::string& reason) {
    if (bytes != nullptr && size >= sizeof kMagicWithoutBuild &&
        std::memcmp(bytes, kMagicWithoutBuild, sizeof kMagicWithoutBuild) == 0) {
        reason = "written by an older build of the engine (its envelope names no build)";
        return false;
    }
    if (bytes == nullptr || size < sizeof kMagic + 8 || std::memcmp(bytes, kMagic, sizeof kMagic) != 0) {
        reason = "not a compiled script file";
        return false;
    }
    std::size_t at = sizeof kMagic;
    const uint64_t idSize = getU64(bytes + at);
    at += 8;
    // Compared with what is left before it is added to `at`, so a huge size cannot wrap the
    // offset.
    if (idSize > kJscMaxBuildIdSize || idSize > size - at) {
        reason = "the file is truncated or names no build";
        return false;
    }
    if (idSize != buildId.size() || std::memcmp(bytes + at, buildId.data(), buildId.size()) != 0) {
        reason = "written by another build of the engine";
        return false;
    }
    at += static_cast<std::size_t>(idSize);
    if (size - at < 16) {
        reason = "the file is truncated or has trailing bytes";
        return false;
    }
    const uint64_t declared = getU64(bytes + at);
    const uint64_t hash = getU64(bytes + at + 8);
    at += 16;
    // Must match exactly: with a 3-byte build name the payload starts at 35, so an image of 135
    // bytes has to declare 100.
    if (declared != size - at) {
        reason = "the file is truncated or has trailing bytes";
        return false;
    }
    if (hash != fnv1a64(bytes + at, size - at)) {
        reason = "the file is damaged (checksum mismatch)";
        return false;
    }
    *payload = bytes + at;
    *payloadSize = size - at;
    return true;
}
