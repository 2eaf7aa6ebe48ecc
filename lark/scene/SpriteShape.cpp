// lark::Sprite's shape: the texture rect, the stretch factor, the quad and
// nine-slice vertices, the centre rect, the stretch switch and flips. The
// arithmetic lives in SpriteGeometry; this file decides when it runs and
// where its results go.
#include <cmath>

#include "lark/base/Log.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/Sprite.h"
#include "lark/scene/SpriteGeometry.h"

namespace lark {

namespace {

// A centre covering the whole rect means no slicing. It reads the same from the top or the bottom,
// since 1 - 0 - 1 = 0.
const Rect kWholeRect(0.0f, 0.0f, 1.0f, 1.0f);

bool isFinite(const Rect& rect) {
    return std::isfinite(rect.origin.x) && std::isfinite(rect.origin.y) && std::isfinite(rect.size.width) &&
           std::isfinite(rect.size.height);
}

}  // namespace

// --- texture rect and content size

void Sprite::setTextureRect(const Rect& rect) {
    setTextureRect(rect, false, rect.size);
}

void Sprite::setTextureRect(const Rect& rect, bool rotated, const Size& untrimmedSize) {
    // The flag, sizes and rect must all be in place before the last two calls, which read them.
    // The base class setter is used because Sprite::setContentSize would compute the stretch
    // against the old rect, or skip the work for an equal size.
    _rectRotated = rotated;
    Node::setContentSize(untrimmedSize);
    _originalContentSize = untrimmedSize;
    setVertexRect(rect);
    computeStretchFactor();
    rebuildGeometry();
}

void Sprite::setVertexRect(const Rect& rect) {
    _rect = rect;
}

void Sprite::setContentSize(const Size& contentSize) {
    if (_contentSize.equals(contentSize)) {
        return;
    }
    // The original content size stays as it was, since the stretch is measured against it.
    Node::setContentSize(contentSize);
    computeStretchFactor();
    rebuildGeometry();
}

// --- stretch and vertices

void Sprite::computeStretchFactor() {
    // The other two modes keep whatever factor was computed last.
    if (_renderMode == RenderMode::SLICE9) {
        _stretchFactor = sprite_geometry::sliceStretch(_contentSize, _originalContentSize, _rect.size,
                                                       _centerRectNormalized);
    } else if (_renderMode == RenderMode::QUAD) {
        _stretchFactor = sprite_geometry::quadStretch(_contentSize, _originalContentSize);
    }
}

void Sprite::rebuildGeometry() {
    switch (_renderMode) {
        case RenderMode::QUAD:
        case RenderMode::BATCHED_QUAD: {
            // With stretching on, the rect is scaled from the origin: a width of 80 at a factor of
            // 2 covers 160. With it off, the rect keeps its size and is centred in the content: a
            // content width of 200 over an original 100 shifts it by 50.
            const Rect vertexRect = _stretchEnabled
                                        ? Rect(0.0f, 0.0f, _rect.size.width * _stretchFactor.x,
                                               _rect.size.height * _stretchFactor.y)
                                        : Rect((_contentSize.width - _originalContentSize.width) / 2.0f,
                                               (_contentSize.height - _originalContentSize.height) / 2.0f,
                                               _rect.size.width, _rect.size.height);
            setQuadTexCoords(_rect, &_quad);
            setQuadVertices(vertexRect, &_quad);
            _polyInfo.setQuad(&_quad);
            break;
        }
        case RenderMode::SLICE9: {
            // The flips go in here to reorder the pieces, and setQuadTexCoords applies them again
            // to mirror the image within each piece, so both are needed for a whole mirrored
            // sprite.
            sprite_geometry::SliceInput input;
            input.textureRect = _rect;
            input.rotated = _rectRotated;
            input.centre = _centerRectNormalized;
            input.stretch = _stretchFactor;
            input.contentSize = _contentSize;
            input.flippedX = _flippedX;
            input.flippedY = _flippedY;
            const sprite_geometry::SlicePieces pieces = sprite_geometry::slicePieces(input);
            for (int k = 0; k < sprite_geometry::kSlicePieces; ++k) {
                setQuadTexCoords(pieces.textureRects[k], &_sliceQuads[k]);
                setQuadVertices(pieces.vertexRects[k], &_sliceQuads[k]);
            }
            _polyInfo.setQuads(_sliceQuads.get(), sprite_geometry::kSlicePieces);
            break;
        }
        // Polygon vertices do not derive from the rect or the stretch, so a new content size
        // leaves them where they are.
        case RenderMode::POLYGON:
            break;
    }
}

void Sprite::setQuadTexCoords(const Rect& rect, V3F_C4B_T2F_Quad* quad) {
    const Texture2D* texture = drawnTexture();
    // Without a texture there is no size to divide by, so the quad keeps its earlier coordinates.
    if (texture == nullptr) {
        return;
    }
    // The rect is in points and the texture size in pixels. At a scale of 2, the rect (10, 20, 30,
    // 40) becomes (20, 40, 60, 80).
    const float scale = _director->getContentScaleFactor();
    const Rect inPixels(rect.origin.x * scale, rect.origin.y * scale, rect.size.width * scale,
                        rect.size.height * scale);
    const Size texturePixels(static_cast<float>(texture->getPixelsWide()),
                             static_cast<float>(texture->getPixelsHigh()));
    sprite_geometry::setTexCoords(quad, inPixels, texturePixels, _rectRotated, _flippedX, _flippedY);
}

void Sprite::setQuadVertices(const Rect& rect, V3F_C4B_T2F_Quad* quad) {
    // Recomputed from the unflipped offset on each call, so the scaling below never accumulates. A
    // nine-slice rebuild comes through here once per piece and gets the same value each time.
    _offsetPosition = sprite_geometry::offsetPosition(_unflippedOffsetPositionFromCenter,
                                                      _originalContentSize, _rect.size, _flippedX, _flippedY);
    // The trim offset grows with a stretched quad; an unstretched one keeps
    // the frame's own size, so its offset does too.
    if (_renderMode == RenderMode::QUAD && _stretchEnabled) {
        _offsetPosition.x *= _stretchFactor.x;
        _offsetPosition.y *= _stretchFactor.y;
    }
    if (_renderMode == RenderMode::BATCHED_QUAD) {
        // The batch places the corners in its own space.
        setDirty(true);
        return;
    }
    const float x1 = _offsetPosition.x + rect.origin.x;
    const float y1 = _offsetPosition.y + rect.origin.y;
    sprite_geometry::setCorners(quad, x1, y1, x1 + rect.size.width, y1 + rect.size.height);
}

// --- nine-slice centre

void Sprite::setCenterRectNormalized(const Rect& rect) {
    // Batched and polygon sprites cannot be sliced, so the request is dropped and the stored
    // centre stays unchanged.
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) {
        return;
    }
    if (!isFinite(rect)) {
        log("Sprite::setCenterRectNormalized: the centre rect is not finite");
        return;
    }
    // Stored with its origin at the bottom-left, as the vertices run.
    const Rect stored(rect.origin.x, 1.0f - rect.origin.y - rect.size.height, rect.size.width,
                      rect.size.height);
    if (stored.equals(_centerRectNormalized)) {
        return;
    }
    _centerRectNormalized = stored;
    // The order matters: this picks the mode that computeStretchFactor reads and allocates the
    // quads that rebuildGeometry writes. Colours come last because newly allocated slice quads
    // start out white.
    resumeOwnMode();
    computeStretchFactor();
    rebuildGeometry();
    updateColor();
}

