// TMX documents written by the tests: tile data in every encoding the
// reader takes (plain XML, CSV, Base64 raw, zlib or gzip compressed),
// layers, tilesets and whole maps, and a tileset image as a TGA file.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/Color.h"
#include "tests/scene/TgaBytes.h"

namespace lark {
namespace test {
namespace tmxdoc {

// Builds TMX text from small pieces that nest: data turns tile numbers into a data element in one
// of five encodings, layer wraps that element, tileset describes an image, and map puts them all
// into a document. The binary encodings run through littleEndianWords, then deflateBytes when
// compressed, then base64. Strings are pasted in without escaping, so names and paths must already
// be valid inside an XML attribute. tilesetImage makes the picture that goes with a tileset.
enum class Encoding { Xml, Csv, Base64, Base64Zlib, Base64Gzip };

inline const char* encodingName(Encoding encoding) {
    switch (encoding) {
        case Encoding::Xml:
            return "xml";
        case Encoding::Csv:
            return "csv";
        case Encoding::Base64:
            return "base64";
        case Encoding::Base64Zlib:
            return "base64+zlib";
        case Encoding::Base64Gzip:
            return "base64+gzip";
    }
    // Reached only by a value outside the enumeration.
    return "?";
}

inline std::string base64(const std::string& bytes) {
    static const char* const kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap round for strings shorter than two
    // bytes.
    for (; i + 2 < bytes.size(); i += 3) {
        // The casts to uint8_t stop a byte of 0x80 or more from being sign-extended over its
        // neighbours.
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8 |
                           static_cast<uint8_t>(bytes[i + 2]);
        for (int k = 3; k >= 0; --k) out.push_back(kAlphabet[(v >> (6 * k)) & 63]);
    }
    // One byte left over gives two characters and two pad signs: "M" (0x4D) becomes "TQ==".
    if (i + 1 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], '=', '='};
    } else if (i + 2 == bytes.size()) {
        const uint32_t v = static_cast<uint8_t>(bytes[i]) << 16 | static_cast<uint8_t>(bytes[i + 1]) << 8;
        out += {kAlphabet[v >> 18], kAlphabet[(v >> 12) & 63], kAlphabet[(v >> 6) & 63], '='};
    }
    return out;
}

// Shifts put the low byte first whatever the machine's own order: 1 becomes 01 00 00 00.
inline std::string littleEndianWords(const std::vector<uint32_t>& words) {
    std::string bytes;
    for (uint32_t w : words) {
        for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<char>((w >> (8 * k)) & 0xFF));
    }
    return bytes;
}

// windowBits 15: zlib; 31: gzip.
inline std::string deflateBytes(const std::string& bytes, int windowBits) {
    // The zeroed structure leaves the allocator fields null, which makes zlib use its own.
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
    // deflateBound gives the worst case, so the single deflate call with Z_FINISH below has room
    // to finish; the string is cut to the real length afterwards.
    std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    stream.avail_in = static_cast<uInt>(bytes.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

// Rows ending with a comma, as map editors write them.
inline std::string csv(const std::vector<uint32_t>& gids, int width) {
    // Numbers 1 to 4 at width 2 give "\n1,2,\n3,4\n": only the very last number has no comma. The
    // width must not be 0, since it is a divisor.
    std::string text = "\n";
    for (std::size_t i = 0; i < gids.size(); ++i) {
        text += std::to_string(gids[i]);
        if (i + 1 < gids.size()) text += ",";
        if ((i + 1) % static_cast<std::size_t>(width) == 0) text += "\n";
    }
    return text;
}

inline std::string data(Encoding encoding, const std::vector<uint32_t>& gids, int width) {
    switch (encoding) {
        case Encoding::Xml: {
            std::string text = "<data>";
            for (uint32_t gid : gids) text += "<tile gid=\"" + std::to_string(gid) + "\"/>";
            return text + "</data>";
        }
        case Encoding::Csv:
            return "<data encoding=\"csv\">" + csv(gids, width) + "</data>";
        // The line breaks and spaces around the text are there to be skipped by the reader; the
        // compressed forms have none.
        case Encoding::Base64:
            return "<data encoding=\"base64\">\n   " + base64(littleEndianWords(gids)) + "\n  </data>";
        case Encoding::Base64Zlib:
            return "<data encoding=\"base64\" compression=\"zlib\">" +
                   base64(deflateBytes(littleEndianWords(gids), 15)) + "</data>";
        case Encoding::Base64Gzip:
            return "<data encoding=\"base64\" compression=\"gzip\">" +
                   base64(deflateBytes(littleEndianWords(gids), 31)) + "</data>";
    }
    return "";
}

inline std::string layer(const std::string& name, int width, int height, const std::string& dataElement,
                         const std::string& extra = "") {
    // extra goes straight behind the last attribute, so it has to begin with a space.
    return "<layer name=\"" + name + "\" width=\"" + std::to_string(width) + "\" height=\"" +
           std::to_string(height) + "\"" + extra + ">" + dataElement + "</layer>";
}

inline std::string tileset(uint32_t firstGid, int tile, const std::string& image, int imageSize,
                           const std::string& extra = "") {
    return "<tileset firstgid=\"" + std::to_string(firstGid) + "\" name=\"set" + std::to_string(firstGid) +
           "\" tilewidth=\"" + std::to_string(tile) + "\" tileheight=\"" + std::to_string(tile) + "\"" +
           extra + "><image source=\"" + image + "\" width=\"" + std::to_string(imageSize) + "\" height=\"" +
           std::to_string(imageSize) + "\"/></tileset>";
}

inline std::string map(int width, int height, int tileWidth, int tileHeight, const std::string& body,
                       const std::string& extra = " orientation=\"orthogonal\"") {
    // The orientation is part of the default for extra, so a caller who passes its own has to
    // repeat it.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<map version=\"1.0\"" + extra + " width=\"" +
           std::to_string(width) + "\" height=\"" + std::to_string(height) + "\" tilewidth=\"" +
           std::to_string(tileWidth) + "\" tileheight=\"" + std::to_string(tileHeight) + "\">" + body +
           "</map>";
}

// A square tileset image of `tilesPerRow` x `tilesPerRow` tiles of `tile`
// pixels; each tile's four quarters have the colours quarterColour(k, q),
// q = 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right.
inline Color4B quarterColour(int k, int q) {
    // Bit 0 of q marks the right half in green and bit 1 the lower half in blue. Red tells tiles
    // apart up to k = 17 (40 + 17 * 12 = 244); beyond that it wraps.
    return Color4B(static_cast<uint8_t>(40 + k * 12), static_cast<uint8_t>(q & 1 ? 255 : 0),
                   static_cast<uint8_t>(q & 2 ? 255 : 0), 255);
}

inline std::string tilesetImage(int tilesPerRow, int tile) {
    const int size = tilesPerRow * tile;
    std::vector<Color4B> pixels;
    // The first row stored is the top of the image as textures read it.
    for (int row = 0; row < size; ++row) {
        for (int x = 0; x < size; ++x) {
            // With 2 tiles a row of 4 pixels each, row 5 and x 2 give tile 1 * 2 + 0 = 2 and
            // quarter 1, top right.
            const int k = (row / tile) * tilesPerRow + x / tile;
            const int q = ((row % tile) >= tile / 2 ? 2 : 0) + ((x % tile) >= tile / 2 ? 1 : 0);
            pixels.push_back(quarterColour(k, q));
        }
    }
    return tgaImage32(static_cast<uint32_t>(size), static_cast<uint32_t>(size), pixels);
}

}  // namespace tmxdoc
}  // namespace test
}  // namespace lark
