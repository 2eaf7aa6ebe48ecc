// The TGA tile map's cell access (TileMapCells) over whatever the TGA
// reader makes of the input. Input: a probe position as two raw 32-bit
// floats (x, y), a tile colour (red, green, blue bytes), then the map file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz/FuzzChecks.h"
#include "fuzz/FuzzInput.h"
#include "lark/platform/TGAParser.h"
#include "lark/scene/TileMapCells.h"

namespace lark {
namespace fuzz {
namespace {

float rawFloat(FuzzInput& input) {
    const uint32_t bits = input.u32();
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void fuzzTileMap(const uint8_t* data, size_t size) {
    FuzzInput input(data, size);
    const float x = rawFloat(input);
    const float y = rawFloat(input);
    const Color3B tile(input.byte(), input.byte(), input.byte());
    const Bytes file = input.rest();

    TGAImage* map = loadTGAFromBuffer(file.data(), file.size());
    if (map == nullptr || !isUsableTileMap(map, "TileMapFuzzer")) {
        tgaFree(map);
        return;
    }
    const size_t cells = size_t(map->width) * map->height;
    touch(map->imageData, cells * kTileMapBytesPerCell);

    int64_t tiles = 0;
    for (uint32_t column = 0; column < map->width; ++column) {
        for (uint32_t row = 0; row < map->height; ++row) {
            const size_t cell = tileMapCellAt(map, column, row);
            fuzzCheck(cell < cells, "TileMap", "every cell of the map lies in the pixels");
            tiles += readTileMapCell(map, cell).r != 0 ? 1 : 0;
        }
    }
    fuzzCheck(tiles == countTileMapTiles(map), "TileMap", "the tile count matches the cells");

    size_t cell = 0;
    if (findTileMapCell(map, Vec2(x, y), &cell, "TileMapFuzzer")) {
        fuzzCheck(cell < cells, "TileMap", "a found cell lies in the map");
        writeTileMapCell(map, cell, tile);
        const Color3B back = readTileMapCell(map, cell);
        fuzzCheck(back == tile, "TileMap", "a written cell reads back");
    }
    tgaFree(map);
}

}  // namespace fuzz
}  // namespace lark