Rect Sprite::getCenterRectNormalized() const {
    const Rect& c = _centerRectNormalized;
    // The conversion is its own inverse, so the same formula gives back the top-left form.
    return Rect(c.origin.x, 1.0f - c.origin.y - c.size.height, c.size.width, c.size.height);
}

void Sprite::setCenterRect(const Rect& rect) {
    if (_renderMode != RenderMode::QUAD && _renderMode != RenderMode::SLICE9) {
        return;
    }
    if (_originalContentSize.width == 0.0f && _originalContentSize.height == 0.0f) {
        return;
    }
    const float width = _rect.size.width;
    const float height = _rect.size.height;
    // Both sides become divisors below; the negated tests also catch NaN.
    if (!(width > 0.0f) || !(height > 0.0f)) {
        log("Sprite::setCenterRect: the texture rect is empty");
        return;
    }
    // In a rect of 100 by 50 points, the centre (20, 10, 60, 30) becomes (0.2, 0.2, 0.6, 0.6).
    setCenterRectNormalized(Rect(rect.origin.x / width, rect.origin.y / height, rect.size.width / width,
                                 rect.size.height / height));
}

Rect Sprite::getCenterRect() const {
    const Rect normalized = getCenterRectNormalized();
    const float width = _rect.size.width;
    const float height = _rect.size.height;
    return Rect(normalized.origin.x * width, normalized.origin.y * height, normalized.size.width * width,
                normalized.size.height * height);
}

