// TGA files written byte by byte for the tile-map tests: honest ones made
// from cells, and headers that may claim whatever a hostile file claims.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/Color.h"

namespace lark {
namespace test {

// The 18-byte header: image type, width, height, bits per pixel and the
// descriptor byte (bit 5: rows stored top row first).
inline std::string tgaHeader(uint8_t type, uint32_t width, uint32_t height, uint8_t depth,
                             uint8_t descriptor = 0) {
    std::string header(18, '\0');
    header[2] = static_cast<char>(type);
    header[12] = static_cast<char>(width & 0xFF);
    header[13] = static_cast<char>((width >> 8) & 0xFF);
    header[14] = static_cast<char>(height & 0xFF);
    header[15] = static_cast<char>((height >> 8) & 0xFF);
    header[16] = static_cast<char>(depth);
    header[17] = static_cast<char>(descriptor);
    return header;
}

// An uncompressed 24-bit file of width x height cells, given bottom row
// first and left to right, as the map reads them (files store blue, green,
// red).
inline std::string tgaMap(uint32_t width, uint32_t height, const std::vector<Color3B>& cells) {
    std::string bytes = tgaHeader(2, width, height, 24);
    for (const Color3B& cell : cells) {
        bytes.push_back(static_cast<char>(cell.b));
        bytes.push_back(static_cast<char>(cell.g));
        bytes.push_back(static_cast<char>(cell.r));
    }
    return bytes;
}

// A map whose cells carry only a red byte (the tile number).
inline std::string tgaMapOfTiles(uint32_t width, uint32_t height, const std::vector<uint8_t>& tiles) {
    std::vector<Color3B> cells;
    for (uint8_t tile : tiles) {
        cells.emplace_back(tile, 0, 0);
    }
    return tgaMap(width, height, cells);
}

// An uncompressed 32-bit image (a tile sheet), RGBA pixels bottom row
// first.
inline std::string tgaImage32(uint32_t width, uint32_t height, const std::vector<Color4B>& pixels) {
    std::string bytes = tgaHeader(2, width, height, 32, 8);
    for (const Color4B& pixel : pixels) {
        bytes.push_back(static_cast<char>(pixel.b));
        bytes.push_back(static_cast<char>(pixel.g));
        bytes.push_back(static_cast<char>(pixel.r));
        bytes.push_back(static_cast<char>(pixel.a));
    }
    return bytes;
}

}  // namespace test
}  // namespace lark
