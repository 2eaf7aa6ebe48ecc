// The cells of a TGA tile map: one pixel of the parsed image per cell, three
// bytes (red, green, blue) each; the red byte picks the tile (0: none).
//
// The map comes from untrusted files, so every access is checked here: a
// record the reader refused, one of another pixel depth, or a position
// outside the map is refused with a log line, and nothing reads or writes
// outside the pixels. Records must come from the TGA reader, whose pixel
// block always holds width x height x depth / 8 bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"

namespace lark {

struct TGAImage;

constexpr size_t kTileMapBytesPerCell = 3;

// Whether the record is a parsed 24-bit image with pixels; otherwise false
// and a log line that starts with `caller`.
bool isUsableTileMap(const TGAImage* map, const char* caller);

// The number of cells whose red byte is not 0 (the map must be usable).
int64_t countTileMapTiles(const TGAImage* map);

// The cell the map keeps at `position`: (int)(x + y x width), row y as
// stored in the record. False, with a log line starting with `caller`, when
// either coordinate or the cell lies outside the map (the map must be
// usable).
bool findTileMapCell(const TGAImage* map, const Vec2& position, size_t* cell, const char* caller);

// The cell at (x, y), both within the map (the map must be usable).
size_t tileMapCellAt(const TGAImage* map, uint32_t x, uint32_t y);

// A cell past the last reads as black (no tile) and is not written.
Color3B readTileMapCell(const TGAImage* map, size_t cell);
void writeTileMapCell(TGAImage* map, size_t cell, const Color3B& colour);

}  // namespace lark