void Sprite::resumeOwnMode() {
    // The centre alone decides the mode, whatever it was before, so a call also takes a sprite out
    // of batched or polygon mode. The storage must follow the mode, because the SLICE9 rebuild
    // writes to the slice quads without checking for null.
    _renderMode = _centerRectNormalized.equals(kWholeRect) ? RenderMode::QUAD : RenderMode::SLICE9;
    setNineSliceStorage(_renderMode == RenderMode::SLICE9);
}

void Sprite::setNineSliceStorage(bool enabled) {
    if (!enabled) {
        _sliceQuads.reset();
        return;
    }
    // Existing quads are kept along with their colours.
    if (_sliceQuads) {
        return;
    }
    _sliceQuads.reset(new V3F_C4B_T2F_Quad[sprite_geometry::kSlicePieces]());
    for (int k = 0; k < sprite_geometry::kSlicePieces; ++k) {
        V3F_C4B_T2F_Quad& quad = _sliceQuads[k];
        // A geometry rebuild writes positions and texture coordinates but not colours, so they
        // need a starting value here.
        quad.tl.colors = Color4B::WHITE;
        quad.bl.colors = Color4B::WHITE;
        quad.tr.colors = Color4B::WHITE;
        quad.br.colors = Color4B::WHITE;
    }
}

void Sprite::setStrechEnabled(bool enabled) {
    if (_stretchEnabled == enabled) {
        return;
    }
    _stretchEnabled = enabled;
    if (!enabled) {
        // Slicing depends on stretching, so switching it off also puts a sliced sprite back into
        // QUAD mode.
        setCenterRectNormalized(kWholeRect);
    }
    // Still needed after the call above, which returns early when the centre was already whole,
    // and needed when stretching is switched on.
    computeStretchFactor();
    rebuildGeometry();
}

// --- flips

void Sprite::setFlippedX(bool flippedX) {
    if (_flippedX != flippedX) {
        _flippedX = flippedX;
        applyFlip(true);
    }
}

void Sprite::setFlippedY(bool flippedY) {
    if (_flippedY != flippedY) {
        _flippedY = flippedY;
        applyFlip(false);
    }
}

void Sprite::applyFlip(bool alongX) {
    // Polygon vertices are changed in place, with nothing to rebuild them from. The setters
    // therefore call this just when the flag really changes, as a second pass would undo the
    // first.
    if (_renderMode == RenderMode::POLYGON) {
        mirrorPolygon(alongX);
    } else if (_renderMode == RenderMode::BATCHED_QUAD) {
        setDirty(true);
    } else {
        rebuildGeometry();
    }
}

void Sprite::mirrorPolygon(bool alongX) {
    V3F_C4B_T2F* vertices = _polyInfo.triangles.verts;
    for (int32_t i = 0; i < _polyInfo.triangles.vertCount; ++i) {
        Vec3& position = vertices[i].vertices;
        if (alongX) {
            // With a content width of 100, a vertex at x 30 moves to 70, and a second flip brings
            // it back to 30.
            position.x = _contentSize.width - position.x;
        } else {
            position.y = _contentSize.height - position.y;
        }
    }
}

}  // namespace lark
