// One tile layer of a TMX map, drawn with one tileset texture.
//
// The layer is a sprite batch: every drawn cell is one quad of the batch's
// texture atlas, placed and flipped as a tile sprite would be, but no
// sprite exists per cell: one reused sprite computes every quad. A real
// sprite exists for a cell only after getTileAt asked for it; it is then a
// child bound to the cell's quad. Quads are kept in cell order (rows from
// the top), and the atlas index array holds, for each quad, its cell's
// order value, so that a cell's quad is found by binary search.
//
// Every cell position given to the cell operations is checked: outside the
// layer, not a number, or after releaseMap, the call is refused with a log
// line. A layer holds at most TextureAtlas::kMaxCapacity quads (16-bit
// indices); cells beyond that are not drawn (one log line), and inserting
// more is refused. Drawing culls by rows: only the quads of the rows that
// reach the visible part of the screen are submitted (see TMXLayerDraw.cpp).
//
// Geometry (cell positions for the four orientations, offsets, depth):
// TMXLayerGeometry.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/core/Value.h"
#include "lark/core/math/Rect.h"
#include "lark/core/math/Size.h"
#include "lark/core/math/Vec2.h"
#include "lark/renderer/BatchCommand.h"
#include "lark/scene/SpriteBatchNode.h"

namespace lark {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

class TMXLayer : public SpriteBatchNode {
public:
    // Autoreleased; null without a tileset or when its image cannot be
    // loaded. The layer takes the record's cells over (the record stops
    // owning them), or copies them when an earlier layer took them.
    static TMXLayer* create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);

    TMXLayer();
    ~TMXLayer() override;

    // --- node operations
    std::string getDescription() const override;
    // Tile sprites join only through getTileAt: anything else is ignored
    // (with a log line), whichever form is called, since a quad appended
    // out of cell order would be lost to the cell operations.
    void addChild(Node* child, int32_t zOrder, int32_t tag) override;
    void addChild(Node* child) override;
    void addChild(Node* child, int32_t zOrder) override;
    void addChild(Node* child, int32_t zOrder, const std::string& name) override;
    // A tile sprite's cell is emptied with it.
    void removeChild(Node* child, bool cleanup = true) override;
    // Orders the tile sprites only: their quads stay in cell order, where
    // the cell operations find them.
    void sortAllChildren() override;
    // Submits only the rows that can be seen.
    void draw(Renderer* renderer, const Mat4& transform, uint32_t flags) override;

    // --- without a virtual slot
    bool initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo);
    // Builds the quads of every drawn cell; once, after creation.
    void setupTiles();

    // The cell's GID without its flags (0 when empty or refused); the
    // flags go to `flags` when given.
    uint32_t getTileGIDAt(const Vec2& position, uint32_t* flags = nullptr) const;
    // The flag bits only (scripts).
    uint32_t getTileFlagsAt(const Vec2& position) const;
    // The cell's sprite, made on first request; null for an empty cell.
    Sprite* getTileAt(const Vec2& position);
    // GID 0 removes the tile.
    void setTileGID(uint32_t gid, const Vec2& position);
    void setTileGID(uint32_t gid, const Vec2& position, uint32_t flags);
    void removeTileAt(const Vec2& position);
    // The cell's bottom-left corner in points (no check: any position).
    Vec2 getPositionAt(const Vec2& position) const;
    // A copy, or a null value.
    Value getProperty(const std::string& name) const;
    // Frees the cells and the atlas index array; the quads stay drawn.
    void releaseMap();

    const std::string& getLayerName() const { return _layerName; }
    void setLayerName(const std::string& name) { _layerName = name; }
    const Size& getLayerSize() const { return _layerSize; }
    void setLayerSize(const Size& size) { _layerSize = size; }
    const Size& getMapTileSize() const { return _mapTileSize; }
    void setMapTileSize(const Size& size) { _mapTileSize = size; }
    const uint32_t* getTiles() const { return _tiles; }
    // Takes a malloc'd array of width x height words, freeing the old one.
    void setTiles(uint32_t* tiles);
    TMXTilesetInfo* getTileSet() const { return _tileSet; }
    void setTileSet(TMXTilesetInfo* info);
    int32_t getLayerOrientation() const { return _layerOrientation; }
    void setLayerOrientation(int32_t orientation) { _layerOrientation = orientation; }
    const ValueMap& getProperties() const { return _properties; }
    ValueMap& getProperties() { return _properties; }
    void setProperties(const ValueMap& properties) { _properties = properties; }
    // For each quad, in atlas order, its cell's order value.
    const std::vector<int32_t>& getAtlasIndexArray() const { return _atlasIndexArray; }
    int32_t getVertexZValue() const { return _vertexZvalue; }
    bool usesAutomaticVertexZ() const { return _useAutomaticVertexZ; }
    // The quads the last draw submitted: first and count.
    int64_t getDrawnQuadStart() const { return _drawnStart; }
    int64_t getDrawnQuadCount() const { return _drawnCount; }

    TMXLayer(const TMXLayer&) = delete;
    TMXLayer& operator=(const TMXLayer&) = delete;

