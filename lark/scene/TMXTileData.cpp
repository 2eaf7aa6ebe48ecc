#include "lark/scene/TMXTileData.h"

#include <cstdlib>
#include <cstring>

#include "lark/base/Base64.h"
#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/base/ZlibInflater.h"

namespace lark {
namespace tmx_data {

namespace {

// zlib or gzip, told apart by the stream's header.
constexpr int kDetectZlibOrGzip = 15 + 32;

// The decoded bytes become the cells themselves: each little-endian word
// is read and written back in its own place, so a layer's data is held
// once rather than beside a copy. `bytes` is malloc'd and taken over: it
// is the result, or freed.
uint32_t* wordsFromBytes(unsigned char* bytes, std::size_t length, std::size_t cells,
                         const std::string& layerName) {
    if (length != cells * 4) {
        log("TMX: layer \"%s\": the tile data holds %zu bytes, not the %zu of its %zu cells",
            printableName(layerName).c_str(), length, cells * 4, cells);
        std::free(bytes);
        return nullptr;
    }
    if (cells == 0) {
        std::free(bytes);
        return emptyCells(0);
    }
    auto* words = reinterpret_cast<uint32_t*>(bytes);
    for (std::size_t i = 0; i < cells; ++i) {
        const unsigned char* b = bytes + i * 4;
        const uint32_t word = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                              static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
        std::memcpy(words + i, &word, sizeof(word));
    }
    return words;
}

uint32_t* inflateWords(const unsigned char* bytes, std::size_t length, std::size_t cells,
                       const std::string& layerName) {
    // One byte more than the layer needs, so that a stream holding more
    // than the layer is told from one that fits exactly.
    const std::size_t expected = cells * 4;
    ZlibInflater inflater(kDetectZlibOrGzip, expected + 1, expected + 1);
    const ZlibInflater::Status status = inflater.inflateStream(bytes, length);
    unsigned char* inflated = inflater.release();
    if (status == ZlibInflater::Status::Ended) {
        return wordsFromBytes(inflated, inflater.size(), cells, layerName);
    }
    uint32_t* words = nullptr;
    if (status == ZlibInflater::Status::OverCap) {
        log("TMX: layer \"%s\": the compressed tile data holds more than its %zu cells",
            printableName(layerName).c_str(), cells);
    } else {
        log("TMX: layer \"%s\": the compressed tile data does not inflate (%s)",
            printableName(layerName).c_str(), inflater.reason());
    }
    std::free(inflated);
    return words;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Reads one decimal number between `begin` and `end` (blanks around it
// allowed) into `out`; false for anything else or above 32 bits.
bool readGid(const char* begin, const char* end, uint32_t* out) {
    while (begin < end && isBlank(*begin)) {
        ++begin;
    }
    while (end > begin && isBlank(end[-1])) {
        --end;
    }
    if (begin == end) {
        return false;
    }
    uint64_t value = 0;
    for (const char* c = begin; c < end; ++c) {
        if (*c < '0' || *c > '9') {
            return false;
        }
        value = value * 10 + static_cast<uint64_t>(*c - '0');
        if (value > 0xFFFFFFFFull) {
            return false;
        }
    }
    *out = static_cast<uint32_t>(value);
    return true;
}

bool isBlankRange(const char* begin, const char* end) {
    for (const char* c = begin; c < end; ++c) {
        if (!isBlank(*c)) {
            return false;
        }
    }
    return true;
}

}  // namespace

uint32_t* emptyCells(std::size_t cells) {
    return static_cast<uint32_t*>(std::calloc(cells > 0 ? cells : 1, sizeof(uint32_t)));
}

uint32_t* decodeBase64(const std::string& text, Compression compression, std::size_t cells,
                       const std::string& layerName) {
    unsigned char* decoded = nullptr;
    const std::size_t length =
        base64Decode(reinterpret_cast<const unsigned char*>(text.data()), text.size(), &decoded);
    if (decoded == nullptr) {
        log("TMX: layer \"%s\": the Base64 tile data does not decode", printableName(layerName).c_str());
        return nullptr;
    }
    if (compression == Compression::None) {
        return wordsFromBytes(decoded, length, cells, layerName);
    }
    uint32_t* words = inflateWords(decoded, length, cells, layerName);
    std::free(decoded);
    return words;
}

uint32_t* decodeCsv(const std::string& text, std::size_t cells, const std::string& layerName) {
    uint32_t* words = emptyCells(cells);
    if (words == nullptr) {
        log("TMX: layer \"%s\": no memory for %zu cells", printableName(layerName).c_str(), cells);
        return nullptr;
    }
    std::size_t count = 0;
    const char* const end = text.data() + text.size();
    for (const char* line = text.data(); line < end;) {
        const char* lineEnd =
            static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
        if (lineEnd == nullptr) {
            lineEnd = end;
        }
        for (const char* token = line; token < lineEnd;) {
            const char* comma =
                static_cast<const char*>(std::memchr(token, ',', static_cast<std::size_t>(lineEnd - token)));
            const char* tokenEnd = comma != nullptr ? comma : lineEnd;
            // Blank text after the last comma of a line (or a blank line)
            // holds no cell.
            if (comma == nullptr && isBlankRange(token, tokenEnd)) {
                break;
            }
            uint32_t gid = 0;
            if (!readGid(token, tokenEnd, &gid)) {
                log("TMX: layer \"%s\": CSV cell %zu is not a GID", printableName(layerName).c_str(), count);
                std::free(words);
                return nullptr;
            }
            if (count == cells) {
                log("TMX: layer \"%s\": the CSV tile data holds more than its %zu cells",
                    printableName(layerName).c_str(), cells);
                std::free(words);
                return nullptr;
            }
            words[count++] = gid;
            token = tokenEnd + 1;
        }
        line = lineEnd + 1;
    }
    if (count != cells) {
        log("TMX: layer \"%s\": the CSV tile data holds %zu cells, not %zu", printableName(layerName).c_str(),
            count, cells);
        std::free(words);
        return nullptr;
    }
    return words;
}

}  // namespace tmx_data
}  // namespace lark
