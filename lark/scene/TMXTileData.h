// The cell words of a TMX layer, decoded from the text of its <data>
// element: Base64 (optionally zlib or gzip compressed) or CSV. The text is
// untrusted: data that does not hold exactly the layer's cells, bad Base64,
// a stream that does not inflate, numbers out of range or stray characters
// are refused with a log line naming the layer. Inflation stops at the
// layer's size, so a stream claiming more costs nothing beyond it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace lark {
namespace tmx_data {

enum class Compression { None, Gzip, Zlib };

// A malloc'd array of `cells` words (at least one word, zero for an empty
// layer) read as little-endian 32-bit words; null when refused.
uint32_t* decodeBase64(const std::string& text, Compression compression, std::size_t cells,
                       const std::string& layerName);

// Lines of comma-separated decimal GIDs; a comma that ends a line and
// blank lines are allowed. A malloc'd array of `cells` words, or null when
// refused.
uint32_t* decodeCsv(const std::string& text, std::size_t cells, const std::string& layerName);

// A zero-filled malloc'd array of `cells` words (at least one); null when
// memory runs out.
uint32_t* emptyCells(std::size_t cells);

}  // namespace tmx_data
}  // namespace lark
