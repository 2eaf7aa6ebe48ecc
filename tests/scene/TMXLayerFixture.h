// The fixture of the TMX layer tests: the atlas-node GL fixture with a
// tileset image of 4 x 4 tiles of 16 pixels written into a private
// directory, and maps of one tileset (first GID 1) read from files beside
// it.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "lark/base/math/Mat4.h"
#include "lark/renderer/RenderPassView.h"
#include "lark/scene/TMXLayer.h"
#include "lark/scene/TMXTiledMap.h"
#include "tests/scene/AtlasGLTest.h"
#include "tests/scene/TmxDocuments.h"
#include "tests/support/GLTest.h"
#include "tests/support/TempDir.h"

namespace lark {
namespace test {

constexpr int kTmxTile = 16;
constexpr int kTmxTilesPerRow = 4;

class TMXLayerFixture : public AtlasGLTest {
protected:
    void SetUp() override {
        AtlasGLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) {
            return;
        }
        dir.write("tiles.tga", tmxdoc::tilesetImage(kTmxTilesPerRow, kTmxTile));
    }

    // A map of one tileset (first GID 1) and the given body, read from a
    // file beside the tileset image.
    TMXTiledMap* load(int width, int height, int tileWidth, int tileHeight, const std::string& layers,
                      const std::string& extra = " orientation=\"orthogonal\"") {
        const std::string body =
            tmxdoc::tileset(1, kTmxTile, "tiles.tga", kTmxTile * kTmxTilesPerRow) + layers;
        return TMXTiledMap::create(
            dir.write("map.tmx", tmxdoc::map(width, height, tileWidth, tileHeight, body, extra)));
    }

    // The layer "L" of a map holding only it, its cells written with
    // `layerEncoding`.
    TMXLayer* loadLayer(int width, int height, const std::vector<uint32_t>& gids,
                        const std::string& extra = " orientation=\"orthogonal\"", int tileWidth = kTmxTile,
                        int tileHeight = kTmxTile, const std::string& layerExtra = "") {
        TMXTiledMap* map = load(
            width, height, tileWidth, tileHeight,
            tmxdoc::layer("L", width, height, tmxdoc::data(layerEncoding, gids, width), layerExtra), extra);
        return map != nullptr ? map->getLayer("L") : nullptr;
    }

    // A pass view that culls against the whole test surface.
    static RenderPassView surfaceCullingView() {
        RenderPassView view;
        view.culls = true;
        view.windowSize = Size(kSurfaceSize, kSurfaceSize);
        view.visibleRect = Rect(0, 0, kSurfaceSize, kSurfaceSize);
        Mat4::createOrthographicOffCenter(0, kSurfaceSize, 0, kSurfaceSize, -1, 1, &view.viewProjection);
        return view;
    }

    TempDir dir{"lark-tmxlayer"};
    tmxdoc::Encoding layerEncoding = tmxdoc::Encoding::Csv;
};

}  // namespace test
}  // namespace lark
