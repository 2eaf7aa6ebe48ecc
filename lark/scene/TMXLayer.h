// One tile layer of a TMX map, drawn with one tileset texture.
//
// The layer is a sprite batch: every drawn cell is one quad, placed and
// flipped as a tile sprite would be, but no sprite exists per cell: one
// reused sprite computes every quad. A real sprite exists for a cell only
// after getTileAt asked for it; it is then a child bound to the cell's
// quad. Quads are kept in cell order (rows from the top), and the atlas
// index array holds, for each quad, its cell's order value, so that a
// cell's quad is found by binary search.
//
// An atlas holds at most TextureAtlas::kMaxCapacity quads (16-bit
// indices), so the quads live in pages: page k holds the quads of the cells
// whose order value lies in [k x kPageQuads, (k + 1) x kPageQuads), in cell
// order. A page can never overflow, since a cell has at most one quad, and
// an edit moves quads within one page only. Page 0 is the batch's own
// atlas; the others are made when their first quad comes. The atlas index
// array runs over all pages: the quads of page k follow those of the pages
// before it. A tile sprite is bound to its page (getTextureAtlas) and to
// its quad's place in that page (getAtlasIndex).
//
// Every cell position given to the cell operations is checked: outside the
// layer, not a number, or after releaseMap, the call is refused with a log
// line. Drawing culls by rows: only the quads of the rows that reach the
// visible part of the screen are submitted, one run per page, all in one
// command (see TMXLayerDraw.cpp).
//
// Geometry (cell positions for the four orientations, offsets, depth):
// TMXLayerGeometry.cpp; pages: TMXLayerPages.cpp. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/Value.h"
#include "lark/base/math/Rect.h"
#include "lark/base/math/Size.h"
#include "lark/base/math/Vec2.h"
#include "lark/renderer/BatchCommand.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/SpriteBatchNode.h"

namespace lark {

class Sprite;
class TMXLayerInfo;
class TMXMapInfo;
class TMXTilesetInfo;

class TMXLayer : public SpriteBatchNode {
public:
    // The cell order values one page covers.
    static constexpr int64_t kPageQuads = TextureAtlas::kMaxCapacity;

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
    // Every tile sprite leaves as removeChild takes it; the other tiles
    // stay drawn.
    void removeAllChildrenWithCleanup(bool cleanup) override;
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
    // For each quad, page after page, its cell's order value.
    const std::vector<int32_t>& getAtlasIndexArray() const { return _atlasIndexArray; }
    int32_t getVertexZValue() const { return _vertexZvalue; }
    bool usesAutomaticVertexZ() const { return _useAutomaticVertexZ; }
    // Page slots: one per kPageQuads cells, at least one.
    int64_t getPageCount() const { return static_cast<int64_t>(_pages.size()); }
    // Null for a page no quad has needed yet; page 0 is getTextureAtlas().
    TextureAtlas* getPage(int64_t page) const;
    // The quads of every page.
    int64_t getTileQuadCount() const;
    // The quads the last draw submitted: the place of the first among all
    // the layer's quads, how many, and from how many pages.
    int64_t getDrawnQuadStart() const { return _drawnStart; }
    int64_t getDrawnQuadCount() const { return _drawnCount; }
    int64_t getDrawnPageCount() const { return _drawnPages; }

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
    // Whether the staggered map's row (axis y) or column (axis x) of this
    // index is the shifted one, as the stagger index says.
    bool isShifted(float index) const;
    // Staggered or hexagonal with stagger axis x: columns are drawn one
    // parity first.
    bool staggersColumns() const;
    float vertexZForPosition(const Vec2& position) const;
    // The order of the cell's quad among the layer's quads.
    int32_t cellOrder(const Vec2& position) const;
    // The column visited at step x of a row while setting up.
    int32_t setupColumn(int32_t x) const;
    // The tile index of the cell with order value z (its inverse).
    std::size_t cellIndexOfOrder(int32_t z) const;

    // --- cells (TMXLayer.cpp)
    // Whole cell coordinates inside the layer with cells present; logs and
    // returns false for anything else.
    bool cellOf(const Vec2& position, const char* operation, std::size_t* index) const;
    Rect tileRectInPoints(uint32_t gid) const;
    Sprite* reusedTileWithRect(const Rect& rect);
    void setupTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid);
    void appendTileForGID(uint32_t gid, const Vec2& position);
    void insertTileForGID(uint32_t gid, const Vec2& position);
    void updateTileForGID(uint32_t gid, const Vec2& position);
    // The position of the cell order value in the atlas index array, or -1.
    int64_t atlasIndexForExistingZ(int32_t z) const;
    int64_t atlasIndexForNewZ(int32_t z) const;
    // Takes the quad of the cell with order value z away, if it has one.
    void removeQuadOfCell(int32_t z);
    // The cell of a tile sprite, from its tag; false when there is none.
    bool cellOfTileSprite(const Sprite* sprite, Vec2* cell) const;

    // --- pages (TMXLayerPages.cpp)
    static int64_t pageOfOrder(int32_t z) { return z / kPageQuads; }
    // The place in the atlas index array of the first quad of page k.
    int64_t firstIndexOfPage(int64_t page) const;
    // Page k with room for `quads` more, made or grown as needed; null (with
    // one log line per layer) when it cannot be had.
    TextureAtlas* pageWithRoomFor(int64_t page, int64_t quads);
    // Puts the reused tile's quad at `index` of the page and binds the tile
    // there; false when the page took nothing.
    bool insertTileQuad(Sprite* tile, TextureAtlas* page, int64_t index);
    // Binds the tile to its cell's quad, the one at `atlasIndex` of the
    // atlas index array (cell order value z): its page and its place there.
    void bindTileToQuad(Sprite* tile, int32_t z, int64_t atlasIndex) const;
    // Moves the tile sprites bound to the page at `from` or later by `by`.
    void shiftTileSprites(const TextureAtlas* page, int64_t from, int64_t by);
    // The page a tile sprite is bound to; -1 when none of this layer's.
    int64_t pageOfTileSprite(const Sprite* sprite) const;
    void releasePages();

    // --- drawing (TMXLayerDraw.cpp)
    // The cell order values [begin, end) of the rows that can reach the
    // visible rect; false when everything must be drawn.
    bool visibleCellOrders(Renderer* renderer, const Mat4& transform, int64_t* begin, int64_t* end) const;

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
    // Retained; slot 0 stays null (it is the batch's atlas).
    std::vector<TextureAtlas*> _pages;
    bool _warnedNoRoom;
    // Per page, the run of quads of the frame being drawn.
    struct QuadRun {
        int64_t begin;
        int64_t end;
    };
    std::vector<QuadRun> _pageRuns;
    BatchCommand _rangeCommand;
    int64_t _drawnStart;
    int64_t _drawnCount;
    int64_t _drawnPages;
};

}  // namespace lark
