/*
 * Builds one layer of a tile map as textured quads in page atlases and keeps four things in step:
 * the cells in _tiles, the quads in the pages, the ascending cell orders in _atlasIndexArray, and
 * the tile sprites handed out as children tagged with their cell index. initWithTilesetInfo takes
 * over the cells and must be followed by setupTiles, which turns them into quads. Later edits go
 * through setTileGID and removeTileAt, which find a quad by binary search of _atlasIndexArray and
 * convert that position into a place within its page.
 */
#include "lark/scene/TMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "lark/base/Log.h"
#include "lark/base/PrintableName.h"
#include "lark/renderer/GLProgram.h"
#include "lark/renderer/GLProgramState.h"
#include "lark/renderer/Texture2D.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXRecords.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

constexpr float kInitialCapacityShare = 0.35f;

// Guards the divisions by the scale: one that is zero, negative, infinite or NaN is read as 1, so
// a tile rect does not turn into infinity or NaN.
float currentContentScale() {
    const float scale = Director::getInstance()->getContentScaleFactor();
    return scale > 0.0f && std::isfinite(scale) ? scale : 1.0f;
}

}  // namespace

TMXLayer* TMXLayer::create(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo, TMXMapInfo* mapInfo) {
    return createAutoreleased<TMXLayer>(&TMXLayer::initWithTilesetInfo, tilesetInfo, layerInfo, mapInfo);
}

TMXLayer::TMXLayer()
    : _opacity(0),
      _vertexZvalue(0),
      _useAutomaticVertexZ(false),
      _reusedTile(nullptr),
      _contentScaleFactor(1.0f),
      _tiles(nullptr),
      _tileSet(nullptr),
      _layerOrientation(tmx::kOrthogonal),
      _staggerAxis(tmx::kStaggerAxisY),
      _staggerIndex(tmx::kStaggerIndexEven),
      _hexSideLength(0),
      _width(0),
      _height(0),
      _warnedNoRoom(false),
      _drawnStart(0),
      _drawnCount(0),
      _drawnPages(0) {}

TMXLayer::~TMXLayer() {
    // Tile sprites held elsewhere (by scripts) outlive the layer: they must
    // not keep pointing at it or at its pages.
    for (Node* child : _children) {
        if (auto* sprite = dynamic_cast<Sprite*>(child)) {
            if (sprite->getBatchNode() == this) {
                sprite->setBatchNode(nullptr);
            }
        }
    }
    releasePages();
    if (_tileSet != nullptr) {
        _tileSet->release();
    }
    if (_reusedTile != nullptr) {
        _reusedTile->release();
    }
    std::free(_tiles);
}

