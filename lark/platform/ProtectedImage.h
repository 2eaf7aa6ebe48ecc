// Protected images: an image file preceded by the signature string and with
// every following byte XOR-masked with the key string (both settings of the
// file utilities, never logged).
//
// The keys are copied under the file utilities' lock at each use, so the
// main thread may replace them while a loading thread decodes.
#pragma once

#include <cstddef>
#include <string>

namespace lark {

class ProtectedImage {
public:
    struct Keys {
        std::string signature;
        std::string key;
    };

    // Copies of the current signature and key; empty without file utilities.
    static Keys currentKeys();

    // Copies the bytes after the signature into a new malloc'ed block and
    // unmasks them: byte i is XOR-ed with key byte i mod k, k being the key's
    // length up to its first NUL (an empty key leaves the bytes as they are).
    // The caller checked that the data begins with the signature and is
    // longer than it. Null (logged) when no memory is left.
    static unsigned char* unmask(const unsigned char* data, size_t length, const Keys& keys,
                                 size_t* outLength);
};

}  // namespace lark
