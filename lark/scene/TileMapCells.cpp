/*
 * Validates a parsed TGA record and translates between map positions, cell indexes and pixel
 * bytes. A caller passes the record through isUsableTileMap first, since the other functions
 * dereference it untested. findTileMapCell or tileMapCellAt then yields a row-by-row index, which
 * readTileMapCell and writeTileMapCell turn into a byte offset.
 */
#include "lark/scene/TileMapCells.h"

#include <cmath>

#include "lark/base/Log.h"
#include "lark/platform/TGAParser.h"

namespace lark {

namespace {

size_t cellCount(const TGAImage* map) {
    // Widened before multiplying, so the product is computed in size_t.
    return size_t(map->width) * map->height;
}

}  // namespace

bool isUsableTileMap(const TGAImage* map, const char* caller) {
    if (map == nullptr) {
        log("%s: there is no tile map", caller);
        return false;
    }
    if (map->status != TGA_OK || map->imageData == nullptr) {
        log("%s: the tile map could not be read (TGA status %d)", caller, map->status);
        return false;
    }
    // The other functions step three bytes per cell; on an 8-bit image those offsets would run
    // past the pixels.
    if (map->pixelDepth != kTileMapBytesPerCell * 8) {
        log("%s: a tile map of %u bits per pixel is refused; it must have 24", caller, map->pixelDepth);
        return false;
    }
    if (map->width == 0 || map->height == 0) {
        log("%s: a tile map of %u x %u cells is refused", caller, map->width, map->height);
        return false;
    }
    return true;
}

int64_t countTileMapTiles(const TGAImage* map) {
    int64_t tiles = 0;
    const size_t cells = cellCount(map);
    for (size_t cell = 0; cell < cells; ++cell) {
        if (map->imageData[cell * kTileMapBytesPerCell] != 0) {
            ++tiles;
        }
    }
    return tiles;
}

bool findTileMapCell(const TGAImage* map, const Vec2& position, size_t* cell, const char* caller) {
    const double x = position.x;
    const double y = position.y;
    // Written so that NaN fails every test.
    const bool inside = x >= 0.0 && y >= 0.0 && x < map->width && y < map->height;
    // Fractional coordinates can still run the sum past the last cell.
    const double index = inside ? std::floor(x + y * map->width) : -1.0;
    // On a 4 x 3 map, (1, 2) gives cell 9, while (3.5, 2.9) passes the coordinate tests but sums
    // to 15.1, beyond the 12 cells. The output is written only on success.
    if (!inside || index >= static_cast<double>(cellCount(map))) {
        log("%s: (%g, %g) lies outside the %u x %u tile map", caller, x, y, map->width, map->height);
        return false;
    }
    *cell = static_cast<size_t>(index);
    return true;
}

size_t tileMapCellAt(const TGAImage* map, uint32_t x, uint32_t y) {
    return size_t(x) + size_t(y) * map->width;
}

Color3B readTileMapCell(const TGAImage* map, size_t cell) {
    // Guards the index only, not the record: on a 4 x 3 map the last accepted cell is 11, at byte
    // offset 33.
    if (cell >= cellCount(map)) {
        return Color3B::BLACK;
    }
    const unsigned char* bytes = map->imageData + cell * kTileMapBytesPerCell;
    return Color3B(bytes[0], bytes[1], bytes[2]);
}

void writeTileMapCell(TGAImage* map, size_t cell, const Color3B& colour) {
    if (cell >= cellCount(map)) {
        return;
    }
    // Uses the same offset and byte order as readTileMapCell, so a written colour reads back
    // unchanged.
    unsigned char* bytes = map->imageData + cell * kTileMapBytesPerCell;
    bytes[0] = colour.r;
    bytes[1] = colour.g;
    bytes[2] = colour.b;
}

}  // namespace lark