bool TMXLayer::initWithTilesetInfo(TMXTilesetInfo* tilesetInfo, TMXLayerInfo* layerInfo,
                                   TMXMapInfo* mapInfo) {
    if (tilesetInfo == nullptr || layerInfo == nullptr || mapInfo == nullptr) {
        log("TMXLayer: a tileset, a layer record and a map record are needed");
        return false;
    }
    Texture2D* texture = Director::getInstance()->getTextureCache()->addImage(tilesetInfo->_sourceImage);
    if (texture == nullptr) {
        log("TMXLayer: the tileset image \"%s\" cannot be loaded",
            printableName(tilesetInfo->_sourceImage).c_str());
        return false;
    }
    const std::size_t cells = layerInfo->cellCount();
    // The first atlas is sized for about a third of the cells, plus one so that an empty layer
    // still asks for a quad: 100 cells give 36. kPageQuads is the upper limit.
    const auto capacity = static_cast<int64_t>(static_cast<float>(cells) * kInitialCapacityShare + 1.0f);
    if (!initWithTexture(texture, std::min(capacity, kPageQuads))) {
        return false;
    }
    _layerName = layerInfo->_name;
    _layerSize = layerInfo->_layerSize;
    _width = cells > 0 ? static_cast<int32_t>(_layerSize.width) : 0;
    _height = cells > 0 ? static_cast<int32_t>(_layerSize.height) : 0;
    // The layer frees the cells it draws: it takes the record's array, or
    // copies it when another layer already took it.
    if (layerInfo->_tiles != nullptr && !layerInfo->_ownTiles) {
        _tiles = static_cast<uint32_t*>(std::malloc(std::max<std::size_t>(cells, 1) * sizeof(uint32_t)));
        if (_tiles != nullptr) {
            std::memcpy(_tiles, layerInfo->_tiles, cells * sizeof(uint32_t));
        }
    } else {
        _tiles = layerInfo->_tiles;
        // Clearing _ownTiles hands the array over, so that another layer made from the same record
        // takes the copying branch instead of freeing this array a second time.
        layerInfo->_ownTiles = false;
    }
    _opacity = layerInfo->_opacity;
    _properties = layerInfo->getProperties();
    _contentScaleFactor = currentContentScale();
    setTileSet(tilesetInfo);
    _mapTileSize = mapInfo->getTileSize();
    _layerOrientation = mapInfo->getOrientation();
    _staggerAxis = mapInfo->getStaggerAxis();
    _staggerIndex = mapInfo->getStaggerIndex();
    _hexSideLength = mapInfo->getHexSideLength();

    const Vec2 offset = calculateLayerOffset(layerInfo->_offset);
    setPosition(offset.x / _contentScaleFactor, offset.y / _contentScaleFactor);
    // assign() overwrites the page pointers with null, so pages still held have to be released
    // first.
    releasePages();
    const auto pages = static_cast<std::size_t>((static_cast<int64_t>(cells) + kPageQuads - 1) / kPageQuads);
    _pages.assign(std::max<std::size_t>(pages, 1), nullptr);
    _pageRuns.assign(_pages.size(), QuadRun{0, 0});
    const Size size = calculateContentSize();
    setContentSize(Size(size.width / _contentScaleFactor, size.height / _contentScaleFactor));
    _useAutomaticVertexZ = false;
    _vertexZvalue = 0;
    return true;
}

std::string TMXLayer::getDescription() const {
    char text[96];
    std::snprintf(text, sizeof(text), "<TMXLayer | tag = %d, size = %d,%d>", _tag,
                  static_cast<int>(std::isfinite(_mapTileSize.width) ? _mapTileSize.width : 0),
                  static_cast<int>(std::isfinite(_mapTileSize.height) ? _mapTileSize.height : 0));
    return text;
}

// Takes ownership: the array is later passed to std::free, so it must come from malloc. Passing
// the array already held is allowed, as the test keeps it from being freed. The quads are not
// rebuilt here.
void TMXLayer::setTiles(uint32_t* tiles) {
    if (tiles != _tiles) {
        std::free(_tiles);
    }
    _tiles = tiles;
}

void TMXLayer::setTileSet(TMXTilesetInfo* info) {
    assignRetained(_tileSet, info);
}

Value TMXLayer::getProperty(const std::string& name) const {
    const auto found = _properties.find(name);
    return found != _properties.end() ? found->second : Value();
}

// Frees the cells and the order list but leaves the pages alone. From then on cellOf fails, so
// getTileGIDAt returns 0, getTileAt returns null, and setTileGID and removeTileAt change nothing.
void TMXLayer::releaseMap() {
    std::free(_tiles);
    _tiles = nullptr;
    _atlasIndexArray.clear();
    _atlasIndexArray.shrink_to_fit();
}

// --- set-up

