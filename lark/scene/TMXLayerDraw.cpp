// Drawing a TMX layer: only the quads of the rows that can reach the
// visible rectangle are submitted. Quads are kept in row order, so the
// rows seen through the camera are one run of cell order values: one run
// of quads in each page it crosses, found by two binary searches. The runs
// go out in page order within one command; the cost per frame follows what
// is visible, not the layer.
#include <algorithm>
#include <cmath>
#include <limits>

#include "lark/renderer/RenderPassView.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/TextureAtlas.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXMapInfo.h"
#include "lark/scene/TMXRecords.h"

namespace lark {

namespace {

struct Span {
    double low;
    double high;
};

// The node-space point that `mvp` maps to the clip-space point (X, Y) on
// the node's plane z = 0; false when that point is not in front of the
// camera or the plane is seen edge-on.
bool unproject(const float* m, double clipX, double clipY, double* x, double* y) {
    const double a11 = m[0] - clipX * m[3];
    const double a12 = m[4] - clipX * m[7];
    const double b1 = clipX * m[15] - m[12];
    const double a21 = m[1] - clipY * m[3];
    const double a22 = m[5] - clipY * m[7];
    const double b2 = clipY * m[15] - m[13];
    const double det = a11 * a22 - a12 * a21;
    if (!(std::fabs(det) > 1e-12)) {
        return false;
    }
    *x = (b1 * a22 - a12 * b2) / det;
    *y = (a11 * b2 - b1 * a21) / det;
    const double w = m[3] * *x + m[7] * *y + m[15];
    return w > 0.0 && std::isfinite(*x) && std::isfinite(*y);
}

// Rows [first, last] from a span of a row number; empty when last < first.
void clampRows(const Span& rows, int32_t height, int64_t* first, int64_t* last) {
    const double low = std::max(0.0, std::floor(rows.low));
    const double high = std::min(static_cast<double>(height) - 1.0, std::ceil(rows.high));
    *first = static_cast<int64_t>(low);
    *last = high >= low ? static_cast<int64_t>(high) : *first - 1;
}

}  // namespace

bool TMXLayer::visibleCellOrders(Renderer* renderer, const Mat4& transform, int64_t* begin,
                                 int64_t* end) const {
    const RenderPassView* view = renderer != nullptr ? renderer->getPassView() : nullptr;
    if (view == nullptr || !view->culls || view->windowSize.width <= 0 || view->windowSize.height <= 0 ||
        _width <= 0 || _height <= 0) {
        return false;
    }
    const Mat4 mvp = view->viewProjection * transform;
    const Rect& visible = view->visibleRect;
    const double clipLeft = visible.origin.x / view->windowSize.width * 2.0 - 1.0;
    const double clipRight = (visible.origin.x + visible.size.width) / view->windowSize.width * 2.0 - 1.0;
    const double clipBottom = visible.origin.y / view->windowSize.height * 2.0 - 1.0;
    const double clipTop = (visible.origin.y + visible.size.height) / view->windowSize.height * 2.0 - 1.0;
    double minX = std::numeric_limits<double>::max();
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    for (const double cx : {clipLeft, clipRight}) {
        for (const double cy : {clipBottom, clipTop}) {
            double x = 0.0;
            double y = 0.0;
            if (!unproject(mvp.m, cx, cy, &x, &y)) {
                return false;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // Quads reach beyond their cell: tiles larger than the map's, rotated
    // tiles, tile offsets, hexagon sides.
    const double scale =
        std::max(1e-6, static_cast<double>(Director::getInstance()->getContentScaleFactor()));
    const Size tile = _tileSet != nullptr ? _tileSet->_tileSize : Size::ZERO;
    const Vec2 tileOffset = _tileSet != nullptr ? _tileSet->_tileOffset : Vec2::ZERO;
    const double margin =
        (2.0 * std::max({static_cast<double>(tile.width), static_cast<double>(tile.height),
                         static_cast<double>(_mapTileSize.width), static_cast<double>(_mapTileSize.height)}) +
         std::fabs(tileOffset.x) + std::fabs(tileOffset.y) + std::abs(_hexSideLength)) /
        scale;
    minX -= margin;
    minY -= margin;
    maxX += margin;
    maxY += margin;
    const double tw = _mapTileSize.width / scale;
    const double th = _mapTileSize.height / scale;
    if (!(tw > 0.0 && th > 0.0 && std::isfinite(margin))) {
        return false;
    }
    const double height = _height;
    Span rows{0.0, -1.0};
    if (_layerOrientation == tmx::kIsometric) {
        // x - y and x + y of the cells that reach the rectangle.
        const double width = _width;
        const Span difference{minX / (tw / 2.0) - width + 1.0, maxX / (tw / 2.0) - width + 1.0};
        const Span sum{2.0 * height - 2.0 - maxY / (th / 2.0), 2.0 * height - 2.0 - minY / (th / 2.0)};
        // y = ((x + y) - (x - y)) / 2.
        rows = Span{(sum.low - difference.high) / 2.0, (sum.high - difference.low) / 2.0};
    } else {
        double step = th;
        if (_layerOrientation == tmx::kStaggered && _staggerAxis != tmx::kStaggerAxisX) {
            step = th / 2.0;
        } else if (_layerOrientation == tmx::kHexagonal && _staggerAxis == tmx::kStaggerAxisY) {
            step = th - (th - _hexSideLength / scale) / 2.0;
        }
        if (!(step > 0.0) || maxX < 0.0 || minX > static_cast<double>(_contentSize.width)) {
            if (!(step > 0.0)) {
                return false;
            }
            rows = Span{0.0, -1.0};
        } else {
            // A row's bottom edge is (height - row - 1) x step.
            rows = Span{height - 1.0 - maxY / step, height - 1.0 - minY / step};
        }
    }
    if (!(std::isfinite(rows.low) && std::isfinite(rows.high))) {
        return false;
    }
    int64_t firstRow = 0;
    int64_t lastRow = -1;
    clampRows(rows, _height, &firstRow, &lastRow);
    *begin = 0;
    *end = 0;
    if (lastRow >= firstRow) {
        *begin = firstRow * _width;
        *end = (lastRow + 1) * _width;
    }
    return true;
}

void TMXLayer::draw(Renderer* renderer, const Mat4& transform, uint32_t flags) {
    _drawnStart = 0;
    _drawnCount = 0;
    _drawnPages = 0;
    if (getGLProgram() == nullptr) {
        return;
    }
    for (Node* child : _children) {
        child->updateTransform();
    }
    int64_t visibleBegin = 0;
    int64_t visibleEnd = 0;
    const bool culled = visibleCellOrders(renderer, transform, &visibleBegin, &visibleEnd);
    // Without the cells (released), a page is drawn whole when it is seen.
    const bool haveOrders = _tiles != nullptr;
    for (int64_t k = 0; k < getPageCount(); ++k) {
        const TextureAtlas* page = getPage(k);
        const int64_t total = page != nullptr ? page->getTotalQuads() : 0;
        QuadRun& run = _pageRuns[static_cast<std::size_t>(k)];
        run = QuadRun{0, culled ? 0 : total};
        const int64_t low = std::max(visibleBegin, k * kPageQuads);
        const int64_t high = std::min(visibleEnd, (k + 1) * kPageQuads);
        if (!culled || total == 0 || low >= high) {
            continue;
        }
        if (!haveOrders) {
            run.end = total;
            continue;
        }
        const auto first = _atlasIndexArray.begin() + firstIndexOfPage(k);
        const auto last = first + std::min<int64_t>(total, _atlasIndexArray.end() - first);
        run.begin = std::lower_bound(first, last, static_cast<int32_t>(low)) - first;
        run.end = std::lower_bound(first, last, static_cast<int32_t>(high)) - first;
    }
    // Tile sprites may have been moved anywhere: their quads are always
    // submitted.
    for (const Node* child : _children) {
        const auto* sprite = dynamic_cast<const Sprite*>(child);
        const int64_t k = sprite != nullptr ? pageOfTileSprite(sprite) : -1;
        const int64_t index = sprite != nullptr ? sprite->getAtlasIndex() : -1;
        if (k < 0 || index < 0 || index >= getPage(k)->getTotalQuads()) {
            continue;
        }
        QuadRun& run = _pageRuns[static_cast<std::size_t>(k)];
        const bool empty = run.end <= run.begin;
        run.begin = empty ? index : std::min(run.begin, index);
        run.end = empty ? index + 1 : std::max(run.end, index + 1);
    }
    int64_t before = 0;
    for (int64_t k = 0; k < getPageCount(); ++k) {
        TextureAtlas* page = getPage(k);
        const QuadRun& run = _pageRuns[static_cast<std::size_t>(k)];
        if (page == nullptr) {
            continue;
        }
        if (run.end > run.begin) {
            // A texture set on the layer reaches every page.
            if (page->getTexture() != getTexture()) {
                page->setTexture(getTexture());
            }
            if (_drawnPages == 0) {
                _rangeCommand.init(_globalZOrder, getGLProgram(), getBlendFunc(), page, transform, flags);
                _rangeCommand.setQuadRange(run.begin, run.end - run.begin);
                _drawnStart = before + run.begin;
            } else {
                _rangeCommand.addQuadRun(page, run.begin, run.end - run.begin);
            }
            _drawnCount += run.end - run.begin;
            ++_drawnPages;
        }
        before += page->getTotalQuads();
    }
    if (_drawnPages > 0) {
        renderer->addCommand(&_rangeCommand);
    }
}

}  // namespace lark
