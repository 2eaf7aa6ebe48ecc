// What a texture atlas keeps (its quads and indices, the GL buffers that
// mirror them, its GL objects) against what it charges the thread's
// allocation allowance before making them, with a GL context and
// vertex-array objects as a game runs; a refused atlas makes nothing.
#include <gtest/gtest.h>

#include <cstdint>

#include "lark/base/AllocationAllowance.h"
#include "lark/renderer/TextureAtlas.h"
#include "tests/support/ChargedHeap.h"
#include "tests/support/GLTest.h"
#include "tests/support/LogCapture.h"

namespace lark {
namespace {

using TextureAtlasCostTest = test::DriverGLTest;

TextureAtlas* atlasOf(int64_t capacity) {
    auto* atlas = new TextureAtlas();
    if (!atlas->initWithTexture(nullptr, capacity)) {
        atlas->release();
        return nullptr;
    }
    atlas->autorelease();
    return atlas;
}

TEST_F(TextureAtlasCostTest, AnAtlasKeepsNoMoreThanItIsCharged) {
    atlasOf(4);
    for (const int64_t capacity : {int64_t(0), int64_t(29), int64_t(1000), TextureAtlas::kMaxCapacity}) {
        SCOPED_TRACE(capacity);
        const int count = capacity > 1000 ? 8 : 200;
        const test::ChargedHeap heap = test::measureCharged(count, [&](int) { return atlasOf(capacity); });
        EXPECT_EQ(heap.charged,
                  count * (TextureAtlas::kObjectBytes + capacity * TextureAtlas::bytesPerQuad()));
        EXPECT_LE(heap.kept, heap.charged);
        EXPECT_LE(heap.peak, heap.charged);
        // Not far above either: a charge is what the atlas holds.
        EXPECT_GE(heap.kept, heap.charged / 3);
    }
}

TEST_F(TextureAtlasCostTest, GrowingChargesTheAddedQuadsAndShrinkingNothing) {
    TextureAtlas* atlas = atlasOf(100);
    ASSERT_NE(atlas, nullptr);
    test::RecordingAllowance allowance;
    const AllocationAllowance::Scope scope(allowance);
    ASSERT_TRUE(atlas->resizeCapacity(1000));
    EXPECT_EQ(allowance.charged(), 900 * TextureAtlas::bytesPerQuad());
    ASSERT_TRUE(atlas->resizeCapacity(10));
    EXPECT_EQ(allowance.charged(), 900 * TextureAtlas::bytesPerQuad());
}

TEST_F(TextureAtlasCostTest, ARefusedAtlasMakesNothingAndSaysNothing) {
    TextureAtlas* grown = atlasOf(10);
    ASSERT_NE(grown, nullptr);
    test::RecordingAllowance allowance(TextureAtlas::kObjectBytes);
    test::LogCapture log;
    test::HeapPeak peak;
    {
        const AllocationAllowance::Scope scope(allowance);
        EXPECT_EQ(atlasOf(TextureAtlas::kMaxCapacity), nullptr);
        // A refused growth keeps the capacity and the quads.
        EXPECT_FALSE(grown->resizeCapacity(TextureAtlas::kMaxCapacity));
    }
    EXPECT_EQ(grown->getCapacity(), 10);
    EXPECT_LT(peak.bytes(), TextureAtlas::kMaxCapacity * TextureAtlas::bytesPerQuad() / 4);
    EXPECT_TRUE(log.lines().empty());
}

}  // namespace
}  // namespace lark