void TMXLayer::setupTiles() {
    // Two passes over the cells: the first counts the drawn ones, the second appends their quads.
    // It must run after initWithTilesetInfo, which sizes _pages, and only once, since a second run
    // would append the same orders to _atlasIndexArray again and break its sorting.
    Texture2D* texture = getTexture();
    if (_tileSet == nullptr || texture == nullptr) {
        log("TMXLayer::setupTiles: the layer has no tileset image (it was never initialised with one)");
        return;
    }
    _tileSet->_imageSize = texture->getContentSizeInPixels();
    texture->setAliasTexParameters();

    const auto vertexZ = _properties.find("lk_vertexz");
    if (vertexZ != _properties.end()) {
        // "automatic" sets a flag and installs an alpha-test program, with a test value of 0 when
        // lk_alpha_func is absent; any other value is read as one integer for the whole layer.
        if (vertexZ->second.asString() == "automatic") {
            _useAutomaticVertexZ = true;
            GLProgramState* state = GLProgramState::getOrCreateWithGLProgramName(
                GLProgram::SHADER_NAME_POSITION_TEXTURE_ALPHA_TEST, texture);
            setGLProgramState(state);
            const auto alpha = _properties.find("lk_alpha_func");
            state->setUniformFloat(GLProgram::UNIFORM_NAME_ALPHA_TEST_VALUE,
                                   alpha != _properties.end() ? alpha->second.asFloat() : 0.0f);
        } else {
            _vertexZvalue = vertexZ->second.asInt();
        }
    }
    if (_tiles == nullptr) {
        return;
    }
    // Every page gets room for its drawn cells at once, rather than
    // growing step by step.
    std::vector<int64_t> drawnPerPage(_pages.size(), 0);
    int64_t drawn = 0;
    for (int32_t y = 0; y < _height; ++y) {
        for (int32_t x = 0; x < _width; ++x) {
            const uint32_t gid =
                _tiles[static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * _width] & kTMXTileIdMask;
            if (gid != 0 && gid >= _tileSet->_firstGid) {
                ++drawnPerPage[static_cast<std::size_t>(
                    pageOfOrder(cellOrder(Vec2(static_cast<float>(x), static_cast<float>(y)))))];
                ++drawn;
            }
        }
    }
    _atlasIndexArray.reserve(static_cast<std::size_t>(drawn));
    for (std::size_t k = 0; k < drawnPerPage.size(); ++k) {
        if (drawnPerPage[k] > 0) {
            pageWithRoomFor(static_cast<int64_t>(k), drawnPerPage[k]);
        }
    }
    for (int32_t y = 0; y < _height; ++y) {
        for (int32_t x = 0; x < _width; ++x) {
            // setupColumn picks the column to visit, because appendTileForGID puts each quad at
            // the end of its page and so needs cells whose order value rises.
            const int32_t column = setupColumn(x);
            const uint32_t gid =
                _tiles[static_cast<std::size_t>(column) + static_cast<std::size_t>(y) * _width];
            if (gid != 0) {
                appendTileForGID(gid, Vec2(static_cast<float>(column), static_cast<float>(y)));
            }
        }
    }
}

Rect TMXLayer::tileRectInPoints(uint32_t gid) const {
    const Rect rect = _tileSet->getRectForGID(gid);
    const float scale = currentContentScale();
    return Rect(rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale,
                rect.size.height / scale);
}

// One sprite is lent out to write quads that have no sprite of their own. The caller must finish
// with it before the next call, which gives it another rect.
Sprite* TMXLayer::reusedTileWithRect(const Rect& rect) {
    if (_reusedTile == nullptr) {
        _reusedTile = Sprite::createWithTexture(getTexture(), rect, false);
        if (_reusedTile == nullptr) {
            return nullptr;
        }
        _reusedTile->setBatchNode(this);
        _reusedTile->retain();
        return _reusedTile;
    }
    // Unbound first, so the new rect does not write into the atlas.
    _reusedTile->setBatchNode(nullptr);
    _reusedTile->setTextureRect(rect, false, rect.size);
    _reusedTile->setBatchNode(this);
    return _reusedTile;
}

