/*
 * Turns GIDs into image rectangles, checks layer sizes and manages the layer's malloc'd cell
 * array, which is freed here only while `_ownTiles` is set.
 */
#include "lark/scene/TMXRecords.h"

#include <cmath>
#include <cstdlib>

namespace lark {

Rect TMXTilesetInfo::getRectForGID(uint32_t gid) const {
    const uint32_t local = (gid & kTMXTileIdMask) - _firstGid;
    // Image width 256, tile width 32, spacing 2 and margin 1 give step 34 and 257 / 34, so 7
    // columns; local tile 9 is column 2, row 1, at x = 69.
    const float step = _tileSize.width + static_cast<float>(_spacing);
    // A step that is zero, negative or not a number has no whole column.
    const float across =
        step > 0.0f ? (_imageSize.width - static_cast<float>(_margin) + _spacing) / step : 0.0f;
    const uint32_t columns = across >= 1.0f && across < 4294967296.0f ? static_cast<uint32_t>(across) : 0u;
    const uint32_t column = columns != 0 ? local % columns : local;
    const uint32_t row = columns != 0 ? local / columns : 0u;
    return Rect(static_cast<float>(column) * step + static_cast<float>(_margin),
                static_cast<float>(row) * (_tileSize.height + static_cast<float>(_spacing)) +
                    static_cast<float>(_margin),
                _tileSize.width, _tileSize.height);
}

TMXLayerInfo::~TMXLayerInfo() {
    if (_ownTiles) {
        std::free(_tiles);
    }
}

std::size_t TMXLayerInfo::cellCount() const {
    const float width = _layerSize.width;
    const float height = _layerSize.height;
    // Written as a negated test so that NaN also gives 0.
    if (!(width >= 0.0f && height >= 0.0f) || std::floor(width) != width || std::floor(height) != height) {
        return 0;
    }
    const double cells = static_cast<double>(width) * static_cast<double>(height);
    return cells <= static_cast<double>(kTMXMaxLayerCells) ? static_cast<std::size_t>(cells) : 0;
}

void TMXLayerInfo::adoptTiles(uint32_t* tiles) {
    // The owned array is freed first, so `tiles` must be a different one.
    if (_ownTiles) {
        std::free(_tiles);
    }
    _tiles = tiles;
    _ownTiles = true;
}

}  // namespace lark