private:
    // --- geometry (TMXLayerGeometry.cpp)
    Vec2 calculateLayerOffset(const Vec2& offset) const;
    Size calculateContentSize() const;
    Vec2 positionForOrthogonal(const Vec2& position) const;
    Vec2 positionForIsometric(const Vec2& position) const;
    Vec2 positionForHexagonal(const Vec2& position) const;
    Vec2 positionForStaggered(const Vec2& position) const;
    float vertexZForPosition(const Vec2& position) const;
    // The order of the cell's quad among the layer's quads.
    int32_t cellOrder(const Vec2& position) const;
    // The column visited at step x of a row while setting up.
    int32_t setupColumn(int32_t x) const;

    // --- cells (TMXLayer.cpp)
    // Whole cell coordinates inside the layer with cells present; logs and
    // returns false for anything else.
    bool cellOf(const Vec2& position, const char* operation, std::size_t* index) const;
    Rect tileRectInPoints(uint32_t gid) const;
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid);
    // Grows the atlas when full, never beyond what an atlas can hold.
    bool roomForOneMoreTile();
    void appendTileForGID(uint32_t gid, const Vec2& position);
    void insertTileForGID(uint32_t gid, const Vec2& position);
    void updateTileForGID(uint32_t gid, const Vec2& position);
    // The position of the cell order value in the atlas index array, or -1.
    int64_t atlasIndexForExistingZ(int32_t z) const;
    int64_t atlasIndexForNewZ(int32_t z) const;
    void shiftChildAtlasIndices(int64_t from, int64_t by);

    // --- drawing (TMXLayerDraw.cpp)
    // The quads [start, start + count) that can reach the visible rect;
    // false when everything must be drawn.
    bool visibleQuadRange(Renderer* renderer, const Mat4& transform, int64_t* start, int64_t* count) const;

    std::string _layerName;
    unsigned char _opacity;
    int32_t _vertexZvalue;
    bool _useAutomaticVertexZ;
    Sprite* _reusedTile;
    std::vector<int32_t> _atlasIndexArray;
    float _contentScaleFactor;
    Size _layerSize;
    Size _mapTileSize;
    uint32_t* _tiles;
    TMXTilesetInfo* _tileSet;
    int32_t _layerOrientation;
    int32_t _staggerAxis;
    int32_t _staggerIndex;
    int32_t _hexSideLength;
    ValueMap _properties;
    // Whole cells of the layer size; 0 x 0 when the size is unusable.
    int32_t _width;
    int32_t _height;
    bool _warnedFull;
    BatchCommand _rangeCommand;
    int64_t _drawnStart;
    int64_t _drawnCount;
};

}  // namespace lark