void TMXLayer::setupTileSprite(Sprite* sprite, const Vec2& position, uint32_t gid) {
    sprite->setPosition(getPositionAt(position));
    sprite->setPositionZ(vertexZForPosition(position));
    // Reset first: the shared sprite still carries the anchor, flips and rotation of the tile it
    // was last used for.
    sprite->setAnchorPoint(Vec2::ZERO);
    sprite->setOpacity(_opacity);
    sprite->setFlippedX(false);
    sprite->setFlippedY(false);
    sprite->setRotation(0.0f);
    if ((gid & kTMXTileDiagonalFlag) != 0) {
        // A diagonal flip turns the tile about its centre.
        sprite->setAnchorPoint(Vec2(0.5f, 0.5f));
        const Size size = sprite->getContentSize();
        // Turned by a quarter, the tile covers its height across and its width upwards, so the two
        // are swapped for the centre: a 32 x 16 tile is centred 8 across and 16 up from the cell's
        // position and covers 16 x 32 starting there.
        sprite->setPosition(getPositionAt(position) + Vec2(size.height / 2.0f, size.width / 2.0f));
        const uint32_t flips = gid & (kTMXTileHorizontalFlag | kTMXTileVerticalFlag);
        // A diagonal flip together with the horizontal or the vertical one is a pure quarter turn;
        // with both or neither a mirroring is left over, hence the extra flip.
        if (flips == kTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flips == kTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flips == (kTMXTileHorizontalFlag | kTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlippedX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlippedX(true);
        }
    } else {
        sprite->setFlippedX((gid & kTMXTileHorizontalFlag) != 0);
        sprite->setFlippedY((gid & kTMXTileVerticalFlag) != 0);
    }
}

void TMXLayer::appendTileForGID(uint32_t gid, const Vec2& position) {
    // An id below _firstGid has no tile in this layer's tileset, so its cell stays in _tiles
    // without a quad, and atlasIndexForExistingZ gives -1 for it.
    if ((gid & kTMXTileIdMask) < _tileSet->_firstGid || (gid & kTMXTileIdMask) == 0) {
        return;
    }
    // Cells come in cell order: each quad goes at the end of its page.
    const int32_t z = cellOrder(position);
    TextureAtlas* page = pageWithRoomFor(pageOfOrder(z), 1);
    if (page == nullptr) {
        return;
    }
    Sprite* tile = reusedTileWithRect(tileRectInPoints(gid));
    if (tile == nullptr) {
        return;
    }
    setupTileSprite(tile, position, gid);
    // The order is recorded only when the quad went in: _atlasIndexArray has one entry per quad,
    // in the same sequence as the pages.
    if (insertTileQuad(tile, page, page->getTotalQuads())) {
        _atlasIndexArray.push_back(z);
    }
}

// --- cell operations

bool TMXLayer::cellOf(const Vec2& position, const char* operation, std::size_t* index) const {
    if (_tiles == nullptr) {
        log("TMXLayer::%s: the layer has no cells (released)", operation);
        return false;
    }
    const float x = position.x;
    const float y = position.y;
    // Written as a negated condition so that NaN, for which these comparisons are all false, is
    // refused too. The conversions below drop the fraction: (2.7, 1.2) in a layer 10 wide is index
    // 2 + 1 * 10 = 12.
    if (!(x >= 0.0f && y >= 0.0f && x < static_cast<float>(_width) && y < static_cast<float>(_height))) {
        log("TMXLayer::%s: (%g, %g) is outside the layer's %d x %d cells", operation, static_cast<double>(x),
            static_cast<double>(y), _width, _height);
        return false;
    }
    *index = static_cast<std::size_t>(x) + static_cast<std::size_t>(y) * static_cast<std::size_t>(_width);
    return true;
}

uint32_t TMXLayer::getTileGIDAt(const Vec2& position, uint32_t* flags) const {
    std::size_t index = 0;
    if (!cellOf(position, "getTileGIDAt", &index)) {
        if (flags != nullptr) {
            *flags = 0;
        }
        return 0;
    }
    const uint32_t gid = _tiles[index];
    if (flags != nullptr) {
        *flags = gid & kTMXTileFlagsAll;
    }
    return gid & kTMXTileIdMask;
}

uint32_t TMXLayer::getTileFlagsAt(const Vec2& position) const {
    uint32_t flags = 0;
    getTileGIDAt(position, &flags);
    return flags;
}

// Makes the sprite of a cell on first request and keeps it as a child; its tag is the cell index,
// through which later calls, setTileGID and removeTileAt find it again.
Sprite* TMXLayer::getTileAt(const Vec2& position) {
    std::size_t index = 0;
    if (!cellOf(position, "getTileAt", &index)) {
        return nullptr;
    }
    const uint32_t gid = _tiles[index] & kTMXTileIdMask;
    if (gid == 0) {
        return nullptr;
    }
    const auto tag = static_cast<int32_t>(index);
    if (auto* existing = dynamic_cast<Sprite*>(getChildByTag(tag))) {
        return existing;
    }
    const int32_t z = cellOrder(position);
    const int64_t atlasIndex = atlasIndexForExistingZ(z);
    if (atlasIndex < 0) {
        // The cell has no quad (below the tileset, or its page could not
        // be had): there is nothing to bind a sprite to.
        log("TMXLayer::getTileAt: cell (%d, %d) is not drawn by this layer", static_cast<int>(position.x),
            static_cast<int>(position.y));
        return nullptr;
    }
    Sprite* tile = Sprite::createWithTexture(getTexture(), tileRectInPoints(gid), false);
    if (tile == nullptr) {
        return nullptr;
    }
    tile->setBatchNode(this);
    // Placed and flipped as its quad is drawn, so that asking for the
    // sprite does not change what the cell shows.
    setupTileSprite(tile, Vec2(std::floor(position.x), std::floor(position.y)), _tiles[index]);
    bindTileToQuad(tile, z, atlasIndex);
    // The batch's own bookkeeping numbers its quads in one atlas: the
    // layer keeps its tile sprites itself.
    Node::addChild(tile, static_cast<int32_t>(atlasIndex), tag);
    return tile;
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& position) {
    setTileGID(gid, position, 0);
}

void TMXLayer::setTileGID(uint32_t gid, const Vec2& position, uint32_t flags) {
    // Flags written into the GID count as flags.
    flags = (flags | gid) & kTMXTileFlagsAll;
    gid &= kTMXTileIdMask;
    std::size_t index = 0;
    if (!cellOf(position, "setTileGID", &index)) {
        return;
    }
    if (gid != 0 && (gid & kTMXTileIdMask) < _tileSet->_firstGid) {
        log("TMXLayer::setTileGID: GID %u is below the tileset's first GID %u", gid, _tileSet->_firstGid);
        return;
    }
    const Vec2 cell(std::floor(position.x), std::floor(position.y));
    const uint32_t current = _tiles[index];
    if ((current & kTMXTileIdMask) == gid && (current & kTMXTileFlagsAll) == flags) {
        return;
    }
    const uint32_t flagged = gid | flags;
    if (gid == 0) {
        removeTileAt(cell);
    } else if ((current & kTMXTileIdMask) == 0) {
        insertTileForGID(flagged, cell);
    } else if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int32_t>(index)))) {
        const Rect rect = tileRectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags != 0) {
            setupTileSprite(sprite, cell, flagged);
        }
        _tiles[index] = flagged;
    } else {
        updateTileForGID(flagged, cell);
    }
}

