// The plain records a TMX document is read into: one tileset and one tile
// layer. The map record (TMXMapInfo) holds them; the map node builds its
// layers from them.
//
// A global tile identifier (GID) is one 32-bit word: the tile in the low 29
// bits (0: an empty cell) and three flip flags above it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "lark/base/Ref.h"
#include "lark/base/Value.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"

namespace lark {

constexpr uint32_t kTMXTileHorizontalFlag = 0x80000000u;
constexpr uint32_t kTMXTileVerticalFlag = 0x40000000u;
constexpr uint32_t kTMXTileDiagonalFlag = 0x20000000u;
constexpr uint32_t kTMXTileFlagsAll = kTMXTileHorizontalFlag | kTMXTileVerticalFlag | kTMXTileDiagonalFlag;
constexpr uint32_t kTMXTileIdMask = ~kTMXTileFlagsAll;
// The most cells one layer may have (4096 x 4096): a document claiming
// more is refused before anything is allocated for it.
constexpr std::size_t kTMXMaxLayerCells = std::size_t(1) << 24;
// The most cells the layers of one map may keep together (two full 4096 x
// 4096 layers, 128 MB of cell words). An empty layer keeps none: its cells
// are let go once they are read, and plain XML data without tiles never
// has any.
constexpr std::size_t kTMXMaxMapCells = std::size_t(1) << 25;
// The most tiles (cells that are not empty) the layers of one map may hold
// together: each becomes a quad its layer keeps and draws from (some 200
// bytes with its GL copy and index), so a map of more would keep gigabytes
// however few bytes its compressed data took. A 1024 x 1024 layer filled
// whole, or a 4096 x 4096 map of scattered tiles, reads.
constexpr std::size_t kTMXMaxMapTiles = std::size_t(1) << 20;
// The most tilesets one map may hold, and the most bytes of external
// tileset documents its read may parse, each reference counting the
// document's bytes again. A document is read from its file once per map
// read; but tileset documents that name each other, a few times each, name
// exponentially many tilesets from a few kilobytes. A game's map has tens
// of tilesets and a tileset document some kilobytes (a hundred for one of
// a thousand tiles with properties).
constexpr std::size_t kTMXMaxTilesets = 4096;
constexpr std::size_t kTMXMaxTilesetDocumentBytes = std::size_t(8) << 20;

// One tileset: tiles cut from one image, numbered from the first GID.
class TMXTilesetInfo : public Ref {
public:
    TMXTilesetInfo() = default;
    ~TMXTilesetInfo() override = default;

    // The tile's rectangle in the image, in pixels, y downward; the flags
    // of the GID are ignored. A tile size that leaves no whole column
    // (zero, or wider than the image) puts every tile in row 0.
    Rect getRectForGID(uint32_t gid) const;

    std::string _name;
    uint32_t _firstGid = 0;
    Size _tileSize;
    int32_t _spacing = 0;
    int32_t _margin = 0;
    Vec2 _tileOffset;
    // The resolved path, and the attribute as the document wrote it.
    std::string _sourceImage;
    std::string _originSourceImage;
    // Zero after parsing; the layer sets it from its texture.
    Size _imageSize;
};

// One tile layer: its size in cells and a GID per cell, rows from the top.
class TMXLayerInfo : public Ref {
public:
    TMXLayerInfo() = default;
    ~TMXLayerInfo() override;

    void setProperties(const ValueMap& properties) { _properties = properties; }
    ValueMap& getProperties() { return _properties; }

    // Width x height, or 0 when the size is not a whole number of cells
    // or above kTMXMaxLayerCells.
    std::size_t cellCount() const;
    // Frees the array this record owns and takes `tiles` (malloc'd, at
    // least cellCount() words) in its place.
    void adoptTiles(uint32_t* tiles);

    ValueMap _properties;
    std::string _name;
    Size _layerSize;
    // malloc'd; null until the layer's data was read.
    uint32_t* _tiles = nullptr;
    bool _visible = true;
    unsigned char _opacity = 255;
    // Cleared when a layer node takes the array over.
    bool _ownTiles = true;
    Vec2 _offset;

    TMXLayerInfo(const TMXLayerInfo&) = delete;
    TMXLayerInfo& operator=(const TMXLayerInfo&) = delete;
};

}  // namespace lark
