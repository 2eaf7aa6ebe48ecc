// A tile map drawn from a TGA image: every pixel of the image is one map
// cell, and the pixel's red byte picks the tile drawn there from the tile
// sheet (0: no tile). The older, simpler alternative to TMX maps.
//
// Each cell with a tile gets one quad of the atlas, numbered column by
// column, and keeps that quad for the node's life; setTile only
// re-textures cells that have one. The map file is untrusted: a map the
// reader refuses, one that is not 24 bits per pixel or has more tiles than
// an atlas can hold fails the initialisation, and positions outside the map
// are refused with a log line. Main thread only.
#pragma once

#include <cstdint>
#include <string>

#include "lark/base/Value.h"
#include "lark/base/math/Color.h"
#include "lark/base/math/Vec2.h"
#include "lark/scene/AtlasNode.h"

namespace lark {

struct TGAImage;

class TileMapAtlas : public AtlasNode {
public:
    // Null when the map or the tile sheet cannot be used.
    static TileMapAtlas* create(const std::string& tileFile, const std::string& mapFile, int32_t tileWidth,
                                int32_t tileHeight);

    TileMapAtlas();
    ~TileMapAtlas() override;

    void updateAtlasValues() override;

    bool initWithTileFile(const std::string& tileFile, const std::string& mapFile, int32_t tileWidth,
                          int32_t tileHeight);

    // The cell's red, green and blue bytes; black (no tile), with a log
    // line, outside the map or without one.
    Color3B getTileAt(const Vec2& position) const;
    // Re-colours a cell that has a tile and rebuilds its quad; a cell
    // without a tile is left alone.
    void setTile(const Color3B& tile, const Vec2& position);
    // Frees the map; the tiles stay drawn but can no longer be read or set.
    void releaseMap();

    TGAImage* getTGAInfo() const { return _TGAInfo; }
    // The node takes the record (one made by the TGA reader) and frees the
    // one it held. Cells keep the quads the previous map numbered until
    // updateAtlasValues runs again.
    void setTGAInfo(TGAImage* info);

    TileMapAtlas(const TileMapAtlas&) = delete;
    TileMapAtlas& operator=(const TileMapAtlas&) = delete;

protected:
    void updateAtlasValueAt(const Vec2& position, const Color3B& value, int64_t index);

    // Key "column,row" -> the cell's quad index.
    ValueMap _posToAtlasIndex;
    int32_t _itemsToRender;
    TGAImage* _TGAInfo;

private:
    // Whether quads can be textured from the sheet; otherwise false and a
    // log line starting with `caller`.
    bool canTextureTiles(const char* caller) const;
};

}  // namespace lark
