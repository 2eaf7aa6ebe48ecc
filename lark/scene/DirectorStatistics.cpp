// Director: the statistics display and what it measures. The labels come
// from the factory the text layer installs; the glyph image is built into
// the program so the display works before any resource is loaded.
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <string>

#include "lark/base/GLViewProtocol.h"
#include "lark/base/LabelProtocol.h"
#include "lark/base/Log.h"
#include "lark/base/math/Mat4.h"
#include "lark/platform/FileUtils.h"
#include "lark/platform/Image.h"
#include "lark/renderer/Renderer.h"
#include "lark/renderer/Texture2D.h"
#include "lark/scene/Director.h"
#include "lark/scene/DirectorStatsGlyphs.h"
#include "lark/scene/DirectorStatsLabelFactory.h"
#include "lark/scene/Node.h"
#include "lark/scene/TextureCache.h"

namespace lark {

namespace {

// A key in the texture cache, not a file to load: the image comes from kStatsGlyphsPng.
const char* const kStatsTextureKey = "/lk_fps_images";
constexpr int32_t kItemWidth = 12;
constexpr int32_t kItemHeight = 32;
// Cells are counted from this character: '0' is 48, so its glyph is cell 48 - 46 = 2 and starts at
// pixel 2 * 12 = 24.
constexpr int32_t kFirstChar = '.';
// Line spacing in points at a content scale factor of 1.
constexpr float kLineSpacing = 22.0f;
// How often the frame-rate text may change, in seconds of frame time.
constexpr float kFPSRefreshInterval = 0.1f;

// Labels are held as plain nodes, so the text interface is found by a run-time cast. It gives null
// for a null label and for a node without that interface; setLabelText then does nothing and
// labelText returns its fallback.
LabelProtocol* textOf(Node* label) {
    return dynamic_cast<LabelProtocol*>(label);
}

void setLabelText(Node* label, const std::string& text) {
    if (LabelProtocol* protocol = textOf(label)) {
        protocol->setString(text);
    }
}

std::string labelText(Node* label, const char* fallback) {
    LabelProtocol* protocol = textOf(label);
    return protocol != nullptr ? protocol->getString() : std::string(fallback);
}

}  // namespace

void Director::updateSecondsPerFrame() {
    // Measures the work of this frame (from its start to now), not the
    // interval between frames.
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now() - _lastUpdate).count();
    const float elapsed = static_cast<float>(micros) / 1000000.0f;
    // A moving average in which the newest frame weighs a tenth: after a steady 0.010 s, one frame
    // of 0.020 s gives 0.009 + 0.002 = 0.011 s.
    _smoothedSecondsPerFrame = _smoothedSecondsPerFrame * 0.9f + elapsed * 0.1f;
    _secondsPerFrame = _smoothedSecondsPerFrame;
}

void Director::drawStats() {
    if (_statsLabelsNeedRebuild) {
        // Without a factory the request stays, so labels come as soon as
        // the text layer installs one.
        if (DirectorStatsLabelFactory::getInstalled() != nullptr) {
            buildStatsLabels();
            // Cleared whether or not labels came out of it, so a failed build is not tried again
            // each frame but waits for the next request.
            _statsLabelsNeedRebuild = false;
        } else if (!_statsFactoryMissingLogged) {
            log("Director::drawStats: no label factory is installed; no statistics are shown");
            _statsFactoryMissingLogged = true;
        }
    }
    // Counted even while the display is hidden, so the frame-rate text is refreshed as soon as the
    // display has been off for longer than the interval.
    _accumDt += _deltaTime;
    if (!_displayStats || _FPSLabel == nullptr || _drawnBatchesLabel == nullptr ||
        _drawnVerticesLabel == nullptr) {
        return;
    }

    // The frame time is smoothed, not the rate. After a steady 1/60 s, one frame of 0.1 s gives
    // 0.01 + 0.015 = 0.025 s, which shows as 40 frames a second instead of 10.
    _smoothedDeltaTime = _deltaTime * 0.1f + _smoothedDeltaTime * 0.9f;
    _frameRate = 1.0f / _smoothedDeltaTime;

    char text[64];
    if (_accumDt > kFPSRefreshInterval) {
        std::snprintf(text, sizeof(text), "%.1f / %.3f", static_cast<double>(_frameRate),
                      static_cast<double>(_secondsPerFrame));
        setLabelText(_FPSLabel, text);
        _accumDt = 0.0f;
    }

    const auto calls = static_cast<uint64_t>(_renderer->getDrawnBatches());
    const auto verts = static_cast<uint64_t>(_renderer->getDrawnVertices());
    // The text is formatted again only when the count differs from the one last shown. This relies
    // on buildStatsLabels carrying the old text over to new labels.
    if (calls != _prevCalls) {
        std::snprintf(text, sizeof(text), "GL calls:%6" PRIu64, calls);
        setLabelText(_drawnBatchesLabel, text);
        _prevCalls = calls;
    }
    if (verts != _prevVerts) {
        std::snprintf(text, sizeof(text), "GL verts:%6" PRIu64, verts);
        setLabelText(_drawnVerticesLabel, text);
        _prevVerts = verts;
    }

    // Visited with the identity as parent transform, outside any scene, so the labels' positions
    // do not move with the scene's nodes.
    _drawnVerticesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _drawnBatchesLabel->visit(_renderer, Mat4::IDENTITY, 0);
    _FPSLabel->visit(_renderer, Mat4::IDENTITY, 0);
}