void TMXLayer::insertTileForGID(uint32_t gid, const Vec2& position) {
    if ((gid & kTMXTileIdMask) == 0 || (gid & kTMXTileIdMask) < _tileSet->_firstGid) {
        return;
    }
    const int32_t z = cellOrder(position);
    const int64_t pageNumber = pageOfOrder(z);
    // The page is asked for before anything changes, so a failure leaves the cell, the quads and
    // the order list as they were on entry.
    TextureAtlas* page = pageWithRoomFor(pageNumber, 1);
    if (page == nullptr) {
        log("TMXLayer::setTileGID: layer \"%s\" has no room for the tile of cell (%d, %d)",
            printableName(_layerName).c_str(), static_cast<int>(position.x), static_cast<int>(position.y));
        return;
    }
    Sprite* tile = reusedTileWithRect(tileRectInPoints(gid));
    if (tile == nullptr) {
        return;
    }
    setupTileSprite(tile, position, gid);
    const int64_t atlasIndex = atlasIndexForNewZ(z);
    // _atlasIndexArray runs over all pages, while an atlas counts from 0. If the page's first quad
    // is number 500 and the new order belongs at 503, the quad goes in at 3 of the page. This is
    // computed before the order list grows.
    const int64_t indexInPage = atlasIndex - firstIndexOfPage(pageNumber);
    if (!insertTileQuad(tile, page, indexInPage)) {
        return;
    }
    // The quads behind the new one moved up by one, so the sprites bound to them must follow, or
    // they would write into a neighbour's quad.
    shiftTileSprites(page, indexInPage, 1);
    _atlasIndexArray.insert(_atlasIndexArray.begin() + atlasIndex, z);
    std::size_t index = 0;
    // The cell is written last, once the quad exists, so a cell whose insertion failed keeps the
    // value it had on entry.
    if (cellOf(position, "setTileGID", &index)) {
        _tiles[index] = gid;
    }
}

