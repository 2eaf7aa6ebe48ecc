// What the nine-slice sprite tests share: a headless director on the shared
// GL context (its texture cache loads the generated nine-cell pictures),
// textures of any size made here, and a 128 x 64 target to draw on in
// points that are pixels.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "lark/renderer/Texture2D.h"
#include "lark/ui/Scale9Sprite.h"
#include "tests/support/DirectorDrawingTest.h"
#include "tests/support/GeneratedFixtures.h"
#include "tests/support/OffscreenTarget.h"
#include "tests/support/PixelCheck.h"
#include "tests/support/SurfaceDrawing.h"

namespace lark {
namespace test {

// The cells of ui/nine-cells.png, top row first, as
// tests/fixtures/make_scale9_fixtures.py paints them.
inline const Color4B kNineCellColours[9] = {
    Color4B(255, 0, 0, 255),   Color4B(0, 255, 0, 255),   Color4B(0, 0, 255, 255),
    Color4B(255, 255, 0, 255), Color4B(255, 0, 255, 255), Color4B(0, 255, 255, 255),
    Color4B(255, 128, 0, 255), Color4B(128, 0, 255, 255), Color4B(255, 255, 255, 255),
};

// Not black, so that black markers and transparent borders both show.
constexpr Color4B kBackdrop(40, 80, 120, 255);

constexpr int kTargetWidth = 128;
constexpr int kTargetHeight = 64;

// Where a sprite drawn into the target has its bottom-left corner.
constexpr int kSpriteX = 4;
constexpr int kSpriteY = 2;

class Scale9GLTest : public DirectorDrawingTest {
protected:
    void TearDown() override {
        for (Texture2D* texture : textures) {
            texture->release();
        }
        textures.clear();
        // Before the renderer goes: the target binds the default frame
        // buffer back.
        target.reset();
        DirectorDrawingTest::TearDown();
    }

    // A texture of one colour (0xRRGGBBAA), released by the fixture.
    Texture2D* makeTexture(int width, int height, uint32_t colour = 0xFFFFFFFFu) {
        textures.push_back(
            newPackedTexture(width, height, std::vector<uint32_t>(size_t(width) * size_t(height), colour)));
        return textures.back();
    }

    // Points are pixels of the 128 x 64 target, cleared to the backdrop.
    void startDrawing() {
        // The old target goes first: it binds the default frame buffer back.
        target.reset();
        target = std::make_unique<OffscreenTarget>(kTargetWidth, kTargetHeight);
        startRenderer(target->projection(), Color4F(kBackdrop));
    }

    // The sprite at the corner (kSpriteX, kSpriteY), drawn and read back.
    PixelRect draw(ui::Scale9Sprite* sprite) {
        sprite->setAnchorPoint(Vec2::ZERO);
        sprite->setPosition(Vec2(kSpriteX, kSpriteY));
        renderer->clear();
        render(sprite);
        return target->read();
    }

    std::unique_ptr<OffscreenTarget> target;
    std::vector<Texture2D*> textures;
};

// The cell (0 to 2 across, 0 to 2 down) whose colour a sliced or stretched
// nine-cell picture puts at target pixel (x, y), given where its columns and
// rows start in the target; nothing outside the sprite's box.
struct CellLayout {
    int columns[4];  // left edges of the three columns, then the right edge
    int rows[4];     // bottom edges of the three rows (bottom row first), then the top edge

    std::optional<int> cellAt(int x, int y) const {
        if (x < columns[0] || x >= columns[3] || y < rows[0] || y >= rows[3]) {
            return std::nullopt;
        }
        const int column = x < columns[1] ? 0 : x < columns[2] ? 1 : 2;
        const int rowFromBottom = y < rows[1] ? 0 : y < rows[2] ? 1 : 2;
        return (2 - rowFromBottom) * 3 + column;
    }
};

}  // namespace test
}  // namespace lark
