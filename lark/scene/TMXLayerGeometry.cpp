// Where a TMX layer puts its cells: positions for the four orientations,
// the layer offset, the content size, the depth of a cell and the order of
// its quad.
#include <cmath>
#include <cstdint>

#include "lark/scene/Director.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXRecords.h"

namespace lark {

namespace {

bool isOddRow(float y) {
    return static_cast<int64_t>(y) % 2 == 1;
}

// Whole values beyond this are no cells: their parity means nothing.
bool isCellNumber(float value) {
    return std::isfinite(value) && std::fabs(value) < 1e9f;
}

}  // namespace

Vec2 TMXLayer::calculateLayerOffset(const Vec2& offset) const {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const auto h = static_cast<float>(_hexSideLength);
    switch (_layerOrientation) {
        case tmx::kOrthogonal:
            return Vec2(offset.x * tw, -offset.y * th);
        case tmx::kIsometric:
            return Vec2(tw / 2.0f * (offset.x - offset.y), th / 2.0f * (-offset.x - offset.y));
        case tmx::kHexagonal:
            if (_staggerAxis == tmx::kStaggerAxisY) {
                const float shift = _staggerIndex == tmx::kStaggerIndexEven ? std::trunc(tw / 2.0f) : 0.0f;
                return Vec2(offset.x * tw + shift, -offset.y * (th - (th - h) / 2.0f));
            }
            if (_staggerAxis == tmx::kStaggerAxisX) {
                const float shift = _staggerIndex == tmx::kStaggerIndexOdd ? std::trunc(th / 2.0f) : 0.0f;
                return Vec2(offset.x * (tw - (tw - h) / 2.0f), shift - offset.y * th);
            }
            return Vec2::ZERO;
        case tmx::kStaggered: {
            const float row = std::fabs(offset.y);
            const bool odd = std::isfinite(row) && row < 1e9f && isOddRow(row);
            return Vec2(offset.x * tw + (odd ? tw / 2.0f : 0.0f), -offset.y * th / 2.0f);
        }
        default:
            return Vec2::ZERO;
    }
}

Size TMXLayer::calculateContentSize() const {
    // The area the tiles cover: staggered rows (or columns) are half a
    // tile (plus half a hexagon side) apart and overlap their neighbours.
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const auto h = static_cast<float>(_hexSideLength);
    const auto width = static_cast<float>(_width);
    const auto height = static_cast<float>(_height);
    if (_width == 0 || _height == 0) {
        return Size::ZERO;
    }
    const bool staggersRows = (_layerOrientation == tmx::kHexagonal && _staggerAxis == tmx::kStaggerAxisY) ||
                              (_layerOrientation == tmx::kStaggered && _staggerAxis != tmx::kStaggerAxisX);
    if (staggersRows) {
        const float side = _layerOrientation == tmx::kHexagonal ? h : 0.0f;
        // Some row is half a tile to the right of another.
        const bool halfTileWider = _height > 1 || (_layerOrientation == tmx::kStaggered && isShifted(0.0f));
        return Size(width * tw + (halfTileWider ? tw / 2.0f : 0.0f),
                    (height - 1.0f) * (th + side) / 2.0f + th);
    }
    if (staggersColumns()) {
        const float side = _layerOrientation == tmx::kHexagonal ? h : 0.0f;
        // Some column is half a tile above another.
        const bool halfTileHigher = _width > 1 || (_layerOrientation == tmx::kStaggered && !isShifted(0.0f));
        return Size((width - 1.0f) * (tw + side) / 2.0f + tw,
                    height * th + (halfTileHigher ? th / 2.0f : 0.0f));
    }
    return Size(width * tw, height * th);
}

Vec2 TMXLayer::getPositionAt(const Vec2& position) const {
    Vec2 pixels;
    switch (_layerOrientation) {
        case tmx::kOrthogonal:
            pixels = positionForOrthogonal(position);
            break;
        case tmx::kIsometric:
            pixels = positionForIsometric(position);
            break;
        case tmx::kHexagonal:
            pixels = positionForHexagonal(position);
            break;
        case tmx::kStaggered:
            pixels = positionForStaggered(position);
            break;
        default:
            break;
    }
    const float scale = Director::getInstance()->getContentScaleFactor();
    return scale > 0.0f ? pixels / scale : pixels;
}

Vec2 TMXLayer::positionForOrthogonal(const Vec2& position) const {
    return Vec2(position.x * _mapTileSize.width,
                (static_cast<float>(_height) - position.y - 1.0f) * _mapTileSize.height);
}

Vec2 TMXLayer::positionForIsometric(const Vec2& position) const {
    const auto width = static_cast<float>(_width);
    const auto height = static_cast<float>(_height);
    return Vec2(_mapTileSize.width / 2.0f * (width + position.x - position.y - 1.0f),
                _mapTileSize.height / 2.0f * (height * 2.0f - position.x - position.y - 2.0f));
}

Vec2 TMXLayer::positionForHexagonal(const Vec2& position) const {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const auto h = static_cast<float>(_hexSideLength);
    const Vec2 offset = _tileSet != nullptr ? _tileSet->_tileOffset : Vec2::ZERO;
    const auto height = static_cast<float>(_height);
    const bool finite = isCellNumber(position.x) && isCellNumber(position.y);
    if (_staggerAxis == tmx::kStaggerAxisY) {
        float shift = 0.0f;
        if (finite && isOddRow(position.y)) {
            shift = _staggerIndex == tmx::kStaggerIndexEven ? -tw / 2.0f : tw / 2.0f;
        }
        return Vec2(position.x * tw + shift + offset.x,
                    (height - position.y - 1.0f) * (th - (th - h) / 2.0f) - offset.y);
    }
    if (_staggerAxis == tmx::kStaggerAxisX) {
        float shift = 0.0f;
        if (finite && isOddRow(position.x)) {
            shift = _staggerIndex == tmx::kStaggerIndexOdd ? -th / 2.0f : th / 2.0f;
        }
        return Vec2(position.x * (tw - (tw - h) / 2.0f) + offset.x,
                    (height - position.y - 1.0f) * th + shift - offset.y);
    }
    return Vec2::ZERO;
}

Vec2 TMXLayer::positionForStaggered(const Vec2& position) const {
    const float tw = _mapTileSize.width;
    const float th = _mapTileSize.height;
    const auto height = static_cast<float>(_height);
    if (_staggerAxis == tmx::kStaggerAxisX) {
        // Columns half a tile apart; the shifted ones half a tile lower.
        const bool lower = isShifted(position.x);
        return Vec2(position.x * tw / 2.0f, (height - position.y - 1.0f) * th + (lower ? 0.0f : th / 2.0f));
    }
    // Rows half a tile apart; the shifted ones half a tile to the right.
    const bool right = isShifted(position.y);
    return Vec2(position.x * tw + (right ? tw / 2.0f : 0.0f), (height - position.y - 1.0f) * th / 2.0f);
}

bool TMXLayer::isShifted(float index) const {
    if (!isCellNumber(index)) {
        return false;
    }
    return isOddRow(index) == (_staggerIndex == tmx::kStaggerIndexOdd);
}

bool TMXLayer::staggersColumns() const {
    return (_layerOrientation == tmx::kHexagonal || _layerOrientation == tmx::kStaggered) &&
           _staggerAxis == tmx::kStaggerAxisX;
}

float TMXLayer::vertexZForPosition(const Vec2& position) const {
    if (!_useAutomaticVertexZ) {
        return static_cast<float>(_vertexZvalue);
    }
    switch (_layerOrientation) {
        case tmx::kIsometric:
            return -std::trunc(std::trunc(static_cast<float>(_width + _height)) - (position.x + position.y));
        case tmx::kOrthogonal:
        case tmx::kHexagonal:
        case tmx::kStaggered:
            return -std::trunc(static_cast<float>(_height) - position.y);
        default:
            return 0.0f;
    }
}

int32_t TMXLayer::cellOrder(const Vec2& position) const {
    // In double: a float's 24 bits cannot keep the half columns of a layer
    // of more than 2^23 cells apart.
    const auto width = static_cast<double>(_width);
    const auto x = static_cast<double>(position.x);
    const auto y = static_cast<double>(position.y);
    if (staggersColumns()) {
        // One parity of columns comes first in each row, as they are drawn:
        // the upper ones, then the lower ones in front of them.
        const auto column = static_cast<int32_t>(position.x);
        const bool even = column % 2 == 0;
        double first = 0.0;
        if (_staggerIndex == tmx::kStaggerIndexOdd) {
            first = even ? 0.0 : std::ceil(width / 2.0);
        } else {
            first = even ? std::floor(width / 2.0) : 0.0;
        }
        return static_cast<int32_t>(x / 2.0 + first + y * width);
    }
    return static_cast<int32_t>(x + y * width);
}

int32_t TMXLayer::setupColumn(int32_t x) const {
    if (!staggersColumns()) {
        return x;
    }
    if (_staggerIndex == tmx::kStaggerIndexOdd) {
        const int32_t evens = (_width + 1) / 2;
        return x < evens ? x * 2 : (x - evens) * 2 + 1;
    }
    const int32_t odds = _width / 2;
    return x < odds ? x * 2 + 1 : (x - odds) * 2;
}

std::size_t TMXLayer::cellIndexOfOrder(int32_t z) const {
    // Within a row, the order value counts the columns in setup order.
    const int32_t row = z / _width;
    return static_cast<std::size_t>(setupColumn(z % _width)) +
           static_cast<std::size_t>(row) * static_cast<std::size_t>(_width);
}

}  // namespace lark