void TMXLayer::updateTileForGID(uint32_t gid, const Vec2& position) {
    std::size_t index = 0;
    if (!cellOf(position, "setTileGID", &index)) {
        return;
    }
    const int32_t z = cellOrder(position);
    const int64_t atlasIndex = atlasIndexForExistingZ(z);
    if (atlasIndex < 0) {
        // The old tile had no quad: the new one needs one.
        _tiles[index] = 0;
        insertTileForGID(gid, position);
        return;
    }
    const Rect rect = _tileSet->getRectForGID(gid);
    const Rect scaled(rect.origin.x / _contentScaleFactor, rect.origin.y / _contentScaleFactor,
                      rect.size.width / _contentScaleFactor, rect.size.height / _contentScaleFactor);
    Sprite* tile = reusedTileWithRect(scaled);
    if (tile == nullptr) {
        return;
    }
    setupTileSprite(tile, position, gid);
    // The shared sprite is bound to the existing quad, marked dirty and updated, which writes the
    // new tile over the old one. No quad moves, so neither _atlasIndexArray nor the other sprites
    // need a change.
    bindTileToQuad(tile, z, atlasIndex);
    tile->setDirty(true);
    tile->updateTransform();
    _tiles[index] = gid;
}

void TMXLayer::removeTileAt(const Vec2& position) {
    std::size_t index = 0;
    if (!cellOf(position, "removeTileAt", &index)) {
        return;
    }
    if ((_tiles[index] & kTMXTileIdMask) == 0) {
        return;
    }
    if (auto* sprite = dynamic_cast<Sprite*>(getChildByTag(static_cast<int32_t>(index)))) {
        // removeChild clears the cell and removes the quad itself, so nothing is left to do here.
        removeChild(sprite, true);
        return;
    }
    _tiles[index] = 0;
    removeQuadOfCell(cellOrder(position));
}

void TMXLayer::removeQuadOfCell(int32_t z) {
    const int64_t atlasIndex = atlasIndexForExistingZ(z);
    if (atlasIndex < 0) {
        return;
    }
    const int64_t pageNumber = pageOfOrder(z);
    TextureAtlas* page = getPage(pageNumber);
    const int64_t indexInPage = atlasIndex - firstIndexOfPage(pageNumber);
    _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
    if (page != nullptr) {
        page->removeQuadAtIndex(indexInPage);
        // After the removal the quads from indexInPage + 1 on have moved down by one, so their
        // sprites' indices are lowered to match.
        shiftTileSprites(page, indexInPage + 1, -1);
    }
}

void TMXLayer::addChild(Node* /*child*/, int32_t /*zOrder*/, int32_t /*tag*/) {
    // The other addChild overloads end here too; getTileAt gets past the refusal by calling
    // Node::addChild directly.
    log("TMXLayer::addChild: tile sprites join only through getTileAt");
}

void TMXLayer::addChild(Node* child) {
    addChild(child, 0, 0);
}

