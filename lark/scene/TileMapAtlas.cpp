/*
 * Turns a parsed TGA map into textured quads. Initialisation loads the map, counts its non-empty
 * cells and sizes the atlas to that count; updateAtlasValues then walks the cells, gives each
 * non-empty one a quad and records which quad it got. setTile uses that record to find the quad to
 * rewrite, and both routes end in updateAtlasValueAt, which computes the vertices and texture
 * coordinates. The node owns the map record, so replacing it goes through setTGAInfo, which frees
 * the old one.
 */
#include "lark/scene/TileMapAtlas.h"

#include <algorithm>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/TGAParser.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/TileMapCells.h"

namespace lark {

namespace {

// The comma keeps neighbouring numbers apart: cells (1, 23) and (12, 3) become "1,23" and "12,3"
// rather than the same "123".
std::string positionKey(int64_t x, int64_t y) {
    return std::to_string(x) + "," + std::to_string(y);
}

}  // namespace

TileMapAtlas* TileMapAtlas::create(const std::string& tileFile, const std::string& mapFile, int32_t tileWidth,
                                   int32_t tileHeight) {
    return createAutoreleased<TileMapAtlas>(&TileMapAtlas::initWithTileFile, tileFile, mapFile, tileWidth,
                                            tileHeight);
}

TileMapAtlas::TileMapAtlas() : _itemsToRender(0), _TGAInfo(nullptr) {}

TileMapAtlas::~TileMapAtlas() {
    tgaFree(_TGAInfo);
}

bool TileMapAtlas::initWithTileFile(const std::string& tileFile, const std::string& mapFile,
                                    int32_t tileWidth, int32_t tileHeight) {
    static const char* const kCaller = "TileMapAtlas::initWithTileFile";
    FileUtils* files = FileUtils::getInstance();
    setTGAInfo(files != nullptr ? loadTGAFile(files->fullPathForFilename(mapFile)) : nullptr);
    if (_TGAInfo == nullptr) {
        log("%s: cannot read the map '%s'", kCaller, printableName(mapFile).c_str());
        return false;
    }
    // Has to come before the count, which reads three bytes per cell without testing the record
    // itself.
    if (!isUsableTileMap(_TGAInfo, kCaller)) {
        return false;
    }
    const int64_t tiles = countTileMapTiles(_TGAInfo);
    // Compared while still 64 bits wide, before the count is narrowed to int32_t below.
    if (tiles > TextureAtlas::kMaxCapacity) {
        log("%s: the map '%s' has %lld tiles; an atlas holds at most %lld", kCaller,
            printableName(mapFile).c_str(), static_cast<long long>(tiles),
            static_cast<long long>(TextureAtlas::kMaxCapacity));
        return false;
    }
    // Set before updateAtlasValues runs, because it is also the upper bound of the numbering
    // there.
    _itemsToRender = static_cast<int32_t>(tiles);
    if (!AtlasNode::initWithTileFile(tileFile, tileWidth, tileHeight, _itemsToRender)) {
        return false;
    }
    // updateAtlasValues makes the same check but returns nothing, so without this one a node with
    // no usable sheet would report success and draw no tiles.
    if (!canTextureTiles(kCaller)) {
        return false;
    }
    updateAtlasValues();
    // Covers the whole map, empty cells included: 10 x 8 cells of 16 x 16 give 160 x 128.
    setContentSize(Size(static_cast<float>(_itemWidth) * _TGAInfo->width,
                        static_cast<float>(_itemHeight) * _TGAInfo->height));
    return true;
}

bool TileMapAtlas::canTextureTiles(const char* caller) const {
    Texture2D* texture = getTexture();
    if (texture == nullptr || texture->getPixelsWide() <= 0 || texture->getPixelsHigh() <= 0) {
        log("%s: there is no tile sheet to take tiles from", caller);
        return false;
    }
    if (_itemsPerRow <= 0) {
        log("%s: no whole %d x %d tile fits the tile sheet", caller, _itemWidth, _itemHeight);
        return false;
    }
    return true;
}

void TileMapAtlas::setTGAInfo(TGAImage* info) {
    // Handing back the record already held must not free it, or the node would keep a dangling
    // pointer.
    if (info != _TGAInfo) {
        tgaFree(_TGAInfo);
        _TGAInfo = info;
    }
}

void TileMapAtlas::releaseMap() {
    setTGAInfo(nullptr);
}

Color3B TileMapAtlas::getTileAt(const Vec2& position) const {
    static const char* const kCaller = "TileMapAtlas::getTileAt";
    size_t cell = 0;
    if (!isUsableTileMap(_TGAInfo, kCaller) || !findTileMapCell(_TGAInfo, position, &cell, kCaller)) {
        return Color3B::BLACK;
    }
    return readTileMapCell(_TGAInfo, cell);
}

void TileMapAtlas::setTile(const Color3B& tile, const Vec2& position) {
    static const char* const kCaller = "TileMapAtlas::setTile";
    size_t cell = 0;
    if (!isUsableTileMap(_TGAInfo, kCaller) || !findTileMapCell(_TGAInfo, position, &cell, kCaller)) {
        return;
    }
    // A red byte of 0 means the numbering pass skipped the cell, so there is no quad to change and
    // the map is left as it was.
    if (readTileMapCell(_TGAInfo, cell).r == 0) {
        return;
    }
    // The map is changed before the quad is looked up, so getTileAt returns the new bytes even if
    // the quad cannot be rewritten below.
    writeTileMapCell(_TGAInfo, cell, tile);

    // Truncated to whole numbers because the keys were built from integer loop counters: (3.0,
    // 2.0) must give "3,2".
    const auto x = static_cast<int64_t>(position.x);
    const auto y = static_cast<int64_t>(position.y);
    auto found = _posToAtlasIndex.find(positionKey(x, y));
    if (found == _posToAtlasIndex.end()) {
        // Only a map swapped in after the quads were numbered has such
        // cells; drawing them over another cell's quad would be wrong.
        log("%s: cell (%lld, %lld) has no quad to re-texture", kCaller, static_cast<long long>(x),
            static_cast<long long>(y));
        return;
    }
    if (canTextureTiles(kCaller)) {
        updateAtlasValueAt(position, tile, found->second.asInt());
    }
}

void TileMapAtlas::updateAtlasValues() {
    static const char* const kCaller = "TileMapAtlas::updateAtlasValues";
    if (!isUsableTileMap(_TGAInfo, kCaller) || !canTextureTiles(kCaller)) {
        return;
    }
    // Every quad is numbered afresh, so no key of an earlier numbering may
    // survive.
    _posToAtlasIndex.clear();
    int64_t total = 0;
    // Columns are the outer loop: in a full 2 x 2 map, (0,0), (0,1), (1,0), (1,1) get quads 0 to
    // 3. The bound on total matters when a map with more tiles was swapped in after
    // initialisation: the numbering stops at the original count, and the remaining cells get
    // neither a quad nor a key.
    for (uint32_t x = 0; x < _TGAInfo->width && total < _itemsToRender; ++x) {
        for (uint32_t y = 0; y < _TGAInfo->height && total < _itemsToRender; ++y) {
            const Color3B value = readTileMapCell(_TGAInfo, tileMapCellAt(_TGAInfo, x, y));
            if (value.r == 0) {
                continue;
            }
            updateAtlasValueAt(Vec2(static_cast<float>(x), static_cast<float>(y)), value, total);
            _posToAtlasIndex[positionKey(x, y)] = Value(static_cast<int32_t>(total));
            ++total;
        }
    }
}

void TileMapAtlas::updateAtlasValueAt(const Vec2& position, const Color3B& value, int64_t index) {
    if (index < 0 || _itemsPerRow <= 0 || getTexture() == nullptr) {
        return;
    }
    // Asks for room for all the expected tiles at once, so a numbering pass need not grow the
    // atlas quad by quad: with capacity 10 and 100 tiles, index 10 requests 100.
    if (index >= _textureAtlas->getCapacity() &&
        !setAtlasCapacity(std::max<int64_t>(index + 1, _itemsToRender))) {
        log("TileMapAtlas::updateAtlasValueAt: quad %lld does not fit the atlas",
            static_cast<long long>(index));
        return;
    }
    const auto x = static_cast<int64_t>(position.x);
    const auto y = static_cast<int64_t>(position.y);
    // The red byte counts tiles along the sheet's rows from the top left: with 4 tiles per row,
    // value 6 is column 2, row 1.
    const int32_t column = value.r % _itemsPerRow;
    const int32_t row = value.r / _itemsPerRow;

    // Item sizes are scaled to pixels because they are divided by the sheet's pixel size. A
    // 16-wide item at scale 2 takes 32 pixels; on a 128-pixel sheet column 2 spans 0.5 to 0.75.
    const float scale = Director::getInstance()->getContentScaleFactor();
    const float itemWide = static_cast<float>(_itemWidth) * scale;
    const float itemHigh = static_cast<float>(_itemHeight) * scale;
    Texture2D* texture = getTexture();
    const auto textureWide = static_cast<float>(texture->getPixelsWide());
    const auto textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float left = static_cast<float>(column) * itemWide / textureWide;
    const float right = left + itemWide / textureWide;
    const float top = static_cast<float>(row) * itemHigh / textureHigh;
    const float bottom = top + itemHigh / textureHigh;

    // In 64 bits: a wide map of wide items overflows 32.
    const auto x0 = static_cast<float>(x * _itemWidth);
    const auto x1 = static_cast<float>(x * _itemWidth + _itemWidth);
    const auto y0 = static_cast<float>(y * _itemHeight);
    const auto y1 = static_cast<float>(y * _itemHeight + _itemHeight);
    const Color4B colour(_displayedColor.r, _displayedColor.g, _displayedColor.b, _displayedOpacity);

    // getQuads marks the atlas dirty, so the quad is uploaded at the next
    // draw.
    V3F_C4B_T2F_Quad& quad = _textureAtlas->getQuads()[index];
    // The upper corners pair y1 with the smaller texture coordinate, so tiles stand upright while
    // map rows are stacked upwards from y = 0.
    quad.tl = {Vec3(x0, y1, 0.0f), colour, {left, top}};
    quad.tr = {Vec3(x1, y1, 0.0f), colour, {right, top}};
    quad.bl = {Vec3(x0, y0, 0.0f), colour, {left, bottom}};
    quad.br = {Vec3(x1, y0, 0.0f), colour, {right, bottom}};

    // The drawn count only grows here: rewriting quad 3 of 10 leaves it at 10, while writing quad
    // 10 raises it to 11.
    const int64_t total = _textureAtlas->getTotalQuads();
    if (total < index + 1) {
        _textureAtlas->increaseTotalQuadsWith(index + 1 - total);
    }
}

}  // namespace lark
