// The wrappers an image file may come in: gzip, the LKZ container and the
// masked form of protected resources.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>

#include "tests/platform/ContainerBytes.h"
#include "tests/support/FileHelpers.h"

namespace lark {
namespace test {

inline Bytes gzip(const Bytes& data) {
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, data.size()) + 32);
    stream.next_in = const_cast<unsigned char*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// A plain LKZ container: big-endian header, then one zlib stream.
inline Bytes lkz(const Bytes& data) {
    uLongf size = compressBound(data.size());
    Bytes packed(size);
    compress(packed.data(), &size, data.data(), data.size());
    packed.resize(size);
    Bytes out{'L', 'K', 'Z', '!', 0, 0, 0, 2, 0, 0, 0, 0};
    const uint32_t length = uint32_t(data.size());
    out.insert(out.end(), {static_cast<unsigned char>(length >> 24), static_cast<unsigned char>(length >> 16),
                           static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    return concat(out, packed);
}

// The signature followed by the data masked with the key (up to its first
// NUL), as the resource tools prepare protected files.
inline Bytes protect(const Bytes& data, const std::string& signature, const std::string& key) {
    Bytes out(signature.begin(), signature.end());
    const size_t k = std::string(key.c_str()).size();
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(k == 0 ? data[i]
                             : static_cast<unsigned char>(data[i] ^ static_cast<unsigned char>(key[i % k])));
    }
    return out;
}

}  // namespace test
}  // namespace lark