void TMXLayer::addChild(Node* child, int32_t zOrder) {
    addChild(child, zOrder, 0);
}

void TMXLayer::addChild(Node* child, int32_t zOrder, const std::string& /*name*/) {
    addChild(child, zOrder, 0);
}

void TMXLayer::removeChild(Node* child, bool cleanup) {
    auto* sprite = dynamic_cast<Sprite*>(child);
    if (sprite == nullptr || !isRemovableChild(_children, child) || sprite->getBatchNode() != this) {
        SpriteBatchNode::removeChild(child, cleanup);
        return;
    }
    // The sprite's place in its page says which quad, which order value
    // and so which cell go with it.
    const int64_t pageNumber = pageOfTileSprite(sprite);
    TextureAtlas* page = getPage(pageNumber);
    const int64_t indexInPage = sprite->getAtlasIndex();
    if (page != nullptr && indexInPage >= 0 && indexInPage < page->getTotalQuads()) {
        const int64_t atlasIndex = firstIndexOfPage(pageNumber) + indexInPage;
        // After releaseMap there are no cells or orders to update, yet the quad is still removed
        // from its page below. Otherwise the order value stored at the quad's position leads back
        // to the cell, so it has to be read before its entry is erased.
        if (_tiles != nullptr && atlasIndex < static_cast<int64_t>(_atlasIndexArray.size())) {
            _tiles[cellIndexOfOrder(_atlasIndexArray[static_cast<std::size_t>(atlasIndex)])] = 0;
            _atlasIndexArray.erase(_atlasIndexArray.begin() + atlasIndex);
        }
        page->removeQuadAtIndex(indexInPage);
        shiftTileSprites(page, indexInPage + 1, -1);
    }
    // Unbound before it leaves, so that a sprite still held elsewhere does not write into the
    // atlas afterwards.
    sprite->setBatchNode(nullptr);
    Node::removeChild(sprite, cleanup);
}

void TMXLayer::removeAllChildrenWithCleanup(bool cleanup) {
    // A retained snapshot: callbacks may remove children meanwhile, and
    // removeChild skips those.
    const Vector<Node*> snapshot(_children);
    for (Node* child : snapshot) {
        // Going through removeChild also empties the sprite's cell and removes its quad; cells
        // that have no sprite keep theirs.
        removeChild(child, cleanup);
    }
}

bool TMXLayer::cellOfTileSprite(const Sprite* sprite, Vec2* cell) const {
    const int32_t tag = sprite->getTag();
    // The tag is the cell index: 23 in a layer 10 wide is column 3, row 2. The product is taken in
    // 64 bits so that the bound does not overflow for large layers.
    if (_width <= 0 || tag < 0 || static_cast<int64_t>(tag) >= static_cast<int64_t>(_width) * _height) {
        return false;
    }
    *cell = Vec2(static_cast<float>(tag % _width), static_cast<float>(tag / _width));
    return true;
}

void TMXLayer::sortAllChildren() {
    if (_reorderChildDirty) {
        // Only the list of children is sorted. The quads stay in cell order, which the binary
        // searches on _atlasIndexArray need.
        sortByLocalZOrderAndArrival(_children);
        _reorderChildDirty = false;
    }
}

// Binary search in the ascending order list: with [0, 3, 7], 3 gives 1 and 4 gives -1, meaning
// that the cell has no quad.
int64_t TMXLayer::atlasIndexForExistingZ(int32_t z) const {
    const auto found = std::lower_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z);
    if (found == _atlasIndexArray.end() || *found != z) {
        return -1;
    }
    return found - _atlasIndexArray.begin();
}

int64_t TMXLayer::atlasIndexForNewZ(int32_t z) const {
    // The place that keeps the list ascending: with [0, 3, 7], 4 gives 2 and 9 gives 3, the end.
    return std::upper_bound(_atlasIndexArray.begin(), _atlasIndexArray.end(), z) - _atlasIndexArray.begin();
}

}  // namespace lark