void Director::releaseStatsLabels() {
    // Goes through the addresses of the members so that each is also set to null, which drawStats
    // takes as a missing label.
    for (Node** label : {&_FPSLabel, &_drawnBatchesLabel, &_drawnVerticesLabel}) {
        if (*label != nullptr) {
            (*label)->release();
            *label = nullptr;
        }
    }
}

void Director::buildStatsLabels() {
    std::string fpsText = "00.0";
    std::string batchesText = "000";
    std::string verticesText = "00000";
    TextureCache* cache = _textureCache;
    // The old texts are kept because drawStats rewrites a count only when it changes; a fresh
    // label would otherwise show its placeholder for as long as the count stays the same.
    if (_FPSLabel != nullptr && _drawnBatchesLabel != nullptr && _drawnVerticesLabel != nullptr) {
        fpsText = labelText(_FPSLabel, "00.0");
        batchesText = labelText(_drawnBatchesLabel, "000");
        verticesText = labelText(_drawnVerticesLabel, "00000");
    }
    if (_FPSLabel != nullptr || _drawnBatchesLabel != nullptr || _drawnVerticesLabel != nullptr) {
        // The labels let go of the glyph texture before it leaves the cache, so that the image is
        // turned into a new texture under the same key below.
        releaseStatsLabels();
        if (cache != nullptr) {
            cache->removeTextureForKey(kStatsTextureKey);
        }
        if (FileUtils* files = FileUtils::getInstance()) {
            files->purgeCachedEntries();
        }
    }

    DirectorStatsLabelFactory* factory = DirectorStatsLabelFactory::getInstalled();
    // The old labels are gone by now, so returning here leaves the display empty.
    if (factory == nullptr || cache == nullptr) {
        log("Director::buildStatsLabels: %s; no statistics are shown",
            factory == nullptr ? "no label factory is installed" : "there is no texture cache");
        return;
    }

    // The glyph texture is 16-bit: the display is small and never blended
    // with anything that needs more.
    const Texture2D::PixelFormat savedFormat = Texture2D::getDefaultAlphaPixelFormat();
    // This format is a global setting for textures made from images, so it must be put back on
    // every path. There is no return before the line that restores it.
    Texture2D::setDefaultAlphaPixelFormat(Texture2D::PixelFormat::RGBA4444);

    Texture2D* texture = nullptr;
    auto* image = new Image();
    if (image->initWithImageData(kStatsGlyphsPng, static_cast<ssize_t>(kStatsGlyphsPngSize))) {
        texture = cache->addImage(image, kStatsTextureKey);
    }
    // The image is needed only to make the texture, so its one reference is dropped whether or not
    // that worked. The texture is not released here, as this function took no reference to it.
    image->release();

    if (texture == nullptr) {
        log("Director::buildStatsLabels: the glyph image could not be made a texture");
    } else {
        _FPSLabel = factory->createLabel(fpsText, texture, kItemWidth, kItemHeight, kFirstChar);
        _drawnBatchesLabel = factory->createLabel(batchesText, texture, kItemWidth, kItemHeight, kFirstChar);
        _drawnVerticesLabel =
            factory->createLabel(verticesText, texture, kItemWidth, kItemHeight, kFirstChar);
    }
    Texture2D::setDefaultAlphaPixelFormat(savedFormat);

    const float scale = 1.0f / _contentScaleFactor;
    // Cut to whole points: a content scale factor of 2 gives 11, and 3 gives 7 instead of 7.33.
    // The glyphs shrink by the same factor through `scale`.
    const auto spacing = static_cast<float>(static_cast<int>(kLineSpacing / _contentScaleFactor));
    const Vec2 origin = _openGLView != nullptr ? _openGLView->getVisibleOrigin() : Vec2::ZERO;
    // From the bottom up: frame rate, batches, vertices. At a factor of 1 they stand 0, 22 and 44
    // points above the visible origin.
    const struct {
        Node* label;
        float y;
    } lines[] = {{_drawnVerticesLabel, origin.y + 2 * spacing},
                 {_drawnBatchesLabel, origin.y + spacing},
                 {_FPSLabel, origin.y}};
    for (const auto& line : lines) {
        // The factory may return null for a single label. The others are still placed, but
        // drawStats shows nothing unless all three exist.
        if (line.label != nullptr) {
            line.label->setScale(scale);
            line.label->setPosition(Vec2(origin.x, line.y));
        }
    }
}

}  // namespace lark
